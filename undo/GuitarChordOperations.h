#pragma once

#include <cstdint>
#include <memory>

#include "notation/GuitarChordInfo.h"
#include "undo/ScoreAtomOperation.h"

class CGuitarChordChunk;
class CMeasure;

// Makes a new guitar chord with the recorded id at a position of the measure (a new chord's description).
class COpGuitarChordChunkIns : public CScoreAtomOperation {
public:
    COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t id, std::int32_t position);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpGuitarChordChunkDel;
    COpGuitarChordChunkIns() = default;
    std::int32_t m_position = 0;
};

// Takes a guitar chord out of its measure and deletes it; the chord's state is restored by the change
// operations recorded before it.
class COpGuitarChordChunkDel : public CScoreAtomOperation {
public:
    explicit COpGuitarChordChunkDel(CGuitarChordChunk* chord);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpGuitarChordChunkIns;
    COpGuitarChordChunkDel() = default;
    std::int32_t m_position = 0;
};

// Replaces a chord's whole description and display byte.
class COpGuitarChordChunkChange : public CScoreAtomOperation {
public:
    COpGuitarChordChunkChange(CGuitarChordChunk* chord, const CGuitarChordInfo& info, std::uint8_t displayMode);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpGuitarChordChunkChange() = default;
    CGuitarChordInfo m_new;
    CGuitarChordInfo m_old;
    std::uint8_t m_newMode = 0;
    std::uint8_t m_oldMode = 0;
};
