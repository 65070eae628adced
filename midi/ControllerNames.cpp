#include "midi/ControllerNames.h"

#include <algorithm>

#include "platform/Strings.h"

namespace {

// The names are strings 20580 to 20707, one per controller number.
constexpr unsigned kFirstControllerName = 20580;

}  // namespace

std::string FormatControllerName(int number)
{
    return platform::LoadString(kFirstControllerName + static_cast<unsigned>(std::clamp(number, 0, 127)));
}
