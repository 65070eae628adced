#pragma once

#include <cstdint>
#include <vector>

// The letters of the chromatic notes of one voice, chosen by where the line goes. The note-name table spells a
// pitch by the key alone (C sharp is D flat in C major), which writes a rising C sharp - D - E as D flat, D
// natural, E: two notes of one letter in a row, the second needing a natural. A sharp or flat outside the key
// whose letter is the letter of the note it moves to by step (one or two semitones), or of another note of its
// chord, takes the letter on the other side instead (C sharp before D, G flat before F); everything else keeps
// the table's spelling. The choice looks at the notes of one measure of one voice, whose accidentals the barline ends.

// One note of the voice: its start (any unit, in time order) and its written pitch.
struct TLineNote {
    std::int64_t start = 0;
    int pitch = 0;
    // The note touches a barline (starts the measure or reaches its end), so it may be tied over it: it keeps
    // the table's spelling, which the note on the other side has too.
    bool fixed = false;
};

// For each note, in the given order, the letter (0 C .. 6 B) to write it in, or -1 where the table's spelling
// stands. The key: `keyType` 32 flats or 128 sharps (anything else none), `keyCount` 0..7.
std::vector<int> ChooseLineLetters(const std::vector<TLineNote>& notes, int keyType, int keyCount);
