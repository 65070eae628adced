#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CDynaSymbolChunk;
class CMeasure;
class CSimpleMeasureChunk;
class CTempoMarkChunk;
class CTempoSymbolChunk;

// The operations on the simple symbols of a measure (breath, dynamics, expression, pedal, rehearsal and tempo
// words) and on metronome marks. Each is addressed by the path part, staff, column, measure, symbol; none merges.

// Makes the simple symbol of a tag with the recorded id and kind at the position in the measure.
class COpSimpleMeasureChunkIns : public CScoreAtomOperation {
public:
    COpSimpleMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::int32_t kind, std::uint32_t id,
                             std::int32_t position);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpSimpleMeasureChunkDel;
    COpSimpleMeasureChunkIns() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_kind = 0;
    std::int32_t m_position = 0;
};

// Takes the simple symbol out of its measure and deletes it; its inverse makes a new one of the same tag, kind
// and id at the same position (the deleting routine records the rest of its state before).
class COpSimpleMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpSimpleMeasureChunkDel(CSimpleMeasureChunk* symbol);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpSimpleMeasureChunkIns;
    COpSimpleMeasureChunkDel() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_kind = 0;
    std::int32_t m_position = 0;
};

// Sets the tempo of a tempo word (0: the score's default tempo).
class COpChangeTempo : public CScoreAtomOperation {
public:
    COpChangeTempo(CTempoSymbolChunk* symbol, std::int32_t tempo);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpChangeTempo() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Sets the velocity of a dynamics mark.
class COpDynamicsSymbolVolume : public CScoreAtomOperation {
public:
    COpDynamicsSymbolVolume(CDynaSymbolChunk* symbol, std::int32_t velocity);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpDynamicsSymbolVolume() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Sets the four tempo fields of a metronome mark: beat value, dots, beats per minute and the visible flag.
class COpTempoMarkData : public CScoreAtomOperation {
public:
    COpTempoMarkData(CTempoMarkChunk* mark, int beatValue, int dots, int beatsPerMinute, bool visible);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    struct TTempo {
        std::int32_t beatValue = 4;
        std::int32_t dots = 0;
        std::int32_t beatsPerMinute = 120;
        std::uint8_t visible = 1;
    };
    COpTempoMarkData() = default;
    TTempo m_new;
    TTempo m_old;
};
