#pragma once

#include <cstdint>

class CMidi;

// The choices of the "MIDI To ENF" dialog that the conversion of MIDI into notation reads. A plain value; the
// dialog fills it when it closes with OK.
struct CMidiToScoreOptions {
    enum Method : int { kNoteOnNoteOff = 0, kNoteOnNoteDuration = 1 };

    bool noQuantization = false;  // "None": both grids become grid choice 0
    int method = kNoteOnNoteOff;
    int noteOnGrid = 6;    // grid choice 0..9 for note starts
    int durationGrid = 6;  // grid choice 0..9 for note ends or durations
    int lengthMode = 2;    // 0 shorten, 1 lengthen, 2 justify
    bool interpretTuplets = false;
    int maxVoiceIndex = 0;  // 0..3; 0 also evens out chords into one voice
    bool byChannel = true;  // splitting of format-0 data per channel
    int measuresPerSystem = 4;  // 0 automatic, 1..6

    // Ticks of the two grids in the model's division (choice 0 for both with "None"); at least 1.
    std::int32_t NoteOnGridTicks(const CMidi& midi) const;
    std::int32_t DurationGridTicks(const CMidi& midi) const;
    // The ticks of a grid choice as the quantisation uses it: with triplets interpreted, a triplet choice gives the
    // straight grid beside it (three quarters of its step), since triplet cells find their own grid.
    std::int32_t StraightGridTicks(const CMidi& midi, int choice) const;
    // The straight grid that triplet cells are weighed against; 0 without interpreting triplets.
    std::int32_t TripletGridTicks(const CMidi& midi) const;
};

// The number of grid choices: "1/128", "1/1", "1/2", "1/4", "1/8", "1/8 Triplet", "1/16", "1/16 Triplet",
// "1/32", "1/32 Triplet".
inline constexpr int kMidiGridChoiceCount = 10;

// a/b of a note value (1 breve, 2 whole ... 9 128th) with `dots` dots in the model's division; the remainder of
// the division goes to `remainder` when given.
std::int32_t DottedDurationToTicks(const CMidi& midi, int a, int b, int code, int dots,
                                   std::int32_t* remainder = nullptr);

// The ticks of a grid choice (an unknown choice counts as "1/16"). Never below 1 tick: at a division below 32 the
// "1/128" choice comes out as 0 ticks, and the quantisation divides by the grid.
std::int32_t GridChoiceTicks(const CMidi& midi, int choice);
// Whether a grid choice is a triplet one ("1/8 Triplet", "1/16 Triplet", "1/32 Triplet").
bool IsTripletGridChoice(int choice);

// Readies a MIDI model for conversion as the options ask, in place: quantisation (with tuplet protection when
// asked), the single-voice chord pass when one voice is chosen, and the split of format-0 data.
void PrepareMidiForConversion(CMidi& midi, const CMidiToScoreOptions& options);

// Splits format-0 data into tracks (one per MIDI channel with `byChannel`); other formats stay as they are.
void SplitFormat0ForConversion(CMidi& midi, bool byChannel);
