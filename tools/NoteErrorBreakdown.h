#pragma once

// Why the notes of a recognised piece differ from its truth: every note of the truth that the strict comparison
// (tools/MeasureMusicComparison.h) misses and every note of the result it finds in excess, put down to one cause,
// so that the recognition can be mended where it costs the most.
//
// The causes are found by pairing what is left over, measure pair by measure pair and staff by staff, in this
// order: a note matched within its paired measures but under another measure index (the measures before it
// gained or lost one); then one to one on the same onset and pitch (the duration is wrong), on the same onset and
// duration (the pitch is wrong), on the same pitch and duration (the onset moved, an earlier duration being
// wrong), on the same onset (pitch and duration both wrong); what is still left is a note missed or found in
// excess outright. A note in a measure that has no pair counts apart.
//
// Typical use:
//     TNoteErrors errors = ExplainNoteErrors(truth, found);
//     for (const auto& [what, count] : errors.Rows()) std::printf("%s %d\n", what, count);

#include <string>
#include <utility>
#include <vector>

#include "tools/MeasureMusic.h"

namespace measuremusic {

struct TNoteErrors {
    int measureShifted = 0;      // matched within paired measures, under another measure index
    int truthUnpaired = 0;       // the truth's notes in a measure of the truth without a pair
    int foundUnpaired = 0;       // the result's notes in a measure of the result without a pair
    int durationHead = 0;        // duration off by a power of two with a half or whole note on a side
    int durationFlags = 0;       // off by a power of two between shorter notes: flags or beams
    int durationDot = 0;         // off by a dot (3/2 or 2/3)
    int durationTuplet = 0;      // one side in a tuplet, the other not
    int durationOther = 0;
    int pitchSemitone = 0;       // one semitone off: an accidental or the key
    int pitchOctave = 0;         // whole octaves off: the clef or an octave line
    int pitchStep = 0;           // any other: the head's place on the staff
    int onsetShifted = 0;        // the same pitch and duration at another onset
    int pitchAndDuration = 0;    // at the same onset, both wrong
    int missedChordMember = 0;   // missed where the result has another note at that onset
    int missedAlone = 0;         // missed where the result has nothing at that onset
    int extraChordMember = 0;    // in excess where the truth has a note at that onset
    int extraAlone = 0;          // in excess where the truth has nothing at that onset

    TNoteErrors& operator+=(const TNoteErrors& other);
    // Each cause with its count, in the order above.
    std::vector<std::pair<const char*, int>> Rows() const;
};

TNoteErrors ExplainNoteErrors(const TMusic& truth, const TMusic& found);

// One line per cause with a count above zero, largest first ("onset shifted 12").
std::vector<std::string> DescribeNoteErrors(const TNoteErrors& errors);

}  // namespace measuremusic
