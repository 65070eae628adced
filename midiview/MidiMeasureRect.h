#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "midiview/MidiRect.h"

class CMidiMeasure;
class QPainter;

// A cell of a MIDI view: where one row (a track) meets one measure. It spans the measure's ticks across and the
// row's units down, and owns the drawn pieces of the events of that measure. The view's rows own the cells.
class CMidiMeasureRect {
public:
    CMidiMeasureRect(const void* view, const TMidiRect& rect, CMidiMeasure* measure);
    virtual ~CMidiMeasureRect();
    CMidiMeasureRect(const CMidiMeasureRect&) = delete;
    CMidiMeasureRect& operator=(const CMidiMeasureRect&) = delete;

    const TMidiRect& GetRect() const { return m_rect; }
    CMidiMeasure* GetMeasure() const { return m_measure; }
    const std::vector<std::unique_ptr<CMidiRect>>& GetItems() const { return m_items; }

    // Takes the piece, makes it the view record of its event for the view and appends it.
    CMidiRect* AddItem(std::unique_ptr<CMidiRect> item);
    // Removes every piece from its event's records, unlinks and deletes it.
    void ClearItems();
    // Notes the measure's revision once the pieces are built; the cell is stale when the measure changed since.
    void MarkBuilt();
    bool IsStale() const;

    // Whether the content point (pixels) lies in the scaled cell, edges included.
    bool ContainsPoint(int x, int y, double xScale, double yScale) const;
    // The first piece under the content point, edges included; null when none.
    CMidiRect* FindItemAt(int x, int y, double xScale, double yScale) const;

    // Paints the cell's pieces (or, for a measure that repeats the one before, the repeat sign); the painter is
    // in content pixels.
    virtual void Draw(QPainter& painter, double xScale, double yScale) const;

private:
    const void* m_view;  // not owned: the key of the view records
    TMidiRect m_rect;
    CMidiMeasure* m_measure;  // not owned
    std::uint32_t m_builtRevision = 0;
    std::vector<std::unique_ptr<CMidiRect>> m_items;
};

// A logical value in pixels at a scale, truncated toward zero, as every drawing of the views computes it.
inline int ScaledPixels(double value, double scale)
{
    return static_cast<int>(value * scale);
}
