#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>

class QPainter;
class ScrollZoom;

// A marker of the page layout on a ruler, in the order the ruler got it.
struct RulerMarker {
    // 1: in the half of the strip nearer the window edge; 0: the inner half.
    std::uint8_t side = 0;
    // Left strip only: 1 draws a bar, 0 a pointer.
    std::uint8_t bar = 0;
    // What the marker stands for: the kind in the high byte, an index in the low byte.
    std::int32_t id = 0;
    // Page units from the current page's origin along the strip, never negative.
    std::int32_t position = 0;
};

// Where the scale of a ruler writes its numbers and draws its ticks, in strip coordinates (pixels along the strip
// after the corner square).
struct RulerScale {
    struct Label {
        double at = 0.0;
        int number = 0;
    };
    // Pixels between two labels and the number of display units they stand for.
    double step = 0.0;
    int unitsPerLabel = 1;
    std::vector<Label> labels;
    std::vector<double> halfTicks;
    std::vector<double> quarterTicks;
};

// Pixels per display unit at a zoom: an inch for page units 0, a centimetre for 1, one pixel for any other value.
double PixelsPerDisplayUnit(double zoom, int pageUnits);

// One of the two ruler strips in the margins of the score view: the strip along the top (horizontal) or along the
// left edge (vertical). It is not a window: the view hands it the painter to draw on and the mouse events of its
// strip. It shows a scale relative to the current page, the page's white band, and markers of the page layout that
// the user drags; a dropped marker goes to the commit callback. It owns its markers; the view's scroll and zoom
// state is read, not owned.
class CViewRuler {
public:
    static constexpr int kThickness = 20;
    // Half the width of a marker: a press this many pixels from it picks it.
    static constexpr int kPickTolerance = 5;

    explicit CViewRuler(bool vertical);

    // The scroll and zoom state of the view that shows the ruler (not owned).
    void SetView(const ScrollZoom* view) { m_view = view; }
    // The page units preference, which decides the scale's unit.
    void SetPageUnits(int pageUnits) { m_pageUnits = pageUnits; }
    // Receives a dropped marker's id and its new position.
    void SetCommit(std::function<void(std::int32_t id, std::int32_t position)> commit) { m_commit = std::move(commit); }
    // Asks the view to paint again after a marker moved.
    void SetInvalidate(std::function<void()> invalidate) { m_invalidate = std::move(invalidate); }

    bool IsVertical() const { return m_vertical; }
    void AddMarker(std::int32_t position, std::int32_t id, int side, int bar);
    void ClearMarkers() { m_markers.clear(); }
    const std::vector<RulerMarker>& GetMarkers() const { return m_markers; }
    std::int32_t GetDragged() const { return m_dragged; }

    // The client coordinate along the strip where a page position is shown (where a press picks its marker).
    int ClientCoordinateOf(std::int32_t position) const;
    // The client coordinate across the strip inside the half of a marker's side.
    static int AcrossOf(const RulerMarker& marker) { return marker.side ? kThickness / 4 : kThickness * 3 / 4; }

    // Draws the strip with its top-left corner at the painter's origin (the view's client origin).
    void Paint(QPainter& painter) const;
    // A press at a client point of the strip picks the marker to drag.
    void OnLButtonDown(int x, int y);
    // A move to a client coordinate along the strip moves the dragged marker.
    void OnMouseMove(int coordinate);
    // The release commits the dragged marker.
    void OnLButtonUp();

    // The labels and ticks for a unit of `unit` pixels, the page origin and the scroll origin in canvas pixels, and
    // a strip `extent` pixels long.
    static RulerScale ComputeScale(double unit, int pageOrigin, int scrollOrigin, int extent);

private:
    struct Axis {
        int scroll = 0;
        int pageOrigin = 0;
        double pageExtent = 0.0;
        int client = 0;
        double zoom = 0.0;
    };
    Axis AlongStrip() const;
    void PaintStrip(QPainter& painter, const Axis& axis) const;
    void PaintScale(QPainter& painter, const Axis& axis) const;
    void PaintMarker(QPainter& painter, const RulerMarker& marker, int p) const;
    void PaintCorner(QPainter& painter) const;

    const ScrollZoom* m_view = nullptr; // not owned
    std::vector<RulerMarker> m_markers;
    bool m_vertical = false;
    std::int32_t m_dragged = 0;
    int m_pageUnits = 0;
    std::function<void(std::int32_t, std::int32_t)> m_commit;
    std::function<void()> m_invalidate;
};
