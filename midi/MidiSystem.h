#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "midi/MidiObject.h"

class CMidiMeasure;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

// The MIDI twin of one measure column of a score part: the time signature in force, the number of measures it
// spans, its start tick, and one slot per track of the part for that track's measure (the tracks own the
// measures). The systems of a part form a gapless timeline. Owned by its part.
//
// Time arithmetic: products are formed in 64 bits, so that no division a file can hold (1 to 32767 ticks per
// quarter) and no time signature overflows; results are ticks of the model's 32-bit timeline.
class CMidiSystem : public CMidiObject {
public:
    CMidiSystem(std::int32_t id, CMidiPart* part);
    ~CMidiSystem() override;

    CMidiPart* GetPart() const { return m_part; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    CMidiSystem* GetNext() const;
    CMidiSystem* GetPrevious() const;
    std::int32_t GetDivision() const;

    std::int32_t GetStart() const { return m_start; }
    void SetStart(std::int32_t start) { m_start = start; }
    int GetNumerator() const { return m_numerator; }
    int GetDenominator() const { return m_denominator; }
    int GetClocksPerClick() const { return m_clocks; }
    int GetThirtySecondsPerQuarter() const { return m_thirtySeconds; }
    int GetMeasureCount() const { return m_measureCount; }
    bool FollowsTimeSignature() const { return m_followsTimeSignature != 0; }

    // Time arithmetic.
    std::int32_t GetTicksPerBeat() const;
    // From the time signature, or from the linked column's written length when the system does not follow it.
    std::int32_t GetTicksPerMeasure() const;
    // The meter of a measure as it plays: the time signature's, or for a system that plays its music as written
    // (a pickup) a meter of that length over the signature's denominator or a finer one up to 64ths; the
    // signature's when no such meter says the length.
    void GetPlayedMeter(int& numerator, int& denominator) const;
    std::int32_t GetNominalTicksPerMeasure() const;
    std::int32_t GetLengthTicks() const;
    std::int32_t GetLengthAtDivision(std::int32_t division) const;
    std::int32_t GetEndTick() const;
    bool Contains(std::int32_t tick, bool atEnd) const;
    // (units × division × 8) / 344064: 43008 units, a quarter, give one division of ticks.
    std::int32_t ScoreUnitsToTicks(std::int64_t units) const;
    // (ticks × 344064) / (division × 8).
    std::int64_t TicksToScoreUnits(std::int64_t ticks) const;
    void TicksToBeats(std::int32_t ticks, std::int32_t& beats, std::int32_t& rest) const;
    // Splits a time from this system's start into whole systems, beats and ticks, counting over the following
    // systems; beats are those of the system the time falls in.
    void SplitTime(std::int32_t ticks, std::int32_t& systems, std::int32_t& beats, std::int32_t& rest) const;
    // The inverse of SplitTime.
    std::int32_t JoinTime(std::int32_t systems, std::int32_t beats, std::int32_t ticks) const;
    bool HasSameSignature(const CMidiSystem& other) const;

    // Timeline.
    // Recomputes the starts of this and every later system of the part.
    void UpdateStartTicks();
    void SetMeasureCount(int count);
    void SetFollowsTimeSignature(bool follows);
    // Marks every measure of the system for rebuilding.
    void RebuildMeasures();

    // Time signature: numerator, denominator, clocks per click, thirty-seconds per quarter.
    using TimeSignatureValues = std::array<int, 4>;
    // What a new system and a file without a time-signature event start with.
    static constexpr TimeSignatureValues kDefaultTimeSignature{4, 4, 120, 8};
    TimeSignatureValues GetTimeSignatureValues() const
    {
        return {m_numerator, m_denominator, m_clocks, m_thirtySeconds};
    }
    // Stores the four values here and in the following systems up to one whose first measure has a time-signature
    // event of its own, then recomputes the starts. False (and nothing changes) for a numerator or denominator
    // below 1.
    bool SetTimeSignatureValues(int numerator, int denominator, int clocks, int thirtySeconds);
    // The values of the systems SetTimeSignatureValues would change here, this one first, in order.
    std::vector<TimeSignatureValues> GetReachedTimeSignatures() const;
    // Gives this system and the ones after it the listed values, one system each in order, and no other system
    // anything, then recomputes the starts. A system inserted or brought back takes its own values this way, and
    // an undone change gives every system it reached its own values back. False (and nothing changes) for an
    // empty list, a numerator or denominator below 1, or a list longer than the systems from here.
    bool RestoreTimeSignatures(const std::vector<TimeSignatureValues>& values);
    CMidiTrackEvent* GetTimeSignatureEvent() const;
    // With undo; answers the time-signature event of the first measure afterwards (null when there is none).
    CMidiTrackEvent* SetTimeSignature(COperationTransaction& transaction, int numerator, int denominator);
    CMidiTrackEvent* SetTimeSignatureWithUndo(COperationTransaction& transaction, int numerator, int denominator,
                                              int clocks, int thirtySeconds);
    // With undo: a system without a time-signature event of its own takes the signature of the system before it
    // (4/4 for the first), as a file read back gives it, and so do the systems after it up to the next one with
    // its own event. Nothing for a system with its own event, one that already has those values, or the twin of a
    // score column (the column's signature rules there). False when the change fails.
    bool FollowPreviousTimeSignature(COperationTransaction& transaction);
    // With undo: this system and the ones after it up to the next with a time-signature event of their own take
    // the values (nothing when they are already this system's). False when the change fails.
    bool TakeTimeSignature(COperationTransaction& transaction, const TimeSignatureValues& values);

    // Key signatures, per track: the key-signature event in force at this system's end on track `index` (else
    // the first one of this system's measure of that track); null when there is none or no such track.
    CMidiTrackEvent* GetKeySignatureForTrack(int index) const;
    // The key signature of the first track that has one.
    CMidiTrackEvent* FindKeySignatureEvent() const;
    // Deletes the key-signature event of track `index` when it lies in this system.
    void RemoveKeySignatureForTrack(int index);
    // With undo: every measure of the system gets a key signature (sharps positive) with the mode at its start,
    // changing the one standing there; the twin of a score column gives the column's measures the key through
    // the score (which has no mode). False when a change fails.
    bool SetKeySignatureOp(COperationTransaction& transaction, int key, int mode);
    // With undo: the tempo event at the system's start (the default tempo for the first system) takes the beats
    // per minute, or a new one is placed there on the master track; a score's twin changes through the score.
    // False for a tempo below 1 or when the change fails.
    bool SetTempo(COperationTransaction& transaction, int bpm);

    // Measure slots, one per track of the part.
    int GetSlotCount() const { return static_cast<int>(m_measures.size()); }
    CMidiMeasure* GetMeasure(int index) const { return m_measures[index]; }
    CMidiMeasure* GetMeasureOfTrack(const CMidiTrack* track) const;
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    CMidiMeasure* GetFirstMeasure() const;
    CMidiMeasure* GetMeasureBefore(const CMidiMeasure* measure) const;
    CMidiMeasure* GetMeasureAfter(const CMidiMeasure* measure) const;
    void SetMeasure(int index, CMidiMeasure* measure);
    void InsertMeasureSlot(int index);
    void RemoveMeasureSlot(int index);
    // Moves every event of this system's first measure into the first measure of `other`.
    void MoveFirstMeasureEvents(CMidiSystem* other);
    // Whether any measure holds an event with a non-zero state byte; the track slots from 1 that do.
    bool GetSelectedTrackRange(int* first, int* last) const;

private:
    std::int64_t DivisionTimes4Over(std::int64_t division) const;
    // Whether the kept figures below hold for the model's division now.
    bool HasMeasureTicksFor(std::int32_t division) const { return division == m_measureTicksDivision && division != 0; }
    std::int32_t NominalTicksPerMeasure() const;
    void WorkOutMeasureTicks(std::int32_t division) const;
    // Forgets the worked-out lengths (the time signature or the measure count changed).
    void ForgetMeasureTicks() { m_measureTicksDivision = 0; }
    // The four values stored here alone; the starts are the caller's to recompute.
    void StoreTimeSignature(const TimeSignatureValues& values);
    // The next system when a signature set here reaches it: it has no time-signature event of its own.
    CMidiSystem* GetNextReachedBySignature() const;

    CMidiPart* m_part;                      // not owned: the part owns the system
    std::vector<CMidiMeasure*> m_measures;  // not owned: the tracks own the measures
    std::int32_t m_start = 0;
    int m_numerator = 4;
    int m_denominator = 4;
    int m_clocks = 120;
    int m_thirtySeconds = 8;
    int m_measureCount = 1;
    std::uint8_t m_followsTimeSignature = 1;
    int m_index = -1;
    // The nominal ticks of one measure and of all the system's measures, and the division they were worked out
    // at (0: not yet): asked for every event a file places, so kept until the time signature or the measure
    // count changes; a changed division is seen at the next ask.
    mutable std::int32_t m_measureTicksDivision = 0;
    mutable std::int32_t m_measureTicks = 0;
    mutable std::int32_t m_nominalLength = 0;
};

// Saturates a 64-bit tick count into the model's 32-bit timeline.
inline std::int32_t ClampTicks(std::int64_t ticks)
{
    return ticks < INT32_MIN ? INT32_MIN : ticks > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ticks);
}
