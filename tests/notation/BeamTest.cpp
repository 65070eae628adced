// Beams: members and segments, the level tables that place partial beams, the beam line and the fitted stems,
// copy selection, the end-word operation, drawing, and the "bea-" record.

#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BeamTipsKeepColumns.h"
#include "tests/notation/BeamFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "undo/BeamOperations.h"
#include "undo/MultiOperation.h"

using namespace beamtest;

namespace {

using TLevels = CBeamChunk::TLevels;

// Left and right levels of the stems of a segment (entries 1..n of its table).
std::vector<std::pair<int, int>> StemLevels(const CBeamChunk& segment)
{
    std::vector<std::pair<int, int>> out;
    const auto& levels = segment.GetLevels();
    for (std::size_t k = 1; k + 1 < levels.size(); ++k)
        out.emplace_back(levels[k].left, levels[k].right);
    return out;
}

struct LevelCase {
    const char* name;
    std::vector<std::int32_t> codes;
    std::vector<std::int32_t> dots;
    std::int32_t halfBeam;  // of the stem at index 1
    std::vector<std::pair<int, int>> expected;
};

TEST(BeamLevels, EachStemsEntryHoldsItsXInEverySegment)
{
    BeamDocument doc(1, 3);
    // Two stems in the first column, one in the second, two in the third: each segment's entries follow its stems.
    const std::vector<CStemChunk*> stems = {doc.AddStem(0, 8000, 5), doc.AddStem(0, 24000, 5), doc.AddStem(1, 12000, 5),
                                            doc.AddStem(2, 4000, 5), doc.AddStem(2, 20000, 5)};
    CBeamChunkData* beam = doc.Beam(stems);
    {
        // As a load lays beams out: tips that keep the stems' directions move no stem, and the layout keeps the
        // x it read of each for the tables.
        const CBeamTipsKeepColumns keep;
        beam->RelayoutSegments();
    }
    const std::vector<CBeamChunk*> segments = beam->GetBeamSegments();
    ASSERT_EQ(segments.size(), 3u);
    for (const CBeamChunk* segment : segments) {
        const auto& levels = segment->GetLevels();
        ASSERT_EQ(levels.size(), segment->GetStems().size() + 2);
        for (std::size_t k = 0; k < segment->GetStems().size(); ++k)
            EXPECT_EQ(levels[k + 1].x, segment->GetStems()[k]->GetStemX()) << "stem " << k;
    }
}

TEST(BeamLevels, PartialBeamsPointToTheSideTheRulesGive)
{
    const LevelCase cases[] = {
        {"eighth-sixteenth-eighth points its stub right", {5, 6, 5}, {0, 0, 0}, 1, {{0, 1}, {1, 2}, {1, 0}}},
        {"with half-beam direction 0 it points left", {5, 6, 5}, {0, 0, 0}, 0, {{0, 1}, {2, 1}, {1, 0}}},
        {"a dotted eighth and sixteenth at the segment end stub left", {5, 6}, {1, 0}, 1, {{0, 1}, {2, 0}}},
        {"also with half-beam direction 0", {5, 6}, {1, 0}, 0, {{0, 1}, {2, 0}}},
        {"a sixteenth first in the segment stubs right", {6, 5}, {0, 0}, 0, {{0, 2}, {1, 0}}},
        {"equal levels need no stub", {6, 6, 6}, {0, 0, 0}, 1, {{0, 2}, {2, 2}, {2, 0}}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        BeamDocument doc;
        std::vector<CStemChunk*> stems;
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            stems.push_back(doc.AddStem(0, 4000 + 6000 * static_cast<std::int32_t>(i), c.codes[i], 32772, c.dots[i]));
        stems[1]->SetParam(CStemChunk::kParamHalfBeam, c.halfBeam);
        CBeamChunkData* beam = doc.Beam(stems);
        ASSERT_EQ(beam->GetBeamSegments().size(), 1u);
        EXPECT_EQ(StemLevels(*beam->GetBeamSegments()[0]), c.expected);
    }
}

TEST(BeamLevels, TheExportersSeeTheLevelsTowardEachNeighbour)
{
    struct Case {
        std::int32_t halfBeam;
        bool neighboursOnly;
        std::int32_t left;
        std::int32_t right;
    };
    for (const Case& c : {Case{1, false, 1, 2}, Case{0, false, 2, 1}, Case{1, true, 1, 1}}) {
        BeamDocument doc;
        CStemChunk* a = doc.AddStem(0, 4000, 5);
        CStemChunk* b = doc.AddStem(0, 10000, 6);
        CStemChunk* e = doc.AddStem(0, 16000, 5);
        b->SetParam(CStemChunk::kParamHalfBeam, c.halfBeam);
        std::int32_t left = -1;
        std::int32_t right = -1;
        b->GetBeamLevelCounts(left, right, c.neighboursOnly);
        EXPECT_EQ(std::pair(left, right), std::pair(0, 0)) << "not beamed";
        doc.Beam({a, b, e});
        b->GetBeamLevelCounts(left, right, c.neighboursOnly);
        EXPECT_EQ(std::pair(left, right), std::pair(c.left, c.right)) << c.halfBeam << ' ' << c.neighboursOnly;
        a->GetBeamLevelCounts(left, right, c.neighboursOnly);
        EXPECT_EQ(std::pair(left, right), std::pair(0, 1)) << "the first stem has no left neighbour";
    }
}

TEST(BeamSegments, ABeamHasOneSegmentPerMeasureFromItsFirstStemToItsLast)
{
    BeamDocument doc(1, 3);
    CStemChunk* late = doc.AddStem(0, 24000, 5);
    CStemChunk* early = doc.AddStem(1, 8000, 5);
    CBeamChunkData* beam = doc.Beam({early, late});  // sorted by column and position
    ASSERT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{late, early}));
    std::vector<CBeamChunk*> segments = beam->GetBeamSegments();
    ASSERT_EQ(segments.size(), 2u) << "across the barline: two segments";
    EXPECT_EQ(segments[0]->GetMeasure(), &doc.At(0));
    EXPECT_EQ(segments[1]->GetMeasure(), &doc.At(1));
    EXPECT_EQ(late->GetBeamSegment(), segments[0]);
    EXPECT_EQ(early->GetBeamSegment(), segments[1]);
    EXPECT_EQ(segments[0]->GetId(), beam->GetId()) << "a segment answers its beam's id";

