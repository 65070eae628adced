#pragma once

// A piece of music as measures of staves: for every measure (in the order printed, repeats not unrolled) and every
// staff (numbered top to bottom over all parts), the clef, key and time in force at the start of the measure and
// its notes and rests. The MusicXML truth of an engraved page (tools/MusicXmlTruth.h) and a recognised score
// (tools/ScoreMusic.h) are both read into it, and tools/MeasureMusicComparison.h compares the two.
//
// Times are exact fractions of a whole note, so that a MusicXML file's divisions (120 to the quarter, say) and the
// score's time units compare without rounding.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace measuremusic {

// A fraction of a whole note, always reduced with a positive denominator, so that equal values have equal fields.
struct TWholeFraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    TWholeFraction() = default;
    // numerator / denominator reduced; a zero denominator gives 0.
    TWholeFraction(std::int64_t n, std::int64_t d);

    TWholeFraction operator+(const TWholeFraction& other) const;
    TWholeFraction operator-(const TWholeFraction& other) const;
    bool operator==(const TWholeFraction&) const = default;
    // By value.
    std::strong_ordering operator<=>(const TWholeFraction& other) const;
    // "3/8"; "0" and whole numbers without a denominator.
    std::string ToString() const;
};

// A note or a rest on one staff in one measure.
struct TEvent {
    TWholeFraction onset;     // from the start of the measure
    TWholeFraction duration;  // 0 for a grace note
    int pitch = 0;            // written pitch as a MIDI number (octave lines taken off); 0 for a rest
    int voice = 0;
    bool rest = false;
    bool grace = false;
    bool tieOut = false;  // tied to the next note of the same pitch
};

// The signs in force at the start of a staff's measure: clef as the score's clef types (treble 1, bass 2,
// mezzo-soprano 3, alto 4, tenor 5, treble 8va 6, treble 8vb 7, bass 8va 8, bass 8vb 9, percussion 10; 0 for
// another or none), key as + sharps / - flats, time as numerator and denominator (0/0 for none; common time is
// 4/4, cut time 2/2).
struct TStaffMeasure {
    int clef = 0;
    int key = 0;
    int timeNumerator = 0;
    int timeDenominator = 0;
    std::vector<TEvent> events;

    // The length the time signature asks for; 0 without one.
    TWholeFraction TimeLength() const;
    // The latest end of a note or rest that is no grace note; 0 for an empty measure.
    TWholeFraction ContentEnd() const;
    // Notes and rests end exactly where the time signature says the measure ends.
    bool FillsTime() const;
    // So does every voice of the measure on its own (a voice that stops early leaves a gap in the measure).
    bool FillsTimeInEveryVoice() const;
};

struct TMusic {
    int staves = 0;
    std::vector<std::vector<TStaffMeasure>> measures;  // [measure][staff], every measure with `staves` entries
};

}  // namespace measuremusic
