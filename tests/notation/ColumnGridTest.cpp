#include <gtest/gtest.h>

#include "notation/BeamChunkData.h"

#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "tests/notation/NotationFixture.h"

namespace {

using namespace notationtest;

constexpr std::int32_t kOwn = 0x80000;
constexpr std::int32_t kLine = kOwn | 32768;  // bottom line of the own staff

// One vertical event whose voices the tests fill; every change re-runs the event's column grid.
class GridDocument : public NotationDocument {
public:
    GridDocument() { event = AddEvent(0, 8000); }

    CStemChunk* AddStem(int slot, std::int32_t code, std::vector<std::int32_t> words, std::int32_t length = 1792,
                        std::int32_t dots = 0)
    {
        auto* stem = new CStemChunk(NewId(), code, dots);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        stem->SetStoredLength(length);
        for (std::int32_t word : words)
            stem->AddNote(NewId(), word);
        return stem;
    }
    CRestChunk* AddRest(int slot, std::int32_t code, std::int32_t word)
    {
        auto* rest = new CRestChunk(NewId(), code, 0);
        EXPECT_TRUE(event->AddVoiceChunk(rest, slot));
        rest->SetVerticalPosition(word);
        return rest;
    }
    void Sharpen(CStemChunk& stem, std::uint8_t accidental = CNoteChunk::kSharp)
    {
        for (int i = 0; i < stem.GetNoteCount(); ++i)
            stem.GetNote(i)->SetAccidental(accidental);
        event->LayoutColumns();
    }

