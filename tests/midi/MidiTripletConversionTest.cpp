// MIDI to notation with "Interpret Tuplets": each beat is straight or triplet by which grid fits its onsets, triplet
// beats become triplets of the score (tuplet objects whose members sound at the triplet times), straight beats stay
// as the sixteenth grid makes them. Also the chords played rolled and the swing played a little late that the
// default grid straightens, with triplets and without.

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>
#include <vector>

#include "MidiToScoreFixture.h"
#include "midi/convert/TripletCells.h"
#include "notation/TupletChunkData.h"
#include "tests/support/ScoreMusic.h"

using namespace convtest;

namespace triplettest {

// Division 120 (CConversionDoc): a quarter is 120 ticks, a sixteenth 30, an eighth triplet 40.
struct TPlayed {
    std::int32_t start;
    std::int32_t length;
    int pitch;
};
using TPlayedNotes = std::vector<TPlayed>;

std::string Picture(const TPlayedNotes& notes)
{
    std::ostringstream out;
    for (const TPlayed& note : notes)
        out << ' ' << note.pitch << '@' << note.start << '+' << note.length;
    return out.str();
}

// The notes the converted score plays, in ticks of division 120, by onset then pitch.
TPlayedNotes Sounding(const CPart& part)
{
    TPlayedNotes notes;
    for (const testsupport::SoundingNote& note : testsupport::SoundingNotes(part)) {
        const auto ticks = [](std::int64_t score) {
            return static_cast<std::int32_t>(score * 480 / testsupport::kScoreTicksPerWhole);
        };
        notes.push_back({ticks(note.onset), ticks(note.length), note.pitch});
    }
    std::sort(notes.begin(), notes.end(), [](const TPlayed& a, const TPlayed& b) {
        return std::tie(a.start, a.pitch) < std::tie(b.start, b.pitch);
    });
    return notes;
}

// Per tuplet of the staff: its numbers and how many members it holds.
std::vector<std::string> Tuplets(const CStaff& staff)
{
    std::vector<std::string> tuplets;
    for (int i = 0; i < staff.GetSpanningCount(); ++i) {
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(staff.GetSpanning(i)))
            tuplets.push_back(std::to_string(tuplet->GetActual()) + ":" + std::to_string(tuplet->GetNormal()) + "x" +
                              std::to_string(tuplet->GetMembers().size()));
    }
    return tuplets;
}

struct TBeatCase {
    const char* name;
    TPlayedNotes played;               // the first two beats; beats 3 and 4 hold a quarter each
    const char* picture;         // voice 1 of the measure
    std::vector<std::string> tuplets;
    TPlayedNotes heard;                // the first two beats as the score plays them
};

TPlayedNotes WithLastBeats(TPlayedNotes notes)
{
    notes.push_back({240, 120, 72});
    notes.push_back({360, 120, 74});
    return notes;
}

}  // namespace triplettest

using namespace triplettest;

