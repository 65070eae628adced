#include "shell/ProgramMain.h"

#include <memory>

#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

#include "platform/LabelMnemonics.h"
#include "platform/Ui.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "core/TypeTags.h"
#include "shell/GuiApplication.h"
#include "shell/LoggingUi.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"

int RunProgram(int argc, char* argv[], platform::Ui& ui, const std::function<void(CParlivento4App&)>& started)
{
    CGuiApplication qtApp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Koranel"));
    QCoreApplication::setApplicationName(QStringLiteral("Parlivento"));
    platform::InstallLabelMnemonics(qtApp);

    CLoggingUi logging(ui);
    platform::UiOverride installUi(logging);
    InitTypeTagMap();
    CMidiPlayer::Install();

    // Every argument that Qt left is a file to open, made absolute here so that a running instance that takes
    // them over finds them whatever its own working folder.
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(QFileInfo(arguments[i]).absoluteFilePath());

    auto app = std::make_unique<CParlivento4App>();
    if (!app->InitInstance(files))
        return app->GetExitCode();

    // MIDI once the window shows: a missing SoundFont is reported and the program runs without MIDI; devices
    // that are missing (no sequencer, no audio output) are said once in the status bar.
    QTimer::singleShot(0, app.get(), [frame = app->GetMainFrame()] {
        if (!GetMidiPlayback()->LoadMidiTimerLibrary())
            return;
        GetMidiPortManager();
        StartEchoIfEnabled();
        const std::string status = GetTimerLibraryStatus();
        if (!status.empty() && frame)
            frame->statusBar()->showMessage(QString::fromStdString(status));
    });
    if (started)
        QTimer::singleShot(0, app.get(), [&started, &app] { started(*app); });
    const int code = qtApp.exec();
    app->ExitInstance();
    DeleteMidiPlayback();
    DeleteMidiPortManager();
    UnloadTimerLibrary();
    return code;
}