    const std::int32_t width = doc.At(0).GetSystem()->GetWidth();
    EXPECT_EQ(segments[0]->GetBeginX(), late->GetStemX());
    EXPECT_EQ(segments[0]->GetEndX(), width);
    EXPECT_EQ(segments[1]->GetBeginX(), 0);
    EXPECT_EQ(segments[1]->GetEndX(), early->GetStemX());
    EXPECT_EQ(segments[1]->GetLengthBefore(), width - late->GetStemX());
    EXPECT_EQ(segments[0]->GetLengthAfter(), early->GetStemX());
    EXPECT_EQ(beam->GetBeamLength(), width - late->GetStemX() + early->GetStemX());
    // Each segment's table knows the member beyond its edge.
    EXPECT_EQ(segments[0]->GetLevels().back(), (TLevels{width - late->GetStemX(), 1, 0, 1, false}));
    EXPECT_EQ(segments[1]->GetLevels().front(), (TLevels{0, 0, 1, 1, false}));

    // A measure without stems between them still gets a segment, which keeps the pieces it already had.
    CStemChunk* last = doc.AddStem(2, 3000, 5);
    beam->AddStem(last);
    const std::vector<CBeamChunk*> three = beam->GetBeamSegments();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], segments[0]);
    EXPECT_EQ(three[1], segments[1]);
    EXPECT_EQ(three[2]->GetMeasure(), &doc.At(2));

    // Taking the stems out again drops the segments no longer reached.
    beam->RemoveStem(last);
    EXPECT_EQ(beam->GetBeamSegments().size(), 2u);
    EXPECT_EQ(last->GetBeam(), nullptr);
    EXPECT_EQ(last->GetBeamSegment(), nullptr);
    EXPECT_TRUE(doc.At(2).GetChunks().size() == 1u) << "only the event is left in the last measure";
    beam->RemoveStem(late);
    beam->RemoveStem(early);
    EXPECT_TRUE(beam->GetSegments().empty());
    EXPECT_FALSE(beam->IsInUse());
    EXPECT_TRUE(beam->IsHidden()) << "a beam without stems counts as hidden";
}

TEST(BeamSegments, AStemJoinsOneBeamOnlyAndLeavesItWhenItGoes)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5);
    CStemChunk* b = doc.AddStem(0, 9000, 5);
    CStemChunk* c = doc.AddStem(0, 14000, 5);
    CBeamChunkData* first = doc.Beam({a, b});
    CBeamChunkData* second = doc.Beam({c});
    b->SetBeam(second);
    EXPECT_EQ(first->GetStems(), (std::vector<CStemChunk*>{a}));
    EXPECT_EQ(second->GetStems(), (std::vector<CStemChunk*>{b, c}));
    EXPECT_EQ(second->GetNextStem(b), c);
    EXPECT_EQ(second->GetPreviousStem(b), nullptr);
    EXPECT_EQ(second->GetNextStem(a), nullptr) << "not a member";
    EXPECT_TRUE(second->IsLastMember(c));
    EXPECT_TRUE(b->IsBeamStart());

    // A stem that is deleted leaves its beam and segment; the beam goes on with the rest.
    c->DetachFromEvent(true);
    EXPECT_EQ(second->GetStems(), (std::vector<CStemChunk*>{b}));
    EXPECT_TRUE(second->GetBeamSegments()[0]->GetStems() == TArenaVector<CStemChunk*>{b});
    // A beam that is deleted clears its stems' links and fitted lengths.
    const std::int32_t stored = b->GetStoredLength();
    second->Delete(nullptr);
    EXPECT_EQ(b->GetBeam(), nullptr);
    EXPECT_EQ(b->GetBeamSegment(), nullptr);
    EXPECT_EQ(b->GetStemLength(), stored);
}

