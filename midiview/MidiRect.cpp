#include "midiview/MidiRect.h"

#include <algorithm>

#include <QPainter>
#include <QPen>

#include "midiview/MidiMeasureRect.h"

TMidiRect TMidiRect::United(const TMidiRect& other) const
{
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

CMidiRect::CMidiRect(CMidiTrackEvent* midiEvent, const TMidiRect& rect) : m_rect(rect)
{
    event = midiEvent;
}

CMidiRect::~CMidiRect()
{
    Unlink();
}

void CMidiRect::SetPreviousPiece(CMidiRect* previous)
{
    if (m_previous == previous)
        return;
    if (m_previous)
        m_previous->m_next = nullptr;
    m_previous = previous;
    if (previous) {
        if (previous->m_next)
            previous->m_next->m_previous = nullptr;
        previous->m_next = this;
    }
}

void CMidiRect::SetNextPiece(CMidiRect* next)
{
    if (m_next == next)
        return;
    if (m_next)
        m_next->m_previous = nullptr;
    m_next = next;
    if (next) {
        if (next->m_previous)
            next->m_previous->m_next = nullptr;
        next->m_previous = this;
    }
}

void CMidiRect::Unlink()
{
    SetPreviousPiece(nullptr);
    SetNextPiece(nullptr);
}

TMidiRect CMidiRect::CellRect() const
{
    return m_cell ? m_rect.Moved(m_cell->GetRect().left, m_cell->GetRect().top) : m_rect;
}

TMidiRect CMidiRect::GetBounds() const
{
    TMidiRect bounds = CellRect();
    for (const CMidiRect* piece = m_previous; piece; piece = piece->m_previous)
        bounds = bounds.United(piece->CellRect());
    for (const CMidiRect* piece = m_next; piece; piece = piece->m_next)
        bounds = bounds.United(piece->CellRect());
    return bounds;
}

void CMidiRect::SetHighlight(bool on)
{
    const auto apply = [on](CMidiRect* piece) { piece->m_highlight = std::max(0, piece->m_highlight + (on ? 1 : -1)); };
    apply(this);
    for (CMidiRect* piece = m_previous; piece; piece = piece->m_previous)
        apply(piece);
    for (CMidiRect* piece = m_next; piece; piece = piece->m_next)
        apply(piece);
}

void CMidiRect::Draw(QPainter& painter, double xScale, double yScale) const
{
    const int left = ScaledPixels(m_rect.left, xScale);
    int right = ScaledPixels(m_rect.right, xScale);
    const int top = ScaledPixels(m_rect.top, yScale);
    const int bottom = ScaledPixels(m_rect.bottom, yScale);
    const bool lit = m_highlight > 0 || (event && event->IsSelected());
    // The last piece of a note leaves a pixel free, so that repeated notes read as separate bars.
    if (!m_next)
        --right;
    if (right > left && bottom > top)
        painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), lit ? m_highlightColor : m_fill);
    if (!event || !event->IsMarked())
        return;
    // One outline around the whole tied note: no edge where a piece continues.
    painter.save();
    painter.setPen(QPen(m_outline, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(left, top + 1, right, top + 1);
    painter.drawLine(left, bottom - 1, right, bottom - 1);
    if (!m_next)
        painter.drawLine(right - 1, top, right - 1, bottom);
    if (!m_previous)
        painter.drawLine(left + 1, top, left + 1, bottom);
    painter.restore();
}
