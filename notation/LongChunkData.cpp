/*
 * Keeps one logical spanning object in step with its two markers and with the row of pieces that
 * draw it, one per measure. On load, Read stores only ids and Link turns them into pointers as
 * objects are offered; BuildSegments then takes the measure range from the markers, places the
 * pieces and lays out their widths, in that order, because the layout reads the finished list.
 * Measures own markers and pieces while the staff owns the object, so every removal has to unhook
 * both sides. Undoable edits are handed to a transaction as operations, whereas the plain methods
 * change state directly.
 */
#include "notation/LongChunkData.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>

#include "notation/LongChunk.h"
#include "notation/LongChunkEnd.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/LongChunkValueOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kVisibilityStep = 44115;  // "Change chunk visibility"

// The tag of the same three-letter stem with another last character.
std::uint32_t WithLastChar(std::uint32_t tag, char last)
{
    // Works on the lowest byte, where the last character sits: "slu-" with '[' becomes "slu[". The
    // cast to an unsigned byte keeps a negative char from spreading ones into the three stem
    // bytes.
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

// The pieces go with the object, but the markers stay in their measures and only lose their
// pointer to it.
CLongChunkData::~CLongChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The list is emptied before any piece goes, so a ForgetSegment call made during the loop
    // finds an empty member and cannot disturb the iteration.
    const TSegmentList segments = std::move(m_segments);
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
    // A switch, searched as a tree of comparisons: a load asks this of every object a staff is offered.
    switch (tag) {
    case MakeTag("acc-"): case MakeTag("al8-"): case MakeTag("bea-"): case MakeTag("cre-"): case MakeTag("dyn-"):
    case MakeTag("gli-"): case MakeTag("oss-"): case MakeTag("ped-"): case MakeTag("slu-"): case MakeTag("tie-"):
    case MakeTag("tre-"): case MakeTag("tri-"): case MakeTag("tup-"):
        return true;
    // Marker tags such as "slu[" end up here too, since the last character is part of the compared
    // value.
    default:
        return false;
    }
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
        // The pointer is set before the append, so the staff receives an object already bound to
        // it. A null staff only unbinds, and nothing here takes the object off a former staff's
        // list.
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
    // The tag alone selects the slot, so a begin marker can never become the end anchor.
    CLongChunkEnd** anchor = marker->GetTag() == GetBeginTag() ? &m_begin
                             : marker->GetTag() == GetEndTag() ? &m_end
                                                               : nullptr;
    if (!anchor)
        return false;
    if (*anchor && *anchor != marker)
        (*anchor)->SetData(nullptr);  // the marker it replaces no longer belongs to this object
    // A marker serves one object at a time: its former object forgets it before the pointers on
    // both sides are set here.
    if (marker->GetData() && marker->GetData() != this)
        marker->GetData()->DetachEnd(marker);
    *anchor = marker;
    marker->SetData(this);
    return true;
}

// Clears this side only; the marker's own data pointer is left as it is. A null marker or one that
// is not an anchor changes nothing.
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
    // The qualified call skips virtual dispatch, so an override of SetCopySelected in the marker
    // class is not entered from here.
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

// The order and widths must match Read: three 32-bit ids, then one byte. Fields of a kind have to
// come after these.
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
    // The position inside row 1 carries meaning: Link expects the begin id at index 0 and the end
    // id at index 1, and a missing marker still takes its place as 0.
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
        // Sets the pointer without going through SetStaff, so linking does not append the object
        // to the staff's list a second time.
        if (IsLinkIdInRow(0, id))
            m_staff = static_cast<CStaff*>(object);
        return;
    }
    // Id 0 means "no marker" in the record, so an object with that id must not match an empty
    // entry.
    if (rows.size() < 2 || rows[1].size() < 2 || id == 0)
        return;
    CMeasureChunk* chunk = object->AsMeasureChunk();
    CLongChunkEnd* marker = chunk ? chunk->AsSpanningEnd() : nullptr;
    if (!marker)
        return;
    // Tag and id must agree for the same slot; a begin marker whose id stands in the end entry is
    // ignored. AttachEnd then sets the pointers on both sides.
    if ((tag == GetBeginTag() && id == rows[1][0]) || (tag == GetEndTag() && id == rows[1][1]))
        AttachEnd(marker);
}