TEST(BeamLine, StemsAreFittedToTheLineAndReachTheFarBandFromTheOtherSide)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5, 32772);
    CStemChunk* b = doc.AddStem(0, 9000, 6, 32790);  // above the line: it points down, against the first stem
    CStemChunk* c = doc.AddStem(0, 14000, 5, 32776);
    b->SetStoredLength(-1792);
    CBeamChunkData* beam = doc.Beam({a, b, c});
    beam->SetStartPosition(Own(32772) * 256 + 1792);
    beam->SetEndPosition(Own(32780) * 256);
    beam->RelayoutSegments();
    const std::int32_t length = beam->GetBeamLength();
    ASSERT_EQ(length, c->GetStemX() - a->GetStemX());
    auto tip = [&](const CStemChunk* stem) {
        const double offset = stem->GetStemX() - a->GetStemX();
        return beam->GetStartWord() -
               static_cast<std::int32_t>(offset * (-1.0 / length) * (beam->GetEndWord() - beam->GetStartWord()));
    };
    EXPECT_EQ(a->GetStemLength(), 1792);
    EXPECT_EQ(c->GetStemLength(), tip(c) - Own(32776) * 256);
    // The down sixteenth is fitted from its lowest note and lengthened by 2 × 375 - 188 downward.
    EXPECT_EQ(b->GetStemLength(), tip(b) - Own(32790) * 256 - 562);
    EXPECT_TRUE(b->IsStemDown());
    EXPECT_EQ(b->GetStoredLength(), -1792) << "the stored length stays";

    // The start word's staff bits travel to the end word.
    beam->SetStartPosition(0x20801000);
    EXPECT_EQ(static_cast<std::uint32_t>(beam->GetEndWord()) & CBeamChunkData::kStaffBits, 0x20000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(beam->GetEndWord()) & ~CBeamChunkData::kStaffBits,
              static_cast<std::uint32_t>(Own(32780) * 256) & ~CBeamChunkData::kStaffBits);
}

TEST(BeamLine, AGraceEighthFromTheOtherSideIsLengthenedByHalf)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5);
    CStemChunk* b = doc.AddStem(0, 9000, 5, 32790);
    b->GetOwnerEvent()->SetGrace(true);
    CBeamChunkData* beam = doc.Beam({a, b});
    beam->SetStartPosition(Own(32780) * 256);
    beam->SetEndPosition(Own(32780) * 256);
    beam->RelayoutSegments();
    EXPECT_EQ(b->GetStemLength(), Own(32780) * 256 - Own(32790) * 256 - 93);
}

