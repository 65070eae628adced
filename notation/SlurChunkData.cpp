/*
 * Holds a slur as a whole: its four curve points, its packed extension byte and the list of stems
 * it covers. The two markers set the range; RecollectMembers walks the measures between them and
 * links the stems, and BuildSegments repeats this whenever the pieces are built. SetDirection and
 * PasteCopy take the front and back of that list as the slur's first and last stems, so its order
 * matters. Edits of the shape go through the transaction, while the constructor, Read and the
 * relayout write the fields directly.
 */
#include "notation/SlurChunkData.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/ShortList.h"
#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "undo/ArcOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kSlurPropertiesStep = 44105;
// The control points of a new slur: 600 page units in from each end, bending up by 375.
constexpr TArcPoint kNewControl = {600, 375};
}  // namespace

// Both control points take the same values because the second is measured backwards from the end
// point. The setting is taken over as the whole packed byte, in the form SetExtendDurationValue
// builds.
CSlurChunkData::CSlurChunkData(std::uint32_t id)
    : CArcChunkData(MakeTag("slu-"), id),
      m_extension(static_cast<std::uint8_t>(AppProperties().GetSettingInt(kExtendSetting)))
{
    m_points[0].y = kDefaultEnd;
    m_points[3].y = kDefaultEnd;
    m_points[1] = kNewControl;
    m_points[2] = kNewControl;
}

CSlurChunkData::~CSlurChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // A copy is walked because a stem that lets go of the slur can take itself out of m_stems,
    // which would upset a loop over the list itself.
    const TArenaVector<CStemChunk*> stems = m_stems;
    for (CStemChunk* stem : stems)
        stem->RemoveSlur(this);
}

void CSlurChunkData::SetExtendDurationValue(std::int32_t percentage, bool on)
{
    // The low seven bits hold the percentage and kExtendOff is a flag beside them, so the number
    // is kept while the extension is off. Values above 127 lose their high bits: 130 is stored as
    // 2.
    m_extension = static_cast<std::uint8_t>((percentage & 0x7F) | (on ? 0 : kExtendOff));
}

void CSlurChunkData::SetExtendDuration(COperationTransaction& transaction, std::int32_t percentage, bool on)
{
    transaction.Begin(kSlurPropertiesStep);
    transaction.Add(std::make_unique<COpSlurExtendDurationValue>(this, percentage, on));
    transaction.End();
}

// ---- members ----

void CSlurChunkData::AddStem(CStemChunk* stem)
{
    if (!stem)
        return;
    // A slur spans a few stems: room for several with the first, rather than growing one stem at a time.
    constexpr std::size_t kFirstStems = 4;
    if (m_stems.capacity() == 0)
        m_stems.reserve(kFirstStems);
    m_stems.push_back(stem);
}

void CSlurChunkData::RemoveStem(CStemChunk* stem)
{
    std::erase(m_stems, stem);
}

bool CSlurChunkData::IsFirstStemEvent(const CScoreObject* object) const
{
    return !m_stems.empty() && object && m_stems.front()->GetOwnerEvent() == object;
}

bool CSlurChunkData::IsLastStemEvent(const CScoreObject* object) const
{
    return !m_stems.empty() && object && m_stems.back()->GetOwnerEvent() == object;
}

int CSlurChunkData::CountStemEvents() const
{
    // Counts runs of the same owner, so the stems of one event must be neighbours, as
    // RecollectMembers gathers them: owners A, A, B give 2, but A, B, A would give 3.
    int count = 0;
    const CVerticalEventChunk* previous = nullptr;
    for (const CStemChunk* stem : m_stems) {
        if (stem->GetOwnerEvent() != previous)
            ++count;
        previous = stem->GetOwnerEvent();
    }
    return count;
}

