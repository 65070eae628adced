#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/transpose/TransposeState.h"

class CMeasure;
class CNoteChunk;
class COperationTransaction;
class CStemChunk;
class CVerticalEventChunk;

// What one transposition does: its type and strategy, the keys and clef it starts from, and what moves with the
// notes.
struct TTransposeRun {
    int type = transpose::kChangeKey;
    int strategy = transpose::kKeepLineSpace;
    int oldKey = 0;
    int newKey = 0;
    int oldClef = 1;
    int voice = -1;  // the voice slot whose notes move; -1 for all
    bool adjustStems = false;
    bool moveRests = false;
    bool transposeSymbols = false;  // chord symbols' roots follow a key change
};

// One transposition over a range of measures, recorded with undo on the caller's transaction (which opens and
// closes the step). The measures are walked in order and every chunk of each: notes are respelled in the target
// context with the measure's accidentals remembered on both sides, chord symbols, slur ends and (on request) rests
// move like notes, chord roots follow a key change, key signatures shift or clefs change after the walk, and stems
// of one-voice measures point by the middle line.
class CTransposeEngine {
public:
    CTransposeEngine(std::vector<CMeasure*> measures, const TTransposeRun& run);

    // Change clef: `amount` the clef kind, `direction` the octaves. Change key: `amount` the new key minus the old
    // one in fifths. Change pitch: `amount` semitones. `direction` 0 none, 1 up, -1 down, 2 closest. Answers 1.
    int Transpose(COperationTransaction& transaction, int amount, int direction, bool askNewChord);
    // Every measure's key moved by `fifths`, folded into -7 .. 7, from the last measure to the first.
    int ShiftKeySignatures(COperationTransaction& transaction, int fifths);
    // Every measure over its whole width in the clef kind.
    int SetClefs(COperationTransaction& transaction, int kind);
    // A note could not be spelled within two semitones of its target.
    bool Failed() const { return m_failed; }

private:
    void WalkMeasure(COperationTransaction& transaction, CMeasure& measure, int amount, int direction);
    void TakeKeySignature(int key, int amount, int direction);
    void TransposeEvent(COperationTransaction& transaction, CVerticalEventChunk& event, bool oneVoice);
    // The new step byte of a position that moves like a note without an accidental.
    int MoveStep(int step);
    void PointStem(COperationTransaction& transaction, CStemChunk& stem);
    // Every note's word and accidental before the run: moving a tied note moves its whole chain at once, so each
    // note is transposed from where it stood.
    void RememberNotes();

    std::vector<CMeasure*> m_measures;
    TTransposeRun m_run;
    transpose::TTransposeState m_source;
    transpose::TTransposeState m_target;
    bool m_failed = false;
    std::unordered_map<const CNoteChunk*, std::pair<std::int32_t, std::uint8_t>> m_original;
    // The alteration each moved note sounds with after the move: a note tied over from it keeps it.
    std::unordered_map<const CNoteChunk*, int> m_alterations;
};
