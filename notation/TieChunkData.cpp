/*
 * Keeps the two note anchors of a tie in step with the notes' own links back to it, and derives
 * the pieces and the curve from those notes. Every change of an anchor goes through StoreNote or
 * RemoveNote, which also raise the chain generation. Undoable edits, pasting and loading all end
 * in the same anchors: operations attach notes by the order in which they come, while loading
 * matches them by id. Layout reads the notes' stems and measures and stores the curve's points and
 * gaps for the pieces to draw with.
 */
#include "notation/TieChunkData.h"

#include <atomic>
#include <memory>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChainGeneration.h"
#include "notation/TieChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// The ends of the curve lie this far (in word units) below or above the notes' positions.
constexpr std::int32_t kEndDistance = 288;
// The gap between a stem and the curve, in staff spacings, on the side of the head and on the other side.
constexpr double kNearGap = 0.2;
constexpr double kFarGap = 1.2;

// Null when the note is missing or has no stem, so callers test just the result.
CMeasure* MeasureOf(const CNoteChunk* note)
{
    const CStemChunk* stem = note ? note->GetStem() : nullptr;
    return stem ? stem->GetMeasure() : nullptr;
}

// The note with `id` in a chord of the staff; null when there is none.
CNoteChunk* FindNoteInStaff(const CStaff& staff, std::uint32_t id)
{
    for (int m = 0; m < staff.GetMeasureCount(); ++m) {
        const CMeasure* measure = staff.GetMeasure(m);
        // A missing measure is replaced by an empty list, which skips the inner loops.
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
                    if (stem->GetNote(n)->GetId() == id)
                        return stem->GetNote(n);
                }
            }
        }
    }
    return nullptr;
}
}  // namespace

CTieChunkData::CTieChunkData(std::uint32_t id) : CArcChunkData(MakeTag("tie-"), id) {}

CTieChunkData::~CTieChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // RemoveNote clears a note's link only while it still points to this tie, so a note that has
    // since been taken by another tie keeps that one.
    RemoveNote(m_notes[1]);
    RemoveNote(m_notes[0]);
}

// ---- notes ----

bool CTieChunkData::WouldCloseCircle(int index, const CNoteChunk* note) const
{
    // With one anchor still empty no circle can arise through this tie, so the check waits for the
    // second note.
    const CNoteChunk* other = m_notes[1 - index];
    if (!note || !other)
        return false;
    // A circle exists when the chain that runs on from the end note comes back to the begin note.
    const CNoteChunk* target = index == 0 ? note : other;
    const CNoteChunk* current = index == 0 ? other : note;
    // With ties from A to B and from B to C, a new tie that begins at C and is to end at A starts
    // the walk at A, passes B and meets C, the target, so it is refused. A chain beyond the limit
    // counts as a circle too, which also ends a walk through a loop that does not contain the
    // target.
    for (int steps = 0; current; ++steps) {
        if (current == target || steps > kMaxChainLength)
            return true;
        const CTieChunkData* next = current->GetTieOut();
        current = next ? next->GetEndNote() : nullptr;
    }
    return false;
}

namespace {
// Shared by the ties of every score in the process, so a change in one also outdates what was kept
// for another.
std::atomic<std::uint64_t> s_chainGeneration{0};
}  // namespace

std::uint64_t TieChainGeneration()
{
    return s_chainGeneration.load(std::memory_order_acquire);
}

