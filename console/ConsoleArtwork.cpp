/*
 * Draws the console's pictures in code and puts them on screen. DrawConsolePicture turns an id
 * into a new pixmap at each call, and a control's picture and mask come from the same shape code,
 * so their outlines agree. DrawSkinPicture then joins a picture with its mask, or with the key
 * colour, at the moment of painting. The remaining functions supply the cursor, shades and screen
 * area and keep no state.
 */
#include "console/ConsoleArtwork.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "console/PVMiniConsole.h"

namespace {

const QColor kKey(0xFF, 0x00, 0xFF);

// A picture of the size on black, with its mask: `shape` draws the picture's form, which the mask keeps.
QPixmap Masked(int width, int height, bool mask, const std::function<void(QPainter&)>& shape)
{
    // The mask is drawn without antialiasing so that it holds pure black and white and no grey
    // edge pixels. Pen and brush are set before `shape` runs, so a shape must leave both alone
    // when it draws a mask.
    QPixmap picture(width, height);
    picture.fill(mask ? Qt::white : Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, !mask);
    if (mask) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
    }
    shape(painter);
    return picture;
}

QPixmap SliderTrack(bool mask)
{
    return Masked(130, 16, mask, [mask](QPainter& painter) {
        const QRectF groove(3, 6, 124, 4);
        if (!mask) {
            painter.setPen(QColor(0x60, 0x60, 0x60));
            painter.setBrush(QColor(0x30, 0x30, 0x38));
        }
        painter.drawRoundedRect(groove, 2, 2);
    });
}

QPixmap SliderThumb(bool mask)
{
    return Masked(19, 16, mask, [mask](QPainter& painter) {
        const QRectF knob(1, 1, 17, 14);
        if (!mask) {
            painter.setPen(QColor(0x50, 0x50, 0x58));
            painter.setBrush(QColor(0xC8, 0xD0, 0xE0));
        }
        painter.drawRoundedRect(knob, 3, 3);
        if (!mask) {
            painter.setPen(QColor(0x40, 0x40, 0x48));
            painter.drawLine(QPointF(9.5, 3), QPointF(9.5, 13));
        }
    });
}

QPixmap CheckBox(int id)
{
    return Masked(12, 12, id == 20813, [id](QPainter& painter) {
        if (id != 20813) {
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
        }
        // The half-pixel offset centres the one-pixel outline on the outermost pixels, 0 and 11 of
        // the 12.
        painter.drawRect(QRectF(0.5, 0.5, 11, 11));
        // Only 20814 carries the tick; it lies inside the box, so the mask 20813 covers it without
        // drawing it.
        if (id == 20814) {
            QPen tick(QColor(0x10, 0x30, 0x80), 2);
            painter.setPen(tick);
            painter.drawPolyline(QPolygonF({QPointF(2.5, 6), QPointF(5, 8.5), QPointF(9.5, 3)}));
        }
    });
}

QPixmap ListScrollPicture(int id)
{
    const bool track = id == 20817;
    QPixmap picture(13, track ? 100 : 13);
    picture.fill(track ? QColor(0xD8, 0xD8, 0xD8) : QColor(0x90, 0x98, 0xA8));
    QPainter painter(&picture);
    painter.setPen(QColor(0x70, 0x70, 0x70));
    // drawRect's outline reaches one pixel past the given width and height, so 13 by 13 is passed
    // as 12 by 12 to keep the right and bottom edges visible.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

}  // namespace

QPixmap DrawConsolePicture(std::uint32_t id)
{
    if (id >= 652 && id <= 667)
        return CPVMiniConsole::DrawPicture(static_cast<int>(id));
    switch (id) {
    case 761:
    case 762:
        return SliderTrack(id == 762);
    case 763:
    case 764:
        return SliderThumb(id == 764);
    case 20813:
    case 20814:
    case 20815:
        return CheckBox(static_cast<int>(id));
    case 20817:
    case 20819:
        return ListScrollPicture(static_cast<int>(id));
    default:
        return {};
    }
}

std::optional<QCursor> ConsoleCursor(std::uint32_t id)
{
    if (id == 219)
        return QCursor(Qt::PointingHandCursor);
    return std::nullopt;
}

void DrawSkinPicture(QPainter& painter, const QRect& target, const QPixmap& image, const QPixmap* mask,
                     bool colourKey)
{
    // An id without a picture yields a null pixmap, which ends here with nothing drawn.
    if (image.isNull())
        return;
    // setMask works on this copy, so the caller's picture keeps its own state.
    QPixmap shown = image;
    if (mask && !mask->isNull()) {
        // Black in the mask keeps the picture; QBitmap takes black as the set (opaque) bit.
        QImage bits = mask->toImage();
        // setMask needs a mask of the picture's size.
        if (bits.size() != image.size())
            bits = bits.scaled(image.size());
        shown.setMask(QBitmap::fromImage(bits.convertToFormat(QImage::Format_Mono)));
    } else if (colourKey) {
        // Reached only without a usable mask. The match is exact, so a pixel of FE00FF stays
        // visible.
        shown.setMask(image.createMaskFromColor(kKey, Qt::MaskInColor));
    }
    painter.drawPixmap(target, shown);
}

QColor ShiftColour(const QColor& colour, int by)
{
    // Clamping stops a bright component from wrapping: 250 shifted by 16 gives 255. The result is
    // opaque, as alpha is not carried over.
    auto shift = [by](int component) { return std::clamp(component + by, 0, 255); };
    return QColor(shift(colour.red()), shift(colour.green()), shift(colour.blue()));
}

QRect ConsoleWorkArea(const QWidget* widget)
{
    QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a fixed area still gives callers a usable rectangle.
    if (!screen)
        return QRect(0, 0, 1024, 768);
    const QRect area = screen->availableGeometry();
    return area.isValid() ? area : QRect(QPoint(0, 0), screen->geometry().size());
}
