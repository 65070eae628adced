#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "console/XWRepetition.h"

class QScrollBar;
struct CXWBitmap;

// A skinned scroll bar serving as a slider (volume, pan, tempo, play position): a track picture and a thumb
// picture, the thumb dragged or stepped by holding the button beside it. Range and position live in a standard
// scroll bar: a hidden one the skin makes, or the dialog's own one it replaces (whose id it then takes, the
// replaced bar getting twice that id). It tells its owner what happened through the scroll sink (line up, line
// down, thumb track, thumb position) and never moves itself on a line code: the owner sets the new position.
class CXWScrollBar : public QWidget, public CXWRepetition {
public:
    enum Code : int { kLineUp = 0, kLineDown = 1, kThumbPosition = 4, kThumbTrack = 5 };
    using TScrollSink = std::function<void(CXWScrollBar& bar, int code, int position)>;

    explicit CXWScrollBar(QWidget* parent = nullptr);
    ~CXWScrollBar() override;

    // A new skin at `rect` in `parent` under the id, with a hidden bar of its own (id 2 × id).
    bool Create(bool vertical, const QRect& rect, QWidget* parent, int id);
    // Takes the place of the dialog's bar: its rectangle and id; the bar stays, hidden, under twice the id. False
    // without a parent or a numeric id.
    bool CreateReplacing(QScrollBar* bar);

    // Track and thumb pictures of the cache, the track's rectangle in the skin, and the optional masks and
    // disabled pictures (0: none). True when every picture asked for was made.
    bool SetBitmaps(std::uint32_t track, std::uint32_t thumb, const QRect& trackRect, std::uint32_t trackMask = 0,
                    std::uint32_t thumbMask = 0, std::uint32_t disabledTrack = 0, std::uint32_t disabledThumb = 0);

    void SetRange(int min, int max, bool redraw);
    void GetRange(int& min, int& max) const;
    int GetPos() const;
    // Sets the position and places the thumb; answers the previous position.
    int SetPos(int position, bool redraw);
    void SetScrollSink(TScrollSink sink) { m_sink = std::move(sink); }
    void SetBackColour(const QColor& colour) { m_backColour = colour; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsDragging() const { return m_dragging; }
    // The thumb's leading edge (left or top) on the axis of motion.
    int GetThumbEdge() const { return m_horizontal ? m_thumb.left() : m_thumb.top(); }
    QScrollBar* GetBar() const { return m_bar; }

    // The position a thumb edge stands for: min + the edge's share of the travel (rounded half up), clamped into
    // the range; min for an empty range.
    static int PositionFromEdge(int edge, int start, int end, int size, int min, int max);
    // The thumb edge of a position: its share of the travel from `start`; with an empty range, half the travel
    // from the client edge. Clamped into [start, end - size].
    static int EdgeFromPosition(int position, int start, int end, int size, int min, int max);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void OnRepeat() override;

    int m_lastPos = 0;  // the position last reported while dragging

private:
    void Send(int code, int position);
    void PlaceThumb();
    void PlaceThumbAtEdge(int edge);
    // The thumb edge that follows the pointer while dragging, kept on the track.
    int DraggedEdge() const;
    // The position a thumb edge stands for in the current range.
    int PositionAt(int edge) const;
    int Axis(const QPoint& point) const { return m_horizontal ? point.x() : point.y(); }
    int TrackStart() const { return m_horizontal ? m_track.left() : m_track.top(); }
    int TrackEnd() const { return m_horizontal ? m_track.right() + 1 : m_track.bottom() + 1; }
    int ThumbSize() const;

    QPointer<QScrollBar> m_bar;
    bool m_ownsBar = false;
    bool m_horizontal = true;
    bool m_clickBefore = false;
    bool m_dragging = false;
    int m_dragOffset = 0;
    int m_cursor = 0;  // where the pointer is on the axis while the button is held
    QRect m_track;
    QRect m_thumbImage;
    QRect m_thumb;
    QColor m_backColour = Qt::white;
    const CXWBitmap* m_trackImage = nullptr;
    const CXWBitmap* m_thumbBitmap = nullptr;
    const CXWBitmap* m_trackMask = nullptr;
    const CXWBitmap* m_thumbMask = nullptr;
    const CXWBitmap* m_disabledTrack = nullptr;
    const CXWBitmap* m_disabledThumb = nullptr;
    TScrollSink m_sink;
};

// The console's sliders: a skinned scroll bar that also answers the position being dragged to.
class CLScroll : public CXWScrollBar {
public:
    using CXWScrollBar::CXWScrollBar;
    int GetTrackPos() const { return m_lastPos; }
};
