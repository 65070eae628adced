#include "editor/ViewRuler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "editor/ScrollZoom.h"

namespace {

// The scale's labels are at least this many pixels apart.
constexpr double kMinLabelStep = 30.0;
constexpr double kSmallestUnit = 0.001;
// Across the strip: the page band, the labels' baseline and the ticks.
constexpr int kBandTop = 3;
constexpr int kBandBottom = 17;
constexpr int kLabelBaseline = 13;
constexpr int kInnerEdge = 19;
// A press at less than this distance across the strip is in the outer half.
constexpr int kOuterHalf = 10;

struct Colours {
    QColor face;
    QColor light;
    QColor shadow;
};

Colours SystemColours()
{
    const QPalette palette = QGuiApplication::palette();
    return { palette.color(QPalette::Button), palette.color(QPalette::Midlight), palette.color(QPalette::Dark) };
}

// A rectangle as a window system draws one: outlined with the pen and filled, covering the pixels from (left, top)
// up to but not including (right, bottom).
void DrawBox(QPainter& painter, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

// A line from `from` up to but not including `to`, along one axis.
void DrawLine(QPainter& painter, QPoint from, QPoint to)
{
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    if (step.isNull())
        return;
    painter.drawLine(from, to - step);
}

int Trunc(double value)
{
    return static_cast<int>(std::clamp(std::trunc(value), -2e9, 2e9));
}

} // namespace

double PixelsPerDisplayUnit(double zoom, int pageUnits)
{
    if (pageUnits == static_cast<int>(PageUnits::kInches))
        return zoom * 91.44; // 9144 page units per inch, zoom counted per 100 units
    if (pageUnits == static_cast<int>(PageUnits::kCentimetres))
        return zoom * 36.0;
    return 1.0;
}

CViewRuler::CViewRuler(bool vertical)
    : m_vertical(vertical)
{
}

void CViewRuler::AddMarker(std::int32_t position, std::int32_t id, int side, int bar)
{
    m_markers.push_back(
        RulerMarker { static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(bar), id, std::max(position, 0) });
}

CViewRuler::Axis CViewRuler::AlongStrip() const
{
    Axis axis;
    if (!m_view)
        return axis;
    axis.zoom = m_view->Zoom();
    const QPoint scroll = m_view->ScrollOrigin();
    const double origin = m_vertical ? m_view->PageOrigin().y() : m_view->PageOrigin().x();
    const double extent = m_vertical ? m_view->PageSize().height() : m_view->PageSize().width();
    axis.scroll = m_vertical ? scroll.y() : scroll.x();
    axis.pageOrigin = Trunc(origin * axis.zoom / 100.0);
    axis.pageExtent = extent * axis.zoom / 100.0;
    axis.client = m_vertical ? m_view->ClientSize().height() : m_view->ClientSize().width();
    return axis;
}

RulerScale CViewRuler::ComputeScale(double unit, int pageOrigin, int scrollOrigin, int extent)
{
    RulerScale scale;
    // A unit of less than a thousandth of a pixel has no scale to show.
    if (!(unit >= kSmallestUnit) || !std::isfinite(unit))
        return scale;
    // The unit grid anchored at the page origin, from its first point at or after canvas 0.
    const double first = (pageOrigin - unit * std::trunc(pageOrigin / unit)) - scrollOrigin;
    scale.step = unit;
    if (unit < kMinLabelStep) {
        // The smallest multiple from 2 up that reaches the label distance; the division only makes the first guess.
        scale.unitsPerLabel = std::max(2, static_cast<int>(std::ceil(kMinLabelStep / unit)) - 1);
        while (scale.unitsPerLabel * unit < kMinLabelStep)
            ++scale.unitsPerLabel;
        scale.step = scale.unitsPerLabel * unit;
    }
    const double step = scale.step;
    // Points before the strip draw nothing: the walk starts at the last grid point a label could still reach from.
    auto start = [step](double from, double before) {
        return from < before ? from + std::ceil((before - from) / step) * step : from;
    };
    const int originOnStrip = pageOrigin - scrollOrigin;
    const int divisor = Trunc(std::max(unit, 1.0));
    for (double t = start(first, -step); t < extent + step / 2; t += step)
        scale.labels.push_back({ t, std::abs(Trunc(t) - originOnStrip) / divisor });
    if (scale.unitsPerLabel == 1) {
        for (double t = start(first - step / 2, -step); t < extent; t += step)
            scale.halfTicks.push_back(t);
        for (double t = start(first - step / 4, -step); t < extent; t += step) {
            scale.quarterTicks.push_back(t);
            if (t + step / 2 < extent)
                scale.quarterTicks.push_back(t + step / 2);
        }
    }
    return scale;
}

void CViewRuler::Paint(QPainter& painter) const
{
    if (!m_view)
        return;
    const Axis axis = AlongStrip();
    const QSize client = m_view->ClientSize();
    const QSize size = m_vertical ? QSize(kThickness, client.height()) : QSize(client.width(), kThickness);
    if (size.isEmpty())
        return;
    QImage strip(size, QImage::Format_RGB32);
    const Colours colours = SystemColours();
    strip.fill(colours.face);
    {
        QPainter p(&strip);
        PaintStrip(p, axis);
    }
    painter.drawImage(0, 0, strip);
}

void CViewRuler::PaintStrip(QPainter& p, const Axis& axis) const
{
    const Colours colours = SystemColours();
    // Light along the outer edge, shadow along the inner one.
    const int length = m_vertical ? p.device()->height() : p.device()->width();
    p.setPen(colours.light);
    DrawLine(p, QPoint(0, 0), m_vertical ? QPoint(0, length) : QPoint(length, 0));
    p.setPen(colours.shadow);
    DrawLine(p, m_vertical ? QPoint(kInnerEdge, 0) : QPoint(0, kInnerEdge),
        m_vertical ? QPoint(kInnerEdge, length) : QPoint(length, kInnerEdge));

    // Past the corner square, drawing along the strip as if it were horizontal.
    p.save();
    if (m_vertical)
        p.setTransform(QTransform(0, 1, 1, 0, 0, kThickness));
    else
        p.translate(kThickness, 0);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const int bandStart = axis.pageOrigin - axis.scroll;
    DrawBox(p, bandStart, kBandTop, bandStart + Trunc(axis.pageExtent), kBandBottom);
    p.restore();

    p.save();
    if (m_vertical)
        p.translate(0, kThickness);
    else
        p.translate(kThickness, 0);
    PaintScale(p, axis);
    if (axis.zoom > 0.0) {
        for (const RulerMarker& marker : m_markers)
            PaintMarker(p, marker, Trunc(marker.position * axis.zoom / 100.0) + axis.pageOrigin - axis.scroll);
    }
    p.restore();
    PaintCorner(p);
}

void CViewRuler::PaintScale(QPainter& p, const Axis& axis) const
{
    const RulerScale scale
        = ComputeScale(PixelsPerDisplayUnit(axis.zoom, m_pageUnits), axis.pageOrigin, axis.scroll, axis.client);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    for (const RulerScale::Label& label : scale.labels) {
        const QString text = QString::number(label.number);
        const double half = metrics.horizontalAdvance(text) / 2.0;
        if (m_vertical) {
            // Rotated a quarter turn: read from bottom to top, the baseline along x = 13.
            p.save();
            p.translate(kLabelBaseline, label.at);
            p.rotate(-90.0);
            p.drawText(QPointF(-half, 0.0), text);
            p.restore();
        } else {
            p.drawText(QPointF(label.at - half, kLabelBaseline), text);
        }
    }
    auto tick = [&](double at, int from, int to) {
        const int t = Trunc(at);
        if (m_vertical)
            DrawLine(p, QPoint(from, t), QPoint(to, t));
        else
            DrawLine(p, QPoint(t, from), QPoint(t, to));
    };
    for (double at : scale.halfTicks)
        tick(at, 8, 12);
    for (double at : scale.quarterTicks)
        tick(at, 9, 11);
}

void CViewRuler::PaintMarker(QPainter& p, const RulerMarker& marker, int at) const
{
    const Colours colours = SystemColours();
    p.setPen(Qt::black);
    p.setBrush(colours.face);
    if (m_vertical && marker.bar) {
        if (marker.side) {
            DrawBox(p, 2, at - 5, 4, at + 5);
            DrawBox(p, 2, at - 1, 7, at + 1);
        } else {
            DrawBox(p, 16, at - 5, 18, at + 5);
            DrawBox(p, 13, at - 1, 18, at + 1);
        }
        return;
    }
    // The pointer of the top strip; the left strip's is the same shape with x and y exchanged.
    const bool outer = marker.side != 0;
    const int tip = outer ? 9 : 10;
    const int shoulder = outer ? 4 : 15;
    const int base = outer ? 2 : 17;
    std::array<QPoint, 5> corners = { QPoint(at, tip), QPoint(at - 5, shoulder), QPoint(at - 5, base),
        QPoint(at + 5, base), QPoint(at + 5, shoulder) };
    if (m_vertical) {
        for (QPoint& corner : corners)
            corner = QPoint(corner.y(), corner.x());
    }
    p.drawPolygon(corners.data(), static_cast<int>(corners.size()));

    // One pixel in: the edges that face the light (up and left) light, the others shadow.
    QPointF centre;
    for (const QPoint& corner : corners)
        centre += QPointF(corner);
    centre /= static_cast<double>(corners.size());
    std::array<QPoint, 5> inner = corners;
    for (QPoint& point : inner)
        point += QPoint(
            (centre.x() > point.x()) - (centre.x() < point.x()), (centre.y() > point.y()) - (centre.y() < point.y()));
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const std::size_t next = (i + 1) % inner.size();
        const QPointF middle = (QPointF(corners[i]) + QPointF(corners[next])) / 2.0 - centre;
        p.setPen(middle.x() + middle.y() < 0.0 ? colours.light : colours.shadow);
        p.drawLine(inner[i], inner[next]);
    }
}

