#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "notation/MarkChunkData.h"

class CLongPedalStepChunk;
class CMeasure;

// A pedal line ("ped-"): a bracket under the staff from the pedal-down step to the release step, with a notch at
// every pedal change between them. It is bounded by its steps ("ped^", at least two to be in use), kept sorted by
// column and position, and has one piece ("ped~") per measure from the first step's measure to the last step's.
// Its base is a position word (property base pitch) and its height above the base (property 0). It has no members.
class CLongPedalChunkData : public CMarkChunkData {
public:
    static constexpr std::int32_t kPlain = 7;    // a hook at each end, palette tool 16535
    static constexpr std::int32_t kNotched = 8;  // the bracket with change notches, tool 16534
    static constexpr std::int32_t kDefaultWord = 0x87FF000;  // own staff, 16 steps below the bottom line
    static constexpr std::int32_t kDefaultHeight = 2304;     // 9 steps
    static constexpr std::int32_t kDeleteStep = 44132;       // "Delete pedal"
    static constexpr std::int32_t kInsertStep = 44131;       // "Insert pedal"

    CLongPedalChunkData(std::uint32_t id, std::int32_t kind);
    // The steps forget the line.
    ~CLongPedalChunkData() override;

    std::int32_t GetKind() const override { return m_kind; }
    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return m_steps; }
    // Appends the step, sorts the steps and links the step to the line (taking it from another line first).
    // False, changing nothing, for a step already listed.
    bool AddStep(CLongPedalStepChunk* step);
    // Unlinks the step and takes it off the list.
    void RemoveStep(CLongPedalStepChunk* step);
    // Sorts the steps by the index of their column, then by position (stable).
    void SortSteps();
    // Sorts the steps after one of them moved; when their order changed, every step takes the controller events
    // of its new role.
    void ReorderSteps();
    bool Associate(CScoreObject* object) override;
    bool Deassociate(CScoreObject* object) override;
    void AssociateStepWithUndo(COperationTransaction& transaction, CLongPedalStepChunk* step);
    void DeassociateStepWithUndo(COperationTransaction& transaction, CLongPedalStepChunk* step);

    // In use with more than one step.
    bool IsInUse() const override { return m_steps.size() > 1; }
    // Steps are no begin or end markers.
    bool AttachEnd(CLongChunkEnd*) override { return false; }
    // A step that goes away leaves the list.
    void DetachEnd(CLongChunkEnd* marker) override;

    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_word; }
    void SetBasePitch(std::int32_t word) override { m_word = word; }
    bool HasMainValue() const override { return true; }
    std::int32_t GetMainValue() const override { return m_height; }
    void SetMainValue(std::int32_t height) override { m_height = height; }

    // Pieces from the first step's measure to the last step's; none without steps.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // Anchored to its steps, not its markers: a part's refresh builds it before any column.
    int GetFirstColumnBuilt() const override { return kColumnUnknown; }
    // The first piece starts at the first step's x, the last ends at the last step's x; the total length; then
    // each step goes to the piece of its measure.
    void RelayoutSegments() override;

    // Copied when selected: then every step too.
    bool CopySelectionState() override;
    // The base body, then kind, position word, height, step count and step ids.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // The step ids go into row 2.
    void Read(CEnfReader& reader) override;
    // A loaded step named in row 2 is appended; the rest as the base.
    void Link(CScoreObject* object) override;
    // In the step "Delete pedal": with undo, the position word and height first (so that undo gives them back),
    // then every step, then the line.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    // A new line of the same kind in `target` with this line's position word and height, and a step in the pasted
    // measure of each step's measure at its position plus `offset` (carried into the following measures past
    // 32768); a step whose measure was not pasted is left out. Answers the new id, 0 when nothing was made.
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;
    // The position word and height of another pedal line, with undo.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    bool TakesAsMember(const CDurationChunk&) const override { return false; }
    void Enlist(CDurationChunk&) override {}
    void Delist(CDurationChunk&) override {}

private:
    // Gives every piece the steps of its measure.
    void DistributeSteps();

    std::vector<CLongPedalStepChunk*> m_steps;  // not owned: the measures own them
    std::int32_t m_kind;
    std::int32_t m_word = kDefaultWord;
    std::int32_t m_height = kDefaultHeight;
};

// With undo: a pedal line of `kind` on the first measure's staff with a first and a last step. Null, with nothing
// made, when a measure is missing.
CLongPedalChunkData* CreatePedalLineWithUndo(COperationTransaction& transaction, std::int32_t kind,
                                             CMeasure* firstMeasure, std::int32_t firstPosition, CMeasure* lastMeasure,
                                             std::int32_t lastPosition);
// With undo: a new step at the position of the measure, attached to the line. The step, or null.
CLongPedalStepChunk* CreatePedalStepWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                             std::int32_t position, CLongPedalChunkData* line);
