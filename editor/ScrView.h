#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>

#include "editor/ScrollZoom.h"

class QPainter;
class CSelectionRect;

// Base of the scrolled views (the score view and the MIDI views): a scroll area whose bar positions count scroll
// units of the scroll and zoom arithmetic (ScrollZoom), so canvases of any size scroll, with strips at the left and
// at the top kept out of the scrolled content (the score view puts its rulers there). The widget applies what the
// arithmetic computes: bar ranges, moving the painted pixels, repainting the margins, the wheel. It owns its
// arithmetic; a rubber band shown as overlay is owned by the editor that stretches it.
class CScrView : public QAbstractScrollArea {
public:
    explicit CScrView(QWidget* parent = nullptr);
    ~CScrView() override;

    // Widths of the strips left and at the top that do not scroll (0 by default).
    void SetMargins(int left, int top);
    int LeftMargin() const { return m_model.LeftMargin(); }
    int TopMargin() const { return m_model.TopMargin(); }

    // Sets the canvas size and the line-scroll amounts in pixels; again on every resize with the stored values.
    void SetScrollSizes(int extentX, int extentY, int lineX, int lineY);
    // Scroll origin in canvas pixels.
    QPoint GetScrollOrigin() const { return m_model.ScrollOrigin(); }
    int GetScrollLimit(ScrollZoom::Axis axis) const { return m_model.ScrollLimit(axis); }
    // Scroll codes: the horizontal code in the low byte, the vertical one in the high byte; a thumb position in
    // scroll units. Returns whether the view scrolled.
    bool OnScroll(int codes, int position);
    void HScrollTo(int code, int pixel);
    void VScrollTo(int code, int pixel);
    void ScrollToPosition(int x, int y);

    // The client point (margins included) of the last mouse move.
    QPoint LastMousePosition() const { return m_lastMouse; }

    // The rubber band shown over the content, or none (not owned). UpdateBand repaints where its outline was and
    // where it is now after the band moved.
    void SetBand(CSelectionRect* band);
    void UpdateBand();

    const ScrollZoom& Model() const { return m_model; }

    // Zoom steps of the wheel with Ctrl; nothing here.
    virtual void ZoomIn() { }
    virtual void ZoomOut() { }
    // A zoom step of the wheel with Ctrl at a client point (margins included): here ZoomIn or ZoomOut.
    virtual void WheelZoom(bool in, QPoint client)
    {
        (void)client;
        if (in)
            ZoomIn();
        else
            ZoomOut();
    }
    // A mouse move at a client point (margins included); records the point.
    virtual void OnMouseMove(Qt::MouseButtons buttons, QPoint client);

protected:
    ScrollZoom& MutableModel() { return m_model; }
    // Runs a change of the arithmetic, then brings the bars and the painted content up to date.
    template <class Change> void Scrolling(Change change)
    {
        const QPoint before = m_model.ScrollOrigin();
        change();
        ApplyScroll(before);
    }
    // Draws the content; the painter is in canvas pixels, `clip` the canvas area to draw.
    virtual void OnDraw(QPainter& painter, const QRect& clip);
    // Draws the margin strips; the painter is in client pixels (0, 0 at the top-left of the view).
    virtual void PaintMargins(QPainter& painter);
    // Repaints the margin strips.
    void UpdateMargins();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ApplyScrollBars();
    void ApplyScroll(QPoint before);
    QSize ClientSize() const;

    ScrollZoom m_model;
    QPoint m_lastMouse;
    QSize m_lines; // line-scroll amounts given with the scroll sizes
    CSelectionRect* m_band = nullptr; // not owned
    QRect m_paintedBand; // canvas pixels of the outline last painted
    bool m_applying = false;
};
