/*
 * Paints the shell's pictures, each call drawing into a new QPixmap that is returned directly or
 * wrapped in an icon. Both voice buttons take their colours from VoiceHue, so a voice looks the
 * same on either. The splash and About pictures share TitlePicture, which works in the About box's
 * coordinates and scales them. As with any QPixmap, a QGuiApplication must exist before these
 * functions are called.
 */
#include "shell/ShellArtwork.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "render/GlyphTable.h"
#include "shell/CommandPictures.h"

namespace {

void DrawStaff(QPainter& painter, const QRectF& area, int lines, const QColor& color, qreal width)
{
    painter.setPen(QPen(color, width));
    // The lines enclose lines - 1 gaps, so at least two lines are needed: 5 lines over a height of
    // 40 lie 10 apart, the outer ones on the area's edges.
    const qreal gap = area.height() / (lines - 1);
    for (int line = 0; line < lines; ++line)
        painter.drawLine(QPointF(area.left(), area.top() + gap * line), QPointF(area.right(), area.top() + gap * line));
}

// A treble clef from the music font when it is loaded, else nothing.
void DrawClef(QPainter& painter, const QPointF& baseline, qreal size, const QColor& color)
{
    const QString family = CMusicFont::Instance().GetFamily();
    if (family.isEmpty())
        return;
    QFont font(family);
    font.setPixelSize(static_cast<int>(size));
    painter.setFont(font);
    painter.setPen(color);
    // U+E050 is the treble clef in fonts that follow SMuFL. The point given is the glyph's origin
    // on the baseline, not its top left corner.
    painter.drawText(baseline, QString(QChar(0xE050)));
}

}  // namespace

namespace {

// One hue per voice, as the voice buttons show them.
QColor VoiceHue(int voice)
{
    static const QColor kHues[] = {QColor(0x1f, 0x5f, 0xc0), QColor(0x2e, 0x8b, 0x3a), QColor(0xd0, 0x6a, 0x10),
                                   QColor(0x8a, 0x2f, 0xa8)};
    // The mask keeps the index within the four hues for other numbers too: voice 4 gives index 3,
    // voice 5 starts again at 0.
    return kHues[(voice - 1) & 3];
}

}  // namespace

QIcon VoiceColorIcon(int voice)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VoiceHue(voice));
    painter.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::number(voice));
    // Painting ends before the icon takes the pixmap, whose implicitly shared data should not have
    // an active painter when it is copied.
    painter.end();
    return QIcon(pixmap);
}

QIcon VoiceVisibilityIcon(bool coloured)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    // Four note heads with stems, one per voice.
    for (int voice = 1; voice <= 4; ++voice) {
        const QColor ink = coloured ? VoiceHue(voice) : QColor(Qt::black);
        // Each head lies 5 pixels right of and 2 above the one before: voice 1 at (3, 15), voice 4
        // at (18, 9). The last stem then runs at x 22 up to y 1, still on the tile.
        const qreal x = 3 + (voice - 1) * 5;
        const qreal y = 15 - (voice - 1) * 2;
        painter.setPen(QPen(ink, 1));
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(x, y, 4, 3));
        painter.drawLine(QPointF(x + 4, y + 1), QPointF(x + 4, y - 8));
    }
    painter.end();
    return QIcon(pixmap);
}

