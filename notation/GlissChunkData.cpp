/*
 * Keeps a glissando and its two notes linked in both directions and builds its pieces from the
 * measures those notes stand in. AddNote, RemoveNote and Link change the note pointer here
 * together with the note's own record, and the two must stay in step. BuildSegments places the
 * pieces and then calls RelayoutSegments, which needs them and both stems. Loading takes two
 * steps: Read stores the note ids, and Link connects each note as it arrives, in either order.
 */
#include "notation/GlissChunkData.h"

#include <vector>

#include "notation/GlissChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/SegmentSpans.h"
#include "notation/StemChunk.h"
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
constexpr std::size_t kNoteRow = 2;

CMeasure* MeasureOf(const CNoteChunk* note)
{
    return note && note->GetStem() ? note->GetStem()->GetMeasure() : nullptr;
}

CStaff* StaffOf(const CNoteChunk* note)
{
    const CMeasure* measure = MeasureOf(note);
    return measure ? measure->GetStaff() : nullptr;
}

// The note of `staff` with `id`, searched through the stems of its events; null when there is none.
CNoteChunk* FindNoteInStaff(const CStaff& staff, std::uint32_t id)
{
    for (int m = 0; m < staff.GetMeasureCount(); ++m) {
        for (CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks()) {
            if (chunk->GetTag() != MakeTag("vert"))
                continue;
            const auto* event = static_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; slot < 4; ++slot) {
                // The cast gives null for an empty slot or a voice that is not a stem, and the
                // loop's test of stem then skips it.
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

// Undo re-creates glissandi by their tag.
const bool kGlissandoKind = RegisterLongChunkDataKind(
    MakeTag("gli-"), [](std::uint32_t, std::uint32_t id, std::int32_t) { return std::make_unique<CGlissChunkData>(id); });
}  // namespace

CGlissChunkData::CGlissChunkData(std::uint32_t id) : CLongChunkData(MakeTag("gli-"), id) {}

CGlissChunkData::~CGlissChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The note may already record another glissando in this place, so its record is cleared only
    // while it still names this one. The flag is false for the glissando that starts at the note
    // and true for the one that ends there.
    if (m_first && m_first->GetGlissOut() == this)
        m_first->SetGliss(nullptr, false);
    if (m_second && m_second->GetGlissIn() == this)
        m_second->SetGliss(nullptr, true);
}

bool CGlissChunkData::AddNote(CNoteChunk* note)
{
    if (!note || note == m_first || note == m_second || (m_first && m_second))
        return false;
    // Only m_first decides the place: a glissando left with just its second note takes the new
    // note as its first.
    const bool ending = m_first != nullptr;
    CGlissChunkData* other = ending ? note->GetGlissIn() : note->GetGlissOut();
    if (other && other != this)
        other->RemoveNote(note);  // a note starts (ends) one glissando at most
    (ending ? m_second : m_first) = note;
    note->SetGliss(this, ending);
    return true;
}

void CGlissChunkData::RemoveNote(CNoteChunk* note)
{
    if (!note)
        return;
    // The pieces stay as they are until BuildSegments next runs and finds the glissando
    // incomplete.
    if (note == m_first) {
        m_first = nullptr;
        if (note->GetGlissOut() == this)
            note->SetGliss(nullptr, false);
    } else if (note == m_second) {
        m_second = nullptr;
        if (note->GetGlissIn() == this)
            note->SetGliss(nullptr, true);
    }
}

bool CGlissChunkData::Associate(CScoreObject* object)
{
    return object && object->GetTag() == MakeTag("note") && AddNote(static_cast<CNoteChunk*>(object));
}

bool CGlissChunkData::Deassociate(CScoreObject* object)
{
    // The pointer comparison also shows that the object is a note, which the cast below relies on.
    if (!object || (object != m_first && object != m_second))
        return false;
    RemoveNote(static_cast<CNoteChunk*>(object));
    return true;
}

CLongChunk* CGlissChunkData::NewSegment(std::uint32_t id)
{
    return new CGlissChunk(id, this);
}

void CGlissChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    // The notes' measures are read only while both notes are there: a glissando that lost a note stays
    // incomplete, without pieces.
    CMeasure* first = IsInUse() ? MeasureOf(m_first) : nullptr;
    CMeasure* last = IsInUse() ? MeasureOf(m_second) : nullptr;
    // No pieces when the second note's measure never comes.
    PlaceSegments(MeasuresFromTo(first, last).Get(), counter);
    RelayoutSegments();
}

