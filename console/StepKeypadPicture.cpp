#include "console/StepKeypadPicture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace stepkeypad {

namespace {

const QColor kInk(0x10, 0x10, 0x10);
const QColor kPanel(0x9A, 0x98, 0x92);
const QColor kCapTop(0xFA, 0xF9, 0xF6);
const QColor kCapBottom(0xD8, 0xD5, 0xCE);
const QColor kCapEdge(0x60, 0x5E, 0x58);
const QColor kLegend(0x30, 0x30, 0x80);

// The arrow-key panel and the keypad panel, in picture pixels (the keys' table places the keys inside them).
const QRect kArrowPanel(3, 47, 90, 138);
const QRect kKeypadPanel(96, 9, 207, 230);

void DrawArrow(QPainter& painter, const QRectF& area, bool right, bool bar)
{
    const double h = std::min(area.height(), area.width()) * 0.8;
    const QPointF c = area.center();
    const double dir = right ? 1.0 : -1.0;
    const QPointF tip(c.x() + dir * h * 0.55, c.y());
    QPolygonF head;
    head << tip << QPointF(tip.x() - dir * h * 0.5, c.y() - h * 0.4) << QPointF(tip.x() - dir * h * 0.5, c.y() + h * 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawPolygon(head);
    painter.setPen(QPen(kInk, std::max(1.5, h * 0.14), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(c.x() - dir * h * 0.5, c.y()), QPointF(tip.x() - dir * h * 0.45, c.y()));
    if (bar) {
        const double x = tip.x() + dir * h * 0.12;
        painter.drawLine(QPointF(x, c.y() - h * 0.5), QPointF(x, c.y() + h * 0.5));
    }
}

void DrawTurningArrow(QPainter& painter, const QRectF& area)
{
    const double r = std::min(area.height(), area.width()) * 0.28;
    const QPointF c = area.center();
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kInk, std::max(1.5, r * 0.25), Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(circle, 90 * 16, -270 * 16);
    // The head at the arc's start (the top), pointing left: the step taken back.
    QPolygonF head;
    const QPointF top(c.x(), c.y() - r);
    head << QPointF(top.x() - r * 0.7, top.y()) << QPointF(top.x(), top.y() - r * 0.55)
         << QPointF(top.x(), top.y() + r * 0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawPolygon(head);
}

}  // namespace

void DrawNote(QPainter& painter, const QRectF& area, int value, bool dotted, bool triplet)
{
    // One staff space: the head is about 1.3 spaces wide, the stem three and a half spaces long; the space is as
    // large as the note's height and width let it be in the area.
    const bool stem = value >= 1;
    const double heightInSpaces = stem ? 3.9 : 1.0;
    const double widthInSpaces = 1.3 + (value >= 3 ? 0.9 : 0.0) + (dotted ? 0.9 : 0.0) + (triplet ? 1.9 : 0.0);
    const double space = std::clamp(std::min(area.height() / heightInSpaces, area.width() / widthInSpaces), 3.0,
                                    value == 0 ? 9.0 : 7.0);
    const double headWidth = space * 1.3;
    const double headHeight = space * 0.9;
    const double stemLength = space * 3.4;
    const double flagRoom = value >= 3 ? space * 0.9 : 0.0;
    const double tripletRoom = triplet ? space * 1.9 : 0.0;
    const double width = tripletRoom + headWidth + flagRoom + (dotted ? space * 0.9 : 0.0);
    const double height = headHeight + (stem ? stemLength - headHeight / 2 : 0.0);
    const double left = area.center().x() - width / 2 + tripletRoom;
    const double bottom = area.center().y() + height / 2;
    const QPointF headCentre(left + headWidth / 2, bottom - headHeight / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The head, turned a little as an engraved head is; open for the whole and half notes.
    painter.translate(headCentre);
    painter.rotate(-20);
    const QRectF head(-headWidth / 2, -headHeight / 2, headWidth, headHeight);
    if (value >= 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kInk);
        painter.drawEllipse(head);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kInk, std::max(1.4, space * (value == 0 ? 0.32 : 0.24))));
        painter.drawEllipse(head.adjusted(space * 0.1, space * 0.1, -space * 0.1, -space * 0.1));
    }
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The stem on whole pixels, two wide, so that it stays a crisp line at the small sizes of the keys.
    const double stemX = std::round(headCentre.x() + headWidth / 2 - 1.0);
    const double stemTop = headCentre.y() - stemLength;
    if (stem) {
        painter.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(stemX, headCentre.y() - headHeight * 0.1), QPointF(stemX, stemTop));
    }
    // The flags: one for an eighth, one more for each halving, down the stem from its top.
    const int flags = std::max(0, value - 2);
    const double gap = flags > 2 ? space * 0.6 : space * 0.8;
    painter.setPen(QPen(kInk, std::max(1.4, space * 0.28), Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    for (int f = 0; f < flags; ++f) {
        const double y = stemTop + f * gap;
        QPainterPath flag(QPointF(stemX, y));
        flag.cubicTo(QPointF(stemX + space * 0.2, y + space * 0.8), QPointF(stemX + space * 1.1, y + space * 0.9),
                     QPointF(stemX + space * 0.8, y + space * 1.8));
        painter.drawPath(flag);
    }
    if (dotted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kInk);
        const double r = std::max(1.8, space * 0.26);
        painter.drawEllipse(QPointF(headCentre.x() + headWidth / 2 + space * 0.55 + flagRoom * 0.3, headCentre.y() - space * 0.15), r, r);
    }
    if (triplet) {
        QFont font = painter.font();
        font.setItalic(true);
        font.setBold(true);
        font.setPixelSize(std::max(7, static_cast<int>(space * 1.5)));
        painter.setFont(font);
        painter.setPen(kInk);
        const QRectF mark(left - space * 1.9, stemTop - space * 0.4, space * 1.6, space * 1.8);
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("3"));
    }
    painter.restore();
}

