#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CArcChunkData;
class CSlurChunkData;

// The operations on the curves of slurs and ties. Both address the data object through its staff (part and staff
// ids, the object's id in the chunk entry) and find it again in the staff's list of spanning objects.

// Sets one of the four curve points (x and y) without any refresh. Repeated moves of the same point in one step
// merge into one operation.
class COpArcChangePoint : public CScoreAtomOperation {
public:
    COpArcChangePoint(CArcChunkData* data, int index, std::int32_t x, std::int32_t y);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpArcChangePoint() = default;
    int m_index = 0;
    std::int32_t m_oldX = 0;
    std::int32_t m_oldY = 0;
    std::int32_t m_newX = 0;
    std::int32_t m_newY = 0;
};

// Sets a slur's playback lengthening: the percentage and whether it is on.
class COpSlurExtendDurationValue : public CScoreAtomOperation {
public:
    COpSlurExtendDurationValue(CSlurChunkData* data, std::int32_t value, bool on);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpSlurExtendDurationValue() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
    std::uint8_t m_oldOn = 1;
    std::uint8_t m_newOn = 1;
};
