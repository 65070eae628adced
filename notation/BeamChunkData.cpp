#include "notation/BeamChunkData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "notation/BeamChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/SegmentSpans.h"
#include "notation/StemChunk.h"
#include "notation/StemPlacementChanges.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/BeamOperations.h"
#include "undo/OperationTransaction.h"
#include "core/StableSort.h"

namespace {
constexpr std::size_t kStemRow = 2;

// The column index of the stem's measure; -1 without one.
int ColumnOf(const CStemChunk* stem)
{
    const CMeasure* measure = stem->GetMeasure();
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetIndex() : -1;
}

// The width of the measure's column, the x where a segment that runs on into the next measure ends.
std::int32_t ColumnWidth(const CMeasure* measure)
{
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetWidth() : 0;
}

// The tip of a stem from its stored length, as the beam line is chosen from it: its lower end for a down stem of a
// half note or shorter, else its upper end.
std::int32_t StoredTip(const CStemChunk& stem)
{
    if (stem.GetDurationCode() >= 3 && stem.GetStoredLength() < 0)
        return stem.GetLowestWord() * 256 + stem.GetStoredLength();
    return stem.GetHighestWord() * 256 + (stem.GetDurationCode() >= 3 ? stem.GetStoredLength() : 0);
}
}  // namespace

CBeamChunkData::CBeamChunkData(std::uint32_t id) : CLongChunkData(MakeTag("bea-"), id) {}

CBeamChunkData::~CBeamChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    const std::vector<CStemChunk*> stems = std::move(m_stems);
    m_stems.clear();
    for (CStemChunk* stem : stems) {
        if (stem->GetBeam() == this)
            stem->StoreBeam(nullptr);
    }
}

// ---- members ----

CStemChunk* CBeamChunkData::GetNextStem(const CStemChunk* stem) const
{
    const auto at = std::find(m_stems.begin(), m_stems.end(), stem);
    return at == m_stems.end() || at + 1 == m_stems.end() ? nullptr : *(at + 1);
}

CStemChunk* CBeamChunkData::GetPreviousStem(const CStemChunk* stem) const
{
    const auto at = std::find(m_stems.begin(), m_stems.end(), stem);
    return at == m_stems.end() || at == m_stems.begin() ? nullptr : *(at - 1);
}

bool CBeamChunkData::IsLastMember(const CScoreObject* object) const
{
    return !m_stems.empty() && m_stems.back() == object;
}