// A chord of two notes six steps apart (no heads change sides) between two single eighths on a horizontal line:
// the stem reaches the line from the chord's far note, whichever way it was stored, and the same tip given again
// leaves it as it is. A line that passes between the chord's notes lets no tip lie on it: the chord keeps its
// stored direction and its stem spans the chord, crossing the line.
TEST(BeamLine, AStemFittedAgainToTheSameLineStaysAsItIs)
{
    struct TCase {
        const char* name;
        std::int32_t line;  // step of the horizontal line
        bool storedUp;
        bool up;
        bool straddles;  // the line passes between the chord's notes
    };
    constexpr std::int32_t kLow = 32770;
    constexpr std::int32_t kHigh = 32776;
    const TCase cases[] = {
        {"line above a stored down chord", 32782, false, true, false},
        {"line below a stored up chord", 32764, true, false, false},
        {"line on the lowest note", kLow, true, false, false},
        {"line through a stored up chord", 32773, true, true, true},
        {"line through a stored down chord", 32773, false, false, true},
        {"line on the highest note of a stored down chord", kHigh, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        BeamDocument doc;
        CStemChunk* a = doc.AddStem(0, 4000, 5, c.line > kLow ? c.line - 4 : c.line + 4);
        CStemChunk* chord = doc.AddStem(0, 9000, 5, kLow);
        chord->AddNote(doc.NewId(), Own(kHigh));
        CStemChunk* b = doc.AddStem(0, 14000, 5, c.line > kLow ? c.line - 4 : c.line + 4);
        for (CStemChunk* stem : {a, b})
            stem->SetStoredLength(c.line > kLow ? 1792 : -1792);
        chord->SetStoredLength(c.storedUp ? 1792 : -1792);
        CBeamChunkData* beam = doc.Beam({a, chord, b});
        const std::int32_t line = Own(c.line) * 256;
        beam->SetStartPosition(line);
        beam->SetEndPosition(line);
        beam->RelayoutSegments();

        const std::int32_t length = chord->GetStemLength();
        EXPECT_EQ(chord->IsStemDown(), !c.up);
        EXPECT_EQ(a->IsStemDown(), b->IsStemDown()) << "the outer stems lie on one side";
        // The stem line runs from the far note to the line, or through the chord when the line crosses it.
        const std::int32_t top = chord->GetTopWord(false);
        const std::int32_t bottom = chord->GetBottomWord(false);
        if (c.straddles) {
            EXPECT_LE(bottom, line);
            EXPECT_GE(top, line);
        } else {
            EXPECT_EQ(c.up ? top : bottom, line);
            EXPECT_EQ(c.up ? bottom : top, (c.up ? Own(kLow) : Own(kHigh)) * 256) << "from the far note";
        }

        // Again, through the beam and straight to the stem: nothing moves.
        beam->RelayoutSegments();
        EXPECT_EQ(chord->GetStemLength(), length);
        EXPECT_EQ(chord->IsStemDown(), !c.up);
        chord->SetBeamTip(line);  // a horizontal line's tip at every stem
        EXPECT_EQ(chord->GetStemLength(), length);
        EXPECT_EQ(chord->GetStoredLength(), c.storedUp ? 1792 : -1792) << "the stored length stays";
    }
}

// A quarter in a beam has no bands of its own: beamed from the other side it is shortened by 188 units, which may
// turn a short stem over; its heads then stand on the side of the direction it ends with.
TEST(BeamLine, AStemTurnedByTheReachToTheFarBandLaysItsHeadsOutForItsNewDirection)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5, 32772);
    CStemChunk* quarter = doc.AddStem(0, 9000, 4, 32772);
    a->SetStoredLength(1792);
    quarter->SetStoredLength(-1792);
    CBeamChunkData* beam = doc.Beam({a, quarter});
    beam->SetStartPosition(Own(32780) * 256);
    beam->SetEndPosition(Own(32772) * 256 - 100);  // just below the quarter's head: it points down
    beam->RelayoutSegments();
    EXPECT_FALSE(a->IsStemDown());
    EXPECT_EQ(quarter->GetStemLength(), -100 + 188);
    EXPECT_TRUE(quarter->HasLeftHeads()) << "the head of an up stem stands left of it";
    EXPECT_FALSE(quarter->HasRightHeads());
}

// The same through edits: beaming and fitting a chord the joining line passes through, then a drag of the line's
// end through that chord, each undone and redone, give the stems back at the same lengths and directions each time
// (the snapshot lays the beam out again each time it is taken).
TEST(BeamLine, ALineThroughAChordComesBackTheSameAfterUndoAndRedo)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5, 32772);
    CStemChunk* chord = doc.AddStem(0, 9000, 6, 32776);
    chord->AddNote(doc.NewId(), Own(32790));  // across the line a join starts from, 16 steps up
    chord->SetStoredLength(-1792);
    CStemChunk* b = doc.AddStem(0, 14000, 5, 32774);
    const std::string fitted = doc.CheckEdit([&] {
        CBeamChunkData* made = CreateBeamDataWithUndo(doc.Transaction(), &doc.StaffAt());
        made->AssociateAndFitWithUndo(doc.Transaction(), {a, chord, b});
    });
    CBeamChunkData* beam = chord->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(chord->GetTopWord(false), beam->GetStartWord()) << "turned up, it ends on the horizontal line";
    EXPECT_EQ(chord->GetBottomWord(false), Own(32776) * 256) << "from its far note";
    EXPECT_EQ(doc.State(), fitted) << "a second layout changes nothing";

    // The end dragged down: the line now passes between the chord's notes.
    const std::string dragged =
        doc.CheckEdit([&] { beam->SetEndPositionWithUndo(doc.Transaction(), Own(32770) * 256); });
    EXPECT_EQ(chord->GetStemLength(), -562) << "the chord keeps its stored direction and reaches the far band";
    EXPECT_EQ(b->GetStemLength(), Own(32770) * 256 - Own(32774) * 256 - 187) << "the last stem turned under the line";
    EXPECT_EQ(doc.State(), dragged);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.State(), fitted);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(chord->GetBeam(), nullptr);
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(doc.State(), fitted);
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(doc.State(), dragged);
}

