#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class CMeasure;
class CMidiMeasure;
class CMidiNote;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class COperationTransaction;
class CStaff;
class IProgress;

// The notation of one MIDI track on one staff: instrument, clef, voices, and measure by measure the notes and
// rests of each voice in notatable values, tied where a value has to be split, with key signatures, stem
// directions and beams. Every change goes through score operations of the caller's transaction.
//
// Units: MIDI times are ticks; notation lengths and positions are in wholes / 512 (a quarter is 128). A length
// whose set bits form one unbroken run is one note value (k bits: k - 1 dots). Positions are brought to the same
// unit as lengths for every time signature, so that splitting compares like with like.

// The first and the last score note written for one MIDI note (one piece of a tie chain).
struct CScoreNoteSpan {
    CNoteChunk* first = nullptr;  // not owned
    CNoteChunk* last = nullptr;   // not owned
};
using TScoreNoteMap = std::map<const CMidiNote*, CScoreNoteSpan>;

// One converted MIDI note piece, kept by value (the conversion frees a track's MIDI events once its staff is
// written): its absolute start and key, and the first and last score note written for it.
struct CConvertedNote {
    std::int32_t time = 0;
    int pitch = 0;
    CScoreNoteSpan span;
};
using TConvertedNotes = std::deque<CConvertedNote>;

// The passes after the notes of a measure are written; the conversion runs all, a rebuild of edited measures none.
struct CMeasureNotationPasses {
    bool refresh = true;    // the vertical events re-derive their voice order and the measure is retimed
    bool flipStems = true;  // stems of voices 2 and 4 point down
    bool beam = true;       // the stems of each voice are beamed by beat groups
    bool hideEmpty = true;  // a measure without notes is hidden (a converted file's empty cells); a rebuild keeps it
    // The straight grid (ticks) that triplet cells are weighed against: a cell in which a voice's note starts or
    // ends on a triplet line is written as a triplet of that voice. 0: no triplets.
    std::int32_t tripletGrid = 0;
};

// What the conversion of one track needs besides the track and the staff.
struct CTrackConversionContext {
    COperationTransaction* transaction = nullptr;  // not owned
    IProgress* progress = nullptr;                  // not owned; may be null
    int maxVoice = 0;                               // the highest voice index (0..3) notes may take
    TConvertedNotes* notes = nullptr;               // not owned; the notes written are added when given
    std::int32_t tripletGrid = 0;                   // CMeasureNotationPasses::tripletGrid
};

// Converts the track into the staff; answers the staff, or null when the progress asked to stop (the measures
// converted so far stay).
CStaff* ConvertMidiTrack(CMidiTrack& track, CStaff& staff, const CTrackConversionContext& context);

// The instrument a track plays, as channel × 128 + program (the instrument of its first program change, else of
// its first written note); -1 for a track without one or on the percussion channel. Consecutive staves made from
// tracks of one instrument are one instrument's staves (a piano's two hands).
int TrackInstrumentKey(const CMidiTrack& track);

// The key signature in force at the measures of one track, asked for in measure order: the key signature of the
// measure, else the last one the track had before, else the one the part's master track holds at or before the
// measure's system. Follows the track in one pass, where a look back from each measure would walk every earlier
// measure again.
class CKeySignatureWalk {
public:
    // The key signature event in force at `measure`, a measure of the track after those asked for before; null
    // when there is none.
    const CMidiTrackEvent* At(const CMidiMeasure& measure);

private:
    const CMidiTrackEvent* m_own = nullptr;     // not owned: the track's last key signature so far
    const CMidiTrackEvent* m_master = nullptr;  // not owned: the master track's, up to m_masterNext
    int m_masterNext = 0;                       // the first master measure not looked at yet
};

// Writes one MIDI measure into its score measure: key signature (with the transposition added), the voices'
// notes and rests (pitches lowered by the transposition), the passes, and the measure hidden when no voice had
// notes. `keys`, when given, finds the key signature in force (measures in order); without it it is looked up.
void ConvertMidiMeasure(CMidiMeasure& midiMeasure, CMeasure& measure, COperationTransaction& transaction,
                        const CMeasureNotationPasses& passes, int transposition, TScoreNoteMap* notes,
                        CKeySignatureWalk* keys = nullptr);

// Writes the notes and rests of one voice: `events` are the voice's notes and their end markers in written-time
// order. A voice without events gets the measure's default whole rest.
// `tripletGrid`: as CMeasureNotationPasses::tripletGrid.
void ConvertVoice(const std::vector<CMidiTrackEvent*>& events, CMidiMeasure& midiMeasure, CMeasure& measure,
                  COperationTransaction& transaction, int voice, int transposition, TScoreNoteMap* notes,
                  std::int32_t tripletGrid = 0);

// Whether a length in wholes / 512 is one note value (a breve down to a 128th, with at most the dots a duration
// can carry).
bool IsSingleNoteValue(std::int32_t length);
