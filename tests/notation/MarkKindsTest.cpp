// Octave lines, trills and tuplets together: kept through a save and a load inside their staff's list of
// spanning objects, and their pieces drawn through the score painter.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/All8Chunk.h"
#include "notation/TrillChunk.h"
#include "notation/TupletChunk.h"
#include "tests/notation/MarkFixture.h"
#include "tests/notation/SpacingRow.h"
#include "tests/render/RenderTestSupport.h"

using namespace notationtest;

namespace {

// Builds one mark of each kind, saves and loads the score, and compares the two texts of
// MarksState. Passing false leaves ids out of both texts, so values, markers, pieces and members
// have to agree but object ids do not.
TEST(MarkKinds, EveryKindRoundTripsInsideItsStaffsSpanningList)
{
    MarkDocument doc;
    doc.AddStem(0, 5000, 0);
    doc.AddStem(1, 3000, 1);
    doc.AddRest(1, 8000, 0);
    auto line = std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kBassa);
    line->SetVoice(1);
    line->SetBasePitch(0x87FF800);
    doc.AddMark(std::move(line), 0, 1000, 1, 9000);
    auto trill = std::make_unique<CTrillChunkData>(doc.NewId());
    trill->SetValue(0x305);
    trill->SetAccidental(32);
    trill->SetHidden(true);
    doc.AddMark(std::move(trill), 0, 4000, 0, 6000);
    auto tuplet = std::make_unique<CTupletChunkData>(doc.NewId());
    tuplet->SetRatio(5, 3, "5:3");
    tuplet->SetEndpoint(0, 0x8800100);
    tuplet->SetEndpoint(1, 0x8800300);
    // From 2000 in the second measure to 100 in the third, the tuplet takes in the stem at 3000
    // and the rest at 8000, but not the stem at 5000 in the first measure.
    doc.AddMark(std::move(tuplet), 1, 2000, 2, 100);
    doc.part->Refresh();
    const std::string before = MarksState(*doc.part, false);
    // These checks pin the text before saving: marks missing from both texts would otherwise still
    // compare equal at the end.
    ASSERT_NE(before.find("al8- voice 1 kind 6 word " + std::to_string(0x87FF800)), std::string::npos) << before;
    // The value is written in decimal, so 0x305 appears as 773. Voice -1 means no single voice was
    // set.
    ASSERT_NE(before.find("tri- voice -1 hidden value 773 accidental 32"), std::string::npos) << before;
    ASSERT_NE(before.find("tup- voice -1 5:3 '5:3'"), std::string::npos) << before;
    // 21504 × 3 / 5 is 12902.4, and the tick count drops the fraction.
    ASSERT_NE(before.find("t12902"), std::string::npos) << "an eighth of a 5:3 group lasts 21504 × 3 / 5\n" << before;
    // Voice 0 starts late in the second measure: its rest follows the tuplet eighth of voice 1 to its left.
    ASSERT_NE(before.find("@8000 t12902 voices"), std::string::npos) << before;

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    EXPECT_EQ(MarksState(*loaded.GetScore()->GetPart(0), false), before);
}


