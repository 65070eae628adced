/*
 * Keeps a pedal line as a list of steps sorted by column and position, and derives from it the
 * pieces that draw the line. AddStep and RemoveStep keep the list and the steps' back links in
 * agreement and refresh the MIDI events of the listed steps. BuildSegments places pieces from the
 * first step's measure to the last's, lays out their spans, then deals the steps out to them.
 * Loading fills the same list through Read and Link, while creating, pasting and deleting work
 * through transactions.
 */
#include "notation/LongPedalChunkData.h"

#include <algorithm>
#include <memory>

#include "notation/LongChunkDataFactory.h"
#include "notation/LongPedalChunk.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/SegmentSpans.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// Pending-link row of the step ids, separate from row 1, where CLongChunkEnd::Link looks for a
// data object's marker ids.
constexpr std::size_t kStepRow = 2;

// A step without a measure or system counts as column -1 and so sorts before every placed step.
int ColumnOf(const CLongPedalStepChunk* step)
{
    const CMeasure* measure = step->GetMeasure();
    return measure && measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
}

// Undo re-creates pedal lines by their tag, with their kind.
const bool kPedalKind = RegisterLongChunkDataKind(MakeTag("ped-"), [](std::uint32_t, std::uint32_t id, std::int32_t kind) {
    return std::make_unique<CLongPedalChunkData>(id, kind);
});
}  // namespace

CLongPedalChunkData::CLongPedalChunkData(std::uint32_t id, std::int32_t kind)
    : CMarkChunkData(MakeTag("ped-"), id), m_kind(kind)
{
}

CLongPedalChunkData::~CLongPedalChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The list is emptied before the steps lose their line, so nothing reached through SetLine can
    // walk a list that is being taken apart.
    const std::vector<CLongPedalStepChunk*> steps = std::move(m_steps);
    m_steps.clear();
    for (CLongPedalStepChunk* step : steps)
        step->SetLine(nullptr);
    DropMembers();
}

bool CLongPedalChunkData::AddStep(CLongPedalStepChunk* step)
{
    // Refusing a listed step keeps the list free of duplicates, so linking or associating the same
    // step twice changes nothing.
    if (!step || std::find(m_steps.begin(), m_steps.end(), step) != m_steps.end())
        return false;
    // Leaving the other line first keeps a step in one list at a time; RemoveStep also clears the
    // back link, which is why SetLine(this) has to follow it.
    if (CLongPedalChunkData* other = step->GetLine(); other && other != this)
        other->RemoveStep(step);
    m_steps.push_back(step);
    SortSteps();
    step->SetLine(this);
    // The neighbours' roles (first, middle, last) may have changed with the new step.
    for (CLongPedalStepChunk* listed : m_steps)
        listed->RefreshMidiEvents();
    return true;
}

void CLongPedalChunkData::RemoveStep(CLongPedalStepChunk* step)
{
    const auto found = std::find(m_steps.begin(), m_steps.end(), step);
    if (found == m_steps.end())
        return;
    m_steps.erase(found);
    step->SetLine(nullptr);
    for (CLongPedalStepChunk* listed : m_steps)
        listed->RefreshMidiEvents();
}

// A marker's destructor calls this, so the pointer is just compared and dropped; calling SetLine
// on the step, as RemoveStep does, would touch an object already being destroyed.
void CLongPedalChunkData::DetachEnd(CLongChunkEnd* marker)
{
    std::erase(m_steps, marker);
}

void CLongPedalChunkData::SortSteps()
{
    // Column decides before position: a step at 30000 in column 1 comes before one at 100 in
    // column 2. The stable sort keeps steps at the same place in their earlier order.
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const CLongPedalStepChunk* a, const CLongPedalStepChunk* b) {
        const int columnA = ColumnOf(a);
        const int columnB = ColumnOf(b);
        return columnA != columnB ? columnA < columnB : a->GetPosition() < b->GetPosition();
    });
}

// For steps that have moved: the MIDI events are refreshed only if the order changed, since a
// step's role as first, middle or last follows from its place in the list.
void CLongPedalChunkData::ReorderSteps()
{
    const std::vector<CLongPedalStepChunk*> before = m_steps;
    SortSteps();
    if (m_steps == before)
        return;
    for (CLongPedalStepChunk* listed : m_steps)
        listed->RefreshMidiEvents();
}

bool CLongPedalChunkData::Associate(CScoreObject* object)
{
    // The tag test is what makes the cast valid, so it has to stay ahead of AddStep.
    return object && object->GetTag() == MakeTag("ped^") && AddStep(static_cast<CLongPedalStepChunk*>(object));
}

