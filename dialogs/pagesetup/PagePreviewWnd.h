#pragma once

#include <cstdint>
#include <functional>

#include <QRect>
#include <QWidget>

// The four margins of a page, in page units.
struct TPageMargins {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TPageMargins&) const = default;
};

// The page picture of the page layout editor: the page, scaled to 0.95 of the space and centred, with a drop
// shadow, and the four margin lines, which the user drags; a dragged margin stays between 0 and the page's size.
class CPagePreviewWnd : public QWidget {
public:
    // Which margin lines a point grabs.
    enum Grab : unsigned { kBottom = 0x01, kRight = 0x02, kTop = 0x10, kLeft = 0x20 };
    // Told the margins as a drag moves them.
    using MarginsMoved = std::function<void(const TPageMargins& margins)>;

    explicit CPagePreviewWnd(QWidget* parent = nullptr);

    void SetPage(std::int32_t width, std::int32_t height, const TPageMargins& margins, bool background);
    void SetMarginsMoved(MarginsMoved moved) { m_moved = std::move(moved); }
    const TPageMargins& GetMargins() const { return m_margins; }

    double Scale() const;
    QRect PageRect() const;
    // The page point of a widget point.
    QPoint PagePoint(QPoint point) const;
    // The margin lines near a page point (tolerance: an eighth of the page width).
    unsigned HitTest(QPoint page) const;
    unsigned GetGrab() const { return m_grab; }

    // The mouse, in widget coordinates (the widget's events arrive here; tests call them directly).
    void PointerMove(QPoint point, bool leftButton);
    void PointerPress(QPoint point);
    void PointerRelease(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateCursor();

    std::int32_t m_width = 1;
    std::int32_t m_height = 1;
    TPageMargins m_margins;
    bool m_background = false;
    unsigned m_grab = 0;
    bool m_dragging = false;
    MarginsMoved m_moved;
};
