#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CBeamChunkData;

// Moves one end of a beam line: the start word (end flag 1) or the end word (end flag 0), each of which also
// carries its staff-selection bits into the other word. Addressed by the beam's staff with the beam's id in the
// chunk entry. Successive moves of the same end in one step merge into one, so a drag is undone at once.
class COpBeamPitchEx : public CScoreAtomOperation {
public:
    COpBeamPitchEx(CBeamChunkData* beam, bool start, std::int32_t word);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpBeamPitchEx() = default;
    std::uint8_t m_start = 0;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};