void CLongChunkData::Delete(CScoreObjectList* removed)
{
    // The lists are filled while the object is still alive, since the lines below destroy it.
    if (removed) {
        removed->insert(removed->end(), m_segments.begin(), m_segments.end());
        removed->push_back(this);
    }
    // The staff hands ownership back, and the local pointer destroys the object when the function
    // returns; the destructor then drops the pieces.
    std::unique_ptr<CLongChunkData> owned = m_staff ? m_staff->RemoveSpanning(this) : nullptr;
    if (!owned)
        delete this;  // held by no staff: nothing else owns it
}

void CLongChunkData::ForgetSegment(CLongChunk* segment)
{
    std::erase(m_segments, segment);
}

CMeasureRange CLongChunkData::CollectRange() const
{
    CMeasure* first = m_begin ? m_begin->GetMeasure() : nullptr;
    CMeasure* last = m_end ? m_end->GetMeasure() : nullptr;
    // An empty range is how an incomplete object is reported: PlaceSegments then drops every piece
    // it still has.
    if (!first || !last || first->GetStaff() != last->GetStaff())
        return {};
    const CSystem* firstColumn = first->GetSystem();
    const CSystem* lastColumn = last->GetSystem();
    if (firstColumn && lastColumn && lastColumn->GetIndex() < firstColumn->GetIndex())
        return {};  // an end before the begin: the object is incomplete
    return MeasuresFromTo(first, last);  // empty when the end marker's measure never comes: incomplete as well
}

int CLongChunkData::GetFirstColumnBuilt() const
{
    // The pieces and the members lie from the begin marker's measure on; a marker left alone bounds them as well.
    int first = kColumnUnknown;
    for (const CLongChunkEnd* marker : {m_begin, m_end}) {
        if (marker && !TakeFirstColumn(marker->GetMeasure(), first))
            return kColumnUnknown;
    }
    // Still unknown here means there was no marker at all, as a marker that cannot be placed has
    // already returned above. With markers in columns 4 and 7 the answer is 4.
    return first == kColumnUnknown ? 0 : first;
}

bool CLongChunkData::TakeFirstColumn(const CMeasure* measure, int& first) const
{
    const CSystem* column = measure ? measure->GetSystem() : nullptr;
    if (!column || measure->GetStaff() != m_staff)
        return false;
    // The unknown value is -1 and would win every minimum, so the first column found replaces it
    // instead of being compared with it.
    first = first == kColumnUnknown ? column->GetIndex() : std::min(first, column->GetIndex());
    return true;
}

void CLongChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    // The temporary range lives until this statement ends, which covers the whole placement. The
    // layout follows even when no piece changed, because marker positions and column widths may
    // have.
    PlaceSegments(CollectRange().Get(), counter);
    RelayoutSegments();
}

