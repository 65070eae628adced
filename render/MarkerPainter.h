#pragma once

#include <cstdint>

#include "render/LayoutRect.h"

class CPageStaff;
class CScorePainter;
class IPaintDevice;

// The editor's pitch marker: a grey head with its ledger lines that follows the mouse over a staff in insert
// mode. It is overlay state: the editor moves it and the view paints it last in each repaint, so it never
// needs drawing twice to be removed. Lives as long as the editor; the painter is the editor's (not owned).
class CMarkerPainter {
public:
    explicit CMarkerPainter(CScorePainter* painter = nullptr) : m_painter(painter) {}

    // Hidden, at no place.
    void Init();
    void SetPainter(CScorePainter* painter) { m_painter = painter; }
    // Moves the marker to a new point (device and page units); the point it leaves is kept, so the view can
    // repaint the place it left.
    void MoveTo(const CHitPoint& point);
    void Show(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    const CHitPoint& GetPoint() const { return m_new; }
    const CHitPoint& GetOldPoint() const { return m_old; }

    // Draws the marker at its point on the staff row whose x origin (page units) is given, between its own
    // BeginPaint and EndPaint on the device. Nothing while hidden, or when the point lies more than 11 steps
    // below the bottom line or above the top line of a five-line staff.
    void Draw(IPaintDevice* device, std::int32_t origin, const CPageStaff* staff);
    // The same inside a paint already begun (the view's overlay).
    void DrawNew(std::int32_t origin, const CPageStaff* staff);

private:
    CHitPoint m_old;
    CHitPoint m_new;
    CScorePainter* m_painter = nullptr;  // not owned
    bool m_shown = false;
};
