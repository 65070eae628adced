#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CLongChunkData;
class CMeasure;

// The begin ("slu[") or end ("slu]") marker of a spanning object: an ordinary measure chunk at the place in the
// measure where the object starts or stops. It points at its data object (not owned; null while unlinked) and
// draws nothing itself. When it goes away it clears the matching anchor of its data object.
class CLongChunkEnd : public CMeasureChunk {
public:
    CLongChunkEnd(std::uint32_t tag, std::uint32_t id);
    ~CLongChunkEnd() override;

    CLongChunkEnd* AsSpanningEnd() override { return this; }

    // True for a tag ending in "[" (begin) or "]" (end).
    static bool IsMarkerTag(std::uint32_t tag);

    CLongChunkData* GetData() const { return m_data; }
    // Sets the back link only; the data object's `AttachEnd` sets both sides.
    void SetData(CLongChunkData* data) { m_data = data; }
    // Whether the marker is its data object's begin (end) anchor.
    bool IsBeginMarker() const;
    bool IsEndMarker() const;

    bool IsLongChunkEnd() const override { return true; }
    // Moves the marker with undo to x, page units from its measure's left edge (the position is truncated toward
    // zero), then rebuilds its object's pieces. `row` holds the measures of the staff row the drag runs in, first
    // to last: a marker leaves its measure for a neighbour only inside the row.
    void MoveInStaffEntry(std::int32_t x, const std::vector<CMeasure*>& row, COperationTransaction& transaction);
    // Moves the marker with undo to a position of its measure. Below 0 it goes to the previous measure (shown
    // with undo when hidden) unless its measure is the row's first, where it stops at 0; above 32768 to the next
    // unless its measure is the row's last, where it stops at 32768. In one measure with the other marker, a begin
    // marker stays one unit before the end marker and an end marker one unit after the begin marker.
    void MoveToPosition(const std::vector<CMeasure*>& row, std::int32_t position, COperationTransaction& transaction);
    // Deleting a marker deletes its whole spanning object; false without a data object.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    int GetVoice() const override;
    std::int32_t GetToolId() const override { return 0; }
    // Copy-selects the marker when its data object's voice is one of `count` voices.
    void MarkIfVoice(const int* voices, int count);
    // Selecting the marker for a copy selects its data object too.
    void SetCopySelected(bool copySelected) override;
    // The marker's own selection, without touching its object: the object, worked out after every measure by its
    // staff, is copied when either marker is (a marker left unselected must not undo the other's choice).
    bool CopySelectionState() override;

    // Measure id, position and data id; an empty body without a data object.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // Row 0 the measure id, row 1 the data id.
    void Read(CEnfReader& reader) override;
    void PrepareLinks() override;
    // The data object named in row 1 (both sides are linked), else the measure of row 0.
    void Link(CScoreObject* object) override;

private:
    CLongChunkData* m_data = nullptr;  // not owned: the staff owns it
};
