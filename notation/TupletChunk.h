#pragma once

#include <cstdint>
#include <vector>

#include "notation/MarkChunk.h"

class CTupletChunkData;

// One piece ("tup~") of a tuplet in a measure it crosses: its part of the bracket and, where the bracket is, the
// tuplet's text. The measure owns it; its tuplet (not owned) lists it.
class CTupletChunk : public CMarkChunk {
public:
    static constexpr std::int32_t kDupletTool = 16498;
    static constexpr std::int32_t kCustomTool = 16503;
    static constexpr std::int32_t kSeptupletTool = 16561;

    CTupletChunk(std::uint32_t id, CTupletChunkData* data);

    CTupletChunkData* GetTuplet() const;
    // By the numbers: 2:3 16498 "Duplet", 3:2 16499 "Triplet", 4:3 16500 "Quadruplet", 5:4 16501 "Quintuplet",
    // 6:4 16502 "Sextuplet", 7:2 16561 "Septuplet", any other 16503 "Custom Rhythmic Group".
    std::int32_t GetToolId() const override;
    // One rectangle from the begin x to the end x (the last piece longer by the end extension), two staff steps
    // above and below the two bracket words as drawn.
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The first piece gets a handle (code 1) at its left on the begin word, the last one (code 2) at its right on
    // the end word as drawn, its offset the end extension.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // Sets the dragged bracket word (both in the flat style and without a bracket, where one word is drawn),
    // then moves the begin or end marker with the generic drag.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;

protected:
    bool IsOwnTool(std::int32_t toolId) const override
    {
        return (toolId >= kDupletTool && toolId <= kCustomTool) || toolId == kSeptupletTool;
    }
};