TEST(BeamLine, FitAndFlipChooseTheWordsFromTheChordsWithUndo)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5, 32772);
    CStemChunk* b = doc.AddStem(0, 9000, 5, 32780);  // above the staff: pushes the line up
    CStemChunk* c = doc.AddStem(0, 14000, 5, 32776);
    c->SetStoredLength(-1792);  // the last stem points the other way: it is flipped
    CBeamChunkData* beam = doc.Beam({a, b, c});
    doc.CheckEdit([&] { beam->FitStems(doc.Transaction()); });
    EXPECT_EQ(c->GetStoredLength(), 1792);
    EXPECT_EQ(beam->GetStartWord(), (Own(32780) + 3) << 8);
    EXPECT_EQ(beam->GetEndWord(), (Own(32780) + 3) << 8);
    EXPECT_EQ(a->GetStemLength(), ((Own(32780) + 3) << 8) - Own(32772) * 256) << "horizontal: every tip on it";

    // Flipping mirrors each end about the middle of its chord; doing it twice gives the words back.
    const std::int32_t start = beam->GetStartWord();
    const std::int32_t end = beam->GetEndWord();
    doc.CheckEdit([&] { a->FlipWithUndo(doc.Transaction(), false); });  // the first stem flips its beam
    EXPECT_EQ(beam->GetStartWord(), 2 * Own(32772) * 256 - start);
    EXPECT_EQ(beam->GetEndWord(), 2 * Own(32776) * 256 - end);
    EXPECT_EQ(a->GetStoredLength(), 1792) << "the stem's own length stays";
    doc.Transaction().Begin(44000);
    b->FlipWithUndo(doc.Transaction(), false);  // a middle stem does nothing
    EXPECT_EQ(beam->GetStartWord(), 2 * Own(32772) * 256 - start);
    beam->FlipWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(beam->GetStartWord(), start);
    EXPECT_EQ(beam->GetEndWord(), end);
}

// Beaming stems one join at a time and then fitting the line gives what joining them all and fitting at once gives:
// the stems' tips and directions (a tip on the unset line may turn a stem at each join), the words, the spans and
// the level tables. Each case gives the stems' codes, their notes and the stems that point down before.
TEST(BeamLine, JoiningAllThenFittingMatchesJoiningOneByOne)
{
    struct TCase {
        const char* name;
        std::vector<std::int32_t> codes;
        std::vector<std::vector<std::int32_t>> notes;  // steps of each stem's chord
        std::vector<bool> down;
    };
    const TCase cases[] = {
        {"two eighths on the staff", {5, 5}, {{32772}, {32774}}, {false, false}},
        {"a high note pushes the line", {5, 5, 5}, {{32772}, {32780}, {32776}}, {false, false, false}},
        {"the last stem points the other way", {5, 5, 5}, {{32772}, {32774}, {32776}}, {false, false, true}},
        {"all down", {5, 5}, {{32776}, {32774}}, {true, true}},
        {"chords across the unset line", {5, 5, 5}, {{32776, 32790}, {32772}, {32778, 32792}}, {false, false, false}},
        {"sixteenths and an eighth", {6, 5, 6, 6}, {{32770}, {32788}, {32772, 32779}, {32775}}, {true, false, false, true}},
    };
    // The stems with their lengths, then every beam of the staff with its words, length, spans and levels.
    const auto capture = [](BeamDocument& doc, const std::vector<CStemChunk*>& stems) {
        std::ostringstream out;
        for (const CStemChunk* stem : stems)
            out << "stem " << stem->GetStemLength() << ' ' << stem->GetStoredLength() << '\n';
        for (int i = 0; i < doc.StaffAt().GetSpanningCount(); ++i) {
            const auto* beam = dynamic_cast<const CBeamChunkData*>(doc.StaffAt().GetSpanning(i));
            if (!beam)
                continue;
            out << "beam " << beam->GetStartWord() << ' ' << beam->GetEndWord() << ' ' << beam->GetBeamLength();
            for (const CBeamChunk* segment : beam->GetBeamSegments()) {
                out << " | " << segment->GetBeginX() << ' ' << segment->GetEndX();
                for (const TLevels& levels : segment->GetLevels())
                    out << ' ' << levels.x << ':' << levels.own << ':' << levels.left << ':' << levels.right;
            }
            out << '\n';
        }
        return out.str();
    };
    for (const TCase& test : cases) {
        const auto build = [&test](BeamDocument& doc) {
            std::vector<CStemChunk*> stems;
            for (std::size_t i = 0; i < test.codes.size(); ++i) {
                CStemChunk* stem = doc.AddStem(0, 4000 + 5000 * static_cast<std::int32_t>(i), test.codes[i],
                                               test.notes[i].front());
                for (std::size_t n = 1; n < test.notes[i].size(); ++n)
                    stem->AddNote(doc.NewId(), Own(test.notes[i][n]));
                if (test.down[i])
                    stem->SetStoredLength(-1792);
                stems.push_back(stem);
            }
            doc.At(0).UpdateVerticalEvents();
            return stems;
        };
        BeamDocument oneByOne;
        const std::vector<CStemChunk*> single = build(oneByOne);
        const std::string unbeamed = oneByOne.State();
        oneByOne.Transaction().Begin(44000);
        CBeamChunkData* beam = CreateBeamDataWithUndo(oneByOne.Transaction(), &oneByOne.StaffAt());
        ASSERT_NE(beam, nullptr);
        for (CStemChunk* stem : single)
            beam->AssociateWithUndo(oneByOne.Transaction(), stem);
        beam->FitStems(oneByOne.Transaction());
        oneByOne.Transaction().End();

        BeamDocument atOnce;
        const std::vector<CStemChunk*> all = build(atOnce);
        ASSERT_EQ(atOnce.State(), unbeamed);
        atOnce.Transaction().Begin(44000);
        CreateBeamDataWithUndo(atOnce.Transaction(), &atOnce.StaffAt())
            ->AssociateAndFitWithUndo(atOnce.Transaction(), all);
        atOnce.Transaction().End();
        EXPECT_EQ(capture(atOnce, all), capture(oneByOne, single)) << test.name;

        const std::string beamed = atOnce.State();
        EXPECT_EQ(beamed, oneByOne.State()) << test.name;
        EXPECT_TRUE(atOnce.Stack().Undo());
        EXPECT_EQ(atOnce.State(), unbeamed) << test.name << ": after undo";
        // Redo replays the joins and the words without the fit's relayout, so a stem across the line may come back
        // turned (a tip on the line is not stable for such a chord); the two ways come back alike.
        EXPECT_TRUE(atOnce.Stack().Redo());
        EXPECT_TRUE(oneByOne.Stack().Undo());
        EXPECT_TRUE(oneByOne.Stack().Redo());
        EXPECT_EQ(atOnce.State(), oneByOne.State()) << test.name << ": after redo";
    }
}

