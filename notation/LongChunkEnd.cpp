#include "notation/LongChunkEnd.h"

#include <algorithm>

#include "notation/LongChunkData.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "core/EnfStream.h"

CLongChunkEnd::CLongChunkEnd(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CLongChunkEnd::~CLongChunkEnd()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    if (m_data)
        m_data->DetachEnd(this);
}

bool CLongChunkEnd::IsMarkerTag(std::uint32_t tag)
{
    const char last = static_cast<char>(tag & 0xFFu);
    return last == '[' || last == ']';
}

bool CLongChunkEnd::IsBeginMarker() const
{
    return m_data && m_data->GetBeginMarker() == this;
}

bool CLongChunkEnd::IsEndMarker() const
{
    return m_data && m_data->GetEndMarker() == this;
}

int CLongChunkEnd::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

void CLongChunkEnd::SetCopySelected(bool copySelected)
{
    CMeasureChunk::SetCopySelected(copySelected);
    if (m_data && m_data->IsCopySelected() != copySelected)
        m_data->SetCopySelected(copySelected);
}

bool CLongChunkEnd::CopySelectionState()
{
    CMeasureChunk::SetCopySelected(IsSelected());
    return IsCopySelected();
}

void CLongChunkEnd::WriteBody(CEnfWriter& writer, int mode) const
{
    if (!m_data)
        return;
    CMeasureChunk::WriteBody(writer, mode);
    writer.WriteU32(m_data->GetId());
}

void CLongChunkEnd::PrepareLinks()
{
    EnsurePendingRows(3);
}

void CLongChunkEnd::Read(CEnfReader& reader)
{
    if (reader.AtEnd()) {  // a marker saved without its data object
        PrepareLinks();
        return;
    }
    CMeasureChunk::Read(reader);
    AddPendingLink(1, reader.ReadU32());
}

void CLongChunkEnd::Link(CScoreObject* object)
{
    // The data object links its markers from its own record, which comes with its staff before every column. A
    // marker that points at its data already is that data's anchor (the attach keeps both sides in step), so
    // nothing is left to do; asked before anything of the object is read, since in a large score it lies far off
    // and each read of it is a wait for memory.
    if (object == m_data)
        return;
    if (IsLinkIdInRow(1, object->GetId())) {
        // Only an object that names this marker too takes it, so that both sides always agree.
        CLongChunkData* data = object->AsSpanningData();
        if (data && data->IsLinkIdInRow(1, GetId()))
            data->AttachEnd(this);
        return;
    }
    CMeasureChunk::Link(object);
}

bool CLongChunkEnd::DeleteWithUndo(COperationTransaction& transaction)
{
    return m_data && m_data->DeleteWithUndo(transaction);
}

void CLongChunkEnd::MoveInStaffEntry(std::int32_t x, const std::vector<CMeasure*>& row,
                                     COperationTransaction& transaction)
{
    if (!GetMeasure())
        return;
    MoveToPosition(row, PositionOfX(x), transaction);
    if (m_data)
        m_data->BuildSegments(m_data->GetStaff() ? m_data->GetStaff()->GetIdCounter() : nullptr);
}

void CLongChunkEnd::MoveToPosition(const std::vector<CMeasure*>& row, std::int32_t position,
                                   COperationTransaction& transaction)
{
    CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    const bool first = row.empty() || row.front() == measure;
    const bool last = row.empty() || row.back() == measure;
    if (position < 0) {
        CMeasure* previous = first ? nullptr : measure->GetPrevMeasure();
        if (previous) {
            ChangeMeasureWithUndo(transaction, previous);
            if (!previous->IsVisible())
                previous->ShowHideWithUndo(transaction, true);
            position &= 0x7FFF;
        } else {
            position = 0;
        }
    } else if (position > kMeasureWidth) {
        CMeasure* next = last ? nullptr : measure->GetNextMeasure();
        if (next) {
            ChangeMeasureWithUndo(transaction, next);
            if (!next->IsVisible())
                next->ShowHideWithUndo(transaction, true);
            position = (position - 1) % kMeasureWidth + 1;
        } else {
            position = kMeasureWidth;
        }
    }
    measure = GetMeasure();
    if (m_data) {
        const CLongChunkEnd* begin = m_data->GetBeginMarker();
        const CLongChunkEnd* end = m_data->GetEndMarker();
        if (begin == this && end && end->GetMeasure() == measure && end->GetPosition() < position)
            position = end->GetPosition() - 1;
        else if (end == this && begin && begin->GetMeasure() == measure && begin->GetPosition() > position)
            position = begin->GetPosition() + 1;
    }
    MoveWithUndo(transaction, position);
    if (m_data)
        m_data->AfterMarkerMoved(transaction);
}

void CLongChunkEnd::MarkIfVoice(const int* voices, int count)
{
    for (int i = 0; m_data && voices && i < count; ++i) {
        if (m_data->GetVoice() == voices[i])
            SetCopySelected(true);
    }
}
