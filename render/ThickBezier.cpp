/*
 * Walks a cubic Bezier in equal parameter steps and turns it into two edges that run beside it.
 * The curve point advances by forward differences, so a step costs a few additions instead of a
 * polynomial. Where the direction or the width has changed enough, or the curve ends, the two edge
 * points are rounded to device units and evened out. They then go to the device as line pieces at
 * once, or are gathered into one polygon that is drawn after the loop.
 */
#include "render/ThickBezier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPolygon>

#include "render/PaintDevice.h"

namespace {

struct TVec {
    double x = 0;
    double y = 0;
};

TVec operator+(TVec a, TVec b) { return {a.x + b.x, a.y + b.y}; }
TVec operator-(TVec a, TVec b) { return {a.x - b.x, a.y - b.y}; }
TVec operator*(double k, TVec a) { return {k * a.x, k * a.y}; }

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int RoundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Corrects the rounded coordinates of two edge points on one axis so that their distance is the rounded exact
// distance: a band too narrow widens at the point nearer the centre, one too wide narrows at the farther one.
void EvenOut(double exactA, double exactB, double centre, int& a, int& b)
{
    // Exact 10.4 and 7.6 around centre 9 round to 10 and 8: distance 2, but 2.8 rounds to 3, so b
    // moves out to 7. The two distances differ by at most one, so a single unit step is enough.
    const int want = std::abs(RoundHalfUp(exactA - exactB));
    const int have = std::abs(a - b);
    if (have == want)
        return;
    const bool aNearer = std::abs(a - centre) < std::abs(b - centre);
    int& moved = (have < want) == aNearer ? a : b;
    const double exact = &moved == &a ? exactA : exactB;
    const int outward = exact >= centre ? 1 : -1;
    moved += have < want ? outward : -outward;
}

}  // namespace

std::int32_t RoundWithCarry(double value, double& error)
{
    const double k = std::trunc(value);
    const double b = value + error;
    const double result = (k + 1) - b <= b - k ? k + 1 : k;
    error = result - value;
    return static_cast<std::int32_t>(result);
}

void DrawThickBezier(IPaintDevice& device, const std::array<QPoint, 4>& points, int thickness, bool fill)
{
    if (points[0] == points[3])
        return;
    if (thickness <= 1) {
        device.DrawBezier(QPolygon({points[0], points[1], points[2], points[3]}));
        return;
    }
    // At least 100 steps, and 20 per unit of thickness from 5 up: thickness 10 takes 200.
    const int n = (thickness * 20 == 100 || thickness * 20 < 97) ? 100 : thickness * 20;
    const double e = 1.0 / n;
    const TVec p0{double(points[0].x()), double(points[0].y())};
    const TVec p1{double(points[1].x()), double(points[1].y())};
    const TVec p2{double(points[2].x()), double(points[2].y())};
    const TVec p3{double(points[3].x()), double(points[3].y())};
    // The curve as p0 + c1 t + c2 t² + c3 t³. From these come the first, second and third
    // differences for a step of e; the third is constant for a cubic.
    const TVec c1 = 3 * (p1 - p0);
    const TVec c2 = 3 * (p2 - 2 * p1 + p0);
    const TVec c3 = 3 * (p1 - p2) + p3 - p0;
    TVec d1 = e * (e * (e * c3 + c2) + c1);
    TVec d2 = e * (e * (2 * c2 + 6 * e * c3));
    const TVec d3 = 6 * e * e * e * c3;
    TVec p = p0;

    const QPoint start(RoundHalfUp(p0.x), RoundHalfUp(p0.y));
    QPoint prevLeft = start;
    QPoint prevRight = start;
    QPoint prevCentre = start;
    TVec offset;
    TVec lastTangent;
    bool haveTangent = false;
    // Below every real width, so the first step counts as a change of width.
    double lastWidth = -1;
    double carry = 0;
    // With fill, the band's two edges from the start point, drawn at the end as one polygon: the union of the
    // pieces between successive steps, without their seams, and one figure instead of hundreds on a printer.
    QPolygon leftEdge;
    QPolygon rightEdge;
    if (fill) {
        leftEdge.append(start);
        rightEdge.append(start);
    }

    for (int i = 0; i <= n; ++i) {
        const double half = n / 2.0;
        // The distance to the nearer end, as a share of half the curve, is held between 0.25 and
        // 0.8 and scaled by 1.25. Thickness 8 gives 2.5 at the ends, 5 a quarter of the way along
        // and 8 from 0.4 to 0.6 of the curve.
        const double w =
            1.25 * thickness * std::min(0.8, std::max(n / 8.0, half - std::abs(half - i)) * 2.0 / n);
        const double length = std::hypot(d1.x, d1.y);
        if (length < 0.0001)
            continue;  // no direction to go in: this step neither draws nor advances
        const TVec left = p + offset;
        const TVec right = p - offset;
        // The tangent turned by a right angle and scaled to half the width; the edges lie at plus
        // and minus this offset.
        offset = (w / (2 * length)) * TVec{d1.y, -d1.x};
        const TVec tangent = (1 / length) * d1;
        if (!haveTangent) {
            lastTangent = tangent;
            haveTangent = true;
        }
        // The cross product of two unit tangents is the sine of the angle between them; 0.03 is
        // about 1.7 degrees.
        const bool turned = std::abs(tangent.x * lastTangent.y - tangent.y * lastTangent.x) >= 0.03;
        const bool last = i >= n - 1;
        const bool widthChanged = std::abs(w - lastWidth) >= 1;
        const int rx = RoundHalfUp(p.x);
        const bool moved = std::abs(rx - prevCentre.x()) > 1 || std::abs(RoundHalfUp(p.y) - prevCentre.y()) > 1;
        if ((turned || last || widthChanged) && (moved || last)) {
            const QPoint centre(rx, RoundWithCarry(p.y, carry));
            QPoint l = centre;
            QPoint r = centre;
            if (w > 0.3) {
                // The last step takes the given end point itself for both edges, so the band
                // closes exactly there whatever error the additions have gathered.
                const TVec el = i == n ? p3 : left;
                const TVec er = i == n ? p3 : right;
                int lx = RoundHalfUp(el.x), ly = RoundHalfUp(el.y), rx2 = RoundHalfUp(er.x), ry = RoundHalfUp(er.y);
                EvenOut(el.x, er.x, p.x, lx, rx2);
                EvenOut(el.y, er.y, p.y, ly, ry);
                l = QPoint(lx, ly);
                r = QPoint(rx2, ry);
            }
            if (fill) {
                leftEdge.append(l);
                rightEdge.append(r);
            } else {
                device.DrawLine(prevLeft, l);
                device.DrawLine(prevRight, r);
                if (i == n)
                    device.DrawLine(r, l);
            }
            prevLeft = l;
            prevRight = r;
            prevCentre = centre;
            lastTangent = tangent;
            lastWidth = w;
        }
        // The order matters: each value must be advanced by the next difference before that
        // difference changes.
        p = p + d1;
        d1 = d1 + d2;
        d2 = d2 + d3;
    }
    if (fill && leftEdge.size() > 1) {
        QPolygon band = leftEdge;
        band.reserve(leftEdge.size() + rightEdge.size());
        // Walking the right edge backwards keeps the outline from crossing itself.
        for (qsizetype k = rightEdge.size() - 1; k >= 0; --k)
            band.append(rightEdge[k]);
        device.DrawPolygon(band);
    }
}
