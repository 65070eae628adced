#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QList>
#include <QRect>

class QImage;
class QPainter;

// The desktop as the program sees it: the work areas of the screens, the installed font families, the clipboard
// as text, the folder chooser, and drawing a picture with one colour transparent.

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

// The installed family that stands for `family`: the family itself when it is installed; else "Liberation Serif"
// for "Times New Roman" and "Liberation Sans" for "Arial" and "MS Sans Serif" (their metric-compatible
// stand-ins) when those are installed; else `family` unchanged, for the font matcher to substitute.
std::string ResolveFontFamily(const std::string& family);

// Puts the text on the clipboard; false when there is no clipboard.
bool SetClipboardText(const std::string& text);
// The clipboard's text, or "" when it holds none.
std::string GetClipboardText();

// Lets the user choose a folder (through platform::Ui, titled by string `titleId`, starting at `path`): 1 and
// `path` := the chosen folder, or 2 and `path` unchanged when the user cancels.
int BrowseForFolder(unsigned titleId, std::string& path);

// Draws the part of `picture` at (sourceX, sourceY) of width × height at (x, y), leaving out every pixel of the
// colour `transparent`; the picture itself is unchanged.
void DrawTransparentBitmap(QPainter& painter, const QImage& picture, int x, int y, int width, int height,
                           QColor transparent, int sourceX, int sourceY);
