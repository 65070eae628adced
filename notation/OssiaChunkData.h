#pragma once

#include <atomic>
#include <cstdint>

#include "notation/MarkChunkData.h"

class CMeasure;

// An ossia ("oss-"): on an ossia staff, the stretch of measures from its begin marker ("oss[") to its end marker
// ("oss]") that is shown; one piece ("oss~") per measure between them. A marker at the very start (end) of its
// measure covers the measure from its edge. It has no members, no voice of its own and no vertical position.
class COssiaChunkData : public CMarkChunkData {
public:
    static constexpr std::int32_t kHandleWord = 0x8800400;  // own staff, middle line
    static constexpr std::int32_t kMeasureEnd = 0x7FFF;
    // Markers within about 5 % of the measure width from an edge snap to it.
    static constexpr std::int32_t kSnapStart = 1638;
    static constexpr std::int32_t kSnapEnd = 31130;
    static constexpr std::int32_t kInsertStep = 44137;  // "Insert ossia"
    static constexpr std::int32_t kDeleteStep = 44139;  // "Delete ossia", named by the editor's step

    explicit COssiaChunkData(std::uint32_t id);
    ~COssiaChunkData() override;

    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return kHandleWord; }
    void SetBasePitchWithUndo(COperationTransaction&, std::int32_t) override {}
    // Every piece spans its whole measure, except that the first starts at the begin marker unless that stands at
    // 0, and the last ends at the end marker unless that stands at 32767; then the lengths before and after.
    void RelayoutSegments() override;
    // After a marker was moved: markers near an edge snap to it, and a begin marker that came to stand at or
    // after the end marker in the same measure swaps places with it (one unit inside the old positions).
    void AfterMarkerMoved(COperationTransaction& transaction) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    bool TakesAsMember(const CDurationChunk&) const override { return false; }
    void Enlist(CDurationChunk&) override {}
    void Delist(CDurationChunk&) override {}
};

// With undo: an ossia on the begin measure's staff with its two markers. Null, with nothing made, when a measure
// is missing.
COssiaChunkData* CreateOssiaWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition);