TEST(MidiTriplets, EachBeatTakesTheGridThatFitsItsOnsets)
{
    const std::vector<TBeatCase> cases = {
        {"straight eighths, then a quarter", {{0, 60, 60}, {60, 60, 62}, {120, 120, 64}},
         "0:64[60] 64:64[62] 128:128[64] 256:128[72] 384:128[74]", {},
         {{0, 60, 60}, {60, 60, 62}, {120, 120, 64}}},
        {"triplet eighths, then straight eighths", {{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 60, 65}, {180, 60, 67}},
         "0:64[60] 42:64[62] 85:64[64] 128:64[65] 192:64[67] 256:128[72] 384:128[74]", {"3:2x3"},
         {{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 60, 65}, {180, 60, 67}}},
        {"triplets played unevenly, in both beats",
         {{3, 35, 60}, {37, 44, 62}, {84, 38, 64}, {118, 40, 65}, {163, 38, 67}, {198, 42, 69}},
         "0:64[60] 42:64[62] 85:64[64] 128:64[65] 170:64[67] 213:64[69] 256:128[72] 384:128[74]", {"3:2x3", "3:2x3"},
         {{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 40, 65}, {160, 40, 67}, {200, 40, 69}}},
        {"swung eighths, long and short as two to one", {{0, 80, 60}, {80, 40, 62}, {120, 80, 64}, {200, 40, 65}},
         "0:128[60] 85:64[62] 128:128[64] 213:64[65] 256:128[72] 384:128[74]", {"3:2x2", "3:2x2"},
         {{0, 80, 60}, {80, 40, 62}, {120, 80, 64}, {200, 40, 65}}},
        {"swing played a tenth of a beat late stays straight", {{0, 72, 60}, {72, 48, 62}, {120, 72, 64}, {192, 48, 65}},
         "0:64[60] 64:64[62] 128:64[64] 192:64[65] 256:128[72] 384:128[74]", {},
         {{0, 60, 60}, {60, 60, 62}, {120, 60, 64}, {180, 60, 65}}},
        {"dotted eighth and sixteenth", {{0, 90, 60}, {90, 30, 62}, {120, 90, 64}, {210, 30, 65}},
         "0:96[60] 96:32[62] 128:96[64] 224:32[65] 256:128[72] 384:128[74]", {},
         {{0, 90, 60}, {90, 30, 62}, {120, 90, 64}, {210, 30, 65}}},
        {"triplet quarters over two beats", {{0, 80, 60}, {80, 80, 62}, {160, 80, 64}},
         "0:128[60] 85:128[62] 170:128[64] 256:128[72] 384:128[74]", {"3:2x3"},
         {{0, 80, 60}, {80, 80, 62}, {160, 80, 64}}},
        {"straight sixteenths", {{0, 30, 60}, {30, 30, 62}, {60, 30, 64}, {90, 30, 65}, {120, 120, 67}},
         "0:32[60] 32:32[62] 64:32[64] 96:32[65] 128:128[67] 256:128[72] 384:128[74]", {},
         {{0, 30, 60}, {30, 30, 62}, {60, 30, 64}, {90, 30, 65}, {120, 120, 67}}},
        {"a triplet beginning with a rest", {{40, 40, 62}, {80, 40, 64}, {120, 120, 65}},
         "0:r64 42:64[62] 85:64[64] 128:128[65] 256:128[72] 384:128[74]", {"3:2x3"},
         {{40, 40, 62}, {80, 40, 64}, {120, 120, 65}}},
    };
    for (const TBeatCase& c : cases) {
        CConversionDoc doc;
        for (const TPlayed& note : WithLastBeats(c.played))
            doc.Note(0, note.start, note.length, note.pitch);
        CMidiToScoreOptions options;
        options.interpretTuplets = true;
        ASSERT_EQ(doc.Convert(options), 1) << c.name;
        EXPECT_EQ(doc.Voice(0), c.picture) << c.name;
        EXPECT_EQ(Tuplets(doc.Staff()), c.tuplets) << c.name;
        EXPECT_FALSE(doc.Measure(0).HasDurationError()) << c.name;
        EXPECT_EQ(Picture(Sounding(*doc.Score().GetPart(0))), Picture(WithLastBeats(c.heard))) << c.name;
    }
}

TEST(MidiTriplets, OffByDefaultTripletsLandOnTheSixteenthGrid)
{
    CConversionDoc doc;
    for (const TPlayed& note : WithLastBeats({{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 120, 65}}))
        doc.Note(0, note.start, note.length, note.pitch);
    ASSERT_EQ(doc.Convert(CMidiToScoreOptions{}), 1);
    EXPECT_TRUE(Tuplets(doc.Staff()).empty());
    EXPECT_EQ(doc.Voice(0), "0:32[60] 32:64[62] 96:32[64] 128:128[65] 256:128[72] 384:128[74]");
}

TEST(MidiTriplets, AHeldNoteIsTiedThroughTheTripletsAboveIt)
{
    // One voice: a bass note held over the first two beats under triplets, then straight quarters.
    CConversionDoc doc;
    doc.Note(0, 0, 240, 48);
    for (const TPlayed& note : WithLastBeats({{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 120, 65}}))
        doc.Note(0, note.start, note.length, note.pitch);
    CMidiToScoreOptions options;
    options.interpretTuplets = true;
    ASSERT_EQ(doc.Convert(options), 1);
    EXPECT_EQ(doc.Voice(0), "0:64[48,60]~ 42:64[48,62]~ 85:64[48,64]~ 128:128[48,65] 256:128[72] 384:128[74]");
    EXPECT_EQ(Tuplets(doc.Staff()), (std::vector<std::string>{"3:2x3"}));
    const TPlayedNotes heard = Sounding(*doc.Score().GetPart(0));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(Picture({heard.front()}), Picture({{0, 240, 48}})) << Picture(heard);
}

