#pragma once

#include <array>
#include <cstdint>

// Pitch arithmetic of a transposition. A staff step is a byte (the bottom staff line is 128, one more per step
// up); a note code is a step byte plus 256 × its accidental code (0 none, 8 natural, 32 flat, 48 double flat, 128
// sharp, 192 double sharp). Keys count sharps (positive) or flats (negative). Clef kinds: 1 treble, 2 bass, 3 C
// clef on the second line, 4 alto, 5 tenor, 6 and 7 treble an octave up and down, 8 and 9 bass an octave up and
// down (0 counts as 1).
namespace transpose {

enum Type : int { kChangeClef = 0, kChangeKey = 1, kChangePitch = 2 };
enum Strategy : int { kKeepLineSpace = 0, kLinkAccidentalsToKey = 1 };
// Directions of a key change: none ("Move notes" cleared), up, down, or to the closest.
enum Direction : int { kNoDirection = 0, kUp = 1, kDown = -1, kClosest = 2 };

// The alteration of an accidental code (+2 .. -2; 0 for none and natural) and the code that writes an alteration
// (0 gives an explicit natural).
int AlterationOf(int accidentalCode);
int AccidentalCodeOf(int alteration);
// A key beyond seven accidentals as its enharmonic key within -7 .. 7 (8 sharps are 4 flats).
int WrapKey(int key);
// A key count folded into -7 .. 7 by twelve fifths, as a key signature shift writes it.
int FoldKey(int key);

// One side of a transposition: the clef and keys in force and, per diatonic step of the staff, the alteration that
// holds in the current measure. The run keeps two, before and after the change.
struct TTransposeState {
    static constexpr int kSteps = 70;  // ten octaves of seven steps, C first

    int clef = 1;
    int spellingKey = 0;  // decides sharp or flat spelling of transposed chord roots
    int semitones = 0;    // the interval of the current transposition
    int steps = 0;        // the same interval in diatonic steps
    int oldKey = 0;
    int newKey = 0;
    int type = kChangeKey;
    std::array<std::int8_t, 80> alterations{};

    // The diatonic index (C0 = 0) of a step byte under this state's clef.
    int DiatonicIndex(int step) const;
    // The pitch of a step byte: the MIDI note number under the treble clef, shifted by a constant of other clefs.
    // With `altered` false the alteration in force is left out.
    int Pitch(int step, bool altered = true) const;
    int GetAlteration(int step) const;
    void SetAlteration(int step, int alteration);

    // Alterations of every step from the key's scale.
    void FillAlterations(int key);
    // Sets semitones and steps of this (target) state for the transposition from `source`; answers the semitones.
    int ComputeInterval(TTransposeState& source, int direction, int amount);
    // The new note code of a note, remembering accidentals on both sides. `failed` is set when no spelling within
    // two semitones was found (the last candidate is kept).
    int TransposeNote(int noteCode, TTransposeState& source, int strategy, bool& failed);
};

// A chord symbol's root or bass code (low six bits the letter 1 C .. 7 B, 0x40 sharp, 0x80 flat; 0 absent) moved by
// `semitones` and spelled with sharps for a spelling key of 0 or more, else with flats.
int TransposeChordRoot(int code, int semitones, int spellingKey);

}  // namespace transpose
