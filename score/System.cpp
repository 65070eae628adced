/*
 * Keeps one column of a part: a slot for each staff, which owns a measure or is empty, and links
 * to barlines and a time signature that are shared with other columns and owned elsewhere.
 * Neighbours are found through the barlines first and through the manager's order second. Plain
 * setters change the column at once, while the variants with undo hand an operation to the
 * transaction. Loading has a fixed order: Read stores ids and sizes the slots, Link resolves the
 * ids to objects, and AdoptLoaded then takes ownership of the measures.
 */
#include "score/System.h"

#include <algorithm>

#include "midi/MidiSystem.h"
#include "notation/BarlineChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SystemOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("syst");
constexpr std::int32_t kMultiRestStep = 44088;
// Pending rows of a read column.
enum Row { kRowMeasures = 0, kRowPart = 1, kRowBarlines = 2, kRowTimeSignature = 3 };
}  // namespace

// The slots start empty, and a negative staff count gives none.
CSystem::CSystem(std::uint32_t id, int staffCount, CSystemManager* manager, int index)
    : CScoreObject(kTag, id), m_index(index), m_manager(manager)
{
    m_measures.resize(static_cast<std::size_t>(std::max(staffCount, 0)));
}

// Sets only the tag and the id; for a loaded column, Read sizes the slots and Link supplies the
// manager.
CSystem::CSystem(std::uint32_t id) : CScoreObject(kTag, id) {}

CSystem::~CSystem()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The barlines and the time signature are shared and owned by the manager: they only forget this column.
    if (m_timeSignature)
        m_timeSignature->ForgetSystem(this);
    if (m_begin)
        m_begin->ForgetColumn(this);
    if (m_end)
        m_end->ForgetColumn(this);
    // The measures are destroyed with m_measures after this body ends, so each staff must drop its
    // pointer now or it would keep one to a destroyed measure.
    for (auto& measure : m_measures) {
        if (measure && measure->GetStaff())
            measure->GetStaff()->ClearMeasure(measure.get());
    }
}

// The slots are sized to the staves before the first measure is attached. Without a manager to
// hand out ids, the measures get id 0.
void CSystem::InitWithMeasures(CSystemManager* manager, const std::vector<std::unique_ptr<CStaff>>& staves, int index,
                               std::int32_t width)
{
    m_manager = manager;
    m_index = index;
    SetWidth(width);
    m_measures.clear();
    m_measures.resize(staves.size());
    // The attach leaves a measure hidden; the measures of a column made whole are shown.
    for (const auto& staff : staves) {
        if (CMeasure* made = CMeasure::Attach(std::make_unique<CMeasure>(manager ? manager->NewId() : 0), this, staff.get()))
            made->SetVisible(true);
    }
}

// Only the first staff gets a measure, under the id given by the caller; the other slots stay
// empty. The column's index is not touched here.
void CSystem::InitWithOneMeasure(CSystemManager* manager, const std::vector<std::unique_ptr<CStaff>>& staves,
                                 std::uint32_t measureId, std::int32_t width)
{
    m_manager = manager;
    SetWidth(width);
    m_measures.clear();
    m_measures.resize(staves.size());
    if (!staves.empty()) {
        if (CMeasure* made = CMeasure::Attach(std::make_unique<CMeasure>(measureId), this, staves.front().get()))
            made->SetVisible(true);
    }
}

// Null stands both for an index out of range and for an empty slot, so callers that walk the slots
// must test each result.
CMeasure* CSystem::GetMeasure(int s) const
{
    return s >= 0 && s < GetSlotCount() ? m_measures[static_cast<std::size_t>(s)].get() : nullptr;
}

// Takes ownership. The measure that was in the slot is destroyed, a null empties the slot, and
// with an index out of range the measure passed in is destroyed on return.
void CSystem::SetMeasureAt(int s, std::unique_ptr<CMeasure> measure)
{
    if (s < 0 || s >= GetSlotCount())
        return;
    if (measure)
        measure->SetSystem(this);
    m_measures[static_cast<std::size_t>(s)] = std::move(measure);
}

// The slot itself remains, empty, so the indices of the other measures do not shift. The measure's
// own link to this column is not changed here.
std::unique_ptr<CMeasure> CSystem::TakeMeasureAt(int s)
{
    if (s < 0 || s >= GetSlotCount())
        return nullptr;
    return std::move(m_measures[static_cast<std::size_t>(s)]);
}

