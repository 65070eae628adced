#pragma once

// A score for playback tests: measures of 4/4 at 120 quarters a minute, each holding C4, E4, G4 and C5 as
// quarters on a treble staff, saved as an ENF file. The pitches are checked on the score's MIDI twin, as the
// program plays them.
#include <filesystem>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiEvent.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace testsupport {

inline constexpr double kQuarterSeconds = 0.5;
inline constexpr int kQuarterPitches[] = {60, 64, 67, 72};

inline void WriteQuarterScore(const std::filesystem::path& path, int measures)
{
    // Staff steps above the treble staff's bottom line (E4).
    const int steps[] = {-2, 0, 2, 5};
    twintest::TwinDocument score(1, measures);
    score.Score().SetDefaultTempo(4, 0, 120);
    for (int column = 0; column < measures; ++column)
        for (int beat = 0; beat < 4; ++beat)
            score.AddStem(column, 1000 + beat * 6000, 4, steps[beat]);
    CMidi& midi = score.Attach();
    std::vector<int> pitches;
    for (const CMidiTrackEvent* event : midi.GetPart(0)->GetTrack(1)->GetMeasureByIndex(0)->GetEvents())
        if (const auto* note = dynamic_cast<const CMidiNote*>(event))
            pitches.push_back(note->GetPitch());
    ASSERT_EQ(pitches, std::vector<int>(std::begin(kQuarterPitches), std::end(kQuarterPitches)));
    ASSERT_TRUE(score.Score().SaveEnfFile(path.string()));
}

}  // namespace testsupport
