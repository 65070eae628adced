#pragma once

#include <cstddef>
#include <string>

#include <QRect>

class QMainWindow;
class QWidget;

// Profile values named by a string-table entry of three lines: the profile section, the entry name and the
// default value as signed decimal text, for example "Settings\nWindowRect\n0".

// Splits the string into section, entry and default (missing lines are empty); false when the string-table has
// no such entry or its text is empty.
bool SplitProfileKey(unsigned stringId, std::string& section, std::string& entry, std::string& defaultText);

// The same split of a key text itself.
bool SplitProfileKeyText(const std::string& text, std::string& section, std::string& entry,
                         std::string& defaultText);

// The stored integer, or the key's default when nothing usable is stored. 0 for an unknown key or a key without
// an entry name.
int GetProfileIntById(unsigned stringId);
int GetProfileIntByKeyText(const std::string& keyText);
bool WriteProfileIntById(unsigned stringId, int value);

// Copies min(stored length, size) bytes of the stored binary value; false when none is stored.
bool GetProfileBinaryById(unsigned stringId, void* buffer, std::size_t size);
bool WriteProfileBinaryById(unsigned stringId, const void* data, std::size_t length);

// A rectangle stored as 8 bytes: left, top, right and bottom as signed 16-bit numbers, least significant byte
// first; right and bottom lie just outside the rectangle. False when none is stored or the stored block is not
// such a rectangle (another length, or right before left, bottom above top).
bool GetProfileRectById(unsigned stringId, QRect& rect);
bool WriteProfileRectById(unsigned stringId, const QRect& rect);

// Moves the window to its stored rectangle, placed onto the screens' work areas (see PlaceRectOnScreens);
// false when none is stored.
bool RestoreWindowRect(unsigned stringId, QWidget* window);
// Stores the window's rectangle in screen coordinates; does nothing and answers false while the window is
// maximised or minimised.
bool SaveWindowRect(unsigned stringId, QWidget* window);

// The tool bars' and dock windows' state of a main window, under the profile section that the whole text of
// the string names (for example "ControlBars\DefaultToolBar"). Load answers false when none is stored or Qt
// refuses it.
bool LoadBarStateById(unsigned stringId, QMainWindow* frame);
bool SaveBarStateById(unsigned stringId, QMainWindow* frame);
