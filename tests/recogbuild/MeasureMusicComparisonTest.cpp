// The measure-by-measure comparison of a recognised piece with its truth, on hand-made music whose every figure is
// known: a barline lost costs the strict figure the rest of the piece and the paired figure its two measures, an
// extra barline likewise; ties merged on both sides, grace notes counted apart, rests, clefs, keys and times, and
// the measures that fill their time; and the cause each note missed or in excess is put down to.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/MeasureMusicComparison.h"
#include "tools/NoteErrorBreakdown.h"

namespace {

using measuremusic::TEvent;
using measuremusic::TMusic;
using measuremusic::TMusicComparison;
using measuremusic::TStaffMeasure;
using measuremusic::TWholeFraction;

// Music written as text, one string per staff: measures separated by "|", events by spaces. An event is a MIDI
// pitch or "r" for a rest, ":" and the note value (4 a quarter, 2 a half), "." for a dot, "~" for a note tied to the
// next one; "g" before the pitch makes a grace note ("g59"). "[3/4]", "[c2]" and "[k-2]" set the time, the clef
// and the key from that measure on (4/4, treble and no key to start with). Each staff's events follow one another
// in one voice.
TMusic Music(const std::vector<std::string>& staves)
{
    TMusic music;
    music.staves = static_cast<int>(staves.size());
    for (std::size_t s = 0; s < staves.size(); ++s) {
        std::istringstream in(staves[s]);
        std::string token;
        std::size_t measure = 0;
        TStaffMeasure signs;
        signs.clef = 1;
        signs.timeNumerator = signs.timeDenominator = 4;
        TWholeFraction onset;
        const auto at = [&]() -> TStaffMeasure& {
            if (music.measures.size() <= measure)
                music.measures.resize(measure + 1, std::vector<TStaffMeasure>(staves.size()));
            return music.measures[measure][s];
        };
        at() = signs;
        while (in >> token) {
            if (token == "|") {
                ++measure;
                onset = {};
                at() = signs;
                continue;
            }
            if (token[0] == '[') {
                if (token[1] == 'c')
                    signs.clef = std::stoi(token.substr(2));
                else if (token[1] == 'k')
                    signs.key = std::stoi(token.substr(2));
                else
                    std::sscanf(token.c_str(), "[%d/%d]", &signs.timeNumerator, &signs.timeDenominator);
                TStaffMeasure& m = at();
                m.clef = signs.clef;
                m.key = signs.key;
                m.timeNumerator = signs.timeNumerator;
                m.timeDenominator = signs.timeDenominator;
                continue;
            }
            TEvent event;
            event.grace = token[0] == 'g';
            const std::string body = event.grace ? token.substr(1) : token;
            event.rest = body[0] == 'r';
            event.pitch = event.rest ? 0 : std::stoi(body);
            event.onset = onset;
            const std::size_t colon = body.find(':');
            if (colon != std::string::npos) {
                const int value = std::stoi(body.substr(colon + 1));
                event.duration = {1, value};
                if (body.find('.') != std::string::npos)
                    event.duration = {3, 2 * value};
            }
            event.tieOut = body.find('~') != std::string::npos;
            onset = onset + event.duration;
            at().events.push_back(event);
        }
    }
    return music;
}

// Six measures of quarters, each with other pitches.
const std::string kSix = "60:4 62:4 64:4 65:4 | 67:4 69:4 71:4 72:4 | 60:4 64:4 67:4 72:4 | "
                         "62:4 65:4 69:4 74:4 | 64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4";

struct TCounts {
    int truth, found, matched;
};

void ExpectCounts(const scorecompare::TMatchCounts& got, TCounts want, const char* what, const char* name)
{
    EXPECT_EQ(got.truth, want.truth) << name << ": " << what << " in the truth";
    EXPECT_EQ(got.found, want.found) << name << ": " << what << " found";
    EXPECT_EQ(got.matched, want.matched) << name << ": " << what << " matched";
}

TEST(MeasureMusicComparison, StrictAndPairedNotesTellMeasureErrorsApart)
{
    struct TCase {
        const char* name;
        std::vector<std::string> truth, found;
        TCounts strict, paired;
        int foundMeasures;
    };
    const TCase cases[] = {
        {"the same", {kSix}, {kSix}, {24, 24, 24}, {24, 24, 24}, 6},
        // The barline between measures 2 and 3 lost: the strict figure loses every measure from the third on,
        // the paired one only the third (whose notes stand after the second's in the joined measure).
        {"a barline lost",
         {kSix},
         {"60:4 62:4 64:4 65:4 | 67:4 69:4 71:4 72:4 60:4 64:4 67:4 72:4 | 62:4 65:4 69:4 74:4 | "
          "64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4"},
         {24, 24, 8},
         {24, 24, 20},
         5},
        // Measure 3 cut in two: one half pairs with it, the other half with nothing.
        {"a barline too many",
         {kSix},
         {"60:4 62:4 64:4 65:4 | 67:4 69:4 71:4 72:4 | 60:4 64:4 | 67:4 72:4 | 62:4 65:4 69:4 74:4 | "
          "64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4"},
         {24, 24, 10},
         {24, 24, 22},
         7},
        {"a note a step too high",
         {kSix},
         {"60:4 62:4 64:4 65:4 | 67:4 69:4 71:4 72:4 | 60:4 65:4 67:4 72:4 | "
          "62:4 65:4 69:4 74:4 | 64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4"},
         {24, 24, 23},
         {24, 24, 23},
         6},
        {"a note too long",
         {kSix},
         {"60:4 62:4 64:4 65:2 | 67:4 69:4 71:4 72:4 | 60:4 64:4 67:4 72:4 | "
          "62:4 65:4 69:4 74:4 | 64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4"},
         {24, 24, 23},
         {24, 24, 23},
         6},
        {"nothing found", {kSix}, {}, {24, 0, 0}, {24, 0, 0}, 0},
        // Two staves: the second staff's notes count on their own staff only.
        {"a second staff swapped",
         {"60:1 | 62:1", "48:1 | 50:1"},
         {"60:1 | 62:1", "50:1 | 48:1"},
         {4, 4, 2},
         {4, 4, 2},
         2},
    };
    for (const TCase& c : cases) {
        const TMusicComparison got = measuremusic::CompareMusic(Music(c.truth), Music(c.found));
        ExpectCounts(got.notesStrict, c.strict, "strict notes", c.name);
        ExpectCounts(got.notesPaired, c.paired, "paired notes", c.name);
        EXPECT_EQ(got.foundMeasures, c.foundMeasures) << c.name;
        EXPECT_EQ(got.measureCountsEqual, got.truthMeasures == c.foundMeasures ? 1 : 0) << c.name;
    }
    // The gap the lost barline makes: a third of the notes strict, five sixths paired.
    const TMusicComparison lost = measuremusic::CompareMusic(Music({kSix}), Music({cases[1].found}));
    EXPECT_NEAR(lost.notesStrict.F1(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(lost.notesPaired.F1(), 5.0 / 6, 1e-9);
}

TEST(MeasureMusicComparison, PairsMeasuresInOrderAroundALostBarline)
{
    const TMusic found = Music({"60:4 62:4 64:4 65:4 | 67:4 69:4 71:4 72:4 60:4 64:4 67:4 72:4 | "
                                "62:4 65:4 69:4 74:4 | 64:4 67:4 71:4 76:4 | 65:4 69:4 72:4 77:4"});
    const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 4}};
    EXPECT_EQ(measuremusic::PairMeasures(Music({kSix}), found), want);
    const std::vector<std::string> lines = measuremusic::DescribeDifferences(Music({kSix}), found);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "measure 3: no measure of the result paired"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "measure 2 / 2: extra  staff 1 @1 pitch 60 dur 1/4"), lines.end());
}

