#pragma once

// The rubber band of the image view's tools: a rectangle (or a line from its top-left to its bottom-right point)
// in view pixels, the hit code of the point where a drag began and the last tracked point. Plain data; the view
// that owns it holds the mouse while a drag runs and paints the band as an overlay.

#include <QColor>
#include <QRect>

class QPainter;

class CTrackRect {
public:
    // Grown and shrunk by this much, the rectangle gives the band of the edge and corner hit codes.
    static constexpr int kHandle = 4;

    // 0 outside, 1 inside, 2-9 the edges and corners (left, right, top, bottom, top-left, bottom-right,
    // top-right, bottom-left); while tracking, the mode being dragged; 0 for an empty rectangle.
    int HitTest(int x, int y) const;
    // Empty rectangle, last point, mode and value 0.
    void Reset();
    // Copies a rectangle; last point and mode 0.
    void Assign(int left, int top, int right, int bottom);
    // Starts a drag: mode 0 collapses the rectangle to the point and tracks its bottom-right corner (mode 7); a
    // mode above 9 collapses it and keeps the mode; modes 1-9 keep it. Answers the mode.
    int Begin(int x, int y, int mode, int value = 0);
    // Moves by the tracked mode: 1 the whole rectangle, 2-9 its edges and corners, 10 the bottom-right corner,
    // 11 a rectangle from the last point; then the point becomes the last point.
    void Track(int x, int y);
    // Ends the drag. With `normalise` reversed sides are swapped; an empty result collapses to its top-left
    // corner and answers false.
    bool End(bool normalise);

    // Draws the line from (left, top) to (right, bottom) with the painter's current settings and this pen.
    void DrawLine(QPainter& painter, int width, const QColor& colour) const;
    // Draws the rectangle's outline (nothing for a rectangle without width or height).
    void DrawFrame(QPainter& painter) const;

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int lastX = 0;
    int lastY = 0;
    int mode = 0;
    int value = 0;

    bool IsEmpty() const { return left == right || top == bottom; }
    bool IsTracking() const { return mode != 0; }
    QRect Normalized() const;
};