// Checks drawing by comparison: a piece draws itself, Drawn() takes the recorded calls, then the
// test calls the painter directly with arguments worked out by hand, and both recordings must
// match. LayOut() has to run first, since Draw() needs the rectangle it returns.
class MarkDrawing : public rendertest::DrawingTest {
protected:
    // Gives every piece of the mark the span 200..3000 with the lengths of a three-measure line, lays out
    // piece `n` at row x 1000 and answers its rectangle.
    CLayoutRect& LayOut(CMarkChunkData& mark, std::size_t n)
    {
        const auto& pieces = mark.GetSegments();
        // Each piece is 2800 wide and is told how much of the line lies before and after it. With
        // three pieces, the middle one gets 2800 and 2800, the first 0 and 5600, the last 5600 and
        // 0.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->SetSpan(200, 3000);
            pieces[i]->SetLengths(static_cast<std::int32_t>(i) * 2800,
                                  static_cast<std::int32_t>(pieces.size() - 1 - i) * 2800);
        }
        CLayoutContext context;
        context.pool = &pool;
        context.row = &row;
        context.list = &list;
        context.x = 1000;
        context.staffSpacing = 360;
        static_cast<CMarkChunk*>(pieces.at(n))->BuildLayout(context);
        // BuildLayout appends the index of the new rectangle to the list, so the last entry
        // belongs to the piece just laid out.
        return pool[list.back()];
    }
    // What the recording device received, one line per call.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> out;
        for (const auto& call : device.Calls()) {
            std::ostringstream line;
            line << call.kind << ' ' << call.left << ',' << call.top << ',' << call.right << ',' << call.bottom << ' '
                 << call.text.toStdString() << " pen " << call.pen.colour << ' ' << call.textColour;
            for (const QPoint& point : call.points)
                line << ' ' << point.x() << ':' << point.y();
            out.push_back(line.str());
        }
        // Emptying the recorder here lets the next call return only what was drawn since, which
        // keeps the piece's output apart from the reference output.
        device.Clear();
        return out;
    }
    // The pool outlives the document, whose pieces give their rectangles back to it.
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
    SpacingRow row;
    MarkDocument doc;
};

TEST_F(MarkDrawing, OctaveLinePiecesDrawTheirPartOfTheLine)
{
    Begin();
    CAll8ChunkData* line = doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kAlta), 0, 1000,
                                       2, 9000);
    ASSERT_EQ(line->GetSegments().size(), 3u);
    for (std::size_t n : {0u, 1u, 2u}) {
        SCOPED_TRACE(n);
        CLayoutRect& rect = LayOut(*line, n);
        // The last piece runs 360 × 9 / 8 = 405 past its end, giving x2 = 4405; the others stop at
        // 1000 + 3000 = 4000.
        const std::int32_t extension = n == 2 ? 405 : 0;
        EXPECT_EQ(rect.x1, 1200);
        EXPECT_EQ(rect.x2, 4000 + extension);
        line->GetSegments()[n]->Draw(painter, rect, 0x08, 0);
        const auto drawn = Drawn();
        EXPECT_FALSE(drawn.empty());
        painter.PushColour(0x08, -1, 0);
        // Every piece must describe the same whole line, 8805 long. The middle piece, for example,
        // starts it at 1200 - 2800 = -1600 and ends it at 4000 + 2800 + 405 = 7205. The last piece
        // adds no 405 because its x2 already contains it.
        const std::int32_t before = static_cast<std::int32_t>(n) * 2800;
        const std::int32_t after = static_cast<std::int32_t>(2 - n) * 2800 + (n == 2 ? 0 : 405);
        painter.DrawOctaveLine(n == 0, 1200 - before, 1200, rect.x2, rect.x2 + after, CAll8ChunkData::kAboveWord, true);
        painter.PopAll(1);
        EXPECT_EQ(drawn, Drawn());
    }
}

TEST_F(MarkDrawing, TrillPiecesDrawTheSignOnTheFirstPieceAndTheWavyLine)
{
    Begin();
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 1, 9000);
    trill->SetAccidental(128);
    trill->Select();
    for (std::size_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        CLayoutRect& rect = LayOut(*trill, n);
        trill->GetSegments()[n]->Draw(painter, rect, 0x08, 0);
        const auto drawn = Drawn();
        EXPECT_FALSE(drawn.empty());
        painter.PushColour(0x09, -1, 0);  // drawn as selected, since the trill is
        // The first piece sees the line end at 4000 + 3205 = 7205, counted from 1200; the second
        // sees it run from -1600 to 4405. Both give a length of 6005.
        const std::int32_t after = n == 0 ? 2800 + 405 : 0;
        painter.DrawTrill(n == 0, 1200 - static_cast<std::int32_t>(n) * 2800, 1200, rect.x2, rect.x2 + after,
                          CTrillChunkData::kDefaultWord, 128);
        painter.PopAll(1);
        EXPECT_EQ(drawn, Drawn());
    }
}