TEST(MeasureMusicComparison, TiedNotesAreMergedOnBothSides)
{
    struct TCase {
        const char* name;
        const char* truth;
        const char* found;
        TCounts strict;
    };
    const TCase cases[] = {
        // A half tied over the barline to a quarter is one note of three quarters in the first measure.
        {"tie over the barline found", "62:4 64:4 60:2~ | 60:4 62:4 64:2", "62:4 64:4 60:2~ | 60:4 62:4 64:2",
         {5, 5, 5}},
        {"tie over the barline missed", "62:4 64:4 60:2~ | 60:4 62:4 64:2", "62:4 64:4 60:2 | 60:4 62:4 64:2",
         {5, 6, 4}},
        // Two quarters tied inside a measure read as the half they sound.
        {"tie in the measure against a half", "60:4~ 60:4 62:2", "60:2 62:2", {2, 2, 2}},
        // A chain of three.
        {"chain over two barlines", "60:2 62:2~ | 62:1~ | 62:4 64:4 65:2", "60:2 62:2~ | 62:1~ | 62:4 64:4 65:2",
         {4, 4, 4}},
        // A tie to another pitch does not merge (a slur read as a tie, say).
        {"tie to another pitch", "60:2~ 62:2", "60:2 62:2", {2, 2, 2}},
    };
    for (const TCase& c : cases) {
        const TMusicComparison got = measuremusic::CompareMusic(Music({c.truth}), Music({c.found}));
        ExpectCounts(got.notesStrict, c.strict, "strict notes", c.name);
    }
    const std::vector<measuremusic::TMergedNote> merged = measuremusic::MergeTies(Music({"60:2 62:2~ | 62:1~ | 62:4 64:4 65:2"}));
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[1].measure, 0);
    EXPECT_EQ(merged[1].pitch, 62);
    EXPECT_EQ(merged[1].duration, TWholeFraction(7, 4));
}

