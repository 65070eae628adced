/*
 * Links notation objects, staff rows and pooled records: rectangles say where an object is drawn,
 * handles say where it can be dragged. A record comes from its pool through Init, is tied to its
 * object by Set or Bind, and is unlinked by Release before its index goes back to the pool.
 * Objects and rows refer to records by index, so unlinking has to reach both. Drawing and dragging
 * add state or convert coordinates here, then pass the work to the object.
 */
#include "render/LayoutRect.h"

#include <algorithm>
#include <cstdlib>

#include <QRect>

#include "render/ScorePainter.h"
#include "core/TypeTags.h"

void CLayoutRect::Init(CLayoutRectPool* owner, std::int32_t ownIndex)
{
    staff = nullptr;
    chunk = nullptr;
    flags = 0;
    extra = 0;
    pool = owner;
    index = ownIndex;
}

// The corners may come in any order: xa 30 and xb 10 are stored as x1 10 and x2 30. Linking comes
// last, so the object is told of a rectangle whose coordinates are already set.
void CLayoutRect::Set(ILayoutChunk* object, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                      std::int32_t ref)
{
    x1 = std::min(xa, xb);
    y1 = std::min(ya, yb);
    x2 = std::max(xa, xb);
    y2 = std::max(ya, yb);
    refX = ref;
    SetChunk(object);
}

// An earlier object is not told of the change and would keep the index in its list, so call this
// on a record that has no object.
void CLayoutRect::SetChunk(ILayoutChunk* object)
{
    chunk = object;
    if (chunk)
        chunk->AddLayoutRect(pool, index);
}

void CLayoutRect::Release()
{
    // Passing false leaves the index out of the free stack, since the caller frees it; freeing it
    // here too would hand it out twice.
    if (chunk)
        chunk->RemoveLayoutRect(index, false);
    chunk = nullptr;
    if (staff)
        staff->RemoveRect(index);
    staff = nullptr;
    // A null pool is what IsFree tests; the index itself stays.
    pool = nullptr;
}

void CLayoutRect::Draw(CScorePainter& painter, std::uint32_t state, const QRect* clip, std::int32_t value)
{
    if (clip && !painter.IsRectVisible(this, clip))
        return;
    if (!chunk)
        return;
    if (chunk->GetTypeTag() == MakeTag("temk") && !chunk->IsShown())
        return;
    // The bits are added, not OR-ed, so the caller must pass them clear: 0x08 for a selected,
    // hidden object becomes 0x19, but a 1 already set would carry into the marked bit.
    if (chunk->IsSelected())
        state += 1;
    if (chunk->IsMarked())
        state += 2;
    if (chunk->IsHidden())
        state += 0x10;
    chunk->Draw(painter, *this, state, value);
}

void CLayoutRect::DrawChunk(CScorePainter& painter, const ILayoutRow* activeRow, std::uint32_t state,
                            std::int32_t value)
{
    if (!chunk)
        return;
    CLayoutRectPool* rects = chunk->GetLayoutRectPool();
    if (!rects)
        return;
    const CPageStaff* previous = painter.GetCurrentStaff();
    for (std::int32_t member : chunk->GetLayoutRects()) {
        // The pool's operator[] throws on an index out of range, so a stale one is skipped.
        if (member < 0 || member >= rects->Capacity())
            continue;
        CLayoutRect& rect = (*rects)[member];
        if (rect.staff) {
            painter.SelectStaff(rect.staff->GetPainterKey());
            painter.LoadStaffOrigin();
        }
        const bool active = !activeRow || rect.staff == activeRow;
        rect.Draw(painter, active ? (state | 0x08) : (state & ~0x08u), nullptr, value);
    }
    // The loop leaves the painter on the last row drawn; later drawing relies on the caller's
    // staff and its origin.
    painter.SelectStaff(previous);
    painter.LoadStaffOrigin();
}

void CLayoutRect::DrawConnector(CScorePainter& painter, const CLayoutRect* previous, const CLayoutRect* next)
{
    if (chunk && chunk->GetTypeTag() == MakeTag("vert"))
        chunk->DrawLyricsConnections(painter, *this, previous, next);
}

void CLayoutRect::SetMarked()
{
    if (chunk)
        chunk->SetMarked(true);
}

void CLayoutRect::ClearMarked()
{
    if (chunk)
        chunk->SetMarked(false);
}

bool CLayoutRect::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t value) const
{
    return chunk && chunk->AcceptsTool(modeFlags, toolId, value, *this);
}

// The half is truncated toward zero: for y1 10 and y2 21 the middle is 15, so y 16 passes and y 15
// does not.
bool CLayoutRect::IsBelowMiddle(std::int32_t y) const
{
    // The sum of two words may pass 32 bits (staff above plus staff above).
    return static_cast<std::int32_t>((static_cast<std::int64_t>(y1) + y2) / 2) < y;
}

void CLayoutRect::AddChunkHandles(CEditHandlePool& handles, std::vector<std::int32_t>& list)
{
    if (!chunk)
        return;
    if (staff && staff->IsHidden() && chunk->GetTypeTag() == MakeTag("brln"))
        return;
    chunk->AddHandles(handles, list, *this);
}