// Null is never matched with an empty slot; it gives -1 like a measure of another column.
int CSystem::IndexOfMeasure(const CMeasure* measure) const
{
    for (int s = 0; s < GetSlotCount(); ++s) {
        if (measure && m_measures[static_cast<std::size_t>(s)].get() == measure)
            return s;
    }
    return -1;
}

// The index is optional. When it is given it is written in both cases, with -1 for an id not
// found.
CMeasure* CSystem::FindMeasureById(std::uint32_t id, int* index) const
{
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = m_measures[static_cast<std::size_t>(s)].get();
        if (measure && measure->GetId() == id) {
            if (index)
                *index = s;
            return measure;
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

// Sorts the measures into the order of the given staves. Old slots A, B, C and staves C, A give
// slots C, A; the measure of B is dropped. A staff without a measure gets an empty slot. The list
// must hold no null staff.
void CSystem::RealignMeasures(const std::vector<std::unique_ptr<CStaff>>& staves)
{
    std::vector<std::unique_ptr<CMeasure>> old = std::move(m_measures);
    m_measures.clear();
    m_measures.resize(staves.size());
    for (auto& measure : old) {
        if (!measure)
            continue;
        for (std::size_t s = 0; s < staves.size(); ++s) {
            // Staves are matched by id, not by address. A slot already filled is passed over, so a
            // second measure of the same staff cannot replace the first.
            if (measure->GetStaff() && staves[s]->GetId() == measure->GetStaff()->GetId() && !m_measures[s]) {
                m_measures[s] = std::move(measure);
                break;
            }
        }
        // A measure left here belongs to a staff that is gone; it is destroyed with `old`.
        if (measure && measure->GetStaff())
            measure->GetStaff()->ClearMeasure(measure.get());
    }
}

// For a measure not in this column the loop would start at -2 and so does not run, which gives
// null. With skip set, measures not shown in the layout are passed over.
CMeasure* CSystem::GetMeasureAbove(const CMeasure* measure, bool skip) const
{
    for (int s = IndexOfMeasure(measure) - 1; s >= 0; --s) {
        CMeasure* above = GetMeasure(s);
        if (above && (!skip || above->IsShownInLayout()))
            return above;
    }
    return nullptr;
}

CMeasure* CSystem::GetMeasureBelow(const CMeasure* measure, bool skip) const
{
    const int from = IndexOfMeasure(measure);
    // Needed here, unlike in the upward search: -1 plus 1 would start at slot 0 and return the top
    // measure as a neighbour.
    if (from < 0)
        return nullptr;
    for (int s = from + 1; s < GetSlotCount(); ++s) {
        CMeasure* below = GetMeasure(s);
        if (below && (!skip || below->IsShownInLayout()))
            return below;
    }
    return nullptr;
}

CMeasure* CSystem::GetFirstVisibleMeasure() const
{
    for (const auto& measure : m_measures) {
        if (measure && measure->IsVisible())
            return measure.get();
    }
    return nullptr;
}

CMeasure* CSystem::GetLastVisibleMeasure() const
{
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        if (*it && (*it)->IsVisible())
            return it->get();
    }
    return nullptr;
}

// Also true for a column whose slots are all empty.
bool CSystem::AllMeasuresHidden() const
{
    return GetFirstVisibleMeasure() == nullptr;
}

// A negative start counts as 0, and a start past the last slot gives false.
bool CSystem::HasVisibleMeasureFrom(int s) const
{
    for (int i = std::max(s, 0); i < GetSlotCount(); ++i) {
        if (GetMeasure(i) && GetMeasure(i)->IsVisible())
            return true;
    }
    return false;
}

int CSystem::CountVisibleMainMeasures() const
{
    int count = 0;
    for (const auto& measure : m_measures) {
        if (measure && measure->IsVisible() && measure->GetStaff() && measure->GetStaff()->IsMainStaff())
            ++count;
    }
    return count;
}

// Counts from 0 and includes hidden measures, unlike CountVisibleMainMeasures, so the two numbers
// can differ.
CMeasure* CSystem::GetNthMainMeasure(int n, int* index) const
{
    int seen = 0;
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        // The counter stands last in the condition, so it moves only for a measure on a main
        // staff. With main staves in slots 0, 2 and 3, n = 1 gives slot 2.
        if (measure && measure->GetStaff() && measure->GetStaff()->IsMainStaff() && seen++ == n) {
            if (index)
                *index = s;
            return measure;
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

// Bits are only ever set and the vector only grows, so calls on several columns with one vector
// gather the staves visible in at least one of them. The caller must clear it to start anew.
void CSystem::GetStaffVisibility(std::vector<bool>& bits) const
{
    if (bits.size() < m_measures.size())
        bits.resize(m_measures.size(), false);
    for (std::size_t s = 0; s < m_measures.size(); ++s) {
        if (m_measures[s] && m_measures[s]->IsVisible())
            bits[s] = true;
    }
}

// With w = 300 the column where the signature starts needs 600, and a column that merely continues
// it needs 0.
std::int32_t CSystem::GetTimeSignatureSpace(std::int32_t w) const
{
    return TimeSignatureStartsHere() ? 2 * w : 0;
}

// A barline is set through its own SetColumn, not by writing the pointer here; null drops the one
// held on that side.
void CSystem::SetBarline(bool begin, CBarlineChunk* barline)
{
    if (barline)
        barline->SetColumn(this, begin);
    else
        DropBarline(begin);
}

void CSystem::DropBarline(bool begin)
{
    ReleaseBarline(begin);
}

void CSystem::ReleaseBarline(bool begin)
{
    // A reference to the pointer itself, so that clearing it changes the member of the chosen
    // side.
    CBarlineChunk*& held = begin ? m_begin : m_end;
    CBarlineChunk* old = held;
    // Cleared before the barline is told, so the column no longer names it while ForgetSide runs.
    held = nullptr;
    if (old)
        old->ForgetSide(this, begin);
}

// The counterpart to ReleaseBarline: it clears the pointers without calling the barline. Both
// sides are tested, since one barline may stand at either.
void CSystem::ForgetBarline(const CBarlineChunk* barline)
{
    if (m_begin == barline)
        m_begin = nullptr;
    if (m_end == barline)
        m_end = nullptr;
}

// The former signature is told to forget this column, unless it is the same one being set again.
// The new signature is not informed here.
void CSystem::SetTimeSignature(CTimeSignatureChunk* signature)
{
    if (m_timeSignature && m_timeSignature != signature)
        m_timeSignature->ForgetSystem(this);
    m_timeSignature = signature;
}

bool CSystem::TimeSignatureStartsHere() const
{
    return m_timeSignature && m_timeSignature->StartsIn(this);
}

// Reads the id noted by Read, so it can answer before the signature itself is linked. An id of 0
// means no signature, as Write stores it.
bool CSystem::HasTimeSignatureId() const
{
    const auto& rows = GetPendingLinks();
    return rows.size() >= 4 && !rows[kRowTimeSignature].empty() && rows[kRowTimeSignature][0] != 0;
}

CSystem* CSystem::GetNext() const
{
    // The barline's link goes first; the order in the manager serves only where the barline is
    // absent or has no column on its right.
    if (m_end && m_end->GetRightColumn())
        return m_end->GetRightColumn();
    return m_manager ? m_manager->GetSystem(m_manager->IndexOfSystem(this) + 1) : nullptr;
}

CSystem* CSystem::GetPrevious() const
{
    if (m_begin && m_begin->GetLeftColumn())
        return m_begin->GetLeftColumn();
    if (!m_manager)
        return nullptr;
    const int index = m_manager->IndexOfSystem(this);
    // The absent value has to be ruled out apart from the test for the first column, as both mean
    // that there is no column before this one.
    return index > 0 && index != CSystemManager::kAbsent ? m_manager->GetSystem(index - 1) : nullptr;
}

bool CSystem::IsFirst() const
{
    return m_manager && m_manager->GetFirstSystem() == this;
}

CPart* CSystem::GetPart() const
{
    return m_manager ? m_manager->GetPart() : nullptr;
}

CScore* CSystem::GetScore() const
{
    const CPart* part = GetPart();
    return part ? part->GetScore() : nullptr;
}

bool CSystem::IsJoinedToPrevious() const
{
    return m_begin && m_begin->GetBreakKind() == CBarlineChunk::kBreakJoin;
}

bool CSystem::HasPageBreakBefore() const
{
    return m_begin && m_begin->GetBreakKind() == CBarlineChunk::kBreakPage;
}

void CSystem::SetWidth(std::int32_t width)
{
    // A width below 1 becomes 1. The laid out width is reset too, which discards an earlier
    // scaling.
    m_width = m_laidOutWidth = std::max(width, 1);
}

// Scales from the set width and not from the last result, so repeated calls do not add up. The
// fraction is cut off: 1001 at 0.5 gives 500.
void CSystem::ScaleLaidOutWidth(double factor)
{
    m_laidOutWidth = static_cast<std::int32_t>(m_width * factor);
}

// The time lock is given as 1 or 0 to fit the common integer form. An unknown kind also gives 0,
// so the result alone does not tell the two apart.
std::int32_t CSystem::GetParam(int kind) const
{
    switch (kind) {
    case kLineMargin:
        return m_lineMargin;
    case kLeftIndent:
        return m_leftIndent;
    case kRightIndent:
        return m_rightIndent;
    case kNameOffset:
        return m_nameOffset;
    case kSpaceAbove:
        return m_spaceAbove;
    case kTimeLock:
        return m_timeLock ? 1 : 0;
    default:
        return 0;
    }
}

// Writes directly and records nothing for undo; SetParamWithUndo is the way for edits. An unknown
// kind changes nothing.
void CSystem::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kLineMargin:
        m_lineMargin = value;
        break;
    case kLeftIndent:
        m_leftIndent = value;
        break;
    case kRightIndent:
        m_rightIndent = value;
        break;
    case kNameOffset:
        m_nameOffset = value;
        break;
    case kSpaceAbove:
        m_spaceAbove = value;
        break;
    case kTimeLock:
        // The MIDI twin takes the new length mode once the MIDI model is attached to columns.
        m_timeLock = value != 0;
        break;
    default:
        break;
    }
}

// The count is stored first, so the manager renumbers with the new value.
void CSystem::SetMeasureCount(std::int32_t count)
{
    m_measureCount = count;
    if (m_manager)
        m_manager->RenumberMeasures();
}

// The score's setting to play all measures as written overrides the column's lock. Without a score
// the lock alone decides.
bool CSystem::IsLengthLocked() const
{
    const CScore* score = GetScore();
    if (score && score->GetPlayAllMeasuresAsWritten())
        return false;
    return m_timeLock;
}

void CSystem::UpdateMidiLengthMode()
{
    // The cast also covers a missing partner: without a MIDI column there is nothing to update.
    if (auto* twin = dynamic_cast<CMidiSystem*>(GetMidiPartner()))
        twin->SetFollowsTimeSignature(IsLengthLocked());
}

void CSystem::ResizeWithUndo(COperationTransaction& transaction, std::int32_t width)
{
    transaction.Add(std::make_unique<COpSystemResize>(this, width));
}

void CSystem::SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value)
{
    transaction.Add(std::make_unique<COpSystemFavSysParam>(this, kind, value));
}

