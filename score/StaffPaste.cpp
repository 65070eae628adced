// The paste of a copied staff into a staff of a part: what belongs to the staff as a whole, and the cut of the
// copied staff's spanning objects at the edges of the copy, and which of them a copy takes.

#include <algorithm>

#include "midi/MidiInstrument.h"
#include "core/TypeTags.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"
#include "undo/SystemOperations.h"

// Runs on the copied staff and writes into the target. Nothing happens unless the target has a
// manager and this staff's first measure belongs to a column, because that column is the model for
// one that may have to be made. The order matters: the column must exist before the markers of the
// spanning objects look for their measures in it.
void CStaff::PasteInto(CStaff* target, COperationTransaction& transaction, std::map<std::uint32_t, std::uint32_t>& map,
                       int systemIndex, std::int32_t offset)
{
    CSystemManager* targetGrid = target ? target->GetSystemManager() : nullptr;
    const CMeasure* firstMeasure = GetMeasure(0);
    const CSystem* model = firstMeasure ? firstMeasure->GetSystem() : nullptr;
    if (!targetGrid || !model)
        return;
    // A negative index means appending: with three columns in the target, -1 inserts at 3. An
    // index at which the target has no measure inserts there instead. Afterwards systemIndex is
    // read back from the new column, since the finder below counts from it.
    if (systemIndex < 0 || !target->GetMeasure(systemIndex)) {
        const int index = systemIndex < 0 ? targetGrid->GetSystemCount() : systemIndex;
        if (CSystem* made = targetGrid->InsertSystemWithUndo(transaction, index, true)) {
            transaction.Add(std::make_unique<COpSystemResize>(made, model->GetWidth()));
            // These settings go through the transaction like the width, so undoing the paste
            // covers them together with the new column.
            for (int kind : {CSystem::kLineMargin, CSystem::kNameOffset, CSystem::kLeftIndent, CSystem::kRightIndent})
                made->SetParamWithUndo(transaction, kind, model->GetParam(kind));
            systemIndex = made->GetIndex();
        }
    }
    // A copied marker's measure is entry i of this staff; its place in the target is entry systemIndex + i.
    const CPasteMeasureFinder find = [this, target, systemIndex](const CMeasure* copied) -> CMeasure* {
        // With systemIndex 5, the measure at entry 2 of this staff maps to entry 7 of the target.
        // A measure that is not in this staff gives null.
        const int i = IndexOfMeasure(copied);
        return i < 0 ? nullptr : target->GetMeasure(systemIndex + i);
    };
    // The loop below walks a list of plain pointers, so a change to m_spanning during the paste
    // cannot upset it. Ownership stays with m_spanning.
    std::vector<CLongChunkData*> spanning;
    for (const auto& data : m_spanning)
        spanning.push_back(data.get());
    for (CLongChunkData* data : spanning)
        data->PasteCopy(target, transaction, map, find, offset);
    for (int voice = 0; voice < 4; ++voice) {
        // A voice without an instrument here leaves the target's voice as it was.
        const CMidiInstrument* source = FindInstrument(voice);
        if (!source)
            continue;
        // The program override is recorded; the channel settings follow the source directly.
        const auto program = static_cast<std::uint8_t>(source->GetStoredProgram());
        // Both sides are narrowed to eight bits before they are compared, so -1 and 255 count as
        // equal and add no operation.
        if (program != static_cast<std::uint8_t>(target->GetInstrument(voice)->GetStoredProgram()))
            transaction.Add(std::make_unique<COpStaffVoiceInstr>(target, voice, program));
        CMidiInstrument* into = target->GetInstrument(voice);
        // The current program is carried over only where it differs from the source's set program.
        // Otherwise the target is told to follow its own program.
        into->SetChasedProgram(source->GetCurrentProgram() != source->GetProgram() ? source->GetCurrentProgram()
                                                                                  : CMidiInstrument::kFollowProgram);
        into->SetChannel(source->GetChannel());
        into->SetPort(source->GetPort());
        into->SetTransposition(source->GetStoredTransposition());
        into->SetLocked(source->IsLocked());
        into->SetPercussion(source->IsPercussion());
    }
    map[GetId()] = target->GetId();
}

// The result is the staff's own state alone; what the spanning objects answer is dropped.
bool CStaff::CopySelectionState()
{
    const bool own = CScoreObject::CopySelectionState();
    for (const auto& data : m_spanning) {
        // One marker is enough to qualify. The qualified call runs the base class version even for
        // a type that overrides it.
        if (data->GetBeginMarker() || data->GetEndMarker())
            data->CLongChunkData::CopySelectionState();
    }
    return own;
}

void CStaff::TrimSpanningEnds()
{
    const std::uint32_t eventTag = MakeTag("vert");
    // The range of measures that hold events: with events in measures 2, 3 and 5 only, first is 2
    // and last is 5. Empty measures between them do not split the range.
    int first = -1;
    int last = -1;
    for (int i = 0; i < GetMeasureCount(); ++i) {
        if (GetMeasure(i) && GetMeasure(i)->HasChunkWithTag(eventTag)) {
            last = i;
            if (first < 0)
                first = i;
        }
    }
    if (first < 0)
        return;
    CMeasure* firstMeasure = GetMeasure(first);
    CMeasure* lastMeasure = GetMeasure(last);
    const std::int32_t firstEvent = firstMeasure->FindFirstChunkOfType(eventTag)->GetPosition();
    const std::int32_t lastEvent = lastMeasure->FindLastChunkOfType(eventTag)->GetPosition();
    // The marker leaves its old measure first and gets its position before it is added, so the new
    // measure receives it with its final place.
    const auto moveMarker = [](CLongChunkEnd* marker, CMeasure* into, std::int32_t position) {
        marker->GetMeasure()->TakeChunk(marker);
        marker->SetPosition(position);
        into->AddChunk(marker);
    };
    std::vector<CLongChunkData*> spanning;
    for (const auto& data : m_spanning)
        spanning.push_back(data.get());
    bool changed = false;
    for (CLongChunkData* data : spanning) {
        CLongChunkEnd* begin = data->GetBeginMarker();
        CLongChunkEnd* end = data->GetEndMarker();
        if (!begin || !end || !begin->GetMeasure() || !end->GetMeasure())
            continue;  // anchored to notes, which travel or not with their events
        const int from = IndexOfMeasure(begin->GetMeasure());
        const int to = IndexOfMeasure(end->GetMeasure());
        if (from < 0 || to < 0)
            continue;
        // Worked out before the branch that deletes, so a removed object also leads to the rebuild
        // at the end.
        changed = changed || from < first || to > last;
        // With first 2 and last 5, an object from 0 to 1 is deleted, one from 0 to 3 has its begin
        // moved to measure 2, and one from 0 to 8 has both ends moved.
        if (to < first || from > last) {
            for (CLongChunkEnd* marker : {begin, end})
                marker->GetMeasure()->RemoveChunk(marker, true, nullptr);
            data->Delete(nullptr);
            continue;
        }
        // The begin lands one unit before the first event, but not below 0: an event at 480 gives
        // 479, one at 0 gives 0.
        if (from < first)
            moveMarker(begin, firstMeasure, std::max(firstEvent - 1, 0));
        // The end lands one unit after the last event, held to the measure's width.
        if (to > last)
            moveMarker(end, lastMeasure, std::min(lastEvent + 1, CMeasureChunk::kMeasureWidth));
    }
    if (changed)
        BuildSpanningSegments();
}