std::int32_t CLayoutRect::GetLineSpacing() const
{
    return staff ? staff->GetLineSpacing() : 0;
}

std::int32_t CLayoutRect::GetLineSpacingOr(std::int32_t fallback) const
{
    const std::int32_t spacing = GetLineSpacing();
    return spacing > 0 ? spacing : fallback;
}

// Tests the other's centre against this rectangle grown by half the other's size. With x 0 to 10
// here and 10 to 16 there, the half width is 3 and the centre 13, just within 10 + 3, so touching
// edges count.
bool CLayoutRect::Overlaps(const CLayoutRect& other) const
{
    const std::int64_t hw = (static_cast<std::int64_t>(other.x2) - other.x1) / 2;
    const std::int64_t hh = (static_cast<std::int64_t>(other.y2) - other.y1) / 2;
    const std::int64_t cx = other.x1 + hw;
    const std::int64_t cy = other.y1 + hh;
    return x1 - hw <= cx && cx <= x2 + hw && y1 - hh <= cy && cy <= y2 + hh;
}

// ---------------------------------------------------------------------------------------------------------------

void CEditHandle::Init(CEditHandlePool* owner, std::int32_t ownIndex)
{
    staff = nullptr;
    reserved[0] = reserved[1] = 0;
    flags = 0;
    // Zero is a valid index, so -1 stands for no partner. Object, position and kind are left for
    // Bind to set.
    partner = -1;
    pool = owner;
    index = ownIndex;
}

void CEditHandle::Bind(std::int32_t px, std::int32_t py, std::int32_t handleKind, ILayoutChunk* object,
                       std::int32_t sub)
{
    x = px;
    y = py;
    kind = handleKind;
    chunk = object;
    subIndex = sub;
    if (chunk)
        chunk->AddHandle(pool, index);
}

void CEditHandle::Release()
{
    if (chunk)
        chunk->RemoveHandle(index, false);
    if (staff)
        staff->RemoveHandle(index);
    // The partner's link is cleared too, or it would later point at whatever handle reuses this
    // index.
    if (CEditHandle* other = GetPartner())
        other->partner = -1;
    partner = -1;
}

CEditHandle* CEditHandle::GetPartner() const
{
    if (!pool || partner < 0 || partner >= pool->Capacity())
        return nullptr;
    return &(*pool)[partner];
}

// Keeps pairs mutual by first cutting both old ties: with 3-5 and 7-8 paired, pairing 3 with 7
// leaves 5 and 8 without partners. An invalid index or the handle's own changes nothing.
void CEditHandle::PairWith(std::int32_t other)
{
    if (!pool || other < 0 || other >= pool->Capacity() || other == index)
        return;
    CEditHandle& mate = (*pool)[other];
    if (CEditHandle* old = GetPartner(); old && old != &mate)
        old->partner = -1;
    if (CEditHandle* old = mate.GetPartner(); old && old != this)
        old->partner = -1;
    partner = other;
    mate.partner = index;
}

std::tuple<std::uint32_t, std::int32_t, std::int32_t> CEditHandle::GetKey() const
{
    return {chunk ? chunk->GetId() : 0, kind, subIndex};
}

void CEditHandle::MarkSpanningObject()
{
    if (chunk && chunk->IsSpanningSegment())
        chunk->SetMembersMarked(true);
}

void CEditHandle::MoveTo(std::int32_t px, std::int32_t py, COperationTransaction* transaction)
{
    if (!chunk)
        return;
    // Kept in a local because the object may be gone after the move.
    const bool spanning = chunk->IsSpanningSegment();
    if (spanning)
        chunk->SetMembersMarked(false);
    if (flags & kFreeDrag) {
        chunk->MoveHandle(*this, px, py, transaction);
    } else if (staff) {
        std::int32_t offset = 0;
        // A measure object is measured from its own measure even when x lies beyond it; others
        // take the measure under x. If none is found, nothing moves.
        const bool found = chunk->IsMeasureChunk() ? staff->GetOffsetInMeasure(*chunk, px, offset)
                                                   : staff->HitTestMeasure(px, offset);
        if (found)
            chunk->MoveHandle(*this, offset, py, transaction);
    }
    if (spanning && chunk)  // a drag that rebuilt the pieces may have deleted this handle's piece
        chunk->SetMembersMarked(true);
}

void CEditHandle::MoveBy(std::int32_t dx, std::int32_t dy, COperationTransaction* transaction)
{
    MoveTo(x + dx, y + dy, transaction);
}

bool CEditHandle::IsInSelection() const
{
    return chunk && chunk->IsInSelection();
}

void CEditHandle::DragTo(std::int32_t px, std::int32_t py, COperationTransaction* transaction)
{
    // The row gets a distance, not a target, so the selected handles keep their spacing; a handle
    // without a row moves alone.
    if (IsInSelection() && staff)
        staff->DragSelectedHandles(*this, px - x, py - y, transaction);
    else
        MoveTo(px, py, transaction);
}

bool CEditHandle::IsHit(std::int32_t zoomedX, std::int32_t zoomedY) const
{
    // With devX 100, zoomed x from 97 to 103 hits.
    return std::abs(zoomedX - devX) < 4 && std::abs(zoomedY - devY) < 4;
}
