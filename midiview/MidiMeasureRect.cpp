/*
 * Keeps a cell's drawn pieces in step with the view records of their events, and does its hit
 * tests and painting in scaled pixels. AddItem enters a piece in its event under the view's key,
 * and ClearItems takes it out again before the piece is deleted. Piece rectangles are relative to
 * the cell's top left corner.
 */
#include "midiview/MidiMeasureRect.h"

#include <algorithm>

#include <QPainter>

#include "midi/MidiMeasure.h"
#include "render/QPainterDevice.h"
#include "render/ScorePainter.h"

CMidiMeasureRect::CMidiMeasureRect(const void* view, const TMidiRect& rect, CMidiMeasure* measure)
    : m_view(view), m_rect(rect), m_measure(measure)
{
}

CMidiMeasureRect::~CMidiMeasureRect()
{
    // Without this, events that outlive the cell would keep pointers to deleted pieces.
    ClearItems();
}

CMidiRect* CMidiMeasureRect::AddItem(std::unique_ptr<CMidiRect> item)
{
    item->SetCell(this);
    if (item->event)
        item->event->SetViewData(m_view, item.get());
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void CMidiMeasureRect::ClearItems()
{
    for (const auto& item : m_items) {
        // An event that went first has cleared its record's pointer.
        if (item->event && item->event->GetViewData(m_view) == item.get())
            item->event->RemoveViewData(m_view);
        item->Unlink();
    }
    m_items.clear();
}

void CMidiMeasureRect::MarkBuilt()
{
    // Must run after the pieces are built, or IsStale compares against an old revision. A cell
    // without a measure is never stale.
    m_builtRevision = m_measure ? m_measure->GetRevision() : 0;
}

bool CMidiMeasureRect::IsStale() const
{
    return m_measure && m_measure->GetRevision() != m_builtRevision;
}

bool CMidiMeasureRect::ContainsPoint(int x, int y, double xScale, double yScale) const
{
    return ScaledPixels(m_rect.left, xScale) <= x && x <= ScaledPixels(m_rect.right, xScale) &&
           ScaledPixels(m_rect.top, yScale) <= y && y <= ScaledPixels(m_rect.bottom, yScale);
}

CMidiRect* CMidiMeasureRect::FindItemAt(int x, int y, double xScale, double yScale) const
{
    // Taking off the scaled corner mirrors the translate in Draw. With the cell's left at 1000 and
    // a scale of 0.25, x 260 becomes cx 10.
    const int cx = x - ScaledPixels(m_rect.left, xScale);
    const int cy = y - ScaledPixels(m_rect.top, yScale);
    // Where pieces overlap, the one added first is found, although Draw paints later ones over it.
    for (const auto& item : m_items) {
        const TMidiRect& r = item->GetRect();
        if (ScaledPixels(r.left, xScale) <= cx && cx <= ScaledPixels(r.right, xScale) &&
            ScaledPixels(r.top, yScale) <= cy && cy <= ScaledPixels(r.bottom, yScale))
            return item.get();
    }
    return nullptr;
}

void CMidiMeasureRect::Draw(QPainter& painter, double xScale, double yScale) const
{
    const int left = ScaledPixels(m_rect.left, xScale);
    const int top = ScaledPixels(m_rect.top, yScale);
    if (m_measure && m_measure->GetRepeatLast()) {
        // The measure repeats the one before: its sign stands in the middle of the cell instead of the notes,
        // drawn with the music font at a size that follows the row's height.
        const int right = ScaledPixels(m_rect.right, xScale);
        const int bottom = ScaledPixels(m_rect.bottom, yScale);
        CQPainterDevice device(painter);
        CScorePainter scorePainter;
        scorePainter.InitFonts();
        // A cell 64 pixels high gives size 16; the lower bound of 1 covers cells under 4 pixels.
        scorePainter.SetDC(&device, std::max(1, (bottom - top) / 4));
        scorePainter.DrawMeasureRepeatGlyph((left + right) / 2, (top + bottom) / 2);
        scorePainter.DeleteFonts();
        return;
    }
    painter.save();
    painter.translate(left, top);
    for (const auto& item : m_items)
        item->Draw(painter, xScale, yScale);
    painter.restore();
}