TEST_F(MarkDrawing, TupletPiecesDrawTheBracketInTheDocumentsStyle)
{
    Begin();
    CTupletChunkData* tuplet = doc.AddMark(std::make_unique<CTupletChunkData>(doc.NewId()), 0, 1000, 1, 9000);
    tuplet->SetRatio(5, 3, "5:3");
    tuplet->SetEndpoint(0, 0x8800200);
    tuplet->SetEndpoint(1, 0x8800900);
    // The bracket style is an option of the document, not a value of the tuplet, so it is set on
    // the score's settings before the pieces draw.
    doc.Score().GetDocumentSettings()->SetOptionInt(CTupletChunkData::kStyleOption, CTupletChunkData::kRound);
    // A tuplet reaches further than the other marks: 405 plus 202 (202.5 cut to an integer) makes
    // 607.
    const std::int32_t extension = 360 * 9 / 8 + 360 * 9 / 16;
    for (std::size_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        CLayoutRect& rect = LayOut(*tuplet, n);
        EXPECT_EQ(rect.x2, 4000 + (n == 1 ? extension : 0));
        // The rectangle leaves 512 of room beyond each endpoint word, on the outer sides of the
        // lower and the higher one.
        EXPECT_EQ(rect.y1, 0x8800200 - 512);
        EXPECT_EQ(rect.y2, 0x8800900 + 512);
        tuplet->GetSegments()[n]->Draw(painter, rect, 0x08, 0);
        const auto drawn = Drawn();
        EXPECT_FALSE(drawn.empty());
        painter.PushColour(0x08, -1, 0);
        const std::int32_t after = n == 0 ? 2800 + extension : 0;
        painter.DrawTupletBracket(1200 - static_cast<std::int32_t>(n) * 2800, 0x8800200, 1200, rect.x2,
                                  rect.x2 + after, 0x8800900, "5:3", CTupletChunkData::kRound);
        painter.PopAll(1);
        EXPECT_EQ(drawn, Drawn());
    }
}

}  // namespace

namespace {

// Each kind with values other than its defaults, over a stem in voice slot 1.
struct KindCase {
    const char* name;
    // Adds the mark to the given document and returns it; the staff keeps the mark, so the caller
    // must not delete it.
    std::function<CMarkChunkData*(MarkDocument&)> make;
    // The text expected in the undo list after the mark is deleted, compared letter for letter.
    const char* step;
};

std::vector<KindCase> KindCases()
{
    return {
        {"octave bassa",
         [](MarkDocument& doc) {
             auto line = std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kBassa);
             line->SetVoice(1);
             line->SetBasePitch(0x87FF000);
             line->SetHidden(true);
             return doc.AddMark(std::move(line), 0, 1000, 1, 9000);
         },
         "Delete ottava baso"},
        {"octave alta",
         [](MarkDocument& doc) {
             // This case stays inside one measure, so its only piece is both first and last; the
             // other cases span two measures.
             return doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kAlta), 0, 1000, 0,
                                9000);
         },
         "Delete ottava alto"},
        {"trill",
         [](MarkDocument& doc) {
             auto trill = std::make_unique<CTrillChunkData>(doc.NewId());
             trill->SetVoice(1);
             trill->SetValue(0x1C9);
             trill->SetAccidental(192);
             trill->SetBasePitch(0x8800600);
             return doc.AddMark(std::move(trill), 0, 1000, 1, 9000);
         },
         "Delete trill"},
        {"tuplet",
         [](MarkDocument& doc) {
             auto tuplet = std::make_unique<CTupletChunkData>(doc.NewId());
             tuplet->SetVoice(1);
             tuplet->SetRatio(5, 3, "five");
             tuplet->SetEndpoint(0, 0x8800100);
             tuplet->SetEndpoint(1, 0x8800700);
             tuplet->SetHidden(true);
             return doc.AddMark(std::move(tuplet), 0, 1000, 1, 9000);
         },
         "Delete tuplet"},
    };
}