// A fitted beam keeps the same room above (below) the chord it comes nearest to, however many levels it draws:
// each level past the first stacks a band toward the heads, so the line moves away by one level spacing each.
TEST(BeamLine, FittedBandsOfEveryLevelKeepClearOfTheChordTops)
{
    struct TCase {
        std::int32_t code;  // of the stem with the chord that reaches toward the beam
        bool down;
    };
    const TCase cases[] = {{5, false}, {6, false}, {7, false}, {5, true}, {6, true}, {7, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.down ? " down" : " up"));
        BeamDocument doc;
        const std::int32_t low = c.down ? 32766 : 32772;
        CStemChunk* a = doc.AddStem(0, 4000, 5, c.down ? 32776 : 32772);
        CStemChunk* b = doc.AddStem(0, 9000, c.code, low);
        b->AddNote(doc.NewId(), Own(low + 4));  // a chord: its top (bottom) note lies on the beam's side
        b->AddNote(doc.NewId(), Own(c.down ? low - 8 : low + 10));
        CStemChunk* d = doc.AddStem(0, 14000, 5, 32774);
        if (c.down)
            for (CStemChunk* stem : {a, b, d})
                stem->SetStoredLength(-1792);
        CBeamChunkData* beam = doc.Beam({a, b, d});
        doc.Transaction().Begin(44000);
        beam->FitStems(doc.Transaction());
        doc.Transaction().End();
        ASSERT_EQ(beam->GetStartWord(), beam->GetEndWord()) << "the chord sets both ends";
        const std::int32_t line = beam->GetStartWord();
        const std::int32_t deepest = (c.code - 5) * 375 + 187;  // from the line to the far edge of the last band
        // Head edges lie one step from the note's place.
        const std::int32_t room = c.down ? (b->GetLowestWord() - 1) * 256 - (line + deepest)
                                         : (line - deepest) - (b->GetHighestWord() + 1) * 256;
        EXPECT_EQ(room, 3 * 256 - 256 - 187) << "the room of a one-level beam";
    }
}