void CBeamChunkData::AddStem(CStemChunk* stem)
{
    if (!stem)
        return;
    if (CBeamChunkData* other = stem->GetBeam(); other && other != this)
        other->RemoveStem(stem);
    stem->StoreBeam(this);
    if (std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
    Rebuild();
}

void CBeamChunkData::RemoveStem(CStemChunk* stem)
{
    if (!stem)
        return;
    ForgetStem(stem);
    if (stem->GetBeam() == this)
        stem->StoreBeam(nullptr);
    Rebuild();
}

void CBeamChunkData::ForgetStem(CStemChunk* stem)
{
    if (CBeamChunk* segment = stem->GetBeamSegment(); segment && segment->GetBeam() == this)
        segment->RemoveSegmentStem(stem);
    std::erase(m_stems, stem);
}

void CBeamChunkData::SortStems()
{
    if (m_stems.size() < 2)
        return;
    StableSortShort(m_stems.begin(), m_stems.end(), [](const CStemChunk* a, const CStemChunk* b) {
        const int ca = ColumnOf(a);
        const int cb = ColumnOf(b);
        if (ca != cb)
            return ca < cb;
        return a->GetEventPosition() < b->GetEventPosition();
    });
}

bool CBeamChunkData::IsFirstStemDown() const
{
    return !m_stems.empty() && m_stems.front()->GetStemLength() <= 0;
}

bool CBeamChunkData::IsFirstStemGrace() const
{
    return !m_stems.empty() && m_stems.front()->IsGrace();
}

bool CBeamChunkData::IsInUse() const
{
    return !m_stems.empty() || !GetSegments().empty();
}

bool CBeamChunkData::Associate(CScoreObject* object)
{
    auto* stem = dynamic_cast<CStemChunk*>(object);
    if (!stem)
        return false;
    AddStem(stem);
    return true;
}

bool CBeamChunkData::Deassociate(CScoreObject* object)
{
    auto* stem = dynamic_cast<CStemChunk*>(object);
    if (!stem)
        return false;
    RemoveStem(stem);
    return true;
}

// ---- the beam line ----

void CBeamChunkData::SetStartPosition(std::int32_t word)
{
    m_start = word;
    m_end = static_cast<std::int32_t>((static_cast<std::uint32_t>(m_end) & ~kStaffBits) |
                                      (static_cast<std::uint32_t>(word) & kStaffBits));
}

void CBeamChunkData::SetEndPosition(std::int32_t word)
{
    m_end = word;
    m_start = static_cast<std::int32_t>((static_cast<std::uint32_t>(m_start) & ~kStaffBits) |
                                        (static_cast<std::uint32_t>(word) & kStaffBits));
}

void CBeamChunkData::SetStartPositionWithUndo(COperationTransaction& transaction, std::int32_t word)
{
    transaction.Add(std::make_unique<COpBeamPitchEx>(this, true, word));
}

void CBeamChunkData::SetEndPositionWithUndo(COperationTransaction& transaction, std::int32_t word)
{
    transaction.Add(std::make_unique<COpBeamPitchEx>(this, false, word));
}

void CBeamChunkData::FitStems(COperationTransaction& transaction)
{
    CStemChunk* first = GetFirstStem();
    CStemChunk* last = GetLastStem();
    if (!first || !last)
        return;
    std::int32_t a = StoredTip(*first);
    const std::int32_t direction = first->GetDurationCode() >= 3 ? first->GetStoredLength() : 0;
    const std::int32_t lastLength = last->GetDurationCode() >= 3 ? last->GetStoredLength() : 0;
    if (last != first && (lastLength > 0) != (direction > 0))
        last->FlipWithUndo(transaction, true);
    std::int32_t c = StoredTip(*last);
    // The line stays three steps clear of every chord on the stem side; each level below the first stacks a
    // further band toward the heads (full or partial), so the line moves one level spacing further per level.
    const std::int32_t levelSpacing = first->IsGrace() ? 187 : 375;
    for (const CStemChunk* stem : m_stems) {
        const std::int32_t extra = std::max(stem->GetDurationCode() - 5, 0) * levelSpacing;
        if (direction <= 0) {
            const std::int32_t e = ((stem->GetLowestWord() - 3) << 8) - extra;
            a = std::min(a, e);
            c = std::min(c, e);
        } else {
            const std::int32_t e = ((stem->GetHighestWord() + 3) << 8) + extra;
            a = std::max(a, e);
            c = std::max(c, e);
        }
    }
    SetStartPositionWithUndo(transaction, a);
    SetEndPositionWithUndo(transaction, c);
    RelayoutSegments();
}

void CBeamChunkData::AssociateAndFitWithUndo(COperationTransaction& transaction,
                                             const std::vector<CStemChunk*>& stems)
{
    struct TJoining {
        bool& flag;
        explicit TJoining(bool& joining) : flag(joining) { flag = true; }
        ~TJoining() { flag = false; }
        TJoining(const TJoining&) = delete;
        TJoining& operator=(const TJoining&) = delete;
    };
    {
        const TJoining joining(m_joining);
        for (CStemChunk* stem : stems)
            AssociateWithUndo(transaction, stem);
    }
    FitStems(transaction);
}

void CBeamChunkData::FlipWithUndo(COperationTransaction& transaction)
{
    const CStemChunk* first = GetFirstStem();
    const CStemChunk* last = GetLastStem();
    if (!first || !last)
        return;
    auto mirror = [](const CStemChunk& stem, std::int32_t word) {
        return (stem.GetLowestWord() + stem.GetHighestWord()) * 256 - word;
    };
    SetStartPositionWithUndo(transaction, mirror(*first, m_start));
    SetEndPositionWithUndo(transaction, mirror(*last, m_end));
}

// ---- pieces ----

std::vector<CBeamChunk*> CBeamChunkData::GetBeamSegments() const
{
    std::vector<CBeamChunk*> segments;
    for (CLongChunk* segment : GetSegments())
        segments.push_back(static_cast<CBeamChunk*>(segment));
    return segments;
}

CLongChunk* CBeamChunkData::NewSegment(std::uint32_t id)
{
    return new CBeamChunk(id, this);
}

void CBeamChunkData::Rebuild()
{
    BuildSegments(GetStaff() ? GetStaff()->GetIdCounter() : nullptr);
}

void CBeamChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    SortStems();
    CMeasureRange range;
    CMeasure* first = m_stems.empty() ? nullptr : m_stems.front()->GetMeasure();
    CMeasure* last = m_stems.empty() ? nullptr : m_stems.back()->GetMeasure();
    for (CMeasure* measure = first; measure; measure = measure->GetNextMeasure()) {
        range.Append(measure);
        if (measure == last)
            break;
    }
    PlaceSegments(range.Get(), counter);
    DistributeStems();
    RelayoutSegments();
}

