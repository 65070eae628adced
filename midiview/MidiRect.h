#pragma once

#include <QColor>

#include "midi/MidiTrackEvent.h"

class CMidiMeasureRect;
class QPainter;

// A rectangle of logical units of a MIDI view: x in ticks, y in row units; right and bottom are the far edges.
struct TMidiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    TMidiRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    TMidiRect United(const TMidiRect& other) const;
    bool operator==(const TMidiRect&) const = default;
};

// One drawn piece of an event in a cell of a MIDI view: for a note, the bar of its part inside one measure. The
// pieces of one tied note in neighbouring cells are linked, so that they light up and are outlined as one bar.
// The cell owns the piece; the piece is the event's view record for the view while it lives.
class CMidiRect : public CMidiEventViewData {
public:
    CMidiRect(CMidiTrackEvent* midiEvent, const TMidiRect& rect);
    ~CMidiRect() override;
    CMidiRect(const CMidiRect&) = delete;
    CMidiRect& operator=(const CMidiRect&) = delete;

    // Paints the piece with the painter's origin at the cell's top-left, in content pixels.
    virtual void Draw(QPainter& painter, double xScale, double yScale) const;

    // The rectangle inside the cell (x from the cell's left edge, y from the row's top).
    const TMidiRect& GetRect() const { return m_rect; }
    CMidiMeasureRect* GetCell() const { return m_cell; }
    void SetCell(CMidiMeasureRect* cell) { m_cell = cell; }
    CMidiTrackEvent* GetEvent() const { return event; }

    CMidiRect* GetPreviousPiece() const { return m_previous; }
    CMidiRect* GetNextPiece() const { return m_next; }
    // Links this piece after `previous` (its next piece becomes this one); a piece linked before is let go.
    void SetPreviousPiece(CMidiRect* previous);
    void SetNextPiece(CMidiRect* next);
    // Leaves both neighbours.
    void Unlink();

    // The logical rectangle of the whole tied note: this piece and every linked piece, moved by their cells.
    TMidiRect GetBounds() const;
    // Lights (on) or unlights the whole tied note: every piece counts its highlights, never below 0.
    void SetHighlight(bool on);
    int GetHighlightCount() const { return m_highlight; }

    void SetFillColor(const QColor& colour) { m_fill = colour; }
    const QColor& GetFillColor() const { return m_fill; }

private:
    TMidiRect CellRect() const;

    TMidiRect m_rect;
    CMidiMeasureRect* m_cell = nullptr;  // not owned
    CMidiRect* m_previous = nullptr;     // not owned
    CMidiRect* m_next = nullptr;         // not owned
    int m_highlight = 0;
    QColor m_fill{255, 0, 0};
    QColor m_highlightColor{0, 255, 0};
    QColor m_outline{255, 0, 0};
};
