#pragma once

#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QRect>

#include <cstdint>
#include <optional>

class QPainter;
class QWidget;

// The pictures of the skinned console controls, drawn by the program at their resource sizes: the transport
// buttons (652-667, as the mini console draws them), the slider track and thumb with their masks (761-764), the
// check box (20813-20815) and the drop-down list's scroll track and thumb (20817, 20819). A mask is white where
// what lies under the control shows and black where the picture shows. Null for another id.
QPixmap DrawConsolePicture(std::uint32_t id);
// Cursor 219, shown over the channel indicators and the drop-down faces; none for another id.
std::optional<QCursor> ConsoleCursor(std::uint32_t id);

// Draws `image` stretched into `target`: through `mask` when one is given, else as it is; with `colourKey` the
// magenta pixels of the picture let what lies under it show instead.
void DrawSkinPicture(QPainter& painter, const QRect& target, const QPixmap& image, const QPixmap* mask,
                     bool colourKey);

// The colour with `by` added to each of red, green and blue, each kept within 0-255: the console's lighter and
// darker shades of the button face.
QColor ShiftColour(const QColor& colour, int by);
// The desktop's work area on the screen of `widget` (the primary screen for none; its whole area when no work
// area can be read), where the console and its drop-down lists keep themselves.
QRect ConsoleWorkArea(const QWidget* widget);