int CBeamChunkData::GetFirstColumnBuilt() const
{
    int first = kColumnUnknown;
    for (const CStemChunk* stem : m_stems) {
        if (!TakeFirstColumn(stem->GetMeasure(), first))
            return kColumnUnknown;
    }
    return first == kColumnUnknown ? 0 : first;
}

void CBeamChunkData::DistributeStems()
{
    // The pieces as the base keeps them (each a beam piece), without a copy of the list per build.
    const auto& segments = GetSegments();
    for (CLongChunk* segment : segments)
        static_cast<CBeamChunk*>(segment)->ClearSegmentStems();
    // The stems come in measure order: each run of stems in one measure goes to that measure's piece, which
    // takes room for the whole run at once.
    std::size_t k = 0;
    for (std::size_t i = 0; i < m_stems.size();) {
        const CMeasure* measure = m_stems[i]->GetMeasure();
        while (k < segments.size() && segments[k]->GetMeasure() != measure)
            ++k;
        if (k == segments.size())
            break;
        std::size_t runEnd = i + 1;
        while (runEnd < m_stems.size() && m_stems[runEnd]->GetMeasure() == measure)
            ++runEnd;
        auto* piece = static_cast<CBeamChunk*>(segments[k]);
        piece->ReserveSegmentStems(runEnd - i);
        for (; i < runEnd; ++i)
            piece->AddSegmentStem(m_stems[i]);
    }
}