TEST(MeasureMusicComparison, GraceNotesAndRestsCountApart)
{
    struct TCase {
        const char* name;
        const char* truth;
        const char* found;
        TCounts notes, rests, graces;
    };
    const TCase cases[] = {
        {"grace found", "g59 60:4 r:4 62:2", "g59 60:4 r:4 62:2", {2, 2, 2}, {1, 1, 1}, {1, 1, 1}},
        // The grace note missed costs the notes nothing.
        {"grace missed", "g59 60:4 r:4 62:2", "60:4 r:4 62:2", {2, 2, 2}, {1, 1, 1}, {1, 0, 0}},
        {"grace of another pitch", "g59 60:4 r:4 62:2", "g57 60:4 r:4 62:2", {2, 2, 2}, {1, 1, 1}, {1, 1, 0}},
        // A rest read as a note of its length.
        {"rest read as a note", "g59 60:4 r:4 62:2", "g59 60:4 67:4 62:2", {2, 3, 2}, {1, 0, 0}, {1, 1, 1}},
        {"rest too short", "60:4 r:2 62:4", "60:4 r:4 62:4", {2, 2, 1}, {1, 1, 0}, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        const TMusicComparison got = measuremusic::CompareMusic(Music({c.truth}), Music({c.found}));
        ExpectCounts(got.notesStrict, c.notes, "notes", c.name);
        ExpectCounts(got.restsStrict, c.rests, "rests", c.name);
        ExpectCounts(got.restsPaired, c.rests, "paired rests", c.name);
        ExpectCounts(got.graces, c.graces, "grace notes", c.name);
    }
}

TEST(MeasureMusicComparison, AWholeRestAloneIsTheMeasuresRest)
{
    // The truth gives the rest of a 3/8 measure its length, as MusicXML does; the result reads the whole rest.
    const TMusic truth = Music({"[3/8] r:4. | 60:8 62:8 64:8", "[3/8] 48:4. | r:4."});
    const TMusicComparison c = measuremusic::CompareMusic(truth, Music({"[3/8] r:1 | 60:8 62:8 64:8",
                                                                        "[3/8] 48:4. | r:1"}));
    ExpectCounts(c.restsStrict, {2, 2, 2}, "rests", "measure's rests");
    EXPECT_EQ(c.foundFilled.agreed, 4);
    // Not so for a whole rest beside other notes of its voice, nor for a rest of another length.
    const TMusicComparison other =
        measuremusic::CompareMusic(truth, Music({"[3/8] r:2 | 60:8 62:8 64:8", "[3/8] 48:4. | r:1 50:8"}));
    ExpectCounts(other.restsStrict, {2, 2, 0}, "rests", "rests that are no measure's rests");
    EXPECT_EQ(other.foundFilled.agreed, 2);
}

// A staff's measure fills its time in every voice only when each voice ends at the bar: a second voice that stops
// early leaves a gap even where the first voice fills the measure.
TEST(MeasureMusicComparison, FillingInEveryVoice)
{
    const auto note = [](int voice, TWholeFraction onset, TWholeFraction duration) {
        TEvent e;
        e.voice = voice;
        e.onset = onset;
        e.duration = duration;
        e.pitch = 60;
        return e;
    };
    TStaffMeasure m;
    m.timeNumerator = 3;
    m.timeDenominator = 4;
    m.events = {note(0, {0, 1}, {1, 2}), note(0, {1, 2}, {1, 4}), note(1, {0, 1}, {1, 2})};
    EXPECT_TRUE(m.FillsTime());
    EXPECT_FALSE(m.FillsTimeInEveryVoice());
    m.events.push_back(note(1, {1, 2}, {1, 4}));
    EXPECT_TRUE(m.FillsTimeInEveryVoice());
    // A grace note takes no time in its voice.
    TEvent grace = note(2, {0, 1}, {0, 1});
    grace.grace = true;
    m.events.push_back(grace);
    EXPECT_TRUE(m.FillsTimeInEveryVoice());
    // Nor does a measure fill in every voice that does not fill at all.
    m.events.push_back(note(0, {3, 4}, {1, 4}));
    EXPECT_FALSE(m.FillsTimeInEveryVoice());
}

TEST(MeasureMusicComparison, SignsAndFilledMeasures)
{
    const TMusic truth = Music({"[3/4] 60:2 62:4 | 64:2. | [c4] [k-2] 60:2. | 60:4 r:2",
                                "[3/4] [c2] 48:2. | 50:2. | 52:2. | 53:2."});
    // Staff 1: measure 2 a quarter short; the alto clef and key of measure 3 missed, so measure 4 too.
    // Staff 2: read in 4/4 throughout (no measure of it fills 4/4 with three quarters).
    const TMusic found = Music({"[3/4] 60:2 62:4 | 64:2 | 60:2. | 60:4 r:2", "[c2] 48:2. | 50:2. | 52:2. | 53:2."});
    const TMusicComparison c = measuremusic::CompareMusic(truth, found);
    EXPECT_EQ(c.clefs.rows, 8);
    EXPECT_EQ(c.clefs.agreed, 6);
    EXPECT_EQ(c.keys.agreed, 6);
    EXPECT_EQ(c.times.agreed, 4);
    EXPECT_EQ(c.truthFilled.rows, 8);
    EXPECT_EQ(c.truthFilled.agreed, 8);
    EXPECT_EQ(c.foundFilled.rows, 8);
    EXPECT_EQ(c.foundFilled.agreed, 3);
    EXPECT_EQ(c.notesStrict.matched, 8);
    EXPECT_EQ(c.notesStrict.truth, 9);

    // A measure of the truth that the result has no measure for disagrees on every sign.
    const TMusicComparison lost = measuremusic::CompareMusic(truth, Music({"[3/4] 60:2 62:4", "[3/4] [c2] 48:2."}));
    EXPECT_EQ(lost.clefs.rows, 8);
    EXPECT_EQ(lost.clefs.agreed, 2);
    EXPECT_EQ(lost.pairedMeasures, 1);
    EXPECT_EQ(lost.measureCountsEqual, 0);

    TMusicComparison sum = c;
    sum += lost;
    EXPECT_EQ(sum.scores, 2);
    EXPECT_EQ(sum.clefs.rows, 16);
    EXPECT_EQ(sum.truthMeasures, 8);
}

TEST(NoteErrorBreakdown, EachDifferenceIsPutDownToItsCause)
{
    using measuremusic::TNoteErrors;
    const std::string quarters = "60:4 62:4 64:4 65:4";
    struct TCase {
        const char* name;
        std::string truth, found;
        std::vector<std::pair<int TNoteErrors::*, int>> causes;  // every other cause counts 0
    };
    const TCase cases[] = {
        {"the same", quarters, quarters, {}},
        {"a flag too many", quarters, "60:4 62:4 64:4 65:8", {{&TNoteErrors::durationFlags, 1}}},
        {"a void head read filled", "60:4 62:4 64:2", "60:4 62:4 64:4", {{&TNoteErrors::durationHead, 1}}},
        {"a dot too many", quarters, "60:4 62:4 64:4 65:4.", {{&TNoteErrors::durationDot, 1}}},
        {"an accidental lost", quarters, "60:4 62:4 64:4 66:4", {{&TNoteErrors::pitchSemitone, 1}}},
        {"an octave off", quarters, "60:4 62:4 64:4 77:4", {{&TNoteErrors::pitchOctave, 1}}},
        {"a head a line too high", quarters, "60:4 62:4 67:4 65:4", {{&TNoteErrors::pitchStep, 1}}},
        // A dot too many moves the notes after it on; the last one no longer fits and is lost.
        {"a duration wrong shifts the notes after it", quarters, "60:4. 62:4 64:4",
         {{&TNoteErrors::durationDot, 1}, {&TNoteErrors::onsetShifted, 2}, {&TNoteErrors::missedAlone, 1}}},
        {"an eighth rest too many", quarters, "60:4 r:8 62:4 64:4 65:4", {{&TNoteErrors::onsetShifted, 3}}},
        {"both pitch and duration", quarters, "60:4 62:4 64:4 67:8", {{&TNoteErrors::pitchAndDuration, 1}}},
        {"a note lost", quarters, "60:4 62:4 64:4", {{&TNoteErrors::missedAlone, 1}}},
        {"a note too many", "60:4 62:4 64:4", quarters, {{&TNoteErrors::extraAlone, 1}}},
        // A measure of rests found before the music: every note is right but one measure late.
        {"an extra measure first", "60:1 | 62:1", "r:1 | 60:1 | 62:1", {{&TNoteErrors::measureShifted, 2}}},
        // The second measure lost: its note has no measure to pair with, the third is a measure early.
        {"a measure lost", "60:1 | 62:1 | 64:1", "60:1 | 64:1",
         {{&TNoteErrors::truthUnpaired, 1}, {&TNoteErrors::measureShifted, 1}}},
        {"a measure found in excess", "60:1 | 64:1", "60:1 | 62:1 | 64:1",
         {{&TNoteErrors::foundUnpaired, 1}, {&TNoteErrors::measureShifted, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TNoteErrors errors = measuremusic::ExplainNoteErrors(Music({c.truth}), Music({c.found}));
        TNoteErrors want;
        for (const auto& [field, count] : c.causes)
            want.*field = count;
        const auto got = errors.Rows(), expected = want.Rows();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].second, expected[i].second) << got[i].first;
    }
}

TEST(NoteErrorBreakdown, ChordMembersAndSumsOverPieces)
{
    using measuremusic::TNoteErrors;
    // Two voices of one staff sound together: a chord.
    auto chord = Music({"60:2 62:2"});
    auto upper = Music({"64:2 65:2"});
    for (TEvent event : upper.measures[0][0].events) {
        event.voice = 1;
        chord.measures[0][0].events.push_back(event);
    }
    const auto lower = Music({"60:2 62:2"});
    const TNoteErrors lost = measuremusic::ExplainNoteErrors(chord, lower);
    EXPECT_EQ(lost.missedChordMember, 2) << "the result has the chords' lower notes";
    EXPECT_EQ(lost.missedAlone, 0);
    const TNoteErrors gained = measuremusic::ExplainNoteErrors(lower, chord);
    EXPECT_EQ(gained.extraChordMember, 2);
    EXPECT_EQ(gained.extraAlone, 0);

    TNoteErrors total = lost;
    total += gained;
    total += gained;
    EXPECT_EQ(total.missedChordMember, 2);
    EXPECT_EQ(total.extraChordMember, 4);
    const std::vector<std::string> lines = measuremusic::DescribeNoteErrors(total);
    ASSERT_EQ(lines.size(), 2u) << "causes without a count are left out";
    EXPECT_EQ(lines[0], "extra: in a chord of the truth 4") << "the largest first";
    EXPECT_EQ(lines[1], "missed: chord member 2");
}

}  // namespace
