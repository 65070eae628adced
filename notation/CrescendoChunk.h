#pragma once

#include <cstdint>

#include "notation/DynamicsChunkData.h"
#include "notation/SharedSelectionChunk.h"

class CMeasure;

// A written dynamics change ("cre-"): the word "crescendo" or "decrescendo" at its begin marker, optionally
// continued by a dashed line to its end marker. Held by its staff's list; its pieces ("cre~") live in the
// measures it crosses.
class CCrescendoChunkData : public CDynamicsChunkData {
public:
    // Four spaces above the top line of the own staff.
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;

    CCrescendoChunkData(std::uint32_t id, std::int32_t kind);

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
};

// One piece of a written dynamics change in one measure ("cre~"): its rectangle runs over the piece from a step
// below the base pitch to two steps above it; the first piece writes the word.
class CCrescendoChunk : public CSharedSelectionChunk {
public:
    CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data);

    CCrescendoChunkData* GetLine() const { return static_cast<CCrescendoChunkData*>(GetData()); }
    std::int32_t GetToolId() const override;
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;

protected:
    // The written crescendo and decrescendo tools; the mode 0x400 too.
    bool IsOwnTool(std::int32_t toolId) const override;
    bool AcceptsMode400() const override { return true; }
};

// Creates a written crescendo (kind 1) or decrescendo (kind 2) from (begin measure, position) to (end measure,
// position) in the begin measure's staff with undo. Answers the new object, null when it could not be made.
CCrescendoChunkData* CreateCrescendoData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                         std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                         std::int32_t kind);