bool CLongPedalChunkData::Deassociate(CScoreObject* object)
{
    // Searching by pointer needs no cast or tag test; a null or foreign object is simply not
    // found.
    const auto found = std::find(m_steps.begin(), m_steps.end(), object);
    if (found == m_steps.end())
        return false;
    RemoveStep(*found);
    return true;
}

void CLongPedalChunkData::AssociateStepWithUndo(COperationTransaction& transaction, CLongPedalStepChunk* step)
{
    transaction.Add(std::make_unique<COpLongChunkAssociate>(this, step));
}

void CLongPedalChunkData::DeassociateStepWithUndo(COperationTransaction& transaction, CLongPedalStepChunk* step)
{
    transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, step));
}

CLongChunk* CLongPedalChunkData::NewSegment(std::uint32_t id)
{
    return new CLongPedalChunk(id, this);
}

void CLongPedalChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    // Sorting comes first because the front and back steps decide which measures get pieces.
    SortSteps();
    CMeasure* first = m_steps.empty() ? nullptr : m_steps.front()->GetMeasure();
    CMeasure* last = m_steps.empty() ? nullptr : m_steps.back()->GetMeasure();
    // No pieces when the last step's measure never comes.
    PlaceSegments(MeasuresFromTo(first, last).Get(), counter);
    RelayoutSegments();
}

void CLongPedalChunkData::RelayoutSegments()
{
    const auto& segments = GetSegments();
    if (segments.empty() || m_steps.empty())
        return;
    // The spans run from the first step's x to the last one's, so m_steps must already be sorted
    // here; BuildSegments sees to that on its own path.
    SetTotalLength(LaySegmentSpans(segments, static_cast<std::int32_t>(m_steps.front()->GetX()),
                                   static_cast<std::int32_t>(m_steps.back()->GetX())));
    DistributeSteps();
}

// Walks steps and pieces side by side, with k never going back, so both must be in measure order.
// With pieces for measures 1, 2 and 3 and steps in 1, 3 and 3, k goes 0, 2, 2 and the middle piece
// gets no step. The pieces are cleared first so that a repeated call does not list a step twice.
void CLongPedalChunkData::DistributeSteps()
{
    SortSteps();
    for (CLongChunk* segment : GetSegments())
        static_cast<CLongPedalChunk*>(segment)->ClearSteps();
    std::size_t k = 0;
    const auto& segments = GetSegments();
    for (CLongPedalStepChunk* step : m_steps) {
        while (k < segments.size() && segments[k]->GetMeasure() != step->GetMeasure())
            ++k;
        if (k == segments.size())
            break;
        static_cast<CLongPedalChunk*>(segments[k])->AddStep(step);
    }
}

bool CLongPedalChunkData::CopySelectionState()
{
    CScoreObject::SetCopySelected(false);
    if (IsSelected()) {
        // The line's own selection decides, and its steps follow. The qualified call sets the
        // step's flag alone; CLongChunkEnd::SetCopySelected would call back into the data object.
        for (CLongPedalStepChunk* step : m_steps)
            step->CMeasureChunk::SetCopySelected(true);
        CScoreObject::SetCopySelected(true);
    }
    return IsCopySelected();
}

void CLongPedalChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    // The order and widths here must match Read: kind, word, height, step count, then one id per
    // step.
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU16(static_cast<std::uint16_t>(m_kind));
    writer.WriteU32(static_cast<std::uint32_t>(m_word));
    writer.WriteU32(static_cast<std::uint32_t>(m_height));
    writer.WriteU16(static_cast<std::uint16_t>(m_steps.size()));
    for (const CLongPedalStepChunk* step : m_steps)
        writer.WriteU32(step->GetId());
}

void CLongPedalChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    m_kind = reader.ReadU16();
    m_word = static_cast<std::int32_t>(reader.ReadU32());
    m_height = static_cast<std::int32_t>(reader.ReadU32());
    const int count = reader.ReadU16();
    // The end test stops a count larger than the record from reading on; the ids wait as pending
    // links until Link meets the steps.
    for (int i = 0; i < count && !reader.AtEnd(); ++i)
        AddPendingLink(kStepRow, reader.ReadU32());
}