void TieChainsChanged()
{
    s_chainGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void CTieChunkData::StoreNote(int index, CNoteChunk* note)
{
    TieChainsChanged();
    const bool in = index == 1;
    CNoteChunk* old = m_notes[index];
    // The old note is told only if its link still names this tie, otherwise a link that now
    // belongs to a different tie would be wiped.
    if (old && old != note && (in ? old->GetTieIn() : old->GetTieOut()) == this)
        old->SetTie(nullptr, in);
    m_notes[index] = note;
    if (!note)
        return;
    // A note has one tie each way: a tie that held the note in this role lets it go.
    CTieChunkData* previous = in ? note->GetTieIn() : note->GetTieOut();
    // The earlier tie keeps its other anchor but is no longer in use. Without this step two ties
    // would claim the note while the note knew only one of them.
    if (previous && previous != this && previous->m_notes[index] == note)
        previous->m_notes[index] = nullptr;
    note->SetTie(this, in);
}

bool CTieChunkData::AddNote(CNoteChunk* note)
{
    // Fills the first empty anchor, begin before end. A tie whose begin note was detached
    // therefore takes the next note as its begin note, even though its end note is still set.
    const int index = !m_notes[0] ? 0 : !m_notes[1] ? 1 : -1;
    if (!note || index < 0 || WouldCloseCircle(index, note))
        return false;
    StoreNote(index, note);
    return true;
}

bool CTieChunkData::SetNote(int index, CNoteChunk* note)
{
    // A null note passes the circle check, so this call can also clear an anchor.
    if (index < 0 || index > 1 || WouldCloseCircle(index, note))
        return false;
    StoreNote(index, note);
    return true;
}

void CTieChunkData::RemoveNote(CNoteChunk* note)
{
    if (!note)
        return;
    TieChainsChanged();
    for (int index : {1, 0}) {
        if (m_notes[index] != note)
            continue;
        const bool in = index == 1;
        // The anchor is emptied before the note is told, so the tie no longer names the note by
        // the time SetTie runs.
        m_notes[index] = nullptr;
        if ((in ? note->GetTieIn() : note->GetTieOut()) == this)
            note->SetTie(nullptr, in);
    }
}

bool CTieChunkData::ChainContainsNote(const CNoteChunk* note, int direction) const
{
    if (!note)
        return false;
    if (note == m_notes[0] || note == m_notes[1])
        return true;
    if (direction <= 0) {
        const CTieChunkData* tie = m_notes[0] ? m_notes[0]->GetTieIn() : nullptr;
        // Coming back to this tie ends the walk, and the step limit ends it in a loop that does
        // not pass through this tie.
        for (int steps = 0; tie && tie != this && steps < kMaxChainLength; ++steps) {
            if (note == tie->m_notes[0] || note == tie->m_notes[1])
                return true;
            tie = tie->m_notes[0] ? tie->m_notes[0]->GetTieIn() : nullptr;
        }
    }
    if (direction >= 0) {
        const CTieChunkData* tie = m_notes[1] ? m_notes[1]->GetTieOut() : nullptr;
        for (int steps = 0; tie && tie != this && steps < kMaxChainLength; ++steps) {
            if (note == tie->m_notes[0] || note == tie->m_notes[1])
                return true;
            tie = tie->m_notes[1] ? tie->m_notes[1]->GetTieOut() : nullptr;
        }
    }
    return false;
}

bool CTieChunkData::Associate(CScoreObject* object)
{
    return AddNote(dynamic_cast<CNoteChunk*>(object));
}

bool CTieChunkData::Deassociate(CScoreObject* object)
{
    auto* note = dynamic_cast<CNoteChunk*>(object);
    // A note that is not an anchor here is reported as a failure, where RemoveNote would pass over
    // it silently.
    if (!note || (note != m_notes[0] && note != m_notes[1]))
        return false;
    RemoveNote(note);
    return true;
}

// ---- properties ----

std::int32_t CTieChunkData::GetProperty(int index) const
{
    return index == kDirectionProperty ? (m_below ? 1 : 0) : 0;
}

void CTieChunkData::SetProperty(int index, std::int32_t value)
{
    if (index == kDirectionProperty)
        m_below = value != 0;
}

std::int32_t CTieChunkData::GetCurvature(std::int32_t spacing, std::int32_t length) const
{
    // The 64-bit copy keeps 16 * s from overflowing for a large spacing.
    const std::int64_t s = spacing;
    std::int32_t curvature = 256;
    if (length < s)
        curvature = 48;
    else if (length < 4 * s)
        curvature = 128;
    else if (length > 16 * s)
        curvature = 768;
    else if (length > 8 * s)
        curvature = 512;
    return m_below ? -curvature : curvature;
}

bool CTieChunkData::IsCopySelected() const
{
    return IsInUse() && m_notes[0]->IsCopySelected() && m_notes[1]->IsCopySelected();
}

bool CTieChunkData::CopySelectionState()
{
    // IsInUse comes first because the tests after it dereference both notes.
    if (IsInUse() && m_notes[0]->IsSelected() && m_notes[1]->IsSelected()) {
        m_notes[0]->SetCopySelected(true);
        m_notes[1]->SetCopySelected(true);
        SetCopySelected(true);
    }
    // The answer is read back from the notes, so it is also true when they were marked for copying
    // earlier.
    return IsCopySelected();
}

bool CTieChunkData::IsHidden() const
{
    return !IsInUse() || m_notes[0]->IsHidden() || m_notes[1]->IsHidden() || CArcChunkData::IsHidden();
}

int CTieChunkData::GetVoice() const
{
    return m_notes[0] ? m_notes[0]->GetVoice() : -1;
}

bool CTieChunkData::RemoveIfEmpty(CScoreObjectList* removed)
{
    if (IsInUse())
        return false;
    // Delete ends this object's life, so nothing after it may touch a member.
    Delete(removed);
    return true;
}

// ---- pieces ----

CLongChunk* CTieChunkData::NewSegment(std::uint32_t id)
{
    return new CTieChunk(id, this);
}

CMeasureRange CTieChunkData::CollectRange() const
{
    CMeasure* first = MeasureOf(m_notes[0]);
    CMeasure* last = MeasureOf(m_notes[1]);
    // Pieces can run only through measures of a single staff; an empty range stands for a tie that
    // cannot be laid out.
    if (!first || !last || first->GetStaff() != last->GetStaff())
        return {};
    return MeasuresFromTo(first, last);  // empty when the end note lies before the begin note
}

int CTieChunkData::GetFirstColumnBuilt() const
{
    int first = kColumnUnknown;
    for (const CNoteChunk* note : m_notes) {
        // kColumnUnknown is both the starting value and the answer for a note whose column cannot
        // be told. One such note makes the whole result unknown, while a tie without notes answers
        // 0.
        if (note && !TakeFirstColumn(MeasureOf(note), first))
            return kColumnUnknown;
    }
    return first == kColumnUnknown ? 0 : first;
}

void CTieChunkData::RelayoutSegments()
{
    if (GetSegments().empty() || !IsInUse())
        return;
    const CStemChunk* from = m_notes[0]->GetStem();
    const CStemChunk* to = m_notes[1]->GetStem();
    // The pieces must be placed first, since the total length read next comes from them.
    LayOutSegments(from->GetStemX(), to->GetStemX());
    const std::int32_t total = GetTotalLength();
    // The begin note's curve leaves to the right and the end note's arrives from the left, so the
    // same head column asks for opposite gaps at the two ends.
    m_beginGap = m_notes[0]->IsLeftColumn() ? kNearGap : kFarGap;
    m_endGap = m_notes[1]->IsLeftColumn() ? kFarGap : kNearGap;
    const std::int32_t spacing =
        (MeasureOf(m_notes[0])->GetParam(CMeasure::kStaffSpacing) + MeasureOf(m_notes[1])->GetParam(CMeasure::kStaffSpacing)) / 2;
    const std::int32_t curvature = GetCurvature(spacing, total);
    // An end note at position 5 gets the height 5 * 256 - 288 = 992 when the tie is below and 1568
    // when it is above.
    const std::int32_t side = m_below ? -kEndDistance : kEndDistance;
    m_points[0] = {m_points[0].x, m_notes[0]->GetPosition() * 256 + side};
    // The inner points are offsets from the end points, not places of their own; the curvature is
    // already negative for a tie below.
    m_points[1] = {total / 3, curvature};
    m_points[2] = {total / 3, curvature};
    m_points[3] = {total, m_notes[1]->GetPosition() * 256 + side};
}

// ---- edits ----

void CTieChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    // Sets the direction to the value it already has, so that the undo record holds it.
    SetPropertyWithUndo(transaction, kDirectionProperty, GetProperty(kDirectionProperty));
    Hide(transaction, false);
    RecordPoints(transaction);
}

void CTieChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    // Undo runs backwards and attaches through AddNote, which fills the begin anchor first.
    // Letting the begin note go last makes it the first to return; the other order would swap the
    // two ends.
    for (CNoteChunk* note : {m_notes[1], m_notes[0]}) {
        if (note)
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, note));
    }
}

std::uint32_t CTieChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                       const CPasteMeasureFinder&, std::int32_t)
{
    if (!target)
        return 0;
    const std::uint32_t id = transaction.NewObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(target, GetTag(), id, 0));
    // The operation creates the tie inside the staff, so it has to be looked up by its id before
    // notes can be attached.
    CLongChunkData* copy = target->FindLongChunkById(id);
    if (!copy)
        return 0;
    // The begin note comes first because each attachment takes the next free anchor.
    for (const CNoteChunk* note : m_notes) {
        const auto mapped = note ? map.find(note->GetId()) : map.end();
        CNoteChunk* pasted = mapped != map.end() ? FindNoteInStaff(*target, mapped->second) : nullptr;
        if (pasted)
            transaction.Add(std::make_unique<COpLongChunkAssociate>(copy, pasted));
    }
    map[GetId()] = id;
    return id;
}

void CTieChunkData::MoveToStaffWithUndo(COperationTransaction& transaction)
{
    const CMeasure* first = MeasureOf(m_notes[0]);
    const CMeasure* last = MeasureOf(m_notes[1]);
    if (!first || !last)
        return;
    CStaff* staff = first->GetStaff();
    // Its notes now stand in two staves, which a tie cannot span.
    if (staff != last->GetStaff())
        DeleteWithUndo(transaction);
    else if (staff && staff != GetStaff())
        transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, staff));
}