void CSystem::SetMultiMeasureRestWithUndo(COperationTransaction& transaction, std::int32_t count)
{
    // The measures hold no vertical events yet, so there are none to delete before the rest.
    transaction.Begin(kMultiRestStep);
    transaction.Add(std::make_unique<COpSystemSetMultiRest>(this, count));
    transaction.End();
}

void CSystem::Detach(bool keepBegin)
{
    if (m_manager)
        m_manager->DetachSystem(this, keepBegin);
}

// The signature may be shared, so setting the flag here is seen by the other columns that use it.
void CSystem::SetCopySelected(bool copySelected)
{
    CScoreObject::SetCopySelected(copySelected);
    for (auto& measure : m_measures) {
        if (measure)
            measure->SetCopySelected(copySelected);
    }
    if (m_timeSignature)
        m_timeSignature->SetCopySelected(copySelected);
}

// The column's copy flag follows from its contents: it is set when a measure or the signature
// reports a selection, whatever the column's own selection is.
bool CSystem::CopySelectionState()
{
    bool any = false;
    for (auto& measure : m_measures) {
        // The measure is asked on each pass even after any is true, because the call also updates
        // the measure's own state.
        if (measure && measure->CopySelectionState())
            any = true;
    }
    if (m_timeSignature && m_timeSignature->CopySelectionState())
        any = true;
    // The base version sets this column's flag alone. The override above would spread it to all
    // measures and undo what they have just worked out.
    CScoreObject::SetCopySelected(any);
    return any;
}

