#pragma once

#include <array>
#include <cstdint>

#include "notation/ArcChunkData.h"
#include "render/ScorePainter.h"

class CSlurChunkData;

// The piece of a slur in one measure ("slu~"): it lays out, draws and hit-tests the part of the slur's curve that
// lies in its measure, and carries the four handles of the curve (the ends and control points on the first and
// last pieces). Selecting it selects the slur. Its measure owns it; the slur lists it.
class CSlurChunk : public CArcChunk {
public:
    static constexpr std::int32_t kToolId = 16436;  // "Legato"
    // Handle sub-indexes: the begin point, the first control point, the second control point, the end point.
    enum Handle : std::int32_t { kBeginPoint = 0, kFirstControl = 1, kSecondControl = 2, kEndPoint = 3 };
    // Where a handle keeps its offset from the marker (as the generic handles do) and the x of its piece's
    // measure in the row.
    static constexpr int kOffsetSlot = 0;
    static constexpr int kMeasureXSlot = 1;

    CSlurChunk(std::uint32_t id, CSlurChunkData* data);

    CSlurChunkData* GetSlur() const;

    bool IsSelected() const override;
    void Select() override;
    void Deselect() override;
    std::int32_t GetToolId() const override { return kToolId; }

    // The whole curve as this piece draws it in its rectangle's row (it keeps only the part inside the rectangle).
    std::array<TCurvePoint, 4> ComputeCurve(const CLayoutRect& rect, std::int32_t spacing) const;

    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // Ends: the point's y, and the marker follows within the piece's measure; control points: their distance and
    // height, never closer than one staff step to the height of their end point.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;

protected:
    // Slurs are also picked in the mode 0x400.
    bool AcceptsMode400() const override { return true; }
};
