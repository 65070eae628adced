// The program: until the application object exists, it opens an empty main window and ends when it is closed.
#include <QApplication>
#include <QMainWindow>

#include "platform/QtUi.h"
#include "score/TypeTags.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Koranel"));
    QCoreApplication::setApplicationName(QStringLiteral("Parlivento"));

    platform::QtUi ui;
    platform::UiOverride installUi(ui);
    InitTypeTagMap();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Parlivento"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
