#include "midi/convert/MidiToScoreOptions.h"

#include <algorithm>
#include <array>

#include "midi/Midi.h"
#include "midi/convert/MidiToScoreConverter.h"

namespace {

// The grid choices as fractions of note values: a/b of the value with that code.
struct GridChoice {
    int code;
    int a;
    int b;
};
constexpr std::array<GridChoice, kMidiGridChoiceCount> kGridChoices = {{
    {9, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {5, 2, 3}, {6, 1, 1}, {6, 2, 3}, {7, 1, 1}, {7, 2, 3},
}};
constexpr int kDefaultGridChoice = 6;

}  // namespace

std::int32_t DottedDurationToTicks(const CMidi& midi, int a, int b, int code, int dots, std::int32_t* remainder)
{
    std::int64_t ticks = midi.GetNoteValueTicks(code);
    std::int64_t addition = ticks;
    for (int i = 0; i < dots && addition > 0; ++i) {
        addition /= 2;
        ticks += addition;
    }
    if (b == 0) {
        if (remainder)
            *remainder = 0;
        return 0;
    }
    const std::int64_t product = std::int64_t{a} * ticks;
    if (remainder)
        *remainder = static_cast<std::int32_t>(product % b);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(product / b, INT32_MIN, INT32_MAX));
}

bool IsTripletGridChoice(int choice)
{
    return choice >= 0 && choice < kMidiGridChoiceCount && kGridChoices[choice].b == 3;
}

std::int32_t GridChoiceTicks(const CMidi& midi, int choice)
{
    if (choice < 0 || choice >= kMidiGridChoiceCount)
        choice = kDefaultGridChoice;
    const GridChoice& grid = kGridChoices[choice];
    return std::max(1, DottedDurationToTicks(midi, grid.a, grid.b, grid.code, 0));
}

std::int32_t CMidiToScoreOptions::NoteOnGridTicks(const CMidi& midi) const
{
    return GridChoiceTicks(midi, noQuantization ? 0 : noteOnGrid);
}

std::int32_t CMidiToScoreOptions::DurationGridTicks(const CMidi& midi) const
{
    return GridChoiceTicks(midi, noQuantization ? 0 : durationGrid);
}

std::int32_t CMidiToScoreOptions::StraightGridTicks(const CMidi& midi, int choice) const
{
    const std::int32_t ticks = GridChoiceTicks(midi, noQuantization ? 0 : choice);
    // With triplets interpreted, a triplet choice stands for the straight grid four of whose steps hold three of
    // its own: straight cells go to that, triplet cells to the choice itself.
    return interpretTuplets && !noQuantization && IsTripletGridChoice(choice) ? std::max(1, ticks * 3 / 4) : ticks;
}

std::int32_t CMidiToScoreOptions::TripletGridTicks(const CMidi& midi) const
{
    return interpretTuplets && !noQuantization ? StraightGridTicks(midi, noteOnGrid) : 0;
}

void PrepareMidiForConversion(CMidi& midi, const CMidiToScoreOptions& options)
{
    const std::int32_t a = options.StraightGridTicks(midi, options.noteOnGrid);
    const std::int32_t b = options.StraightGridTicks(midi, options.durationGrid);
    CMidiToScoreConverter converter;
    converter.lengthMode = options.lengthMode;
    converter.tolerance = std::max(1, std::min(a, b) / 3);
    converter.interpretTuplets = options.interpretTuplets;
    converter.tripletGrid = options.TripletGridTicks(midi);
    if (options.method == CMidiToScoreOptions::kNoteOnNoteDuration)
        converter.QuantizeOnDurationAllParts(midi, a, b);
    else
        converter.QuantizeOnOffAllParts(midi, a, b);
    if (options.maxVoiceIndex == 0)
        converter.ApplyToAllParts(midi, true, b);
    SplitFormat0ForConversion(midi, options.byChannel);
}

void SplitFormat0ForConversion(CMidi& midi, bool byChannel)
{
    // The model's own split does the work: it refuses anything but format 0 and records no undo steps.
    midi.SplitFormat0Tracks(byChannel);
}
