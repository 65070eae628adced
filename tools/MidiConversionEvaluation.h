#pragma once

// MIDI to notation measured on music whose notation is known: a MIDI file made from a MusicXML file is converted
// as "Convert MIDI to ENF" converts it, and the notes the converted score plays are compared with the notes of the
// MusicXML. A note is its sounding key, its onset and its whole tied length, both as exact fractions of a whole
// note from the start of the piece; ties are followed on both sides, so that a note split differently over beats
// and barlines is still one note. Grace notes are left out of the truth (a MIDI file plays them as short notes of
// their own, which the conversion writes as such).

#include <string>
#include <vector>

#include "midi/convert/MidiToScoreOptions.h"
#include "tools/MeasureMusic.h"

namespace midieval {

struct TSoundingNote {
    int pitch = 0;
    measuremusic::TWholeFraction onset;
    measuremusic::TWholeFraction length;
    auto operator<=>(const TSoundingNote&) const = default;
};

// The notes a MusicXML truth sounds: written pitches raised by each staff's transposition (`transpositions`,
// half-tones by staff; missing entries count as 0), tie chains joined, measures laid end to end by their content
// (a pickup is as long as its notes).
std::vector<TSoundingNote> TruthNotes(const measuremusic::TMusic& music, const std::vector<int>& transpositions);

// The transposition of every staff of a MusicXML text (the <chromatic> and <octave-change> of each part's first
// <transpose>, for all its staves), by staff number top to bottom.
std::vector<int> StaffTranspositions(const std::string& musicXml);

// Converts the MIDI file with the options and answers the notes the converted score plays; false with `error`
// when the file does not read or the conversion does not finish.
bool ConvertedNotes(const std::string& midiPath, const CMidiToScoreOptions& options,
                    std::vector<TSoundingNote>& notes, std::string& error);

struct TNoteCounts {
    int truth = 0;
    int found = 0;
    int matched = 0;        // key, onset and length
    int matchedOnsets = 0;  // key and onset
    double F1() const;
    double OnsetF1() const;
    TNoteCounts& operator+=(const TNoteCounts& other);
};

TNoteCounts CompareNotes(const std::vector<TSoundingNote>& truth, const std::vector<TSoundingNote>& found);

}  // namespace midieval