// The order of the reads must match Write field for field.
void CSystem::Read(CEnfReader& reader)
{
    const std::uint32_t part = reader.ReadU32();
    const std::uint32_t firstBarline = reader.ReadU32();
    const std::uint32_t lastBarline = reader.ReadU32();
    const std::uint32_t timeSignature = reader.ReadU32();
    m_measureCount = static_cast<std::int32_t>(reader.ReadU32());
    // The count decides the room: three measures need seven ids, the three of the measures, one
    // part, two barlines and one signature.
    const std::uint16_t measures = reader.ReadU16();
    // The table's room at once, and the rows filled first to last: every id goes to the end, where nothing moves.
    EnsurePendingRows(kRowTimeSignature + 1, std::size_t{measures} + 4);
    for (std::uint16_t i = 0; i < measures && !reader.HasFailed(); ++i)
        AddPendingLink(kRowMeasures, reader.ReadU32());
    AddPendingLink(kRowPart, part);
    AddPendingLink(kRowBarlines, firstBarline);
    AddPendingLink(kRowBarlines, lastBarline);
    AddPendingLink(kRowTimeSignature, timeSignature);
    m_measures.clear();
    m_measures.resize(measures);
    // Runs parallel to the slots and holds plain pointers until AdoptLoaded takes ownership.
    m_loadedMeasures.assign(measures, nullptr);
    m_width = m_laidOutWidth = static_cast<std::int32_t>(reader.ReadU32());
    // Stored in 16 bits and widened through the signed type, so that a negative margin survives:
    // 0xFFF6 comes back as -10.
    m_lineMargin = static_cast<std::int16_t>(reader.ReadU16());
    m_leftIndent = static_cast<std::int32_t>(reader.ReadU32());
    m_rightIndent = static_cast<std::int32_t>(reader.ReadU32());
    m_nameOffset = static_cast<std::int32_t>(reader.ReadU32());
    m_spaceAbove = static_cast<std::int32_t>(reader.ReadU32());
    m_timeLock = reader.ReadBool();
}