// Example: with pieces in measures 1, 2 and 3 and a range of 2, 3 and 4, the pieces in 2 and 3 are
// kept, 4 gets a new one and the piece in 1 is dropped.
void CLongChunkData::PlaceSegments(std::span<CMeasure* const> range, std::atomic<std::uint32_t>* counter)
{
    // Every piece already in its measure of the range, in order (each rebuild of an unchanged staff, as every
    // pagination asks for): the pieces stay as they are.
    if (m_segments.size() == range.size() &&
        std::equal(m_segments.begin(), m_segments.end(), range.begin(),
                   [](const CLongChunk* segment, const CMeasure* measure) {
                       // The sizes are compared before this runs, so walking the range by the
                       // length of the list cannot pass its end.
                       return segment && segment->GetMeasure() == measure;
                   }))
        return;
    // The old list serves as a pool: each reused piece is replaced by null there, and whatever is
    // still set at the end lies outside the range.
    TSegmentList old = std::move(m_segments);
    m_segments.clear();
    // The list takes room for the whole range with its first piece (a kind without pieces takes none).
    const auto keep = [this, &range](CLongChunk* segment) {
        if (m_segments.empty())
            m_segments.reserve(range.size());
        m_segments.push_back(segment);
    };
    for (CMeasure* measure : range) {
        const auto reused = std::find_if(old.begin(), old.end(), [measure](const CLongChunk* segment) {
            return segment && segment->GetMeasure() == measure;
        });
        if (reused != old.end()) {
            keep(*reused);
            *reused = nullptr;
            continue;
        }
        // Without a counter the measure stays without a piece and the list is shorter than the
        // range, so a later call with a counter fails the size test above and fills the gap.
        if (!counter)
            continue;
        // The counter holds the last id given: at 41 the new piece gets 42. The atomic step keeps
        // ids distinct between concurrent builders, and an id is used up even when the kind makes
        // no piece.
        CLongChunk* segment = NewSegment(counter->fetch_add(1) + 1);
        if (!segment)
            continue;
        keep(segment);
        measure->ListNewChunk(segment);
    }
    for (CLongChunk* segment : old) {
        if (segment)
            DropSegment(segment);
    }
}

void CLongChunkData::RelayoutSegments()
{
    // A missing marker passes no x, which leaves that end of the row at the edge of its system.
    LayOutSegments(m_begin ? std::optional<std::int32_t>(static_cast<std::int32_t>(m_begin->GetX())) : std::nullopt,
                   m_end ? std::optional<std::int32_t>(static_cast<std::int32_t>(m_end->GetX())) : std::nullopt);
}

// Example: system widths 1000, 800 and 600 with beginX 300 and endX 200 give piece widths 700, 800
// and 200. The lengths before are then 0, 700 and 1500, and those after are 1000, 200 and 0.
void CLongChunkData::LayOutSegments(std::optional<std::int32_t> beginX, std::optional<std::int32_t> endX)
{
    if (m_segments.empty())
        return;
    // Every span is reset to the full width first, so trimming left from an earlier layout does
    // not survive on a piece that is no longer first or last. A piece without a column gets width
    // 0.
    for (CLongChunk* segment : m_segments) {
        const CMeasure* measure = segment->GetMeasure();
        const CSystem* column = measure ? measure->GetSystem() : nullptr;
        segment->SetSpan(0, column ? column->GetWidth() : 0);
    }
    CLongChunk* first = m_segments.front();
    CLongChunk* last = m_segments.back();
    // With a single piece, first and last are the same object. Each call reads back the other
    // edge, so 300 and 700 on a width of 1000 end as 300 to 700.
    if (beginX)
        first->SetSpan(*beginX, first->GetEndX());
    if (endX)
        last->SetSpan(last->GetBeginX(), *endX);
    // The lengths before each piece first (kept in the piece), then those after it from the back.
    std::int64_t before = 0;
    for (CLongChunk* segment : m_segments) {
        segment->SetLengths(static_cast<std::int32_t>(before), 0);
        before += segment->GetEndX() - segment->GetBeginX();
    }
    std::int64_t after = 0;
    for (std::size_t i = m_segments.size(); i-- > 0;) {
        // Passes back the length before from the first pass, because SetLengths writes both values
        // at once.
        m_segments[i]->SetLengths(m_segments[i]->GetLengthBefore(), static_cast<std::int32_t>(after));
        after += m_segments[i]->GetEndX() - m_segments[i]->GetBeginX();
    }
}

std::int32_t CLongChunkData::GetTotalLength() const
{
    std::int64_t total = 0;
    for (const CLongChunk* segment : m_segments)
        total += segment->GetEndX() - segment->GetBeginX();
    // The sum is kept in 64 bits and clamped before narrowing; an object without pieces answers 1.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 1, INT32_MAX));
}

void CLongChunkData::CollectSegments(CScoreObjectList& list) const
{
    list.insert(list.end(), m_segments.begin(), m_segments.end());
}