    CVerticalEventChunk* event = nullptr;
};

std::vector<std::int32_t> AccidentalOffsets(const CStemChunk& stem)
{
    std::vector<std::int32_t> offsets;
    for (int i = 0; i < stem.GetNoteCount(); ++i)
        offsets.push_back(stem.GetNote(i)->GetAccidentalOffset());
    return offsets;
}

TEST(ColumnGrid, AUnisonOfOppositeStemsSharesItsHead)
{
    GridDocument doc;
    CStemChunk* up = doc.AddStem(0, 4, {kLine + 4});
    CStemChunk* down = doc.AddStem(1, 4, {kLine + 4}, -1792);
    ASSERT_TRUE(up->CanShareHeads(*down));
    EXPECT_EQ(down->GetXOffset(), 0);
    EXPECT_EQ(up->GetXOffset(), 0) << "the up stem stands at the right edge of the shared head";

    // A further head of the up chord that the down chord does not have: the up chord stands past the down
    // chord's heads instead.
    up->AddNote(doc.NewId(), kLine + 6);
    EXPECT_EQ(up->GetXOffset(), 8);
    EXPECT_EQ(down->GetXOffset(), 0);

    // A dotted up chord draws another head: no sharing, it stands past the down chord's head.
    GridDocument other;
    CStemChunk* plain = other.AddStem(0, 4, {kLine + 4}, -1792);
    CStemChunk* dotted = other.AddStem(1, 4, {kLine + 4}, 1792, 1);
    EXPECT_FALSE(dotted->CanShareHeads(*plain));
    EXPECT_EQ(plain->GetXOffset(), 0);
    EXPECT_EQ(dotted->GetXOffset(), 8);
}

TEST(ColumnGrid, AChordWithASecondPushesTheNextVoiceFourQuarters)
{
    struct Case {
        std::vector<std::int32_t> first;
        std::int32_t offset;
    };
    // Heads on the bottom line, a third above and a second on top of that; the same without the second.
    for (const Case& c : {Case{{kLine, kLine + 3, kLine + 4}, 5}, Case{{kLine, kLine + 3, kLine + 5}, 1}}) {
        GridDocument doc;
        CStemChunk* first = doc.AddStem(0, 4, c.first);
        CStemChunk* second = doc.AddStem(1, 4, {kLine});
        EXPECT_EQ(first->GetXOffset(), 0);
        EXPECT_EQ(second->GetXOffset(), c.offset) << c.first.back() - kLine;
    }
}

TEST(ColumnGrid, AccidentalsAThirdApartStackFromTheTop)
{
    struct Case {
        std::vector<std::int32_t> words;
        std::uint8_t accidental;
        std::vector<std::int32_t> offsets;  // from the lowest note up
        std::int32_t extent;                // reach left of the event: width - offset at most
    };
    const Case cases[] = {
        // Three sharps overlap each other: each moves one sharp width (4) further left, the highest nearest.
        {{kLine, kLine + 2, kLine + 4}, CNoteChunk::kSharp, {-9, -5, -1}, 13},
        // Flats are narrower (3) and reach less far down.
        {{kLine, kLine + 2, kLine + 4}, CNoteChunk::kFlat, {-7, -4, -1}, 10},
        // The lowest clears the highest vertically and shares its column; the middle one moves left.
        {{kLine, kLine + 2, kLine + 6}, CNoteChunk::kSharp, {-1, -5, -1}, 9},
    };
    for (const Case& c : cases) {
        GridDocument doc;
        CStemChunk* stem = doc.AddStem(0, 4, c.words);
        doc.Sharpen(*stem, c.accidental);
        EXPECT_EQ(AccidentalOffsets(*stem), c.offsets) << int(c.accidental) << ' ' << c.words.back() - kLine;
        EXPECT_EQ(stem->GetAccidentalExtent(), c.extent);
    }
}

// The grid reaches 256 steps either side of the bottom line: a full event (a voice in every slot, sharps on the
// chord) near either end of that reach stands as it does in the middle of the staff.
TEST(ColumnGrid, AFullEventAtEitherEndOfTheReachStandsAsInTheMiddle)
{
    struct Placed {
        std::vector<std::int32_t> offsets;  // of the four voices
        std::vector<std::int32_t> accidentals;
    };
    auto place = [](std::int32_t base) {
        GridDocument doc;
        CStemChunk* chord = doc.AddStem(0, 4, {base, base + 3, base + 4});
        CStemChunk* single = doc.AddStem(1, 4, {base});
        CStemChunk* other = doc.AddStem(2, 4, {base + 2}, -1792);
        CRestChunk* rest = doc.AddRest(3, 4, base + 1);
        doc.Sharpen(*chord);
        return Placed{{chord->GetXOffset(), single->GetXOffset(), other->GetXOffset(), rest->GetXOffset()},
                      AccidentalOffsets(*chord)};
    };
    const Placed middle = place(kLine);
    ASSERT_NE(middle.offsets, std::vector<std::int32_t>(4, 0)) << "the fixture crowds nothing";
    ASSERT_NE(middle.accidentals, std::vector<std::int32_t>(3, -1)) << "the sharps do not stack";
    // The top head plus the grid's margin ends 3 steps below the reach; the bottom head less the margin at it.
    for (const std::int32_t base : {kLine + 244, kLine - 251}) {
        const Placed edge = place(base);
        EXPECT_EQ(edge.offsets, middle.offsets) << base - kLine;
        EXPECT_EQ(edge.accidentals, middle.accidentals) << base - kLine;
    }
}

TEST(ColumnGrid, AnAccidentalOfARightHeadStandsLeftOfTheChord)
{
    GridDocument doc;
    CStemChunk* stem = doc.AddStem(0, 4, {kLine, kLine + 1});
    stem->GetNote(1)->SetAccidental(CNoteChunk::kSharp);
    doc.event->LayoutColumns();
    EXPECT_EQ(stem->GetNote(1)->GetColumnOffset(), 4) << "right of the stem, past the left column";
    EXPECT_EQ(stem->GetNote(1)->GetAccidentalOffset(), -1) << "still left of the left-column head below it";
}

TEST(ColumnGrid, ABeamedEighthReservesNoFlagCells)
{
    for (bool beamed : {false, true}) {
        GridDocument doc;
        CStemChunk* eighth = doc.AddStem(0, 5, {kLine});
        auto* beam = new CBeamChunkData(doc.NewId());  // the staff owns it
        beam->SetStaff(doc.Grid().GetStaff(0));
        if (beamed)
            eighth->SetBeam(beam);
        CRestChunk* rest = doc.AddRest(1, 4, kLine + 3);
        doc.event->LayoutColumns();
        if (!beamed) {  // a beam fits the stem's tip to its line
            EXPECT_EQ(eighth->GetFlagTop(), kLine * 256 + 1792);
            EXPECT_EQ(eighth->GetFlagBottom(), kLine * 256 + 1792 - 6 * 256);
        }
        EXPECT_EQ(rest->GetXOffset(), beamed ? 0 : 6) << "the flag reaches 6 quarters right of its stem";
        eighth->SetBeam(nullptr);
    }
}

TEST(ColumnGrid, AStemWithoutNotesLeavesEveryOffsetAtZero)
{
    GridDocument doc;
    CStemChunk* chord = doc.AddStem(0, 4, {kLine, kLine + 1});
    doc.Sharpen(*chord);
    const auto accidentals = AccidentalOffsets(*chord);
    CStemChunk* empty = doc.AddStem(1, 4, {});
    chord->SetXOffset(7);
    empty->SetXOffset(3);
    doc.event->LayoutColumns();
    EXPECT_EQ(chord->GetXOffset(), 0);
    EXPECT_EQ(empty->GetXOffset(), 0);
    EXPECT_EQ(AccidentalOffsets(*chord), accidentals) << "accidental offsets stay as they were";
}

// A lone voice has nothing beside it: it goes back to the event's x, and its accidentals are still placed even when
// only a head other than the first shows one.
TEST(ColumnGrid, ALoneVoiceStandsAtTheEventsXAndStillPlacesItsAccidentals)
{
    GridDocument doc;
    CStemChunk* chord = doc.AddStem(0, 4, {kLine, kLine + 2, kLine + 4});
    chord->SetXOffset(6);
    for (int i = 0; i < chord->GetNoteCount(); ++i)
        chord->GetNote(i)->SetAccidentalOffset(40);
    doc.event->LayoutColumns();
    EXPECT_EQ(chord->GetXOffset(), 0);
    EXPECT_EQ(AccidentalOffsets(*chord), std::vector<std::int32_t>(3, 40)) << "heads without accidentals are left be";

    chord->SetXOffset(6);
    chord->GetNote(2)->SetAccidental(CNoteChunk::kSharp);
    doc.event->LayoutColumns();
    EXPECT_EQ(chord->GetXOffset(), 0);
    EXPECT_EQ(chord->GetNote(2)->GetAccidentalOffset(), -1) << "the top head's sharp stands just left of it";

    GridDocument other;
    CRestChunk* rest = other.AddRest(2, 4, kLine + 3);
    rest->SetXOffset(5);
    other.event->LayoutColumns();
    EXPECT_EQ(rest->GetXOffset(), 0);
}

TEST(ColumnGrid, ScorePartStaffAndMeasureRunEveryEventsGrid)
{
    GridDocument doc;
    CStemChunk* first = doc.AddStem(0, 4, {kLine, kLine + 3, kLine + 4});
    CStemChunk* second = doc.AddStem(1, 4, {kLine});
    second->SetXOffset(0);
    doc.Score().RunColumnGrids();
    EXPECT_EQ(second->GetXOffset(), 5);
    first->SetXOffset(3);
    doc.At(0).RunColumnGrids();
    EXPECT_EQ(first->GetXOffset(), 0);
}

// ---- chord geometry ----

TEST(ChordGeometry, WidthCountsTheColumnsAndAnUnbeamedFlag)
{
    struct Case {
        std::int32_t code;
        std::vector<std::int32_t> words;
        std::int32_t length;
        std::int32_t width;
    };
    for (const Case& c : {Case{5, {kLine, kLine + 1, kLine + 2}, 1792, 8}, Case{4, {kLine}, 1792, 4},
                          Case{5, {kLine}, 1792, 8}, Case{4, {kLine}, -1792, 4}, Case{5, {kLine}, -1792, 4}}) {
        GridDocument doc;
        CStemChunk* stem = doc.AddStem(0, c.code, c.words, c.length);
        stem->SetXOffset(3);
        EXPECT_EQ(stem->GetWidth(), 3 + c.width) << c.code << ' ' << c.words.size() << ' ' << c.length;
    }
}

TEST(ChordGeometry, FlagsSpanFromTheStemEnd)
{
    GridDocument doc;
    CStemChunk* down = doc.AddStem(0, 6, {kLine, kLine + 2}, -1792);
    EXPECT_EQ(down->GetFlagBottom(), kLine * 256 - 1792);
    EXPECT_EQ(down->GetFlagTop(), kLine * 256 - 1792 + 7 * 256);
    CStemChunk* quarter = doc.AddStem(1, 4, {kLine + 6});
    EXPECT_EQ(quarter->GetFlagTop(), 0);
    EXPECT_EQ(quarter->GetFlagBottom(), 0);
}

TEST(ChordGeometry, BeamLevelsGoToOneSide)
{
    struct Case {
        std::int32_t code, previous, next;
        int halfBeam;
        bool neighboursOnly;
        std::int32_t left, right;
    };
    const Case cases[] = {
        {6, 5, 5, 1, false, 1, 2},   // the extra level goes right by default
        {6, 5, 5, 0, false, 2, 1},   // ... left with the other half-beam direction
        {6, 5, 5, 1, true, 1, 1},    // ... to neither side when only neighbours count
        {5, 6, 6, 1, false, 1, 1},   // a stem with fewer levels than both neighbours
        {6, -1, 5, 1, false, 0, 2},  // the first stem: nothing on the left
        {5, 6, -1, 1, false, 1, 0},  // the last stem: nothing on the right
        {7, 5, 7, 1, false, 1, 3},   // levels shared with the next stem
        {6, 5, -1, 1, false, 2, 0},  // the last stem keeps its extra level on its only side
        {6, -1, 5, 0, false, 0, 2},  // ... and so does the first
    };
    for (const Case& c : cases) {
        std::int32_t left = -1;
        std::int32_t right = -1;
        CStemChunk::BeamLevelCounts(c.code, c.previous, c.next, c.halfBeam, c.neighboursOnly, left, right);
        EXPECT_EQ(left, c.left) << c.code << ' ' << c.previous << ' ' << c.next << ' ' << c.halfBeam;
        EXPECT_EQ(right, c.right) << c.code << ' ' << c.previous << ' ' << c.next << ' ' << c.halfBeam;
    }
}

TEST(ChordGeometry, BeamLevelCountsFindTheNeighboursOfTheBeam)
{
    GridDocument doc;
    CVerticalEventChunk* events[3] = {doc.event, doc.AddEvent(0, 12000), doc.AddEvent(0, 16000)};
    const std::int32_t codes[3] = {5, 6, 5};
    auto* beam = new CBeamChunkData(doc.NewId());  // the staff owns it
    beam->SetStaff(doc.Grid().GetStaff(0));
    std::vector<CStemChunk*> stems;
    for (int i = 0; i < 3; ++i) {
        auto* stem = new CStemChunk(doc.NewId(), codes[i], 0);
        ASSERT_TRUE(events[i]->AddVoiceChunk(stem, 0));
        stem->AddNote(doc.NewId(), kLine + 4);
        stem->SetBeam(beam);
        stems.push_back(stem);
    }
    const std::int32_t expected[3][2] = {{0, 1}, {1, 2}, {1, 0}};
    for (int i = 0; i < 3; ++i) {
        std::int32_t left = -1;
        std::int32_t right = -1;
        stems[static_cast<std::size_t>(i)]->GetBeamLevelCounts(left, right, false);
        EXPECT_EQ(left, expected[i][0]) << i;
        EXPECT_EQ(right, expected[i][1]) << i;
    }
    stems[2]->SetBeam(nullptr);
    std::int32_t left = -1;
    std::int32_t right = -1;
    stems[2]->GetBeamLevelCounts(left, right, false);
    EXPECT_EQ(left + right, 0) << "an unbeamed stem has no levels";
    stems[1]->GetBeamLevelCounts(left, right, false);
    EXPECT_EQ(right, 0) << "the next stem left the beam";
    for (CStemChunk* stem : stems)
        stem->SetBeam(nullptr);
}

}  // namespace
