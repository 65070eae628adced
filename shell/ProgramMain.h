#pragma once

#include <functional>

class CParlivento4App;
namespace platform {
class Ui;
}

// The body of the program: makes the Qt application, installs `ui` (not owned) behind the shell's logging, starts
// the application object with the files named on the command line (or hands them to the instance that runs
// already), runs the event loop until the main window closes and shuts down; answers the exit code. `started`,
// when given, runs once the event loop runs (drivers of the end-to-end tests script the program through it).
int RunProgram(int argc, char* argv[], platform::Ui& ui, const std::function<void(CParlivento4App&)>& started = {});