void CLongPedalChunkData::Link(CScoreObject* object)
{
    if (object->GetTag() != MakeTag("ped^")) {
        CLongChunkData::Link(object);
        return;
    }
    // Id 0 names no step. The saved order need not be trusted, since AddStep sorts on each
    // insertion and BuildSegments sorts again.
    if (object->GetId() != 0 && IsLinkIdInRow(kStepRow, object->GetId()))
        AddStep(static_cast<CLongPedalStepChunk*>(object));
}

bool CLongPedalChunkData::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteStep);
    const bool records = transaction.RecordsUndo();
    if (records && !GetStaff()) {  // no address for the operations: nothing can be recorded
        transaction.End();
        return false;
    }
    if (records) {
        // Setting both values to what they already are records them: the kind is all that a
        // re-created line is given, so undo needs these entries to bring the values back.
        SetBasePitchWithUndo(transaction, m_word);
        SetMainValueWithUndo(transaction, m_height);
    }
    // A copy is walked because deleting a step can take it out of m_steps through RemoveStep or
    // DetachEnd.
    const std::vector<CLongPedalStepChunk*> steps = m_steps;
    for (CLongPedalStepChunk* step : steps)
        step->DeleteWithUndo(transaction);
    // Held in a local because the line itself may be gone after either branch, so no member is
    // read from here on.
    bool deleted = true;
    if (records)
        deleted = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    else
        Delete(nullptr);
    transaction.End();
    return deleted;
}

std::uint32_t CLongPedalChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                             const CPasteMeasureFinder& findMeasure, std::int32_t offset)
{
    if (!target)
        return 0;
    const std::uint32_t id = transaction.NewObjectId();
    // The kind travels with the creation, which is why CopyPropertiesWithUndo copies just the
    // other two values.
    transaction.Add(std::make_unique<COpLongChunkCreate>(target, GetTag(), id, m_kind));
    auto* copy = dynamic_cast<CLongPedalChunkData*>(target->FindLongChunkById(id));
    if (!copy)
        return 0;
    // Records which new id stands for the old one, for whoever shares the map during the paste.
    map[GetId()] = id;
    copy->CopyPropertiesWithUndo(transaction, *this);
    for (const CLongPedalStepChunk* step : m_steps) {
        CMeasure* measure = findMeasure && step->GetMeasure() ? findMeasure(step->GetMeasure()) : nullptr;
        std::int32_t position = offset + step->GetPosition();
        // An offset can push a step past its measure: 40000 becomes 7232 in the next measure,
        // while exactly 32768 stays where it is. A step that runs out of measures is left out of
        // the copy.
        while (measure && position > CMeasureChunk::kMeasureWidth) {
            measure = measure->GetNextMeasure();
            position -= CMeasureChunk::kMeasureWidth;
        }
        if (measure)
            CreatePedalStepWithUndo(transaction, measure, position, copy);
    }
    return id;
}

void CLongPedalChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    const auto* other = dynamic_cast<const CLongPedalChunkData*>(&source);
    if (!other)
        return;
    SetBasePitchWithUndo(transaction, other->GetBasePitch());
    SetMainValueWithUndo(transaction, other->GetMainValue());
}

CLongPedalChunkData* CreatePedalLineWithUndo(COperationTransaction& transaction, std::int32_t kind,
                                             CMeasure* firstMeasure, std::int32_t firstPosition, CMeasure* lastMeasure,
                                             std::int32_t lastPosition)
{
    CStaff* staff = firstMeasure ? firstMeasure->GetStaff() : nullptr;
    if (!staff || !lastMeasure)
        return nullptr;
    // The line must exist on the staff before its steps are made, because each step is associated
    // with it as it is created. The first measure's staff owns the line.
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpLongChunkCreate>(staff, MakeTag("ped-"), id, kind)))
        return nullptr;
    auto* line = dynamic_cast<CLongPedalChunkData*>(staff->FindLongChunkById(id));
    if (!line)
        return nullptr;
    CreatePedalStepWithUndo(transaction, firstMeasure, firstPosition, line);
    CreatePedalStepWithUndo(transaction, lastMeasure, lastPosition, line);
    return line;
}

CLongPedalStepChunk* CreatePedalStepWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                             std::int32_t position, CLongPedalChunkData* line)
{
    if (!measure || !line)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, MakeTag("ped^"), position, id, 0)))
        return nullptr;
    // The inserted chunk is fetched by its id and then associated in a second operation, so
    // undoing in reverse order detaches the step before removing it from the measure.
    auto* step = dynamic_cast<CLongPedalStepChunk*>(measure->FindChunkById(id));
    if (step)
        line->AssociateStepWithUndo(transaction, step);
    return step;
}
