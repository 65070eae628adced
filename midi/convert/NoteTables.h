#pragma once

#include <cstdint>

// The two program-wide tables that turn MIDI values into notation choices. Both are constant data compiled into
// the program: the note-name table gives the letter and accidental to write for a pitch in a key, the beam-group
// table how many beats one beam group spans in a time signature.

// Accidental codes of the score's note heads.
enum NoteAccidental : int {
    kAccidentalNone = 0,
    kAccidentalFlat = 32,
    kAccidentalDoubleFlat = 48,
    kAccidentalSharp = 128,
    kAccidentalDoubleSharp = 192,
};

// Key-signature types as the score stores them.
enum KeySignatureType : int { kKeyTypeFlats = 32, kKeyTypeSharps = 128 };

// A written pitch: octave (pitch / 12), letter (0 C, 1 D, 2 E, 3 F, 4 G, 5 A, 6 B) and accidental code.
struct CNoteName {
    int octave = 0;
    int letter = 0;
    int accidental = kAccidentalNone;
    bool operator==(const CNoteName&) const = default;
};

// The name of a MIDI pitch (clamped to 0..127) in a key of `keyCount` flats (type 32) or sharps (type 128); any
// other type means no key signature. A count past 7 is read as the enharmonic key (reduced by 12), so the lookup
// never leaves the table's 15 columns.
CNoteName GetNoteNameForPitch(int pitch, int keyType, int keyCount);

// A signed key (sharps positive, flats negative) brought into -7..7 by steps of 12 (8 sharps are 4 flats).
int ReduceKeySum(int sharps);

// Beats per beam group of a time signature: the numerator's entry under the denominator, else the
// denominator's default, else 2.
int GetBeamGroupBeats(int numerator, int denominator);
