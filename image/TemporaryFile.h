#pragma once

#include <string>

// Creates a new file beside `target` with a name no one else has, for writing (mode 0666 less the umask, or the
// target's mode when it exists), so that a finished file can be renamed over the target; answers its descriptor
// and stores its name, or answers -1 (errno says why).
int CreateTemporaryBeside(const std::string& target, std::string* name);
