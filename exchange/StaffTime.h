#pragma once

#include "exchange/Rational.h"

// The running musical time of one staff while the NIFF exporter walks it: the score knows note values, dots,
// tuplets, time signatures, measure numbers and alternative endings but no running time, and this context turns
// them into the exact start times and durations of the file. The exporter keeps one per staff of the score part,
// calls these operations at fixed moments of its staff walk, and reads the times for its time slices. Everything
// is a plain value: a stem or rest is given by its duration code (1 breve-like double measure, 2 whole, 3 half,
// 4 quarter, ...), its dot count and whether it is a rest.
class CStaffTime {
public:
    CStaffTime() = default;

    // Back to the initial state: measure length 4/4, all times 0/1, reference measure 1, first in event.
    void Reset() { *this = CStaffTime(); }

    // Duration of a stem or rest: code 1 lasts two measure lengths; code 2 on a rest the measure length (a
    // whole-measure rest); any other code 1/2^(code-2), each dot adding half of the value before it. Reduced.
    // Invalid for a code below 1 or a value beyond 32-bit fractions.
    CRational GetDuration(int code, int dots, bool rest) const;

    // A stem or rest of the current vertical event, before its chunks are made. Answers true when the event lies
    // at the end of its measure, where the object's duration is 0.
    bool AddDuration(int code, int dots, bool rest);

    // Before the time slice of a vertical event (measureNumber 0), or of a barline with the measure number of the
    // measure that it begins: the event time advances past the shortest stem or rest of the previous event (never
    // past the end of the measure), or to the end of the measures since the last measure start.
    void NextEvent(int measureNumber);

    // Before the measure-start time slice of a barline that begins measure `measureNumber`: the measure start
    // advances by the measures passed, then alternative endings rewind it: `ending` is the barline's ending
    // number (0 none) and `closedEnd` its closed-end flag.
    void StartMeasure(int measureNumber, int ending, bool closedEnd);

    // A time signature: numerator/denominator, or numerator/numerator when the denominator is 0.
    void SetTimeSignature(int numerator, int denominator);

    // A tuplet start or end, n notes in the time of m: the last duration is multiplied by m/n and reduced.
    void ApplyTuplet(int notes, int inTimeOf);

    const CRational& GetMeasureLength() const { return m_measureLength; }
    const CRational& GetCurrentDuration() const { return m_current; }
    const CRational& GetLastDuration() const { return m_last; }
    const CRational& GetShortestDuration() const { return m_shortest; }
    const CRational& GetEventTime() const { return m_eventTime; }
    const CRational& GetMeasureStart() const { return m_measureStart; }
    int GetReferenceMeasure() const { return m_referenceMeasure; }
    const CRational& GetEndingStart() const { return m_endingStart; }
    const CRational& GetLatestEndingEnd() const { return m_latestEndingEnd; }
    bool IsFirstInEvent() const { return m_firstInEvent; }

private:
    // The shortest duration is -1/1 while no stem or rest has been counted: that value means "none".
    static CRational Shorter(const CRational& shortest, const CRational& candidate);
    // (measureNumber - reference measure) measure lengths.
    CRational MeasuresSinceReference(int measureNumber) const;

    CRational m_measureLength { 4, 4 };
    CRational m_current { 0, 1 };
    CRational m_last { 0, 1 };
    CRational m_shortest { 0, 1 };
    CRational m_eventTime { 0, 1 };
    CRational m_measureStart { 0, 1 };
    int m_referenceMeasure = 1;
    CRational m_endingStart { 0, 1 };
    CRational m_latestEndingEnd { 0, 1 };
    bool m_firstInEvent = true;
};