void CViewRuler::PaintCorner(QPainter& p) const
{
    const Colours colours = SystemColours();
    p.setPen(colours.light);
    p.setBrush(colours.face);
    DrawBox(p, 0, 0, kThickness, kThickness);
    p.setPen(colours.shadow);
    DrawLine(p, QPoint(18, 0), QPoint(18, 18));
    DrawLine(p, QPoint(18, 18), QPoint(0, 18));
}

void CViewRuler::OnLButtonDown(int x, int y)
{
    m_dragged = 0;
    const Axis axis = AlongStrip();
    // Without a zoom no pixel maps to a page position.
    if (!(axis.zoom > 0.0))
        return;
    const int along = (m_vertical ? y : x) - kThickness;
    const int across = m_vertical ? x : y;
    const double pixel = static_cast<double>(axis.scroll) + along - axis.pageOrigin;
    const int position = Trunc(pixel * 100.0 / axis.zoom);
    const int tolerance = Trunc((pixel + kPickTolerance) * 100.0 / axis.zoom) - position;
    const std::uint8_t side = across < kOuterHalf ? 1 : 0;
    for (const RulerMarker& marker : m_markers) {
        if (marker.side == side && std::abs(static_cast<std::int64_t>(marker.position) - position) < tolerance)
            m_dragged = marker.id;
    }
}

int CViewRuler::ClientCoordinateOf(std::int32_t position) const
{
    const Axis axis = AlongStrip();
    return Trunc(std::round(position * axis.zoom / 100.0)) + axis.pageOrigin - axis.scroll + kThickness;
}

void CViewRuler::OnMouseMove(int coordinate)
{
    const Axis axis = AlongStrip();
    if (m_dragged == 0 || !(axis.zoom > 0.0))
        return;
    const double pixel = static_cast<double>(axis.scroll) + coordinate - kThickness - axis.pageOrigin;
    const std::int32_t position = std::max(0, Trunc(pixel * 100.0 / axis.zoom));
    for (RulerMarker& marker : m_markers) {
        if (marker.id == m_dragged)
            marker.position = position;
    }
    if (m_invalidate)
        m_invalidate();
}

void CViewRuler::OnLButtonUp()
{
    const std::int32_t dragged = m_dragged;
    m_dragged = 0;
    if (dragged == 0)
        return;
    const auto last = std::find_if(
        m_markers.rbegin(), m_markers.rend(), [dragged](const RulerMarker& marker) { return marker.id == dragged; });
    if (last != m_markers.rend() && m_commit)
        m_commit(dragged, last->position);
}