int CGlissChunkData::GetFirstColumnBuilt() const
{
    int first = kColumnUnknown;
    if (IsInUse() && !(TakeFirstColumn(MeasureOf(m_first), first) && TakeFirstColumn(MeasureOf(m_second), first)))
        return kColumnUnknown;
    return first == kColumnUnknown ? 0 : first;
}

void CGlissChunkData::RelayoutSegments()
{
    const auto& segments = GetSegments();
    if (segments.empty() || !IsInUse() || !m_first->GetStem() || !m_second->GetStem())
        return;
    m_total = LaySegmentSpans(segments, m_first->GetStem()->GetStemX(), m_second->GetStem()->GetStemX());
    m_leftFactor = m_first->IsLeftColumn() ? kNearFactor : kFarFactor;
    m_rightFactor = m_second->IsLeftColumn() ? kFarFactor : kNearFactor;
}

bool CGlissChunkData::IsCopySelected() const
{
    return m_first && m_second && m_first->IsCopySelected() && m_second->IsCopySelected();
}

bool CGlissChunkData::CopySelectionState()
{
    // Only the first note's selection counts here. The answer comes from the notes' own marks, so
    // it is false while the second note is missing, even if this object has just been marked.
    CScoreObject::SetCopySelected(false);
    if (m_first && m_first->IsSelected()) {
        m_first->SetCopySelected(true);
        if (m_second)
            m_second->SetCopySelected(true);
        CScoreObject::SetCopySelected(true);
    }
    return IsCopySelected();
}

void CGlissChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU32(m_first ? m_first->GetId() : 0);
    writer.WriteU32(m_second ? m_second->GetId() : 0);
}

void CGlissChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    // The order matters: Link takes entry 0 as the first note and entry 1 as the second.
    AddPendingLink(kNoteRow, reader.ReadU32());
    AddPendingLink(kNoteRow, reader.ReadU32());
}

void CGlissChunkData::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    if (object->GetTag() != MakeTag("note")) {
        CLongChunkData::Link(object);
        return;
    }
    // WriteBody stores 0 for a missing note, so an object with id 0 must not match.
    if (rows.size() <= kNoteRow || rows[kNoteRow].size() != 2 || object->GetId() == 0)
        return;
    // AddNote would not do here: it fills the first free place, and the second note may arrive
    // before the first. The stored ids decide the place instead, with entry 0 tried first.
    auto* note = static_cast<CNoteChunk*>(object);
    const std::uint32_t id = object->GetId();
    const bool ending = id != rows[kNoteRow][0];
    if (ending && id != rows[kNoteRow][1])
        return;
    CNoteChunk*& slot = ending ? m_second : m_first;
    if (slot)
        return;
    CGlissChunkData* other = ending ? note->GetGlissIn() : note->GetGlissOut();
    if (other && other != this)
        other->RemoveNote(note);
    slot = note;
    note->SetGliss(this, ending);
}

void CGlissChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    for (CNoteChunk* note : {m_second, m_first}) {
        if (note)
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, note));
    }
}

std::uint32_t CGlissChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                         const CPasteMeasureFinder&, std::int32_t)
{
    if (!target)
        return 0;
    const std::uint32_t id = transaction.NewObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(target, GetTag(), id, 0));
    // The create operation has to take effect within Add, since the new object is looked up at
    // once.
    CLongChunkData* copy = target->FindLongChunkById(id);
    if (!copy)
        return 0;
    map[GetId()] = id;
    // The first note goes first because AddNote hands out the places in order of arrival.
    for (const CNoteChunk* note : {m_first, m_second}) {
        const auto pasted = note ? map.find(note->GetId()) : map.end();
        if (pasted == map.end())
            continue;
        if (CNoteChunk* copyNote = FindNoteInStaff(*target, pasted->second))
            transaction.Add(std::make_unique<COpLongChunkAssociate>(copy, copyNote));
    }
    return id;
}

void CGlissChunkData::MoveToStaffWithUndo(COperationTransaction& transaction)
{
    if (!IsInUse())
        return;
    CStaff* first = StaffOf(m_first);
    CStaff* second = StaffOf(m_second);
    // Two notes without a staff compare equal as null, and nothing happens. One note with a staff
    // and one without count as different, and the glissando is deleted.
    if (first == second) {
        if (first && first != GetStaff())
            transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, first));
        return;
    }
    DeleteWithUndo(transaction);
}