void CSlurChunkData::RecollectMembers()
{
    // The list is taken out while its stems let go (each would otherwise search it for itself) and comes back
    // empty with its room, for the members collected again.
    TArenaVector<CStemChunk*> stems;
    stems.swap(m_stems);
    for (CStemChunk* stem : stems)
        stem->RemoveSlur(this);
    stems.clear();
    m_stems.swap(stems);
    CLongChunkEnd* begin = GetBeginMarker();
    CLongChunkEnd* end = GetEndMarker();
    // Without two distinct markers, both placed in measures, the slur is left with no members.
    if (!begin || !end || begin == end || !begin->GetMeasure() || !end->GetMeasure())
        return;
    // The events from the begin marker up to, not including, the end marker, measure after measure; by position,
    // so that a marker just placed and not yet sorted into its measure's list finds them too.
    TShortList<CStemChunk*, 16> members;  // gathered first, so that the list takes its room once
    for (CMeasure* measure = begin->GetMeasure(); measure; measure = measure->GetNextMeasure()) {
        const bool first = measure == begin->GetMeasure();
        const bool last = measure == end->GetMeasure();
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            CVerticalEventChunk* event = chunk->AsVerticalEvent();
            // Both limits apply when the markers share a measure: with markers at 100 and 400,
            // events at 100 and 250 are taken and one at 400 is not.
            if (!event || (first && event->GetPosition() < begin->GetPosition()) ||
                (last && event->GetPosition() >= end->GetPosition()))
                continue;
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                // A negative m_voice takes the stems of every voice slot, any other value those of
                // that slot alone.
                if (m_voice >= 0 && slot != m_voice)
                    continue;
                CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (CStemChunk* stem = voice ? voice->AsStem() : nullptr)
                    members.Append(stem);
            }
        }
        if (last)
            break;
    }
    m_stems.reserve(members.Size());
    for (CStemChunk* stem : members.Get())
        stem->AddSlur(this);
}

void CSlurChunkData::SetMembersMarked(bool marked)
{
    for (CStemChunk* stem : m_stems) {
        if (marked)
            stem->SetMarked();
        else
            stem->ClearMarked();
    }
}

// ---- pieces ----

CLongChunk* CSlurChunkData::NewSegment(std::uint32_t id)
{
    return new CSlurChunk(id, this);
}

void CSlurChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    CLongChunkData::BuildSegments(counter);
    RecollectMembers();
}

void CSlurChunkData::RelayoutSegments()
{
    CArcChunkData::RelayoutSegments();
    // The end point's x is derived from the laid-out length, so it is set without undo; with no
    // pieces the old value stays.
    if (!GetSegments().empty())
        m_points[3].x = GetTotalLength();
}

// ---- shape ----

int CSlurChunkData::SetDirection(COperationTransaction& transaction, bool below)
{
    if (CStaff* staff = GetStaff())
        staff->BuildSpanningSegments();
    if (m_stems.empty())
        return 0;
    const CVerticalEventChunk* first = m_stems.front()->GetOwnerEvent();
    const CVerticalEventChunk* last = m_stems.back()->GetOwnerEvent();
    if (!first || !last)
        return 0;
    // The ends are set after the flip, each kSpace beyond the stems of its own event on the chosen
    // side. ClearChordsBetween has to come last, as it measures the curve from the points settled
    // here.
    FlipPoints(transaction, !below);
    if (below) {
        MovePoint(transaction, true, first->GetMinStemBottom() - kSpace);
        MovePoint(transaction, false, last->GetMinStemBottom() - kSpace);
    } else {
        MovePoint(transaction, true, first->GetMaxStemTop() + kSpace);
        MovePoint(transaction, false, last->GetMaxStemTop() + kSpace);
    }
    if (!NormalizePoints(transaction))
        return 0;
    ClearChordsBetween(transaction, below);
    return 1;
}

