#pragma once

#include <functional>
#include <string>

namespace platform {

// Reports something the user should know that did not stop the work (an undo step that could not be applied
// whole, for example). The handler is replaceable: the program shows warnings to the user, tests record them.
using WarningHandler = std::function<void(const std::string& text)>;

void Warn(const std::string& text);
// Installs `handler` (an empty one restores the default, which writes to the standard error stream) and answers
// the one it replaces.
WarningHandler SetWarningHandler(WarningHandler handler);

}  // namespace platform
