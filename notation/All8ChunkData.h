#pragma once

#include <cstdint>

#include "notation/MarkChunkData.h"

class COperationTransaction;

// An octave line ("al8-"): ottava alta (kind 5, the notes under it sound an octave higher) or ottava bassa (any
// other kind; the editor uses 6). Its members are the stems of its voice between its markers ("al8[", "al8]");
// each lists the line, and a note's playback pitch adds 12 semitones per octave of its stem's shift. The line is
// drawn at its position word by one piece ("al8~") per crossed measure. The staff owns it.
class CAll8ChunkData : public CMarkChunkData {
public:
    static constexpr std::int32_t kAlta = 5;
    static constexpr std::int32_t kBassa = 6;
    static constexpr std::int32_t kAboveWord = 0x8801000;  // own staff, 16 steps above the bottom line
    static constexpr std::int32_t kBottomWord = 0x8800000;  // the bottom line
    // Steps of deletion by kind.
    static constexpr std::int32_t kDeleteAltaStep = 44073;
    static constexpr std::int32_t kDeleteBassaStep = 44075;

    // Kind 6 starts on the bottom line, every other kind 16 steps above it.
    CAll8ChunkData(std::uint32_t id, std::int32_t kind);
    ~CAll8ChunkData() override;

    std::int32_t GetKind() const override { return m_kind; }
    bool IsAlta() const { return m_kind == kAlta; }
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_word; }
    void SetBasePitch(std::int32_t word) override { m_word = word; }

    // The voice of `source` (the kind travels as the creation value; the position word is not copied).
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

    // Base body, then kind (2 bytes), voice (1 byte, signed) and position word (4 bytes), in every version.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // "Delete ottava alto" for an alta, "Delete ottava baso" otherwise.
    std::int32_t GetDeleteStepId() const override { return IsAlta() ? kDeleteAltaStep : kDeleteBassaStep; }
    // Voice -1, shown, position word 16 steps above the bottom line.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void Enlist(CDurationChunk& chunk) override;
    void Delist(CDurationChunk& chunk) override;

private:
    std::uint16_t m_kind;
    std::int32_t m_word;
};

// Records COpLongChunkCreate "al8-" with the kind on the begin measure's staff, then the begin and end markers,
// each with a new id; answers the new line (null when it could not be made).
CAll8ChunkData* CreateOctaveLineWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                         std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                         std::int32_t kind);