void CBeamChunkData::RelayoutSegments()
{
    const auto& pieces = GetSegments();
    auto segment = [&pieces](std::size_t k) { return static_cast<CBeamChunk*>(pieces[k]); };
    if (pieces.empty())
        return;
    if (m_joining && m_start == m_end) {
        // A line of one word puts every tip on that word, wherever the stems stand; what else a relayout lays
        // out is laid out again by the fit that ends the joining, before anything reads it.
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            for (CStemChunk* stem : segment(k)->GetStems())
                stem->SetBeamTip(m_start);
        }
        return;
    }
    const CStemChunk* first = GetFirstStem();
    const CStemChunk* last = GetLastStem();
    m_length = LaySegmentSpans(GetSegments(), first ? first->GetStemX() : 0,
                               last ? last->GetStemX() : ColumnWidth(pieces.back()->GetMeasure()));

    // Every stem's tip on the line from the start word to the end word. Each stem's x is read once, just before
    // its tip is set, and kept for the level tables: a stem moves only by a placement (a tip that turns it), and
    // without one since the first read the kept values are the ones the stems would answer.
    std::size_t members = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        members += segment(k)->GetStems().size();
    std::array<std::int32_t, 32> near{};  // a beam's stems nearly always fit: no allocation per layout
    std::vector<std::int32_t> far(members > near.size() ? members : 0);
    std::int32_t* const stemX = members > near.size() ? far.data() : near.data();
    std::size_t read = 0;
    const std::uint64_t placements = CStemPlacementChanges::Count();
    const double slope = -1.0 / m_length;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto& stems = segment(k)->GetStems();
        const std::int32_t before = segment(k)->GetLengthBefore();
        const std::int32_t frontX = stems.empty() ? 0 : stems.front()->GetStemX();
        const std::int32_t firstX = before == 0 ? frontX : 0;
        for (std::size_t i = 0; i < stems.size(); ++i) {
            CStemChunk* stem = stems[i];
            // The front stem's x was read above, and nothing has moved since.
            const std::int32_t x = i == 0 ? frontX : stem->GetStemX();
            stemX[read++] = x;
            const std::int32_t offset = x + before - firstX;
            // In 64 bits and saturated: stored words may lie anywhere in the 32-bit range.
            const double rise = std::trunc(offset * slope * static_cast<double>(std::int64_t{m_end} - m_start));
            double tip = static_cast<double>(m_start) - rise;
            if (std::isnan(tip))  // a beam of no length: every tip on its start
                tip = m_start;
            stem->SetBeamTip(static_cast<std::int32_t>(std::clamp(tip, double(INT32_MIN), double(INT32_MAX))));
        }
    }

    // The level tables, each with the nearest member stems outside its segment.
    const bool kept = CStemPlacementChanges::Count() == placements;
    std::size_t keptFrom = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const CStemChunk* before = nullptr;
        for (std::size_t j = k; j-- > 0 && !before;) {
            if (!segment(j)->GetStems().empty())
                before = segment(j)->GetStems().back();
        }
        const CStemChunk* after = nullptr;
        for (std::size_t j = k + 1; j < pieces.size() && !after; ++j) {
            if (!segment(j)->GetStems().empty())
                after = segment(j)->GetStems().front();
        }
        segment(k)->BuildLevels(before, after, kept ? stemX + keptFrom : nullptr);
        keptFrom += segment(k)->GetStems().size();
    }
}

// ---- object slots ----

bool CBeamChunkData::IsHidden() const
{
    return m_stems.empty() || m_stems.front()->IsHidden();
}

int CBeamChunkData::GetVoice() const
{
    return m_stems.empty() ? -1 : m_stems.front()->GetVoice();
}

bool CBeamChunkData::IsCopySelected() const
{
    return std::count_if(m_stems.begin(), m_stems.end(), [](const CStemChunk* stem) {
               return stem->IsCopySelected();
           }) >= 2;
}

void CBeamChunkData::Refresh()
{
    SortStems();
}

void CBeamChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU16(static_cast<std::uint16_t>(m_stems.size()));
    for (const CStemChunk* stem : m_stems)
        writer.WriteU32(stem->GetId());
    writer.WriteU32(static_cast<std::uint32_t>(m_start));
    writer.WriteU32(static_cast<std::uint32_t>(m_end));
}

void CBeamChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    reader.ReadIntArrayEach([this](std::int32_t id) { AddPendingLink(kStemRow, static_cast<std::uint32_t>(id)); });
    m_start = static_cast<std::int32_t>(reader.ReadU32());
    m_end = static_cast<std::int32_t>(reader.ReadU32());
}

void CBeamChunkData::LinkStem(CStemChunk* stem)
{
    if (!stem)
        return;
    if (CBeamChunkData* other = stem->GetBeam(); other && other != this)
        other->ForgetStem(stem);
    stem->StoreBeam(this);
    if (std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CBeamChunkData::Link(CScoreObject* object)
{
    if (object->GetTag() == MakeTag("stem") && IsLinkIdInRow(kStemRow, object->GetId())) {
        if (m_stems.empty())
            m_stems.reserve(GetPendingLinks()[kStemRow].size());  // the record's stems at once, not one by one
        CDurationChunk* chunk = object->AsDuration();
        LinkStem(chunk ? chunk->AsStem() : nullptr);
        return;
    }
    CLongChunkData::Link(object);
}

namespace {
// Undo re-creates beams by their tag.
const bool kBeamKind = RegisterLongChunkDataKind(MakeTag("bea-"), [](std::uint32_t, std::uint32_t id, std::int32_t) {
    return std::make_unique<CBeamChunkData>(id);
});
}  // namespace

