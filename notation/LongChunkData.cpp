#include "notation/LongChunkData.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "notation/LongChunk.h"
#include "notation/LongChunkEnd.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/Staff.h"
#include "score/TypeTags.h"
#include "shell/EnfStream.h"

namespace {
// The tag of the same three-letter stem with another last character.
std::uint32_t WithLastChar(std::uint32_t tag, char last)
{
    return (tag & 0xFFFFFF00u) | static_cast<std::uint8_t>(last);
}

// Deletes a piece the object lets go, taking it out of its measure first.
void DropSegment(CLongChunk* segment)
{
    segment->ReleaseData();
    if (CMeasure* measure = segment->GetMeasure())
        segment->DetachFromMeasure(measure, true, nullptr);
    else
        delete segment;
}
}  // namespace

CLongChunkData::CLongChunkData(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

CLongChunkData::~CLongChunkData()
{
    const std::vector<CLongChunk*> segments = std::move(m_segments);
    m_segments.clear();
    for (CLongChunk* segment : segments)
        DropSegment(segment);
    if (m_begin)
        m_begin->SetData(nullptr);
    if (m_end && m_end != m_begin)
        m_end->SetData(nullptr);
}

bool CLongChunkData::IsSpanningDataTag(std::uint32_t tag)
{
    static constexpr std::uint32_t kTags[] = {MakeTag("acc-"), MakeTag("al8-"), MakeTag("bea-"), MakeTag("cre-"),
                                              MakeTag("dyn-"), MakeTag("gli-"), MakeTag("oss-"), MakeTag("ped-"),
                                              MakeTag("slu-"), MakeTag("tie-"), MakeTag("tre-"), MakeTag("tri-"),
                                              MakeTag("tup-")};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

std::uint32_t CLongChunkData::GetBeginTag() const
{
    return WithLastChar(GetTag(), '[');
}

std::uint32_t CLongChunkData::GetEndTag() const
{
    return WithLastChar(GetTag(), ']');
}

bool CLongChunkData::SetStaff(CStaff* staff)
{
    if (staff != m_staff) {
        m_staff = staff;
        if (staff)
            staff->AppendSpanning(this);
    }
    return true;
}

bool CLongChunkData::AttachEnd(CLongChunkEnd* marker)
{
    if (!marker)
        return false;
    CLongChunkEnd** anchor = marker->GetTag() == GetBeginTag() ? &m_begin
                             : marker->GetTag() == GetEndTag() ? &m_end
                                                               : nullptr;
    if (!anchor)
        return false;
    if (*anchor && *anchor != marker)
        (*anchor)->SetData(nullptr);  // the marker it replaces no longer belongs to this object
    if (marker->GetData() && marker->GetData() != this)
        marker->GetData()->DetachEnd(marker);
    *anchor = marker;
    marker->SetData(this);
    return true;
}

void CLongChunkData::DetachEnd(CLongChunkEnd* marker)
{
    if (marker && marker == m_begin)
        m_begin = nullptr;
    if (marker && marker == m_end)
        m_end = nullptr;
}

void CLongChunkData::SetCopySelected(bool copySelected)
{
    CScoreObject::SetCopySelected(copySelected);
    for (CLongChunkEnd* marker : {m_begin, m_end}) {
        if (marker && marker->IsCopySelected() != copySelected)
            marker->CMeasureChunk::SetCopySelected(copySelected);
    }
}

void CLongChunkData::SaveRecord(CEnfWriter& writer, int mode) const
{
    writer.BeginRecord(GetTag(), GetId());
    WriteBody(writer, mode);
    writer.EndRecord();
}

void CLongChunkData::WriteBody(CEnfWriter& writer, int) const
{
    writer.WriteU32(m_staff ? m_staff->GetId() : 0);
    writer.WriteU32(m_begin ? m_begin->GetId() : 0);
    writer.WriteU32(m_end ? m_end->GetId() : 0);
    writer.WriteU8(m_hidden ? 1 : 0);
}

void CLongChunkData::ResetReferences()
{
    EnsurePendingRows(3);
}

void CLongChunkData::Read(CEnfReader& reader)
{
    ResetReferences();
    AddPendingLink(0, reader.ReadU32());
    const std::uint32_t begin = reader.ReadU32();
    const std::uint32_t end = reader.ReadU32();
    AddPendingLink(1, begin);
    AddPendingLink(1, end);
    m_hidden = reader.ReadU8() != 0;
}

void CLongChunkData::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    const std::uint32_t tag = object->GetTag();
    const std::uint32_t id = object->GetId();
    if (tag == MakeTag("staf")) {
        if (IsLinkIdInRow(0, id))
            m_staff = static_cast<CStaff*>(object);
        return;
    }
    if (rows.size() < 2 || rows[1].size() < 2 || id == 0)
        return;
    auto* marker = dynamic_cast<CLongChunkEnd*>(object);
    if (!marker)
        return;
    if ((tag == GetBeginTag() && id == rows[1][0]) || (tag == GetEndTag() && id == rows[1][1]))
        AttachEnd(marker);
}

void CLongChunkData::Delete(CScoreObjectList* removed)
{
    if (removed) {
        removed->insert(removed->end(), m_segments.begin(), m_segments.end());
        removed->push_back(this);
    }
    std::unique_ptr<CLongChunkData> owned = m_staff ? m_staff->RemoveSpanning(this) : nullptr;
    if (!owned)
        delete this;  // held by no staff: nothing else owns it
}

void CLongChunkData::ForgetSegment(CLongChunk* segment)
{
    std::erase(m_segments, segment);
}

std::vector<CMeasure*> CLongChunkData::CollectRange() const
{
    CMeasure* first = m_begin ? m_begin->GetMeasure() : nullptr;
    CMeasure* last = m_end ? m_end->GetMeasure() : nullptr;
    if (!first || !last || first->GetStaff() != last->GetStaff())
        return {};
    const CSystem* firstColumn = first->GetSystem();
    const CSystem* lastColumn = last->GetSystem();
    if (firstColumn && lastColumn && lastColumn->GetIndex() < firstColumn->GetIndex())
        return {};  // an end before the begin: the object is incomplete
    std::vector<CMeasure*> range;
    for (CMeasure* measure = first; measure; measure = measure->GetNextMeasure()) {
        range.push_back(measure);
        if (measure == last)
            return range;
    }
    return {};  // the end marker's measure never came: incomplete as well
}

void CLongChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    PlaceSegments(CollectRange(), counter);
    RelayoutSegments();
}

void CLongChunkData::PlaceSegments(const std::vector<CMeasure*>& range, std::atomic<std::uint32_t>* counter)
{
    std::vector<CLongChunk*> old = std::move(m_segments);
    m_segments.clear();
    for (CMeasure* measure : range) {
        const auto reused = std::find_if(old.begin(), old.end(), [measure](const CLongChunk* segment) {
            return segment && segment->GetMeasure() == measure;
        });
        if (reused != old.end()) {
            m_segments.push_back(*reused);
            *reused = nullptr;
            continue;
        }
        if (!counter)
            continue;
        CLongChunk* segment = NewSegment(counter->fetch_add(1) + 1);
        if (!segment)
            continue;
        m_segments.push_back(segment);
        segment->AttachToMeasure(measure);
    }
    for (CLongChunk* segment : old) {
        if (segment)
            DropSegment(segment);
    }
}