// Offered one object at a time and picks out those named by the ids that were read. The static
// casts rest on the tag test in each branch.
void CSystem::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    const std::uint32_t tag = object->GetTag();
    const std::uint32_t id = object->GetId();
    // The row must hold exactly two ids, the begin barline first and the end barline second. The
    // two tests are separate, so one barline can be set on both sides.
    if (tag == MakeTag("brln") && rows.size() > kRowBarlines && rows[kRowBarlines].size() == 2) {
        auto* barline = static_cast<CBarlineChunk*>(object);
        if (rows[kRowBarlines][0] == id)
            barline->SetColumn(this, true);
        if (rows[kRowBarlines][1] == id)
            barline->SetColumn(this, false);
    } else if (tag == MakeTag("meas") && rows.size() > kRowMeasures) {
        // The entry's place in the row is the slot's index. The search goes on after a match, so
        // an id listed twice fills both entries.
        for (std::size_t s = 0; s < rows[kRowMeasures].size() && s < m_loadedMeasures.size(); ++s) {
            if (rows[kRowMeasures][s] == id)
                m_loadedMeasures[s] = static_cast<CMeasure*>(object);
        }
    } else if (tag == MakeTag("tmsg") && IsLinkIdInRow(kRowTimeSignature, id)) {
        static_cast<CTimeSignatureChunk*>(object)->AddSystem(this, false);
    } else if (tag == MakeTag("part") && IsLinkIdInRow(kRowPart, id)) {
        // The manager is reached through the part, so a column has none from loading until its
        // part is linked.
        m_manager = static_cast<CPart*>(object)->GetSystemManager();
    }
}

// The three lists grow together, since entry s must mean the same measure in each of them.
void CSystem::AddMeasureRef(std::uint32_t id)
{
    AddPendingLink(kRowMeasures, id);
    m_measures.emplace_back();
    m_loadedMeasures.push_back(nullptr);
}

