/*
 * Turns the stored device names into port masks by matching them against the device lists as they
 * stand at the call. Both readers build a fresh list and hand its names to one shared parser; they
 * differ in the profile entry and in the first bit.
 */
#include "playback/engine/MidiDeviceChoice.h"

#include <algorithm>

#include "platform/Profile.h"
#include "playback/engine/MidiPortRecord.h"

namespace {
constexpr const char* kSection = "Midi Devs";
}  // namespace

std::uint32_t DeviceMaskFromStoredNames(const std::vector<std::string>& names, const std::string& stored,
                                        int firstBit)
{
    // Bits end at 31, so with firstBit 1 at most 31 names are searched and the shift below stays
    // in range.
    const int usable = std::clamp(32 - firstBit, 0, static_cast<int>(names.size()));
    std::uint32_t mask = 0;
    std::size_t from = 0;
    while (from <= stored.size()) {
        std::size_t end = stored.find('\n', from);
        if (end == std::string::npos)
            end = stored.size();
        const std::string name = stored.substr(from, end - from);
        // Stepping past the separator also ends the loop after a last name that has none.
        from = end + 1;
        if (name.empty())
            continue;
        const auto found = std::find(names.begin(), names.begin() + usable, name);
        if (found != names.begin() + usable)
            mask |= 1u << (static_cast<int>(found - names.begin()) + firstBit);
    }
    if (mask == 0 && usable > 0)
        mask = 1u << firstBit;
    return mask;
}

std::uint32_t ReadMidiOutputDeviceMask()
{
    std::vector<std::string> names;
    for (const CMidiPortRecord& port : BuildMidiOutDeviceList())
        names.push_back(port.caps.name);
    return DeviceMaskFromStoredNames(names, platform::GetProfileString(kSection, "OutDevNames", ""), 0);
}

std::uint32_t ReadMidiInputDeviceMask()
{
    std::vector<std::string> names;
    for (const CMidiInDeviceRecord& input : BuildMidiInDeviceList())
        names.push_back(input.caps.name);
    return DeviceMaskFromStoredNames(names, platform::GetProfileString(kSection, "InpDevNames", ""), 1);
}
