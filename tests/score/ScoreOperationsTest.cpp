// The score-wide operations that replace a table or text of the score whole: title and composer, text styles,
// instrument templates and the automatic drum track with its part. Each is checked after the edit, after undo
// and after redo.

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/score/ScoreFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

using scoretest::ScoreDocument;

// Runs one operation in a step and checks `state` before, after, after undo and after redo.
template <class State, class Make>
void CheckStep(ScoreDocument& doc, State state, Make make)
{
    const auto before = state();
    doc.Transaction().Begin(44103);
    ASSERT_TRUE(doc.Transaction().Add(make()));
    doc.Transaction().End();
    const auto after = state();
    EXPECT_NE(after, before) << "the operation changed nothing";
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(state(), before) << "after undo";
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(state(), after) << "after redo";
}

TEST(ScoreOperations, TitleAndComposerChangeTogether)
{
    ScoreDocument doc;
    doc.Score().SetTitle("Sonata");
    doc.Score().SetComposer("Anon.");
    CheckStep(
        doc, [&] { return doc.Score().GetTitle() + "|" + doc.Score().GetComposer(); },
        [&] { return std::make_unique<COpScoreTitleComposer>(&doc.Score(), "Partita", "J. S."); });
    EXPECT_EQ(doc.Score().GetTitle(), "Partita");
}

TEST(ScoreOperations, TextStylesAreReplacedWhole)
{
    ScoreDocument doc;
    CETextStyleMgr styles = doc.Score().GetTextStyles();
    tagETextStyle extra = styles.GetAt(0);
    extra.font.height = -77;
    styles.Add(extra);
    styles.ElementAt(1).colour = 0x0000FF;
    CheckStep(
        doc, [&] { return doc.Score().GetTextStyles(); },
        [&] { return std::make_unique<COpScoreTextStylesChange>(&doc.Score(), styles); });
    EXPECT_EQ(doc.Score().GetTextStyles().GetSize(), styles.GetSize());
}

TEST(ScoreOperations, InstrumentTemplatesAreReplacedWhole)
{
    ScoreDocument doc;
    CInstrumentTemplateTable table = CInstrumentTemplateTable::Empty();
    table.Add();
    table.SetName(0, "Viola");
    table.Add();
    table.SetName(1, "Oboe");
    CheckStep(
        doc, [&] { return doc.Score().GetInstrumentTemplates().ToText(); },
        [&] { return std::make_unique<COpScoreVoicesChange>(&doc.Score(), table); });
    EXPECT_EQ(doc.Score().GetInstrumentTemplates().GetCount(), 2);
    EXPECT_EQ(doc.Score().GetInstrumentTemplates().GetName(1), "Oboe");
}

TEST(ScoreOperations, TheDrumTrackAndItsPartChangeTogether)
{
    ScoreDocument doc;
    CPart* drums = doc.AddPart(1, 1);
    auto state = [&] {
        const CDrumPatternList& list = doc.Score().GetDrumPatterns();
        std::string text = "part " + std::to_string(doc.Score().GetDrumPart() ? doc.Score().GetDrumPart()->GetId() : 0);
        for (int i = 0; i < list.GetCount(); ++i)
            text += " [" + list.GetEntry(i).GetName() + "]";
        return text;
    };
    CDrumPatternList track;
    track.AddFrom("", 0);
    CheckStep(doc, state, [&] { return std::make_unique<COpScoreDrumTrack>(&doc.Score(), &track, drums); });
    EXPECT_EQ(doc.Score().GetDrumPart(), drums);

    // No track resets the list; no part leaves the score without a drum part.
    CheckStep(doc, state, [&] { return std::make_unique<COpScoreDrumTrack>(&doc.Score(), nullptr, nullptr); });
    EXPECT_EQ(doc.Score().GetDrumPart(), nullptr);
}

TEST(ScoreOperations, ARemovedPartStopsBeingTheDrumPart)
{
    ScoreDocument doc;
    CPart* drums = doc.AddPart(1, 1);
    doc.Score().SetDrumTrack(nullptr, drums);
    ASSERT_TRUE(doc.Score().RemovePartAt(1));
    EXPECT_EQ(doc.Score().GetDrumPart(), nullptr);
    // An operation naming a part that is gone gives no drum part rather than a dangling one.
    doc.Score().SetDrumTrack(nullptr, doc.part);
    COpScoreDrumTrack op(&doc.Score(), nullptr, nullptr);
    EXPECT_TRUE(op.Execute());
    auto inverse = op.CreateInverse();
    doc.Score().RemovePartAt(0);
    ASSERT_NE(inverse, nullptr);
    EXPECT_TRUE(inverse->Execute());
    EXPECT_EQ(doc.Score().GetDrumPart(), nullptr);
}

}  // namespace
