// Text blocks: the line edits of in-place typing, the "text" record, the fallback of a style the score does not
// have, and the text edits with undo.

#include <gtest/gtest.h>

#include "notation/TextChunk.h"
#include "notation/TextLines.h"
#include "tests/notation/MeasureChunkStates.h"
#include "undo/TextOperations.h"

namespace {

using namespace notationtest;

// Builds a block of several lines in one expression, which the tests use both as input and as the
// new text of an edit.
CTextLines Block(std::vector<std::string> lines, std::int32_t style)
{
    CTextLines block;
    block.lines = std::move(lines);
    block.style = style;
    return block;
}

TEST(TextLines, SplitAndJoinGiveTheLinesBack)
{
    CTextLines block("Allegro", 2);
    // The column comes first and the line second, both counted from 0: a split at 3 leaves "All"
    // and moves "egro" to a new line.
    block.SplitLine(3, 0);
    EXPECT_EQ(block.lines, (std::vector<std::string>{"All", "egro"}));
    block.JoinWithNextLine(0);
    EXPECT_EQ(block.lines, (std::vector<std::string>{"Allegro"}));
    EXPECT_EQ(block.style, 2);

    // A split of a middle line moves the later lines down; past the end it makes an empty line.
    CTextLines three = Block({"a", "bc", "d"}, 0);
    // Column 9 lies beyond the two characters of "bc", so the split happens at its end and the new
    // line is empty.
    three.SplitLine(9, 1);
    EXPECT_EQ(three.lines, (std::vector<std::string>{"a", "bc", "", "d"}));
    // Joining the last line and deleting outside the text change nothing.
    three.JoinWithNextLine(3);
    three.DeleteChar(5, 1);
    three.DeleteChar(0, 7);
    EXPECT_EQ(three.lines, (std::vector<std::string>{"a", "bc", "", "d"}));
    // Index 1 is the second character, so the "c" goes and "b" stays.
    three.DeleteChar(1, 1);
    EXPECT_EQ(three.lines[1], "b");
}

TEST(TextLines, EmptyMeansEveryLineEmpty)
{
    EXPECT_TRUE(CTextLines().IsEmpty());
    EXPECT_TRUE(Block({"", ""}, 0).IsEmpty());
    // A block with no lines at all counts as empty, just like one that holds only empty lines.
    EXPECT_TRUE(Block({}, 0).IsEmpty());
    EXPECT_FALSE(Block({"", "x"}, 0).IsEmpty());
}

class TextBlocks : public ::testing::Test {
protected:
    TextBlocks() : doc(1, 2) {}

    CTextChunk* AddText(int column, std::int32_t position, const CTextLines& lines)
    {
        // The measure takes ownership of the chunk, and the returned pointer is borrowed. There is
        // no undo step, so this text is part of the state from which a test starts.
        auto* text = new CTextChunk(doc.NewId());
        text->SetPosition(position);
        text->SetLines(lines);
        doc.At(column).AddChunk(text);
        return text;
    }

    NotationDocument doc;
};

TEST_F(TextBlocks, TheRecordKeepsLinesStyleAndWord)
{
    CTextChunk* text = AddText(0, 4096, Block({"Allegro", "ma non troppo"}, 3));
    text->SetWord(0x8800600);
    AddText(1, 0, Block({}, 0));  // a record of no lines reads back as a block without lines
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    // The states are compared without ids, because the loaded score has ids of its own.
    EXPECT_EQ(ChunkState(*loaded.GetScore()->GetPart(0), false), ChunkState(*doc.part, false));
    const auto* back = dynamic_cast<const CTextChunk*>(loaded.GetScore()->GetPart(0)->GetSystemManager()
                                                           ->GetSystem(1)->GetMeasure(0)->GetChunks().front());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Lines().lines.empty());
    EXPECT_TRUE(back->Lines().IsEmpty());
}