void CSlurChunkData::ClearChordsBetween(COperationTransaction& transaction, bool below)
{
    const std::size_t count = m_stems.size();
    if (count < 3)
        return;
    // The curve's height at a fraction of its way, the chords standing about evenly along it.
    const auto heightAt = [this](double t) {
        // The control heights are a, a + p1, b + p2 and b, read from m_points at each call, so a
        // later call sees the changed curve. Ends at 0 with controls at 375 give 281.25 at t =
        // 0.5.
        const double a = m_points[0].y;
        const double b = m_points[3].y;
        const double u = 1 - t;
        return u * u * u * a + 3 * u * u * t * (a + m_points[1].y) + 3 * u * t * t * (b + m_points[2].y) +
               t * t * t * b;
    };
    // How far the curve must move (up above, down below) to stand a space clear of every chord between its ends,
    // and where along it that chord stands.
    const auto shortfall = [&](double& worstT) {
        double worst = 0;
        const CVerticalEventChunk* first = m_stems.front()->GetOwnerEvent();
        const CVerticalEventChunk* last = m_stems.back()->GetOwnerEvent();
        for (std::size_t i = 1; i + 1 < count; ++i) {
            const CVerticalEventChunk* event = m_stems[i]->GetOwnerEvent();
            if (!event || event == first || event == last)
                continue;
            // Places are counted in stems: of five stems the second stands at 1/4. The loop leaves
            // out both ends of the list, so t lies strictly between 0 and 1 and the division by t
            // * (1 - t) below is defined.
            const double t = static_cast<double>(i) / static_cast<double>(count - 1);
            const double need = below ? heightAt(t) - (event->GetMinStemBottom() - kSpace)
                                      : (event->GetMaxStemTop() + kSpace) - heightAt(t);
            if (need > worst) {
                worst = need;
                worstT = t;
            }
        }
        return worst;
    };
    double t = 0.5;
    double need = shortfall(t);
    if (need <= 0)
        return;
    // First the curve bows further, up to three spaces more; what is still wanting moves both ends.
    const double bow = std::min(3.0 * kSpace, need / (3 * t * (1 - t)));
    const auto more = static_cast<std::int32_t>(std::ceil(below ? -bow : bow));
    ChangePoint(transaction, 1, m_points[1].x, m_points[1].y + more);
    ChangePoint(transaction, 2, m_points[2].x, m_points[2].y + more);
    // Measured again on the bowed curve, where a different chord may now be the worst. Control
    // heights are relative to the ends, so moving both ends by one amount carries the whole curve
    // with them.
    need = shortfall(t);
    if (need <= 0)
        return;
    const auto lift = static_cast<std::int32_t>(std::ceil(below ? -need : need));
    MovePoint(transaction, true, m_points[0].y + lift);
    MovePoint(transaction, false, m_points[3].y + lift);
}

void CSlurChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    const auto* other = dynamic_cast<const CSlurChunkData*>(&source);
    if (!other)
        return;
    for (int i = 0; i < kPointCount; ++i)
        ChangePoint(transaction, i, other->GetPoint(i).x, other->GetPoint(i).y);
    transaction.Add(
        std::make_unique<COpSlurExtendDurationValue>(this, other->GetExtendDuration(), !other->IsExtendOff()));
}

namespace {
// The staff-step code of the first note of a stem, without its staff flags; 0 without notes.
std::int32_t FirstNoteStep(const CStemChunk& stem)
{
    const CNoteChunk* note = stem.GetNote(0);
    return note ? note->GetPosition() & ~CNoteChunk::kStaffFlags : 0;
}
}  // namespace