// ---- record ----

void CTieChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CArcChunkData::WriteBody(writer, mode);
    // The id 0 stands for a missing note, and Link ignores that id.
    for (const CNoteChunk* note : m_notes)
        writer.WriteU32(note ? note->GetId() : 0);
    writer.WriteU8(m_below ? 1 : 0);
}

void CTieChunkData::Read(CEnfReader& reader)
{
    CArcChunkData::Read(reader);
    // Both ids go into row 2 in the order they were written, so Link finds the begin note at 0 and
    // the end note at 1.
    AddPendingLink(2, reader.ReadU32());
    AddPendingLink(2, reader.ReadU32());
    m_below = reader.ReadU8() != 0;
}

void CTieChunkData::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    const std::uint32_t id = object->GetId();
    CNoteChunk* note = object->GetTag() == MakeTag("note") ? object->AsNote() : nullptr;
    if (!note) {
        CArcChunkData::Link(object);
        return;
    }
    // A short row comes from a record that did not supply both ids, and indexing it would read out
    // of bounds.
    if (rows.size() < 3 || rows[2].size() < 2 || id == 0)
        return;
    // A note takes only one tie each way, and no chain may run in a circle.
    if (id == rows[2][0] && !m_notes[0] && (!note->GetTieOut() || note->GetTieOut() == this) &&
        !WouldCloseCircle(0, note))
        StoreNote(0, note);
    if (id == rows[2][1] && !m_notes[1] && (!note->GetTieIn() || note->GetTieIn() == this) &&
        !WouldCloseCircle(1, note))
        StoreNote(1, note);
}