TEST_F(TextBlocks, AStyleOutsideTheTableFallsBackToStyleZeroOnLoad)
{
    // Styles are counted from 0, so count - 1 is the last one in the table and count the first one
    // outside it.
    const int count = doc.Score().GetTextStyles().GetSize();
    ASSERT_GT(count, 1);
    AddText(0, 0, Block({"in range"}, count - 1));
    AddText(0, 100, Block({"beyond"}, count));
    AddText(0, 200, Block({"far beyond"}, 0xFFFF));
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    const auto& chunks = loaded.GetScore()->GetPart(0)->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks();
    ASSERT_EQ(chunks.size(), 3u);
    // The chunks come back in order of position, 0, 100 and 200, so the index tells which block is
    // meant.
    EXPECT_EQ(dynamic_cast<const CTextChunk&>(*chunks[0]).Lines().style, count - 1);
    EXPECT_EQ(dynamic_cast<const CTextChunk&>(*chunks[1]).Lines().style, 0);
    EXPECT_EQ(dynamic_cast<const CTextChunk&>(*chunks[2]).Lines().style, 0);
}

TEST_F(TextBlocks, ARemovedStyleFallsBackToStyleZeroWithUndo)
{
    CTextChunk* kept = AddText(0, 0, Block({"kept"}, 1));
    CTextChunk* reset = AddText(0, 8000, Block({"reset"}, 2));
    // Both blocks are told that style 2 is gone, in one step. Only the block that uses this style
    // changes, and the other keeps style 1.
    const std::string after = CheckChunkSteps(doc, [&] {
        kept->ResetStyleWithUndo(doc.Transaction(), 2);
        reset->ResetStyleWithUndo(doc.Transaction(), 2);
    });
    EXPECT_EQ(kept->Lines().style, 1);
    EXPECT_EQ(reset->Lines().style, 0);
    EXPECT_EQ(reset->Lines().lines, (std::vector<std::string>{"reset"}));
}

TEST_F(TextBlocks, EditsWithUndo)
{
    CTextChunk* text = AddText(0, 1000, Block({"Allegro"}, 1));
    // A new block, its text, a style, a copy in the next measure, and the deletion of the original.
    CheckChunkSteps(doc, [&] {
        CTextChunk* made = CreateTextWithUndo(doc.Transaction(), &doc.At(1), 500);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetWord(), CTextChunk::kDefaultWord);
        // The transaction is passed as a pointer here because null is allowed, as the last part of
        // this test shows.
        made->SetTextWithUndo(&doc.Transaction(), Block({"dolce", "espressivo"}, 0));
    });
    CheckChunkSteps(doc, [&] { text->ApplyStyleWithUndo(doc.Transaction(), 4); });
    CPasteMap map;
    CheckChunkSteps(doc, [&] { EXPECT_NE(text->PasteCopy(&doc.At(1), doc.Transaction(), map, {}), 0u); });
    // The map records the source's id, under which the copy's id can be found.
    EXPECT_EQ(map.count(text->GetId()), 1u);
    CheckChunkSteps(doc, [&] { text->DeleteWithUndo(doc.Transaction()); });

    // Without a transaction the block is copied in at once.
    CTextChunk* plain = AddText(1, 9000, CTextLines());
    // With no transaction nothing is recorded for undo, and the new lines are in the block when
    // the call returns.
    plain->SetTextWithUndo(nullptr, Block({"rit."}, 0));
    EXPECT_EQ(plain->Lines().lines, (std::vector<std::string>{"rit."}));
}

TEST_F(TextBlocks, TheMeasuredBlockHangsFromItsWord)
{
    CTextChunk* text = AddText(0, 0, Block({"Allegro", "ma non troppo"}, 0));
    CRecordingDevice device;
    // The width and height come from this measurement, so it has to run before BuildLayout, which
    // turns them into the rectangle.
    text->MeasureText(device, doc.Score().GetTextStyles());
    ASSERT_GT(text->GetWidth(), 0);
    ASSERT_GT(text->GetHeight(), 0);
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &pool;
    context.list = &list;
    context.headWidth = 64;
    text->BuildLayout(context);
    ASSERT_EQ(list.size(), 1u);
    const CLayoutRect& rect = pool[list[0]];
    EXPECT_EQ(rect.x2 - rect.x1, text->GetWidth());
    // The word gives the larger y value, and the block extends from there towards smaller ones.
    EXPECT_EQ(rect.y2, static_cast<std::int32_t>(CTextChunk::kDefaultWord));
    // The height is converted to the word's scale at 512 to 64, so a height of 10 covers 80.
    EXPECT_EQ(rect.y2 - rect.y1, text->GetHeight() * 512 / 64);
    text->ReleaseLayout();  // the pool goes before the score
}

}  // namespace