std::uint32_t CSlurChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                        const CPasteMeasureFinder& findMeasure, std::int32_t offset)
{
    auto [beginMeasure, beginPosition] = PastedPlace(GetBeginMarker(), findMeasure, offset);
    auto [endMeasure, endPosition] = PastedPlace(GetEndMarker(), findMeasure, offset);
    if (!beginMeasure || !endMeasure)
        return 0;
    CStaff* staff = beginMeasure->GetStaff();
    // Both places must lie on one staff, with the end in the same measure or a later one. No
    // operation has been added up to here, so 0 means that nothing was pasted.
    if (!staff || endMeasure->GetStaff() != staff ||
        staff->IndexOfMeasure(endMeasure) < staff->IndexOfMeasure(beginMeasure))
        return 0;
    // An end that falls before the begin in the same measure goes to the measure's full width:
    // begin 300 with end 100 becomes begin 300 with end kMeasureWidth.
    if (beginMeasure == endMeasure && endPosition < beginPosition)
        endPosition = CMeasureChunk::kMeasureWidth;
    auto* copy = dynamic_cast<CSlurChunkData*>(CreateCopyWithUndo(transaction, target ? target : staff, 0, beginMeasure,
                                                                  beginPosition, endMeasure, endPosition));
    if (!copy)
        return 0;
    // The members are needed first, because the height shift compares the first notes of both
    // slurs. A note at step 4 whose copy is at step 6 puts both ends 2 * kStep above the source's.
    // If either slur has no stems, the ends stay as the copy was created.
    copy->RecollectMembers();
    if (!m_stems.empty() && !copy->m_stems.empty()) {
        const std::int32_t steps = FirstNoteStep(*copy->m_stems.front()) - FirstNoteStep(*m_stems.front());
        copy->MovePoint(transaction, true, GetPointValue(true) + steps * kStep);
        copy->MovePoint(transaction, false, GetPointValue(false) + steps * kStep);
    }
    map[GetId()] = copy->GetId();
    return copy->GetId();
}

// ---- deletion ----

void CSlurChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    // Voice and visibility go back to their plain values, -1 meaning every voice, through the
    // transaction, so that undoing the deletion can restore them along with the points.
    SetVoiceWithUndo(transaction, -1);
    Hide(transaction, false);
    RecordPoints(transaction);
}

void CSlurChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    transaction.Add(std::make_unique<COpSlurExtendDurationValue>(this, GetExtendDuration(), !IsExtendOff()));
}

// ---- record ----

void CSlurChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CArcChunkData::WriteBody(writer, mode);
    // Read takes these three bytes in the same order after the base record, so both must change
    // together. A voice of -1 is written as 0xFF.
    writer.WriteU8(static_cast<std::uint8_t>(static_cast<std::int8_t>(m_voice)));
    writer.WriteU8(m_extension);
    writer.WriteU8(m_stored ? 1 : 0);
}

void CSlurChunkData::Read(CEnfReader& reader)
{
    CArcChunkData::Read(reader);
    // The signed cast turns 0xFF back into -1; read as 255 it would no longer mean every voice in
    // RecollectMembers.
    m_voice = static_cast<std::int8_t>(reader.ReadU8());
    m_extension = reader.ReadU8();
    m_stored = reader.ReadU8() != 0;
    // Ends stored without a staff relation are on the slur's own staff.
    for (TArcPoint* end : {&m_points[0], &m_points[3]}) {
        // Only the ends are treated, since a control point's y is a distance from its end and not
        // a staff position.
        if ((static_cast<std::uint32_t>(end->y) & CMeasureSimplePosChunk::kPlacementBits) == 0)
            end->y = static_cast<std::int32_t>(static_cast<std::uint32_t>(end->y) | CMeasureSimplePosChunk::kOwnStaff);
    }
}

// ---- creation ----

CSlurChunkData* CreateSlurData(COperationTransaction& transaction, CMeasure* beginMeasure, std::int32_t beginPosition,
                               CMeasure* endMeasure, std::int32_t endPosition)
{
    CStaff* staff = beginMeasure ? beginMeasure->GetStaff() : nullptr;
    if (!staff || !endMeasure)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpLongChunkCreate>(staff, MakeTag("slu-"), id, 0)))
        return nullptr;
    // The operation creates the slur on the staff, so it is fetched by the id chosen above. The
    // markers are created for this slur, which is why they come after it. No step is opened here;
    // the operations join the caller's transaction.
    auto* slur = dynamic_cast<CSlurChunkData*>(staff->FindLongChunkById(id));
    if (!slur)
        return nullptr;
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(slur, beginMeasure, MakeTag("slu["),
                                                            transaction.NewObjectId(), beginPosition));
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(slur, endMeasure, MakeTag("slu]"),
                                                            transaction.NewObjectId(), endPosition));
    return slur;
}
