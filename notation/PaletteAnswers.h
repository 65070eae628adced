#pragma once

#include <cstdint>

// The palette answer shared by clefs, key and time signatures (`AcceptsTool`): a plain hit (hit option bit 0)
// is accepted; in insert mode (0x10) the tools of the kind; in delete-by-group mode (0x40) those tools and tool 0;
// otherwise select mode (0x100), the properties bit 0x100000 when the kind answers it, or insert mode with hidden
// symbols shown (0x10000) for tool 0.
inline bool AcceptsSymbolTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions, bool kindTool,
                              bool withProperties)
{
    if (hitOptions & 1)
        return true;
    if (modeFlags & 0x10) {
        if (kindTool)
            return true;
    } else if (modeFlags & 0x40) {
        return toolId == 0 || kindTool;
    }
    if ((modeFlags & 0x100) || (withProperties && (modeFlags & 0x100000)))
        return true;
    return (modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0;
}