void CLongChunkData::Hide(COperationTransaction& transaction, bool hidden)
{
    transaction.Begin(kVisibilityStep);
    transaction.Add(std::make_unique<COpHideLongChunk>(this, hidden));
    transaction.End();
}

void CLongChunkData::SetPropertyWithUndo(COperationTransaction& transaction, int index, std::int32_t value)
{
    transaction.Add(std::make_unique<COpLongChunkProperty>(this, index, value));
}

void CLongChunkData::SetMainValueWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    SetPropertyWithUndo(transaction, 0, value);
}

void CLongChunkData::SetBasePitchWithUndo(COperationTransaction& transaction, std::int32_t word)
{
    transaction.Add(std::make_unique<COpLongChunkBasePitchEx>(this, word));
}

void CLongChunkData::SetVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    transaction.Add(std::make_unique<COpLongChunkVoice>(this, voice));
}

bool CLongChunkData::DeleteWithUndo(COperationTransaction& transaction)
{
    // Each way out below must reach an End for this Begin, the early return included.
    transaction.Begin(GetDeleteStepId());
    bool deleted = false;
    if (transaction.RecordsUndo()) {
        if (!m_staff) {  // no address for the operations: nothing can be recorded
            transaction.End();
            return false;
        }
        // Undo runs the recorded operations backwards, so what is added first is restored last:
        // the values come back once the object and its markers exist again.
        RecordStateForDelete(transaction);
        // The end marker is re-created first on undo, then the begin marker.
        for (CLongChunkEnd* marker : {m_begin, m_end}) {
            if (marker && marker->GetMeasure())
                transaction.Add(std::make_unique<COpLongChunkEndDel>(marker));
        }
        RecordStateAfterMarkers(transaction);
        // The object is gone once this succeeds.
        deleted = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    } else {
        // The braces copy both pointers before the loop starts, so clearing an anchor in one round
        // does not affect the next.
        for (CLongChunkEnd* marker : {m_begin, m_end}) {
            if (!marker)
                continue;
            if (CMeasure* measure = marker->GetMeasure())
                marker->DetachFromMeasure(measure, true, nullptr);  // clears this object's anchor
            else
                DetachEnd(marker);
        }
        Delete(nullptr);
        deleted = true;
    }
    // The object may already be destroyed, so from here on only the transaction and the local flag
    // may be used.
    transaction.End();
    return deleted;
}

bool CLongChunkData::CopySelectionState()
{
    // The base version clears only this object's flag. The override would clear the markers' flags
    // too, and those are read just below.
    CScoreObject::SetCopySelected(false);
    bool copied = IsSelected();
    for (const CLongChunkEnd* marker : {m_begin, m_end}) {
        if (!marker)
            continue;
        const CMeasure* measure = marker->GetMeasure();
        if (marker->IsCopySelected() || (measure && measure->IsWholeSelected()))
            copied = true;
    }
    // Here the override is wanted: one selected marker thus brings in the object and the other
    // marker.
    if (copied)
        SetCopySelected(true);
    return copied;
}

void CLongChunkData::MarkIfVoice(const int* voices, int count)
{
    // A null voice list marks nothing, not even an object that acts on all voices. The loop only
    // sets the flag and never clears it.
    for (int i = 0; voices && i < count; ++i) {
        if (GetVoice() == -1 || GetVoice() == voices[i])
            SetCopySelected(true);
    }
}

