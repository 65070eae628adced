// The program: the application object starts it with the files named on the command line, or hands them to
// the instance that already runs, and the Qt event loop runs until the main window closes.
#include "platform/QtUi.h"
#include "shell/ProgramMain.h"

int main(int argc, char* argv[])
{
    platform::QtUi ui;
    return RunProgram(argc, argv, ui);
}
