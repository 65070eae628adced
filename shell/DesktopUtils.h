#pragma once

#include <string>
#include <vector>

#include <QList>
#include <QRect>

// The desktop as the program sees it: the work areas of the screens, the installed font families and the
// clipboard as text.

// The work area of the primary screen (the screen less panels and docks); an empty rectangle without a screen.
QRect GetDesktopWorkArea();

// The work areas of all screens, the primary screen first.
QList<QRect> GetScreenWorkAreas();

// Where a stored window rectangle goes on screens with these work areas. A rectangle that overlaps a work area is
// cut to the one it overlaps most; one that lies entirely off every area is moved, keeping its size as far as the
// area allows, onto the nearest area. Without areas the rectangle stays as it is.
QRect PlaceRectOnScreens(const QRect& stored, const QList<QRect>& areas);

// Empties the list, then appends the name of every installed font family that writes Latin text.
void EnumFontFamilies(std::vector<std::string>& families);

// Puts the text on the clipboard; false when there is no clipboard.
bool SetClipboardText(const std::string& text);
// The clipboard's text, or "" when it holds none.
std::string GetClipboardText();