// Deletes through a piece, not through the mark, and expects the mark, its pieces and both markers
// to go in a single undo step.
TEST(MarkKinds, DeletingAPieceDeletesTheMarkAndUndoBringsBackEverything)
{
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.name);
        MarkDocument doc;
        // The stem lies at 5000 in slot 1, between the markers of every case, so each mark must
        // find exactly one member whether it is bound to voice 1 or not.
        doc.AddStem(0, 5000, 1);
        CMarkChunkData* mark = c.make(doc);
        const std::string before = doc.State();
        ASSERT_EQ(mark->GetMembers().size(), 1u);

        EXPECT_TRUE(mark->GetSegments().back()->DeleteWithUndo(doc.Transaction()));
        const std::string after = doc.State();
        EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
        EXPECT_EQ(after.find("[ #"), std::string::npos) << "the markers went with it\n" << after;
        ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
        EXPECT_EQ(doc.Stack().FillListBox(57643).front(), c.step);

        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(doc.State(), before);
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(doc.State(), after);
        // The second undo shows that redo recorded enough to restore the mark again, not just to
        // remove it.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(doc.State(), before);
    }
}

TEST(MarkKinds, APastedCopyTakesTheValuesItsKindCopies)
{
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.name);
        MarkDocument doc;
        CMarkChunkData* mark = c.make(doc);
        CPasteMap map;
        // Maps each source measure to itself, so the copy lands in the original's measures and
        // only the offset of 100 separates them: the begin marker moves from 1000 to 1100.
        const auto same = [](const CMeasure* measure) { return const_cast<CMeasure*>(measure); };
        std::uint32_t id = 0;
        doc.CheckMarkUndoRedo([&] { id = mark->PasteCopy(&doc.Staff(), doc.Transaction(), map, same, 100); });
        // The copy is looked up by id because undo and redo have run since the paste, and an
        // object pointer from the first run might no longer be valid.
        const auto* copy = dynamic_cast<const CMarkChunkData*>(doc.Staff().FindLongChunkById(id));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, mark);
        EXPECT_EQ(copy->GetVoice(), mark->GetVoice());
        EXPECT_EQ(copy->GetKind(), mark->GetKind());
        EXPECT_EQ(copy->GetBeginMarker()->GetPosition(), 1100);
        if (const auto* line = dynamic_cast<const CAll8ChunkData*>(copy)) {
            EXPECT_EQ(line->GetBasePitch(), line->IsAlta() ? CAll8ChunkData::kAboveWord : CAll8ChunkData::kBottomWord)
                << "the position word starts at the default";
        }
        if (const auto* trill = dynamic_cast<const CTrillChunkData*>(copy)) {
            // 0x1C9 is 457; its low six bits leave 9, and the higher bits are not copied.
            EXPECT_EQ(trill->GetValueWord(), 0x1C9 & 0x3F) << "the speed only";
        }
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(copy)) {
            EXPECT_EQ(tuplet->GetActual(), 5);
            EXPECT_EQ(tuplet->GetNormal(), 3);
            EXPECT_EQ(tuplet->GetText(), "five");
        }
    }
}

// Goes through the creating functions instead of AddMark, so the mark and its markers must
// themselves be part of the undo step.
TEST(MarkKinds, InsertingWithUndoMakesTheMarkAndItsMarkers)
{
    MarkDocument doc;
    doc.AddStem(1, 5000);
    std::uint32_t id = 0;  // the object itself is made again by redo
    const std::string after = doc.CheckMarkUndoRedo(
        [&] {
            CTupletChunkData* made = CreateTupletWithUndo(doc.Transaction(), &doc.At(0), 2000, &doc.At(1), 8000);
            ASSERT_NE(made, nullptr);
            id = made->GetId();
        },
        44081);
    // A new tuplet starts as 3:2 with the text 3 and no voice of its own.
    EXPECT_NE(after.find("tup- #" + std::to_string(id) + " voice -1 3:2 '3'"), std::string::npos) << after;
    EXPECT_NE(after.find("| tup[ "), std::string::npos);
    // The stem at 5000 in the second measure joins as member, its eighth shortened to 21504 × 2 /
    // 3 = 14336 ticks.
    EXPECT_NE(after.find("members c1@5000s0t14336"), std::string::npos) << after;
    doc.CheckMarkUndoRedo(
        [&] { EXPECT_NE(CreateOctaveLineWithUndo(doc.Transaction(), &doc.At(0), 0, &doc.At(0), 100, 6), nullptr); });
    doc.CheckMarkUndoRedo(
        [&] { EXPECT_NE(CreateTrillWithUndo(doc.Transaction(), &doc.At(1), 0, &doc.At(2), 100), nullptr); });
    // Each check ends in the redone state, so all three marks are still on the staff.
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 3);
}