TEST(BeamLine, DragsOfOneEndFoldIntoOneOperation)
{
    BeamDocument doc;
    CBeamChunkData* beam = doc.Beam({doc.AddStem(0, 4000, 5), doc.AddStem(0, 9000, 5)});
    auto run = [](CMultiOperation& step, std::unique_ptr<COperation> op) {
        EXPECT_TRUE(op->Execute());
        step.Add(std::move(op));
    };
    CMultiOperation drag(44000);
    run(drag, std::make_unique<COpBeamPitchEx>(beam, true, 0x8801100));
    run(drag, std::make_unique<COpBeamPitchEx>(beam, true, 0x8801200));
    run(drag, std::make_unique<COpBeamPitchEx>(beam, true, 0x8801300));
    EXPECT_EQ(drag.GetCount(), 1u) << "one operation per drag";
    run(drag, std::make_unique<COpBeamPitchEx>(beam, false, 0x8800900));
    EXPECT_EQ(drag.GetCount(), 2u) << "the other end does not fold";
    EXPECT_EQ(beam->GetStartWord(), 0x8801300);
    EXPECT_EQ(beam->GetEndWord(), 0x8800900);
    // Through the undo stack, a drag is undone in one move.
    doc.Transaction().Begin(44000);
    for (std::int32_t word : {0x8801400, 0x8801500, 0x8801600})
        beam->SetStartPositionWithUndo(doc.Transaction(), word);
    doc.Transaction().End();
    EXPECT_EQ(beam->GetStartWord(), 0x8801600);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(beam->GetStartWord(), 0x8801300) << "back to where the drag began";

    // The handles of the first and last segments drive the two words.
    CEditHandlePool pool;
    CLayoutRectPool rects;
    std::vector<std::int32_t> list;
    CBeamChunk* segment = beam->GetBeamSegments()[0];
    CLayoutContext context;
    context.pool = &rects;
    context.list = &list;
    segment->BuildLayout(context);
    CLayoutRect* rect = segment->GetFirstLayoutRect();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->x1, segment->GetBeginX());
    EXPECT_EQ(rect->x2, segment->GetEndX());
    std::vector<std::int32_t> handles;
    segment->AddHandles(pool, handles, *rect);
    ASSERT_EQ(handles.size(), 2u) << "the only segment has both handles";
    EXPECT_EQ(pool[handles[0]].y, beam->GetStartWord());
    EXPECT_EQ(pool[handles[1]].y, beam->GetEndWord());
    doc.CheckEdit([&] { segment->MoveHandle(pool[handles[1]], 0, 0x8801800, &doc.Transaction()); });
    EXPECT_EQ(beam->GetEndWord(), 0x8801800);
    for (std::int32_t index : handles)
        pool[index].Release();
    segment->ReleaseLayout();
}

TEST(BeamCopy, ABeamIsCopiedWithTwoOfItsStems)
{
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5);
    CStemChunk* b = doc.AddStem(0, 9000, 5);
    CStemChunk* c = doc.AddStem(0, 14000, 5);
    CBeamChunkData* beam = doc.Beam({a, b, c});
    EXPECT_FALSE(beam->IsCopySelected());
    b->SetCopySelected(true);
    EXPECT_FALSE(beam->IsCopySelected()) << "one stem is not enough";
    c->SetCopySelected(true);
    EXPECT_TRUE(beam->IsCopySelected());
}

TEST(BeamRecord, BeamsAndTheirStemsRoundTripThroughTheStaffsList)
{
    BeamDocument doc(2, 3);
    CStemChunk* a = doc.AddStem(0, 24000, 5);
    CStemChunk* b = doc.AddStem(1, 8000, 6);
    CBeamChunkData* beam = doc.Beam({a, b});
    beam->SetStartPosition(0x8801234);
    beam->SetEndPosition(0x8800F00);
    doc.Beam({doc.AddStem(2, 2000, 7, 32770, 0, 1), doc.AddStem(2, 9000, 7, 32770, 0, 1)}, 1);
    const std::string before = doc.State(false);

    CModelDocument loaded;
    ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
    BeamDocument copy;
    CPart* part = loaded.GetScore()->GetPart(0);
    ASSERT_NE(part, nullptr);
    CStaff* staff = part->GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff->GetSpanningCount(), 1);
    auto* read = dynamic_cast<CBeamChunkData*>(staff->GetSpanning(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetStartWord(), 0x8801234);
    EXPECT_EQ(read->GetEndWord(), 0x8800F00);
    ASSERT_EQ(read->GetStemCount(), 2);
    EXPECT_EQ(read->GetFirstStem()->GetBeam(), read);
    EXPECT_EQ(read->GetBeamSegments().size(), 2u) << "segments are built when the part refreshes";
    copy.part = part;
    EXPECT_EQ(copy.State(false), before);
    copy.part = nullptr;
}

}  // namespace

