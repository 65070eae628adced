// The program: until the application object exists, it opens an empty main window and ends when it is closed.
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include "platform/QtUi.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "score/TypeTags.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Koranel"));
    QCoreApplication::setApplicationName(QStringLiteral("Parlivento"));

    platform::QtUi ui;
    platform::UiOverride installUi(ui);
    InitTypeTagMap();
    CMidiPlayer::Install();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Parlivento"));
    window.resize(1024, 768);
    window.show();

    // MIDI once the window shows: a missing SoundFont is reported and the program runs without MIDI; devices
    // that are missing (no sequencer, no audio output) are said once in the status bar.
    QTimer::singleShot(0, &window, [&window] {
        if (!GetMidiPlayback()->LoadMidiTimerLibrary())
            return;
        GetMidiPortManager();
        const std::string status = GetTimerLibraryStatus();
        if (!status.empty())
            window.statusBar()->showMessage(QString::fromStdString(status));
    });
    const int result = app.exec();
    DeleteMidiPlayback();
    DeleteMidiPortManager();
    UnloadTimerLibrary();
    return result;
}
