/*
 * Works out what a pedal step plays and which handles it offers from its place in its line's
 * sorted list. The role (first, middle, last) is never stored: each query asks the line again, so
 * a reorder changes the answers without touching the step. Position and measure changes therefore
 * go through the line's reorder, and a change of line through an event refresh.
 */
#include "notation/LongPedalStepChunk.h"

#include <memory>

#include "notation/LongPedalChunkData.h"
#include "notation/SimpleMeasureChunk.h"
#include "render/LayoutRect.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr int kVoices = 4;
constexpr int kFirstEvents = 2 * kVoices;   // release, press
constexpr int kMiddleEvents = 3 * kVoices;  // release, release, press
constexpr int kLastEvents = kVoices;        // release
}  // namespace

CLongPedalStepChunk::CLongPedalStepChunk(std::uint32_t id) : CLongChunkEnd(MakeTag("ped^"), id) {}

CLongPedalStepChunk::~CLongPedalStepChunk()
{
    RemoveAllMidiEvents();
}

CLongPedalChunkData* CLongPedalStepChunk::GetLine() const
{
    return dynamic_cast<CLongPedalChunkData*>(GetData());
}

// The link is set before the refresh because the event count depends on it: without a line the
// step has 0 events.
void CLongPedalStepChunk::SetLine(CLongPedalChunkData* line)
{
    SetData(line);
    RefreshMidiEvents();
}

// The base stores the new position first, since the line sorts by it.
void CLongPedalStepChunk::SetPosition(std::int32_t position)
{
    CLongChunkEnd::SetPosition(position);
    if (CLongPedalChunkData* line = GetLine())
        line->ReorderSteps();
}

// The line sorts by the column of the step's measure, so it reorders after the base has attached
// the step. The base's answer is passed on unchanged.
bool CLongPedalStepChunk::AttachToMeasure(CMeasure* measure)
{
    const bool attached = CLongChunkEnd::AttachToMeasure(measure);
    if (CLongPedalChunkData* line = GetLine())
        line->ReorderSteps();
    return attached;
}

bool CLongPedalStepChunk::IsFirstStep() const
{
    const CLongPedalChunkData* line = GetLine();
    return line && !line->GetSteps().empty() && line->GetSteps().front() == this;
}

bool CLongPedalStepChunk::IsLastStep() const
{
    const CLongPedalChunkData* line = GetLine();
    return line && !line->GetSteps().empty() && line->GetSteps().back() == this;
}

// First is tested before last, here and in the voice and value queries. A single step is both, and
// so gets the 8 events of a first step, not 4.
int CLongPedalStepChunk::GetEventCount() const
{
    if (!GetLine())
        return 0;
    if (IsFirstStep())
        return kFirstEvents;
    return IsLastStep() ? kLastEvents : kMiddleEvents;
}

// Events are grouped by voice. For a middle step, events 6, 7 and 8 belong to voice 2 (8 / 3 = 2);
// for a first step, events 4 and 5 do.
int CLongPedalStepChunk::GetEventVoice(int index) const
{
    if (IsFirstStep())
        return (index / 2) % kVoices;
    return IsLastStep() ? index % kVoices : (index / 3) % kVoices;
}

// The press closes each voice's group: in a middle step events 6 and 7 give 0 and event 8 gives
// 127 (8 % 3 = 2).
int CLongPedalStepChunk::GetEventValue(int index) const
{
    if (IsFirstStep())
        return index % 2 == 1 ? kPressed : 0;
    return IsLastStep() ? 0 : (index % 3 == 2 ? kPressed : 0);
}

void CLongPedalStepChunk::MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    MoveChunkToMidiTime(*this, transaction, system, time);
}

void CLongPedalStepChunk::AddStepHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list,
                                         std::int32_t measureX)
{
    const CLongPedalChunkData* line = GetLine();
    if (!line)
        return;
    const std::int32_t x = measureX + static_cast<std::int32_t>(GetX());
    const std::int32_t word = line->GetBasePitch();
    const std::int32_t height = line->GetMainValue();
    auto add = [&](std::int32_t y, std::int32_t kind, std::int32_t code) {
        const std::int32_t index = pool.Allocate();
        CEditHandle& handle = pool[index];
        handle.Bind(x, y, kind, this, code);
        handle.flags |= 2;
        list.push_back(index);
    };
    // With the default word 0x87FF000 and height 2304 (0x900), an end step gets handles at
    // 0x87FF000 and 0x87FF900, a middle step one at 0x87FF480.
    if (IsFirstStep() || IsLastStep()) {
        add(word, CEditHandle::kFree, kMovesStep | kSetsWord);
        add(word + height, CEditHandle::kFree, kMovesStep | kSetsHeight);
    } else {
        add(word + height / 2, CEditHandle::kHorizontal, kMovesStep);
    }
}

void CLongPedalStepChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y,
                                     COperationTransaction* transaction)
{
    CLongPedalChunkData* line = GetLine();
    if (!transaction || !line)
        return;
    if (handle.subIndex & kSetsWord)
        line->SetBasePitchWithUndo(*transaction, y);
    // The height is relative to the base: y 0x87FFA00 over base 0x87FF000 stores 2560.
    if (handle.subIndex & kSetsHeight)
        line->SetMainValueWithUndo(*transaction, y - line->GetBasePitch());
    if ((handle.subIndex & kMovesStep) && GetMeasure())
        MoveInStaffEntry(x - handle.reserved[0], {GetMeasure()}, *transaction);
}

// The step leaves its line before the base deletes it, so the line's list does not keep a deleted
// step.
bool CLongPedalStepChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    if (CLongPedalChunkData* line = GetLine())
        line->DeassociateStepWithUndo(transaction, this);
    return CMeasureChunk::DeleteWithUndo(transaction);
}
