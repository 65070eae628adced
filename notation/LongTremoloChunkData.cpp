/*
 * Keeps the two-way link between a tremolo and its two stems, and derives the tremolo's pieces,
 * tips, voice and visibility from them. Stems arrive through AddStem while editing, or through
 * Link after Read has queued their ids. Building places one piece per measure and then runs the
 * relayout, which computes the length and tips that the pieces draw with. Anything that needs both
 * stems checks for them first, since either slot can be empty.
 */
#include "notation/LongTremoloChunkData.h"

#include <algorithm>

#include "notation/LongChunkDataFactory.h"
#include "notation/LongTremoloChunk.h"
#include "notation/SegmentSpans.h"
#include "notation/StemChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::size_t kStemRow = 2;
}  // namespace

CLongTremoloChunkData::CLongTremoloChunkData(std::uint32_t id) : CLongChunkData(MakeTag("tre-"), id) {}

CLongTremoloChunkData::~CLongTremoloChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // A stem's back link is cleared only if it still points here; a stem that has gone over to
    // another tremolo keeps its new link.
    for (CStemChunk* stem : {m_first, m_second}) {
        if (stem && stem->GetTremolo() == this)
            stem->SetTremolo(nullptr);
    }
}

CStemChunk* CLongTremoloChunkData::GetOtherStem(const CStemChunk* stem) const
{
    return stem == m_first ? m_second : m_first;
}

// A stem already held is refused, so one stem cannot fill both slots.
bool CLongTremoloChunkData::AddStem(CStemChunk* stem)
{
    if (!stem || stem == m_first || stem == m_second)
        return false;
    // If the first stem was removed and the second stayed, the next stem goes into the first slot.
    CStemChunk*& slot = m_first ? m_second : m_first;
    if (slot)
        return false;
    // The stem is taken from its old tremolo only once a free slot is certain, so a refused call
    // leaves the other tremolo as it was.
    if (CLongTremoloChunkData* other = stem->GetTremolo(); other && other != this)
        other->RemoveStem(stem);
    slot = stem;
    stem->SetTremolo(this);
    return true;
}

// The remaining stem keeps its slot; the second does not move up when the first leaves.
void CLongTremoloChunkData::RemoveStem(CStemChunk* stem)
{
    if (!stem)
        return;
    if (stem == m_first)
        m_first = nullptr;
    else if (stem == m_second)
        m_second = nullptr;
    else
        return;
    if (stem->GetTremolo() == this)
        stem->SetTremolo(nullptr);
}

bool CLongTremoloChunkData::Associate(CScoreObject* object)
{
    return AddStem(dynamic_cast<CStemChunk*>(object));
}

bool CLongTremoloChunkData::Deassociate(CScoreObject* object)
{
    auto* stem = dynamic_cast<CStemChunk*>(object);
    if (!stem || (stem != m_first && stem != m_second))
        return false;
    RemoveStem(stem);
    return true;
}

// A length of exactly 0 counts as down, which agrees with the tip choice in the relayout.
bool CLongTremoloChunkData::IsFirstStemDown() const
{
    const CStemChunk* stem = m_first ? m_first : m_second;
    return stem && stem->GetStemLength() <= 0;
}

std::int32_t CLongTremoloChunkData::GetProperty(int index) const
{
    return index == kBarCountProperty ? m_bars : 0;
}

// The count is kept in one byte, so it holds 0 to 255.
void CLongTremoloChunkData::SetProperty(int index, std::int32_t value)
{
    if (index == kBarCountProperty)
        m_bars = static_cast<std::uint8_t>(value);
}

CLongChunk* CLongTremoloChunkData::NewSegment(std::uint32_t id)
{
    return new CLongTremoloChunk(id, this);
}

void CLongTremoloChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    // The stems' measures are read only while both stems are there: a tremolo that lost a stem (or a file that
    // named one that does not exist) stays incomplete, without pieces.
    std::vector<CMeasure*> range;
    CMeasure* first = IsInUse() ? m_first->GetMeasure() : nullptr;
    CMeasure* last = IsInUse() ? m_second->GetMeasure() : nullptr;
    // The last measure is included, so two stems in the same measure give a range of one. A
    // missing stem or measure leaves the range empty.
    for (CMeasure* measure = first; measure && last; measure = measure->GetNextMeasure()) {
        range.push_back(measure);
        if (measure == last)
            break;
    }
    // Pieces are placed before the relayout, which works on the placed pieces and returns at once
    // when there are none.
    PlaceSegments(range, counter);
    RelayoutSegments();
}

// Two cases are kept apart: an incomplete tremolo answers 0, while a complete one with a stem
// whose column cannot be taken answers kColumnUnknown. Stems in columns 4 and 6 give 4.
int CLongTremoloChunkData::GetFirstColumnBuilt() const
{
    int first = kColumnUnknown;
    if (IsInUse() &&
        !(TakeFirstColumn(m_first->GetMeasure(), first) && TakeFirstColumn(m_second->GetMeasure(), first)))
        return kColumnUnknown;
    return first == kColumnUnknown ? 0 : first;
}

// With no pieces or a stem missing, the total and both tips keep their previous values.
void CLongTremoloChunkData::RelayoutSegments()
{
    const auto& segments = GetSegments();
    if (segments.empty() || !IsInUse())
        return;
    m_total = LaySegmentSpans(segments, m_first->GetStemX(), m_second->GetStemX());
    // The tips from the stored lengths: the upper end of an up stem, the lower end of a down one.
    auto tip = [](const CStemChunk& stem) {
        return stem.GetStemLength() > 0 ? stem.GetTopWord(true) : stem.GetBottomWord(true);
    };
    m_startTip = tip(*m_first);
    m_endTip = tip(*m_second);
}

bool CLongTremoloChunkData::IsHidden() const
{
    return !m_first || !m_second || m_first->IsHidden() || m_second->IsHidden();
}

int CLongTremoloChunkData::GetVoice() const
{
    const CStemChunk* stem = m_first ? m_first : m_second;
    return stem ? stem->GetVoice() : -1;
}

bool CLongTremoloChunkData::IsCopySelected() const
{
    return m_first && m_second && m_first->IsCopySelected() && m_second->IsCopySelected();
}

// Read takes the fields in this same order: first id, second id, bar count. A missing stem is
// written as id 0.
void CLongTremoloChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU32(m_first ? m_first->GetId() : 0);
    writer.WriteU32(m_second ? m_second->GetId() : 0);
    writer.WriteU8(m_bars);
}

void CLongTremoloChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    // Both ids go into one row, and their order there tells Link which slot a stem belongs to.
    AddPendingLink(kStemRow, reader.ReadU32());
    AddPendingLink(kStemRow, reader.ReadU32());
    m_bars = reader.ReadU8();
}

// A stem is placed by its id's place in the row, not by arrival as in AddStem. With row {12, 15},
// stem 15 becomes the second stem even if it loads before stem 12.
void CLongTremoloChunkData::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    if (object->GetTag() == MakeTag("stem") && rows.size() > kStemRow && rows[kStemRow].size() == 2) {
        auto* stem = dynamic_cast<CStemChunk*>(object);
        const std::uint32_t id = object->GetId();
        // Id 0 stands for a missing stem and is never matched. A filled slot is not overwritten,
        // so a second stem with the same id is ignored.
        if (stem && id != 0 && (id == rows[kStemRow][0] ? !m_first : id == rows[kStemRow][1] && !m_second)) {
            if (CLongTremoloChunkData* other = stem->GetTremolo(); other && other != this)
                other->RemoveStem(stem);
            (id == rows[kStemRow][0] ? m_first : m_second) = stem;
            stem->SetTremolo(this);
        }
        return;
    }
    CLongChunkData::Link(object);
}

namespace {
// Undo re-creates tremolos by their tag.
const bool kTremoloKind = RegisterLongChunkDataKind(
    MakeTag("tre-"), [](std::uint32_t, std::uint32_t id, std::int32_t) { return std::make_unique<CLongTremoloChunkData>(id); });
}  // namespace