// On false the load has to be given up: the measures before the failing one have already been
// moved into their slots, and the list of loaded measures is not cleared.
bool CSystem::AdoptLoaded(CLoadedIndex& loaded)
{
    for (std::size_t s = 0; s < m_loadedMeasures.size(); ++s) {
        CMeasure* measure = m_loadedMeasures[s];
        // Each listed measure must have been linked and must name this column in turn; a link in
        // one direction only is refused.
        if (!measure || measure->GetSystem() != this)
            return false;
        std::unique_ptr<CMeasure> owned = loaded.Take(measure);
        if (!owned)
            return false;  // already taken by another column
        // The slot owns the measure before its chunks are adopted, so the pointer stays good if
        // that step fails.
        m_measures[s] = std::move(owned);
        if (!measure->AdoptLoaded(loaded))
            return false;  // a chunk listed by two measures
    }
    m_loadedMeasures.clear();
    return true;
}

// The contents come before the column itself. A shared signature is collected only by the column
// in which it starts, so that it is not listed once for each column that uses it.
void CSystem::Collect(CScoreObjectList& list)
{
    for (auto& measure : m_measures) {
        if (measure)
            measure->Collect(list);
    }
    if (TimeSignatureStartsHere())
        m_timeSignature->Collect(list);
    list.push_back(this);
}

void CSystem::Write(CEnfWriter& writer, int mode) const
{
    const CPart* part = GetPart();
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(part ? part->GetId() : 0);
    writer.WriteU32(m_begin ? m_begin->GetId() : 0);
    writer.WriteU32(m_end ? m_end->GetId() : 0);
    // A copy of a selection names only a signature it takes along: one left out would be a reference to nothing.
    const bool signatureWritten = m_timeSignature && (mode == 0 || m_timeSignature->IsCopySelected());
    writer.WriteU32(signatureWritten ? m_timeSignature->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_measureCount));
    // The count is stored in 16 bits, as Read expects it.
    writer.WriteU16(static_cast<std::uint16_t>(m_measures.size()));
    // An empty slot is written as 0 and not left out, since a measure's place in the list tells
    // its staff.
    for (const auto& measure : m_measures)
        writer.WriteU32(measure ? measure->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_width));
    writer.WriteU16(static_cast<std::uint16_t>(m_lineMargin));
    writer.WriteU32(static_cast<std::uint32_t>(m_leftIndent));
    writer.WriteU32(static_cast<std::uint32_t>(m_rightIndent));
    writer.WriteU32(static_cast<std::uint32_t>(m_nameOffset));
    writer.WriteU32(static_cast<std::uint32_t>(m_spaceAbove));
    writer.WriteBool(m_timeLock);
    writer.EndRecord();
    // The measures follow once the column's record is closed; the record itself holds only their
    // ids.
    for (const auto& measure : m_measures) {
        if (measure)
            measure->Save(writer, mode);
    }
    // The signature is written where it starts; a copy of a selection takes it only when it is selected too.
    if (TimeSignatureStartsHere() && signatureWritten)
        m_timeSignature->SaveRecord(writer, mode);
}

// ---- timing of the measures ----

void CSystem::UpdateMeasures()
{
    for (const auto& measure : m_measures) {
        if (measure)
            measure->UpdateVerticalEvents();
    }
}

// Takes the longest filled duration of the column: 960 and 1440 give 1440. A column without
// measures gets 0.
void CSystem::UpdateMaxDuration()
{
    std::int32_t longest = 0;
    for (const auto& measure : m_measures) {
        if (measure)
            longest = std::max(longest, measure->GetFilledDuration());
    }
    m_contentDuration = longest;
}

// Sets the mark on each measure present, whichever of them caused the error.
void CSystem::MarkDurationErrors()
{
    for (const auto& measure : m_measures) {
        if (measure)
            measure->SetDurationError(true);
    }
}

// Looks only at slots below n: with n = 2 these are slots 0 and 1. A value above the slot count is
// cut to it, and 0 or less gives false.
bool CSystem::HasDurationErrorBefore(int n) const
{
    const int count = std::min(n, GetSlotCount());
    for (int s = 0; s < count; ++s) {
        if (const CMeasure* measure = GetMeasure(s); measure && measure->HasDurationError())
            return true;
    }
    return false;
}
