#pragma once

#include <cstdint>
#include <vector>

#include "notation/LongChunkEnd.h"
#include "score/ControlChange.h"

class CLongPedalChunkData;

// A step of a pedal line ("ped^"): a measure chunk at a position of its measure. The line's first step presses
// the damper pedal, every middle step changes it (releases and presses again), the last step releases it. It
// drives controller 64 for the four voices of its staff through its controller side, and carries the line's edit
// handles. The measure owns it; its line (not owned) lists it.
class CLongPedalStepChunk : public CLongChunkEnd, public IControlChange {
public:
    static constexpr int kController = 64;
    static constexpr int kPressed = 127;
    // Handle codes: bit 0 moves the step, bit 1 sets the line's position word, bit 2 its height.
    static constexpr std::int32_t kMovesStep = 1;
    static constexpr std::int32_t kSetsWord = 2;
    static constexpr std::int32_t kSetsHeight = 4;

    explicit CLongPedalStepChunk(std::uint32_t id);
    ~CLongPedalStepChunk() override;

    CLongPedalChunkData* GetLine() const;
    // Links the step to a line (or to none) and brings its controller events up to date.
    void SetLine(CLongPedalChunkData* line);
    // A step that moves, into another measure too, keeps its line's steps in order; when it passed a neighbour,
    // the roles of the steps (first, middle, last) and their controller events follow. Undo and redo of a move
    // come this way as well.
    void SetPosition(std::int32_t position) override;
    bool AttachToMeasure(CMeasure* measure) override;
    // The step is its line's first (last) step; a single step counts as first.
    bool IsFirstStep() const;
    bool IsLastStep() const;

    // --- Controller 64 ---
    // First step: 8 events, a release then a press for each voice; middle step: 12, two releases then a press for
    // each voice; last step: 4 releases; a step without a line sends nothing. All at the step's time.
    int GetEventCount() const override;
    int GetEventVoice(int index) const override;
    int GetController() const override { return kController; }
    int GetEventValue(int index) const override;
    void SetValueWithUndo(COperationTransaction&, int) override {}
    using CLongChunkEnd::GetEventTime;
    std::int32_t GetEventTime(int) const override { return GetTime(); }
    // The step follows its event to the measure and position of the new time, with undo.
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override;

    // --- Handles ---
    // The step's handles in a piece of its line whose measure starts at `measureX`: a first or last step one on
    // the line's base (moving the step and the base) and one on its top (moving the step and setting the height),
    // any other step one in the middle of the line that only moves the step.
    void AddStepHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, std::int32_t measureX);
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    // Leaves its line (with undo) and its measure. A line left with fewer than two steps is no longer in use and
    // goes with the staff's clean-up.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
};