QPixmap PageViewPaneIcon(int pane, int state)
{
    QPixmap pixmap(30, 20);
    // States 0 and 3 both stay transparent; the disabled state differs by its paler ink alone.
    pixmap.fill(state == 2 ? QColor(0xc8, 0xda, 0xf0) : state == 1 ? QColor(0xe4, 0xec, 0xf6) : Qt::transparent);
    QPainter painter(&pixmap);
    const QColor ink = state == 3 ? QColor(0xb0, 0xb0, 0xb0) : QColor(0x30, 0x30, 0x30);
    painter.setPen(ink);
    painter.setBrush(Qt::white);
    switch (pane) {
    case 0:  // a page with a plus
        painter.drawRect(9, 2, 11, 15);
        painter.drawLine(14, 6, 14, 13);
        painter.drawLine(11, 9, 18, 9);
        break;
    case 1:  // pages side by side
        painter.drawRect(3, 4, 7, 11);
        painter.drawRect(12, 4, 7, 11);
        painter.drawRect(21, 4, 7, 11);
        break;
    case 2:  // pages one below the other
        painter.drawRect(10, 1, 10, 8);
        painter.drawRect(10, 11, 10, 8);
        break;
    case 3:  // two facing pages
        // The rectangles share the edge at x 15, which forms the fold between the pages.
        painter.drawRect(5, 3, 10, 14);
        painter.drawRect(15, 3, 10, 14);
        break;
    default:  // one long strip
        painter.drawRect(3, 6, 24, 8);
        break;
    }
    if (state == 2) {
        // Without clearing the white brush the frame would fill the pixmap and cover the icon.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(0x3b, 0x6e, 0xa5));
        // A one-pixel outline covers one pixel more than the width and height given, so 29 and 19
        // reach the last column and row of the 30 × 20 pixmap.
        painter.drawRect(0, 0, 29, 19);
    }
    return pixmap;
}

namespace {

// A title picture: a staff with a treble clef and the program's name below it, all scaled by `scale` from the
// About box's layout (360 × 120), on a paper-coloured ground of the given size.
QPixmap TitlePicture(QSize size, qreal scale, QPointF origin)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(0xfb, 0xf8, 0xf0));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(origin);
    // Points are scaled here rather than by the painter, so pen width and font sizes need the
    // factor separately, while `origin` is in unscaled pixels.
    const auto at = [scale](qreal x, qreal y) { return QPointF(x * scale, y * scale); };
    DrawStaff(painter, QRectF(at(20, 30), at(340, 70)), 5, QColor(0x40, 0x40, 0x40), scale);
    // At scale 1 the staff lines lie at y 30, 40, 50, 60 and 70. Baseline 60 sets the clef on the
    // second line from below, the G line, and its size of 40 equals the staff's height.
    DrawClef(painter, at(26, 60), 40 * scale, QColor(0x20, 0x20, 0x20));
    QFont title;
    title.setPixelSize(static_cast<int>(28 * scale));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x2a, 0x4d, 0x7a));
    painter.drawText(QRectF(at(0, 76), at(360, 116)), Qt::AlignCenter, QStringLiteral("Parlivento"));
    return pixmap;
}

}  // namespace

QPixmap SplashPicture()
{
    // The layout becomes 360 × 1.15 = 414 pixels wide, so an origin of 11 centres it in 436. The
    // title's box ends near y 253, clear of the line of text that starts at 270.
    QPixmap pixmap = TitlePicture(QSize(436, 436), 1.15, QPointF(11, 120));
    QPainter painter(&pixmap);
    QFont line;
    line.setPixelSize(16);
    painter.setFont(line);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.drawText(QRect(0, 270, 436, 30), Qt::AlignCenter, QStringLiteral("Printed music: read, edit, play"));
    return pixmap;
}

QPixmap AboutPicture()
{
    return TitlePicture(QSize(360, 120), 1.0, QPointF(0, 0));
}

QPixmap TaskButtonPicture(unsigned commandId, int state)
{
    QPixmap pixmap(60, 60);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light tile that darkens when pressed and brightens under the pointer, the command's picture on it.
    QColor tile(0xe8, 0xee, 0xf6);
    if (state == 1)
        tile = tile.darker(118);
    else if (state == 2)
        tile = QColor(0xf6, 0xf9, 0xfd);
    painter.setBrush(tile);
    // The thicker border under the pointer still fits, as the tile stands 3 pixels in from the
    // pixmap's edge.
    painter.setPen(QPen(QColor(0x3b, 0x6e, 0xa5), state == 2 ? 2.0 : 1.0));
    painter.drawRoundedRect(QRectF(3, 3, 54, 54), 10, 10);
    const int shift = state == 1 ? 1 : 0;
    // A 40-pixel picture at offset 10 is centred in 60; the pressed state moves it one pixel right
    // and down, so that it seems to sink with the tile.
    painter.drawPixmap(10 + shift, 10 + shift, CommandIcon(commandId, 40).pixmap(40, 40));
    return pixmap;
}
