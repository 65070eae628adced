/*
 * Reads and writes profile values whose section, entry and default text are packed into one string
 * resource, separated by newlines. An id is turned into its string, the string is split, and the
 * parts go to the platform's profile calls; a key without an entry is refused before that. Window
 * rectangles are built on top of this as small binary values in screen coordinates. Toolbar
 * layouts differ: their whole string is the section, and the entry is fixed.
 */
#include "core/ProfileUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QMainWindow>
#include <QWidget>

#include "platform/Profile.h"
#include "platform/Strings.h"
#include "core/DesktopUtils.h"

namespace {

// Left, top, right and bottom, 16 bits each.
constexpr std::size_t kRectSize = 8;

struct ProfileKey {
    std::string section;
    std::string entry;
    int defaultValue = 0;
};

// A decimal default such as "65796" or "-1"; anything that does not read as a number gives 0.
int ParseDefault(const std::string& text)
{
    // from_chars does not skip leading blanks, so they are passed over here.
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return 0;
    int value = 0;
    const char* first = text.data() + begin;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Text after the digits is ignored, so "12x" gives 12; a number too large for an int gives 0.
    return error == std::errc() ? value : 0;
}

// On false the key may be partly filled, so callers use it only after true.
bool GetKey(unsigned stringId, ProfileKey& key)
{
    std::string defaultText;
    if (!SplitProfileKey(stringId, key.section, key.entry, defaultText) || key.entry.empty())
        return false;
    key.defaultValue = ParseDefault(defaultText);
    return true;
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
std::int16_t Clamp16(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, INT16_MIN, INT16_MAX));
}

// The window's rectangle in screen coordinates.
QRect ScreenRect(const QWidget* window)
{
    // A child's geometry is relative to its parent, so only a window or a parentless widget can
    // use it directly.
    if (window->isWindow() || !window->parentWidget())
        return window->geometry();
    return QRect(window->parentWidget()->mapToGlobal(window->geometry().topLeft()), window->size());
}

}  // namespace

bool SplitProfileKey(unsigned stringId, std::string& section, std::string& entry, std::string& defaultText)
{
    return SplitProfileKeyText(platform::LoadString(stringId), section, entry, defaultText);
}

bool SplitProfileKeyText(const std::string& text, std::string& section, std::string& entry,
                         std::string& defaultText)
{
    // The outputs are cleared before the text is read, so the text must not be one of them.
    section.clear();
    entry.clear();
    defaultText.clear();
    if (text.empty())
        return false;
    const auto first = text.find('\n');
    section = text.substr(0, first);
    // A section alone still counts as a successful split; callers that need an entry test for it
    // themselves.
    if (first == std::string::npos)
        return true;
    const auto second = text.find('\n', first + 1);
    // For "View\nZoom\n100" the newlines are at 4 and 9, so the entry is the 4 characters from 5,
    // "Zoom".
    entry = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos)
        defaultText = text.substr(second + 1);
    return true;
}

int GetProfileIntById(unsigned stringId)
{
    return GetProfileIntByKeyText(platform::LoadString(stringId));
}

// Gives 0 for a key without an entry, which a caller cannot tell from a stored 0.
int GetProfileIntByKeyText(const std::string& keyText)
{
    ProfileKey key;
    std::string defaultText;
    if (!SplitProfileKeyText(keyText, key.section, key.entry, defaultText) || key.entry.empty())
        return 0;
    return platform::GetProfileInt(key.section, key.entry, ParseDefault(defaultText));
}

bool WriteProfileIntById(unsigned stringId, int value)
{
    ProfileKey key;
    return GetKey(stringId, key) && platform::WriteProfileInt(key.section, key.entry, value);
}