void DrawPanels(QPainter& painter, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0xD4, 0xD0, 0xC8));
    for (const QRect& panel : {kArrowPanel, kKeypadPanel}) {
        painter.fillRect(panel, kPanel);
        painter.setPen(QColor(0x70, 0x6E, 0x68));
        painter.drawLine(panel.topLeft(), panel.topRight());
        painter.drawLine(panel.topLeft(), panel.bottomLeft());
        painter.setPen(Qt::white);
        painter.drawLine(panel.bottomLeft(), panel.bottomRight());
        painter.drawLine(panel.topRight(), panel.bottomRight());
    }
}

void DrawKey(QPainter& painter, const QRect& rect, const TFace& face)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF cap = QRectF(rect).adjusted(1.5, 1.5, -1.5, -2.5);
    QLinearGradient shade(cap.topLeft(), cap.bottomLeft());
    shade.setColorAt(0.0, kCapTop);
    shade.setColorAt(1.0, kCapBottom);
    // The key's side, a little darker below the cap, then the cap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCapEdge);
    painter.drawRoundedRect(cap.translated(0, 1.5), 4, 4);
    painter.setPen(QPen(kCapEdge, 1));
    painter.setBrush(shade);
    painter.drawRoundedRect(cap, 4, 4);
    // The legend in the top-left corner.
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(kLegend);
    painter.drawText(cap.adjusted(3, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(face.legend));
    painter.restore();
    // What the key does: beside a one-letter legend, below a longer one.
    const bool shortLegend = std::char_traits<char>::length(face.legend) <= 1;
    const QRectF body = shortLegend ? cap.adjusted(9, 2, -2, -2) : cap.adjusted(2, 11, -2, -2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (face.symbol) {
    case TSymbol::kNote:
        DrawNote(painter, body, face.value, face.dotted, face.triplet);
        break;
    case TSymbol::kBeatBack:
    case TSymbol::kBeatForward:
        DrawArrow(painter, body, face.symbol == TSymbol::kBeatForward, false);
        break;
    case TSymbol::kBarBack:
    case TSymbol::kBarForward:
        DrawArrow(painter, body, face.symbol == TSymbol::kBarForward, true);
        break;
    case TSymbol::kStepBack:
        DrawTurningArrow(painter, body);
        break;
    }
    painter.restore();
}

}  // namespace stepkeypad