namespace {

class BeamDrawing : public rendertest::DrawingTest {
protected:
    // Lays out a segment at the x origin of its measure in the row, and draws it.
    CLayoutRect* Lay(CLongChunk& segment, std::int32_t measureX)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.list = &list;
        context.x = measureX;
        context.staffSpacing = 360;
        segment.BuildLayout(context);
        return segment.GetFirstLayoutRect();
    }
    std::vector<CRecordingDevice::TCall> Polygons() const { return device.CallsOf(CRecordingDevice::kPolygon); }
    static void ExpectSame(const std::vector<CRecordingDevice::TCall>& drawn,
                           const std::vector<CRecordingDevice::TCall>& expected)
    {
        ASSERT_EQ(drawn.size(), expected.size());
        for (std::size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i].points, expected[i].points) << "band " << i;
    }

    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(BeamDrawing, BandsRunBetweenStemsWithTheStubOnTheHalfBeamSide)
{
    Begin();
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 4000, 5);
    CStemChunk* b = doc.AddStem(0, 10000, 6);
    CStemChunk* c = doc.AddStem(0, 16000, 5);
    CBeamChunkData* beam = doc.Beam({a, b, c});
    CBeamChunk* segment = beam->GetBeamSegments()[0];
    CLayoutRect* rect = Lay(*segment, 1000);
    ASSERT_NE(rect, nullptr);
    segment->Draw(painter, *rect, 0x08, 0);
    const auto drawn = Polygons();
    device.Clear();

    const std::int32_t length = beam->GetBeamLength();
    const std::int32_t origin = rect->x1;
    const std::int32_t xa = 1000 + a->GetStemX();
    const std::int32_t xb = 1000 + b->GetStemX();
    const std::int32_t xc = 1000 + c->GetStemX();
    const std::int32_t stub = 360 * 9 / 8;
    auto bands = [&](int levels, std::int32_t from, std::int32_t to) {
        painter.DrawBeamBands(levels, length, 0, origin, from, to, CBeamChunkData::kDefaultWord, false, false);
    };
    painter.PushColour(0x08, -1, 0);
    bands(1, xa, xb);
    bands(1, xb, xc);
    bands(2, xb, xb + stub);  // the sixteenth's second band: a stub to the right
    painter.PopAll(1);
    ExpectSame(drawn, Polygons());
    EXPECT_EQ(drawn.size(), 4u);
    segment->ReleaseLayout();
}

TEST_F(BeamDrawing, AMeasureWithoutStemsIsCrossedByTheSharedBands)
{
    Begin();
    BeamDocument doc;
    CStemChunk* a = doc.AddStem(0, 24000, 6);
    CStemChunk* c = doc.AddStem(2, 6000, 5);
    CBeamChunkData* beam = doc.Beam({a, c});
    const std::vector<CBeamChunk*> segments = beam->GetBeamSegments();
    ASSERT_EQ(segments.size(), 3u);
    CBeamChunk* middle = segments[1];
    EXPECT_TRUE(middle->GetStems().empty());
    ASSERT_EQ(middle->GetLevels().size(), 2u);
    EXPECT_EQ(middle->GetLevels()[0].right, 2);
    EXPECT_EQ(middle->GetLevels()[1].left, 1);
    CLayoutRect* rect = Lay(*middle, 5000);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->x2 - rect->x1, doc.At(1).GetSystem()->GetWidth());
    middle->Draw(painter, *rect, 0x08, 0);
    const auto drawn = Polygons();
    device.Clear();
    painter.PushColour(0x08, -1, 0);
    painter.DrawBeamBands(1, beam->GetBeamLength(), 0, rect->x1 - middle->GetLengthBefore(), rect->x1, rect->x2,
                          CBeamChunkData::kDefaultWord, false, false);
    painter.PopAll(1);
    ExpectSame(drawn, Polygons());
    EXPECT_EQ(drawn.size(), 1u);
    middle->ReleaseLayout();
}

}  // namespace

namespace {

// A part's refresh builds a beam just before the earliest of its stems' columns is refreshed, whatever the order
// the stems were listed in; a stem in another staff's measure leaves the beam to be built before any column.
TEST(BeamFirstColumn, IsTheEarliestColumnOfItsStems)
{
    BeamDocument doc(2, 3);
    CStemChunk* late = doc.AddStem(2, 100, 5);
    CStemChunk* early = doc.AddStem(1, 900, 5);
    EXPECT_EQ(doc.Beam({late, early})->GetFirstColumnBuilt(), 1);
    CStemChunk* own = doc.AddStem(2, 500, 5);
    CStemChunk* elsewhere = doc.AddStem(0, 500, 5, 32772, 0, 1);
    EXPECT_EQ(doc.Beam({own, elsewhere})->GetFirstColumnBuilt(), CLongChunkData::kColumnUnknown);
    EXPECT_EQ(doc.Beam({})->GetFirstColumnBuilt(), 0) << "a beam without stems reads no measure";
}

}  // namespace
