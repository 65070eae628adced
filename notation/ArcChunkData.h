#pragma once

#include <array>
#include <cstdint>

#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"

class COperationTransaction;

// One point of a curve: x in page units, y a vertical position word (or a height in word units for the two
// control points).
struct TArcPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TArcPoint&) const = default;
};

// The curve shared by slurs and ties: a cubic Bezier curve given by four points. P0 and P3 are the ends (y a
// vertical position word; P3's x keeps the total length of the pieces), P1 is the first control point as a
// distance to the right of P0 and a height over P0, P2 the second as a distance to the left of P3 and a height
// over P3 (256 word units are one staff step). Every change with undo is a point operation.
class CArcChunkData : public CLongChunkData {
public:
    static constexpr int kPointCount = 4;
    // One staff step and one staff space in vertical position word units.
    static constexpr std::int32_t kStep = 256;
    static constexpr std::int32_t kSpace = 512;

    CArcChunkData(std::uint32_t tag, std::uint32_t id);

    const std::array<TArcPoint, kPointCount>& GetPoints() const { return m_points; }
    // Point 0..3; the point (0, 0) for another index.
    TArcPoint GetPoint(int index) const;
    // Stores a point without undo and without refreshing anything (what the point operation does); an index
    // outside 0..3 changes nothing.
    void SetPoint(int index, std::int32_t x, std::int32_t y);
    // Records one point change (the point operation executes it at once).
    void ChangePoint(COperationTransaction& transaction, int index, std::int32_t x, std::int32_t y);

    // Records every point with its current values, so that undoing a deletion puts them back; true.
    bool RecordPoints(COperationTransaction& transaction);
    // Sets the y of P0 (begin) or P3, keeping the point's x.
    void MovePoint(COperationTransaction& transaction, bool begin, std::int32_t y);
    // P0's y (begin) or P3's y.
    std::int32_t GetPointValue(bool begin) const { return begin ? m_points[0].y : m_points[3].y; }
    // Makes both control heights bend upward (non-negative) or downward (non-positive), keeping their x.
    void FlipPoints(COperationTransaction& transaction, bool up);
    // Shapes the control heights after the ends: a nearly level curve bends by three steps, a sloping one keeps
    // its low end's control point three quarters of the rise away and the other at 375. True.
    bool NormalizePoints(COperationTransaction& transaction);

    // The 13 bytes of the base, then the four points, x then y.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    // P0 to P3; the kinds' re-layouts write them directly.
    std::array<TArcPoint, kPointCount> m_points;
};

// The piece of a slur or tie in one measure; the kinds draw it.
class CArcChunk : public CLongChunk {
public:
    using CLongChunk::CLongChunk;
};
