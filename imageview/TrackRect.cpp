/*
 * Keeps a rectangle or a line that follows the mouse. A drag is one Begin, a Track for each move
 * and one End; `mode` says which sides follow, and its values 1 to 9 are the ones HitTest returns,
 * so a hit can be passed straight to Begin. The corners may cross during a drag, and callers that
 * need them in order use Normalized or have End sort them.
 */
#include "imageview/TrackRect.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QPen>

namespace {

// Point in a rectangle with left and top included, right and bottom excluded.
bool Inside(int x, int y, int l, int t, int r, int b)
{
    return x >= l && x < r && y >= t && y < b;
}

}  // namespace

int CTrackRect::HitTest(int x, int y) const
{
    // During a drag the active mode is the answer, wherever the point lies.
    if (mode != 0)
        return mode;
    if (IsEmpty())
        return 0;
    const QRect r = Normalized();
    const int l = r.left();
    const int t = r.top();
    const int rr = l + r.width();
    const int bb = t + r.height();
    if (!Inside(x, y, l - kHandle, t - kHandle, rr + kHandle, bb + kHandle))
        return 0;
    const int il = l + kHandle;
    const int it = t + kHandle;
    const int ir = rr - kHandle;
    const int ib = bb - kHandle;
    // A frame no wider or no higher than two handles has no inside, so it cannot be picked up for
    // a move.
    if (Inside(x, y, il, it, ir, ib))
        return 1;
    if (x <= il && y >= it && y < ib)
        return 2;
    if (x >= ir && y >= it && y < ib)
        return 3;
    if (x > il && x < ir && y < it)
        return 4;
    if (x > il && x < ir && y >= ib)
        return 5;
    if (x <= il && y < it)
        return 6;
    if (x >= ir && y >= ib)
        return 7;
    if (x >= ir && y < it)
        return 8;
    return 9;
}

void CTrackRect::Reset()
{
    *this = CTrackRect();
}

void CTrackRect::Assign(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
    lastX = 0;
    lastY = 0;
    mode = 0;
}

int CTrackRect::Begin(int x, int y, int newMode, int newValue)
{
    // Mode 0, a press on nothing, starts a new rectangle of no size whose bottom right corner is
    // then dragged. Modes 1 to 9 leave the corners where they are.
    if (newMode == 0 || newMode > 9) {
        left = right = x;
        top = bottom = y;
        mode = newMode == 0 ? 7 : newMode;
    } else {
        mode = newMode;
    }
    lastX = x;
    lastY = y;
    value = newValue;
    return mode;
}

void CTrackRect::Track(int x, int y)
{
    switch (mode) {
    case 0: return;
    case 1:
        // Shifted by the movement since the last call, so the size holds: from x 50 to 57 both
        // sides gain 7.
        left += x - lastX;
        right += x - lastX;
        top += y - lastY;
        bottom += y - lastY;
        break;
    case 2: left = x; break;
    case 3: right = x; break;
    case 4: top = y; break;
    case 5: bottom = y; break;
    case 6:
        left = x;
        top = y;
        break;
    case 7:
    case 10:
        right = x;
        bottom = y;
        break;
    case 8:
        top = y;
        right = x;
        break;
    case 9:
        left = x;
        bottom = y;
        break;
    case 11:
        // Each call leaves the segment from the previous point to this one.
        left = lastX;
        top = lastY;
        right = x;
        bottom = y;
        break;
    default: break;
    }
    lastX = x;
    lastY = y;
}

bool CTrackRect::End(bool normalise)
{
    mode = 0;
    if (!normalise)
        return true;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (IsEmpty()) {
        right = left;
        bottom = top;
        return false;
    }
    return true;
}

QRect CTrackRect::Normalized() const
{
    // QRect's corner points are inclusive, hence the subtraction: sides 10 and 20 cover 10 to 19,
    // a width of 10, and equal sides give an empty rectangle.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

void CTrackRect::DrawLine(QPainter& painter, int width, const QColor& colour) const
{
    QPen pen(colour);
    pen.setWidth(std::max(width, 1));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setPen(pen);
    painter.drawLine(left, top, right, bottom);
    painter.restore();
}

void CTrackRect::DrawFrame(QPainter& painter) const
{
    if (IsEmpty())
        return;
    const QRect r = Normalized();
    painter.save();
    // A dashed black-on-white outline stays visible on paper and on ink alike.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // A one pixel pen paints one pixel past a QRect's right and bottom, so the adjustment keeps
    // the outline inside the frame.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}