bool GetProfileBinaryById(unsigned stringId, void* buffer, std::size_t size)
{
    ProfileKey key;
    if (!GetKey(stringId, key))
        return false;
    const auto stored = platform::GetProfileBinary(key.section, key.entry);
    if (!stored)
        return false;
    // A shorter stored value leaves the rest of the buffer as it was and still returns true; a
    // null buffer only asks whether the value exists.
    if (buffer)
        std::memcpy(buffer, stored->data(), std::min(size, stored->size()));
    return true;
}

bool WriteProfileBinaryById(unsigned stringId, const void* data, std::size_t length)
{
    ProfileKey key;
    return GetKey(stringId, key) && platform::WriteProfileBinary(key.section, key.entry, data, length);
}

bool GetProfileRectById(unsigned stringId, QRect& rect)
{
    ProfileKey key;
    if (!GetKey(stringId, key))
        return false;
    const auto stored = platform::GetProfileBinary(key.section, key.entry);
    if (!stored || stored->size() != kRectSize)
        return false;
    int sides[4];
    for (int i = 0; i < 4; ++i) {
        // The two bytes are joined unsigned and made signed last, so FE FF reads as -2 and
        // positions left of or above the origin survive.
        const auto low = static_cast<std::uint16_t>((*stored)[2 * i]);
        const auto high = static_cast<std::uint16_t>((*stored)[2 * i + 1]);
        sides[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    const auto [left, top, right, bottom] = sides;
    // Equal sides pass here and give an empty rectangle, which RestoreWindowRect turns down.
    if (right < left || bottom < top)
        return false;
    rect = QRect(left, top, right - left, bottom - top);
    return true;
}

bool WriteProfileRectById(unsigned stringId, const QRect& rect)
{
    // Right and bottom are stored one past the last pixel, since QRect::right() is left + width -
    // 1. Left 10 and width 100 store 110, which reads back as width 100.
    const std::int16_t sides[4] = {Clamp16(rect.left()), Clamp16(rect.top()), Clamp16(rect.left() + rect.width()),
                                   Clamp16(rect.top() + rect.height())};
    std::uint8_t bytes[kRectSize];
    for (int i = 0; i < 4; ++i) {
        const auto bits = static_cast<std::uint16_t>(sides[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return WriteProfileBinaryById(stringId, bytes, sizeof bytes);
}

bool RestoreWindowRect(unsigned stringId, QWidget* window)
{
    QRect stored;
    if (!window || !GetProfileRectById(stringId, stored) || stored.isEmpty())
        return false;
    QRect placed = PlaceRectOnScreens(stored, GetScreenWorkAreas());
    // The stored position is on the screen, so a child's is mapped back to its parent, the reverse
    // of ScreenRect.
    if (!window->isWindow() && window->parentWidget())
        placed.moveTopLeft(window->parentWidget()->mapFromGlobal(placed.topLeft()));
    window->setGeometry(placed);
    return true;
}

bool SaveWindowRect(unsigned stringId, QWidget* window)
{
    // A maximized or minimized window does not have its normal size, so the rectangle saved
    // earlier is kept.
    if (!window || window->isMaximized() || window->isMinimized())
        return false;
    return WriteProfileRectById(stringId, ScreenRect(window));
}

bool LoadBarStateById(unsigned stringId, QMainWindow* frame)
{
    const std::string section = platform::LoadString(stringId);
    if (!frame || section.empty())
        return false;
    const auto stored = platform::GetProfileBinary(section, "State");
    if (!stored)
        return false;
    // False also when Qt does not accept the bytes as a window state.
    return frame->restoreState(QByteArray(reinterpret_cast<const char*>(stored->data()),
                                          static_cast<qsizetype>(stored->size())));
}

bool SaveBarStateById(unsigned stringId, QMainWindow* frame)
{
    const std::string section = platform::LoadString(stringId);
    if (!frame || section.empty())
        return false;
    // Qt identifies toolbars and docks in this state by objectName, so renaming one loses its
    // saved place.
    const QByteArray state = frame->saveState();
    return platform::WriteProfileBinary(section, "State", state.constData(), static_cast<std::size_t>(state.size()));
}
