/*
 * Stores the four points of a slur or tie curve and changes them either directly or through
 * recorded point operations. The reshaping methods read the current points and send each new value
 * through ChangePoint, so a reshaped curve can be undone point by point. Reading and writing use
 * the same point order after the base body.
 */
#include "notation/ArcChunkData.h"

#include <cstdlib>
#include <memory>

#include "core/EnfStream.h"
#include "undo/ArcOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// Control heights of a curve whose ends lie less than three steps apart, and the height of the control point at
// the high end of a sloping curve.
constexpr std::int32_t kLevelHeight = 768;
constexpr std::int32_t kHighEndHeight = 375;

// Three quarters of a rise between two words, truncated toward zero; computed wide so that words of different
// staves cannot overflow.
std::int32_t ThreeQuarters(std::int32_t from, std::int32_t to)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(to) - from) * 3 / 4);
}
}  // namespace

CArcChunkData::CArcChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id)
{
    // A new curve bends one step downward at both control points, with its ends at (0, 0) until
    // they are set.
    m_points[1] = {1200, -kStep};
    m_points[2] = {1200, -kStep};
}

TArcPoint CArcChunkData::GetPoint(int index) const
{
    if (index < 0 || index >= kPointCount)
        return {};
    return m_points[static_cast<std::size_t>(index)];
}

void CArcChunkData::SetPoint(int index, std::int32_t x, std::int32_t y)
{
    if (index < 0 || index >= kPointCount)
        return;
    m_points[static_cast<std::size_t>(index)] = {x, y};
}

void CArcChunkData::ChangePoint(COperationTransaction& transaction, int index, std::int32_t x, std::int32_t y)
{
    transaction.Add(std::make_unique<COpArcChangePoint>(this, index, x, y));
}

bool CArcChunkData::RecordPoints(COperationTransaction& transaction)
{
    for (int i = 0; i < kPointCount; ++i)
        ChangePoint(transaction, i, GetPoint(i).x, GetPoint(i).y);
    return true;
}

void CArcChunkData::MovePoint(COperationTransaction& transaction, bool begin, std::int32_t y)
{
    const int index = begin ? 0 : 3;
    ChangePoint(transaction, index, GetPoint(index).x, y);
}

void CArcChunkData::FlipPoints(COperationTransaction& transaction, bool up)
{
    for (int index : {1, 2}) {
        const TArcPoint point = GetPoint(index);
        // The absolute value is taken first, so repeating a flip changes nothing; a height of 0
        // stays 0.
        const std::int32_t height = up ? std::abs(point.y) : -std::abs(point.y);
        ChangePoint(transaction, index, point.x, height);
    }
}

bool CArcChunkData::NormalizePoints(COperationTransaction& transaction)
{
    // The ends and the first height are copied before any change, because each recorded point is
    // stored at once. The sign of P1 decides the bend of a sloping curve; if it is 0, such a curve
    // is left as it is.
    const std::int32_t a = m_points[0].y;
    const std::int32_t b = m_points[3].y;
    const std::int32_t p1 = m_points[1].y;
    auto set = [&](int index, std::int32_t y) { ChangePoint(transaction, index, GetPoint(index).x, y); };
    if (std::abs(static_cast<std::int64_t>(a) - b) < kLevelHeight) {
        set(1, p1 < 0 ? -kLevelHeight : kLevelHeight);
        set(2, m_points[2].y < 0 ? -kLevelHeight : kLevelHeight);
    } else if (b < a) {
        // With P0 at 2048 and P3 at 0, an upward bend gives P2 the height 1536 and P1 375; a
        // downward bend gives P1 -1536 and P2 -375. The branch for a rising curve mirrors this.
        if (p1 > 0) {
            set(2, ThreeQuarters(b, a));
            set(1, kHighEndHeight);
        } else if (p1 < 0) {
            set(1, ThreeQuarters(a, b));
            set(2, -kHighEndHeight);
        }
    } else {
        if (p1 > 0) {
            set(1, ThreeQuarters(a, b));
            set(2, kHighEndHeight);
        } else if (p1 < 0) {
            set(2, ThreeQuarters(b, a));
            set(1, -kHighEndHeight);
        }
    }
    return true;
}

void CArcChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    for (const TArcPoint& point : m_points) {
        writer.WriteU32(static_cast<std::uint32_t>(point.x));
        writer.WriteU32(static_cast<std::uint32_t>(point.y));
    }
}

void CArcChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    for (TArcPoint& point : m_points) {
        point.x = static_cast<std::int32_t>(reader.ReadU32());
        point.y = static_cast<std::int32_t>(reader.ReadU32());
    }
}
