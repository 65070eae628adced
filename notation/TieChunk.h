#pragma once

#include <array>
#include <cstdint>

#include "notation/ArcChunkData.h"
#include "render/ScorePainter.h"

class CTieChunkData;

// The piece of a tie in one measure ("tie~"). Unlike the other pieces it keeps its own selection; it has no
// handles and takes no tools. Each row of music draws its own arc: a tie across a line break is two arcs.
class CTieChunk : public CArcChunk {
public:
    CTieChunk(std::uint32_t id, CTieChunkData* data);

    CTieChunkData* GetTie() const;
    bool IsContinuationSegment() const override { return false; }
    // A tie piece takes no tool and has no handles.
    bool AcceptsTool(std::uint32_t, std::int32_t, std::int32_t, const CLayoutRect&) const override { return false; }
    void AddHandles(CEditHandlePool&, std::vector<std::int32_t>&, CLayoutRect&) override {}

    // The summed widths of the tie's pieces before and after this one whose first rectangles lie on the row of
    // `rect`.
    std::int32_t RowWidthBefore(const CLayoutRect& rect) const;
    std::int32_t RowWidthAfter(const CLayoutRect& rect) const;
    // The arc this piece draws on its row, at staff spacing `spacing`.
    std::array<TCurvePoint, 4> ComputeCurve(const CLayoutRect& rect, std::int32_t spacing) const;

    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
};