TEST(MidiTriplets, ATripletGridChoiceStillWritesStraightBeatsStraight)
{
    // "1/8 Triplet" ticks "Interpret Tuplets": the triplet beat goes to its grid, the straight one to sixteenths.
    CConversionDoc doc;
    for (const TPlayed& note : WithLastBeats({{0, 40, 60}, {40, 40, 62}, {80, 40, 64}, {120, 30, 65}, {150, 90, 67}}))
        doc.Note(0, note.start, note.length, note.pitch);
    CMidiToScoreOptions options;
    options.noteOnGrid = options.durationGrid = 5;
    options.interpretTuplets = true;
    ASSERT_EQ(doc.Convert(options), 1);
    EXPECT_EQ(doc.Voice(0), "0:64[60] 42:64[62] 85:64[64] 128:32[65] 160:96[67] 256:128[72] 384:128[74]");
    EXPECT_EQ(Tuplets(doc.Staff()), (std::vector<std::string>{"3:2x3"}));
}

TEST(MidiTriplets, RolledChordsAndLateOnsetsAreGatheredOntoTheBeat)
{
    // A chord rolled over a 32nd that straddles a sixteenth's half, and notes a tenth of a beat late: one chord on
    // the beat, each late note on its beat, with triplets interpreted and without.
    for (bool tuplets : {false, true}) {
        CConversionDoc doc;
        doc.Note(0, 6, 114, 48);
        doc.Note(0, 10, 110, 55);
        doc.Note(0, 14, 106, 60);
        doc.Note(0, 20, 100, 64);
        doc.Note(0, 132, 108, 62);  // a tenth late
        doc.Note(0, 252, 60, 64);
        doc.Note(0, 312, 60, 65);   // an offbeat a tenth late
        doc.Note(0, 372, 108, 67);
        CMidiToScoreOptions options;
        options.interpretTuplets = tuplets;
        ASSERT_EQ(doc.Convert(options), 1);
        EXPECT_EQ(doc.Voice(0), "0:128[48,55,60,64] 128:128[62] 256:64[64] 320:64[65] 384:128[67]") << tuplets;
        EXPECT_TRUE(Tuplets(doc.Staff()).empty()) << tuplets;
    }
}

TEST(MidiTriplets, TheTripletGridBesideEachStraightGrid)
{
    struct TCase {
        std::int32_t straight, beat;
        int numerator, denominator;
        std::int32_t triplet, cell;
    };
    const TCase cases[] = {
        {120, 480, 4, 4, 160, 480},  // sixteenths: eighth triplets, a beat each
        {240, 480, 4, 4, 160, 480},  // eighths: eighth triplets too
        {60, 480, 4, 4, 80, 240},    // 32nds: sixteenth triplets, half a beat each
        {120, 480, 3, 4, 160, 480},
        {120, 960, 4, 2, 160, 480},  // a half-note beat holds two cells of eighth triplets
        {120, 240, 6, 8, 80, 240},   // 6/8: sixteenth triplets in an eighth
        {60, 240, 6, 8, 80, 240},    // 6/8 on a 32nd grid: the same
        {480, 480, 4, 4, 0, 0},      // a quarter grid has no triplets beside it
        {25, 100, 4, 4, 0, 0},       // the ticks do not divide by three
    };
    for (const TCase& c : cases) {
        const CTripletGrid grid = TripletGridFor(c.straight, c.beat, c.numerator, c.denominator);
        EXPECT_EQ(grid.triplet, c.triplet) << c.straight << " " << c.numerator << "/" << c.denominator;
        EXPECT_EQ(grid.cell, c.cell) << c.straight << " " << c.numerator << "/" << c.denominator;
    }
}
