/*
 * Implements one piece of a spanning object as a thin front for its shared data object, which
 * answers for id, visibility, voice, pitch and deletion. Being first or last in the data's segment
 * list decides which handles and overhangs a piece has. A drag passes from AddHandles, which
 * stores the overhang, through MoveHandle, which takes it off again, to MoveAnchors, which edits
 * the data and its markers. Most methods also work without data, falling back to the piece's own
 * state or a neutral answer.
 */
#include "notation/LongChunk.h"

#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "render/LayoutRect.h"
#include "score/LoadTeardown.h"

// Only stores the data pointer; until the data object lists the piece, it counts as neither first
// nor last.
CLongChunk::CLongChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data) : CMeasureChunk(tag, id), m_data(data)
{
    SetPosition(kNewPiecePosition);
}

CLongChunk::~CLongChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    if (m_data)
        m_data->ForgetSegment(this);
}

std::uint32_t CLongChunk::GetDataId() const
{
    // The base version is named explicitly because the virtual GetId leads back here and would
    // recurse without end.
    return m_data ? m_data->GetId() : CScoreObject::GetId();
}

bool CLongChunk::IsHidden() const
{
    return m_data ? m_data->IsHidden() : CMeasureChunk::IsHidden();
}

void CLongChunk::SetHidden(bool hidden)
{
    if (m_data)
        m_data->SetHidden(hidden);
    else
        CMeasureChunk::SetHidden(hidden);
}

int CLongChunk::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

bool CLongChunk::IsFirstSegment() const
{
    return m_data && !m_data->GetSegments().empty() && m_data->GetSegments().front() == this;
}

bool CLongChunk::IsLastSegment() const
{
    return m_data && !m_data->GetSegments().empty() && m_data->GetSegments().back() == this;
}

std::int32_t CLongChunk::GetBasePitch() const
{
    return m_data ? m_data->GetBasePitch() : 0;
}

bool CLongChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    return m_data && m_data->DeleteWithUndo(transaction);
}

std::int32_t CLongChunk::GetBeginAnchorOffset(std::int32_t spacing) const
{
    // IsFirstSegment is true only with data present, so the pointer needs no further test;
    // GetAnchorOffset relies on IsLastSegment likewise.
    return IsFirstSegment() ? m_data->GetBeginExtension(spacing) : 0;
}

std::int32_t CLongChunk::GetAnchorOffset(std::int32_t spacing) const
{
    return IsLastSegment() ? m_data->GetEndExtension(spacing) : 0;
}

std::int32_t CLongChunk::GetBeginPosition(std::int32_t spacing) const
{
    if (!m_data || IsFirstSegment())
        return m_lengthBefore;
    // The first piece contains the begin overhang itself, so later ones shift by it: a length
    // before of 500 and an overhang of 20 give 480.
    return m_lengthBefore - m_data->GetBeginExtension(spacing);
}

std::int32_t CLongChunk::GetEndPosition(std::int32_t spacing) const
{
    if (!m_data || IsLastSegment())
        return m_lengthAfter;
    return m_lengthAfter + m_data->GetEndExtension(spacing);
}

void CLongChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const std::int32_t spacing = rect.GetLineSpacing();
    if (IsFirstSegment())
        AddAnchorHandle(pool, list, rect.x1, GetBasePitch(), kBeginHandle, GetBeginAnchorOffset(spacing));
    if (IsLastSegment())
        AddAnchorHandle(pool, list, rect.x2, GetBasePitch(), kEndHandle, GetAnchorOffset(spacing));
}

void CLongChunk::AddAnchorHandle(CEditHandlePool& pool, std::vector<std::int32_t>& list, std::int32_t x,
                                 std::int32_t word, std::int32_t subIndex, std::int32_t offset)
{
    const std::int32_t index = pool.Allocate();
    CEditHandle& handle = pool[index];
    handle.Bind(x, word, CEditHandle::kFree, this, subIndex);
    // MoveHandle subtracts this again, so that dragging the figure's tip moves the marker and not
    // the tip's distance from it.
    handle.reserved[0] = offset;
    handle.flags |= 2;
    list.push_back(index);
}

void CLongChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    if (!transaction)
        return;
    std::vector<CMeasure*> row;
    if (GetMeasure())
        row.push_back(GetMeasure());
    // With a stored offset of 10, a drag to 130 puts the marker at 120.
    MoveAnchors(handle.subIndex, x - handle.reserved[0], y, row, *transaction);
}

void CLongChunk::MoveAnchors(std::int32_t flags, std::int32_t x, std::int32_t y, const std::vector<CMeasure*>& row,
                             COperationTransaction& transaction)
{
    if (!m_data)
        return;
    if (flags & kSetsPitch)
        m_data->SetBasePitchWithUndo(transaction, y);
    // The end flag wins if both are set, so one call moves at most one marker. The pitch has been
    // changed by then, even when the marker is missing.
    CLongChunkEnd* marker = (flags & kMovesEnd) ? m_data->GetEndMarker()
                            : (flags & kMovesBegin) ? m_data->GetBeginMarker()
                                                    : nullptr;
    if (marker)
        marker->MoveInStaffEntry(x, row, transaction);
}

void CLongChunk::SetMembersMarked(bool marked)
{
    if (m_data)
        m_data->SetMembersMarked(marked);
}

bool CLongChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    if (extra & 1)
        return true;
    if ((modeFlags & 0x40u) && (toolId == 0 || IsOwnTool(toolId)))
        return true;
    if (modeFlags & (0x100u | 0x100000u))
        return true;
    if (AcceptsMode400() && (modeFlags & 0x400u))
        return true;
    // Both bits are required: 0x10010 without a tool is accepted, 0x10 alone is not.
    return (modeFlags & 0x10u) && (modeFlags & 0x10000u) && toolId == 0;
}
