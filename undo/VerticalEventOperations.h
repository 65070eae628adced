#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "notation/LyricEntry.h"
#include "undo/ScoreAtomOperation.h"

class CVerticalEventChunk;

// The operations on the fields of a vertical event that are not its voices' own: the grace flag, a lyric line and
// the order of the voice slots. Each is addressed through the event's measure and id.

// Sets the grace flag.
class COpVeGrace : public CScoreAtomOperation {
public:
    COpVeGrace(CVerticalEventChunk* event, bool grace);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpVeGrace() = default;
    std::uint8_t m_new = 0;
    std::uint8_t m_old = 0;
};

// Places the event at a time of its measure (the time an insertion asks for, until the next time pass derives it
// from the voices again), so that redo places it there too; the measure's MIDI twin follows.
class COpVeTime : public CScoreAtomOperation {
public:
    COpVeTime(CVerticalEventChunk* event, std::int32_t time);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpVeTime() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};

// Stores one lyric line (CVerticalEventChunk::SetLyric); fails when the event refuses the entry.
class COpVeLyric : public CScoreAtomOperation {
public:
    COpVeLyric(CVerticalEventChunk* event, int line, const CLyricEntry& entry);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpVeLyric() = default;
    CLyricEntry m_new;
    CLyricEntry m_old;
    int m_line = 0;
};

// Reorders the voice slots: new slot i takes old slot p[i]; the inverse uses the inverse permutation.
class COpVeReorderVoices : public CScoreAtomOperation {
public:
    COpVeReorderVoices(CVerticalEventChunk* event, const std::array<int, 4>& permutation);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpVeReorderVoices() = default;
    std::array<int, 4> m_permutation{0, 1, 2, 3};
};
