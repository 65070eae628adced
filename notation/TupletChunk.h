#pragma once

#include <cstdint>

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

protected:
    bool IsOwnTool(std::int32_t toolId) const override
    {
        return (toolId >= kDupletTool && toolId <= kCustomTool) || toolId == kSeptupletTool;
    }
};