class TupletHandles : public MarkDrawing {};

// Drags one handle to 0x8800500 in each style and compares both endpoint words. Where a word is
// expected to stay at 0x8801000, that is the default it started with.
TEST_F(TupletHandles, TheFlatStyleMovesBothWordsAndTheBeamedOnlyTheDraggedOne)
{
    Begin();
    struct Case {
        std::int32_t style;
        bool endHandle;
        std::int32_t begin;
        std::int32_t end;
    };
    const Case cases[] = {
        {CTupletChunkData::kFlat, true, 0x8800500, 0x8800500},
        {CTupletChunkData::kBeamed, true, 0x8801000, 0x8800500},
        {CTupletChunkData::kBeamed, false, 0x8800500, 0x8801000},
        {CTupletChunkData::kNone, false, 0x8800500, 0x8800500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << c.endHandle);
        // Each case gets a fresh document, so words moved or styles set by one case cannot reach
        // the next.
        MarkDocument local;
        local.Score().GetDocumentSettings()->SetOptionInt(CTupletChunkData::kStyleOption, c.style);
        CTupletChunkData* tuplet = local.AddMark(std::make_unique<CTupletChunkData>(local.NewId()), 0, 1000, 0, 9000);
        CTupletChunk* piece = static_cast<CTupletChunk*>(tuplet->GetSegments()[0]);
        CLayoutRect& rect = LayOut(*tuplet, 0);
        CEditHandlePool handles;
        std::vector<std::int32_t> made;
        piece->AddHandles(handles, made, rect);
        ASSERT_EQ(made.size(), 2u) << "a one-piece tuplet has both handles";
        // The begin handle is made first and the end handle second, with subIndex 1 and 2.
        CEditHandle& handle = handles[made[c.endHandle ? 1 : 0]];
        EXPECT_EQ(handle.subIndex, c.endHandle ? 2 : 1);
        // The end handle sits 405 + 202 = 607 to the right of its marker and carries that distance
        // in reserved[0]; the begin handle has none.
        EXPECT_EQ(handle.reserved[0], c.endHandle ? 360 * 9 / 8 + 360 * 9 / 16 : 0);
        const CLongChunkEnd* marker = c.endHandle ? tuplet->GetEndMarker() : tuplet->GetBeginMarker();
        // Adding the handle's own distance to the marker's x aims the drag straight up or down,
        // leaving the height as the only intended change.
        const auto x = static_cast<std::int32_t>(marker->GetX()) + handle.reserved[0];
        local.Transaction().Begin(44090);
        piece->MoveHandle(handle, x, 0x8800500, &local.Transaction());
        local.Transaction().End();
        EXPECT_EQ(tuplet->GetParam(0), c.begin);
        EXPECT_EQ(tuplet->GetParam(1), c.end);
        // One undo must restore both words, even in the styles where a single drag changed both.
        ASSERT_TRUE(local.Stack().Undo());
        EXPECT_EQ(tuplet->GetParam(0), CTupletChunkData::kDefaultWord);
        EXPECT_EQ(tuplet->GetParam(1), CTupletChunkData::kDefaultWord);
        // The rectangle goes back to the shared pool before the local document ends, and the list
        // is emptied so that no index of a returned rectangle stays in it.
        piece->ReleaseLayout();
        list.clear();
    }
}

}  // namespace
