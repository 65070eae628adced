#pragma once

#include <cstdint>

#include "midi/PerformanceTwins.h"
#include "notation/MarkChunkData.h"

class COperationTransaction;

// A trill ("tri-"): the trill sign with an optional accidental for the upper note and a wavy line, over the stems of
// its voice between its markers ("tri[", "tri]"), which alternate with the note one step above when played. The
// low six bits of its value are the trill speed; the other bits are kept as read. One piece ("tri~") per crossed
// measure draws it. The staff owns it.
class CTrillChunkData : public CMarkChunkData, public ITrillTwin {
public:
    static constexpr std::int32_t kDefaultWord = 0x8801000;
    static constexpr std::int32_t kSpeedSetting = 1030;
    static constexpr std::int32_t kPropertiesStep = 44107;
    static constexpr std::int32_t kAccidentalStep = 44078;
    static constexpr std::int32_t kDeleteStep = 44077;

    // Position word 16 steps above the bottom line, all voices, the application's trill speed, no accidental.
    explicit CTrillChunkData(std::uint32_t id);
    ~CTrillChunkData() override;

    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_word; }
    void SetBasePitch(std::int32_t word) override { m_word = word; }

    // The speed: the low six bits of the value word.
    std::int32_t GetValue() const { return m_value & 0x3F; }
    // The whole value word as stored and written.
    std::uint16_t GetValueWord() const { return m_value; }
    // Stores the whole value word (the target of COpTrillChangeValue).
    void SetValue(std::int32_t value);
    // Step "Trill properties" with COpTrillChangeValue.
    void SetValueWithUndo(COperationTransaction& transaction, std::int32_t value);
    // The accidental code of the upper note (0 none, 8 natural, 32 flat, 48 double flat, 128 sharp, 192 double
    // sharp; other codes play natural).
    std::uint8_t GetAccidental() const { return m_accidental; }
    void SetAccidental(std::uint8_t accidental) { m_accidental = accidental; }
    // What the trill's MIDI group reads: the speed, and the pitch a step above a note's score note with the
    // trill's accidental (-1 for a MIDI note without a score note).
    int GetRate() const override { return GetValue(); }
    int GetTrillPitch(const CMidiNote& note) const override;
    // Step "Change trill accidental" with COpTrillChangeAccdt.
    void SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t accidental);

    // When a vertical event stands within one note-head width of the begin marker, the begin marker moves to just
    // before it and an end marker in the same measure to just after it; the measure's chunks are sorted again.
    void SnapToEvent();

    // The voice and the speed (the value's low six bits) of another trill.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

    // Base body, then voice (from version 529), value (2 bytes), accidental (from 520) and position word (from 529).
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    std::int32_t GetDeleteStepId() const override { return kDeleteStep; }
    // No accidental (in its own step), voice -1, shown, the default position word; after the markers the value.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;
    void Enlist(CDurationChunk& chunk) override;
    void Delist(CDurationChunk& chunk) override;

private:
    std::int32_t m_word = kDefaultWord;
    std::uint16_t m_value;
    std::uint8_t m_accidental = 0;
};

// Records COpLongChunkCreate "tri-" on the begin measure's staff, then the begin and end markers with new ids;
// answers the new trill (null when it could not be made).
CTrillChunkData* CreateTrillWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition);