CLongChunkData* CLongChunkData::CreateCopyWithUndo(COperationTransaction& transaction, CStaff* staff,
                                                   std::int32_t kind, CMeasure* beginMeasure,
                                                   std::int32_t beginPosition, CMeasure* endMeasure,
                                                   std::int32_t endPosition) const
{
    if (!staff)
        return nullptr;
    // The id is drawn beforehand because it is the only handle on the new object: once the
    // operation is added, the staff is searched for it.
    const std::uint32_t id = transaction.NewObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(staff, GetTag(), id, kind));
    CLongChunkData* copy = staff->FindLongChunkById(id);
    if (!copy)
        return nullptr;
    // With only one measure known, neither marker is made and the values are not copied, yet the
    // bare object is still returned.
    if (beginMeasure && endMeasure) {
        transaction.Add(std::make_unique<COpLongChunkEndCreate>(copy, beginMeasure, GetBeginTag(),
                                                                transaction.NewObjectId(), beginPosition));
        transaction.Add(std::make_unique<COpLongChunkEndCreate>(copy, endMeasure, GetEndTag(),
                                                                transaction.NewObjectId(), endPosition));
        copy->CopyPropertiesWithUndo(transaction, *this);
    }
    return copy;
}

std::pair<CMeasure*, std::int32_t> CLongChunkData::PastedPlace(const CLongChunkEnd* marker,
                                                               const CPasteMeasureFinder& find, std::int32_t offset)
{
    // The finder is tested as well, since calling an empty std::function throws.
    CMeasure* measure = marker && find ? find(marker->GetMeasure()) : nullptr;
    if (!measure)
        return {nullptr, 0};
    // Example: offset 40000 and position 30000 give 70000, which lands at 4464 two measures
    // further on. Exactly 32768 stays at the end of its measure. The sum is 64 bits wide so that
    // it cannot overflow.
    std::int64_t position = static_cast<std::int64_t>(offset) + marker->GetPosition();
    while (position > CMeasureChunk::kMeasureWidth) {
        CMeasure* next = measure->GetNextMeasure();
        if (!next) {
            position = CMeasureChunk::kMeasureWidth;
            break;
        }
        measure = next;
        position -= CMeasureChunk::kMeasureWidth;
    }
    // A negative result is held at 0 in the mapped measure; positions are not carried back into
    // earlier ones.
    return {measure, static_cast<std::int32_t>(std::max<std::int64_t>(position, 0))};
}

std::uint32_t CLongChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                        const CPasteMeasureFinder& findMeasure, std::int32_t offset)
{
    auto [beginMeasure, beginPosition] = PastedPlace(m_begin, findMeasure, offset);
    auto [endMeasure, endPosition] = PastedPlace(m_end, findMeasure, offset);
    // Two source measures can map to the same target. A begin at 20000 and an end at 5000 would
    // then be reversed, so the end moves to the measure's end.
    if (beginMeasure && beginMeasure == endMeasure && endPosition < beginPosition)
        endPosition = CMeasureChunk::kMeasureWidth;
    const CLongChunkData* copy = CreateCopyWithUndo(transaction, target, GetPasteKind(), beginMeasure, beginPosition,
                                                    endMeasure, endPosition);
    if (!copy)
        return 0;
    map[GetId()] = copy->GetId();
    return copy->GetId();
}

void CLongChunkData::MoveToStaffWithUndo(COperationTransaction& transaction)
{
    CMeasure* beginMeasure = m_begin ? m_begin->GetMeasure() : nullptr;
    CMeasure* endMeasure = m_end ? m_end->GetMeasure() : nullptr;
    if (!beginMeasure || !endMeasure)
        return;
    CStaff* staff = beginMeasure->GetStaff();
    if (staff == endMeasure->GetStaff()) {
        if (staff == m_staff)
            return;
        // The copy comes before the deletion because it reads this object's values and marker
        // positions.
        CreateCopyWithUndo(transaction, staff, GetKind(), beginMeasure, m_begin->GetPosition(), endMeasure,
                           m_end->GetPosition());
    }
    // Also reached when the markers stand in different staves; no copy has been made then.
    DeleteWithUndo(transaction);
}

void CLongChunkData::AssociateWithUndo(COperationTransaction& transaction, CScoreObject* object)
{
    // The direct branch drops the answer of Associate, so the caller does not learn whether the
    // kind accepted the object.
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpLongChunkAssociate>(this, object));
    else
        Associate(object);
}

void CLongChunkData::DeassociateWithUndo(COperationTransaction& transaction, CScoreObject* object)
{
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, object));
    else
        Deassociate(object);
}
