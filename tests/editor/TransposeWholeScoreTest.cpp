// A transposition of a whole generated score (chords, ties and slurs over barlines, rests, beams and chord symbols
// on every staff) is one step of thousands of changes, many of them folded into earlier changes of the same note:
// undo gives back the very bytes the score saved before, redo the bytes it saved after the transposition.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/transpose/TransposeCommand.h"
#include "editor/transpose/TransposeEngine.h"
#include "notation/KeySignatureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/EditFixture.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

using edittest::Capture;
using edittest::FirstEnfDifference;
using edittest::WholeState;

constexpr std::int32_t kTransposeStep = 44184;

int KeyOf(const CMeasure& measure)
{
    const CKeySignatureChunk* key = measure.GetKeySignature();
    return !key ? 0 : key->IsFlats() ? -static_cast<int>(key->GetCount()) : static_cast<int>(key->GetCount());
}

struct Case {
    const char* name;
    int type;
    int amount;  // fifths for a key change, semitones for a pitch change
    int direction;
};

TEST(TransposeWholeScore, UndoAndRedoGiveBackTheSavedBytes)
{
    const Case cases[] = {
        {"key up two fifths", transpose::kChangeKey, 2, transpose::kClosest},
        {"key down three fifths", transpose::kChangeKey, -3, transpose::kDown},
        {"five semitones up", transpose::kChangePitch, 5, transpose::kUp},
    };
    for (const Case& c : cases) {
        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        COperationTransaction& transaction = document.CreateTransaction();
        testsupport::ScoreGeneratorOptions options;
        options.staves = 3;
        options.columns = 48;
        testsupport::GenerateScore(*document.GetScore(), options);
        const CSystemManager& manager = *document.GetScore()->GetPart(0)->GetSystemManager();
        const std::vector<CMeasure*> measures = MeasuresOfRange(manager, 0, manager.GetSystemCount() - 1, -1);
        ASSERT_EQ(measures.size(), 3u * 48u);

        TTransposeRun run;
        run.type = c.type;
        run.oldKey = KeyOf(*measures.front());
        run.newKey = c.type == transpose::kChangeKey ? run.oldKey + c.amount : run.oldKey;
        run.adjustStems = true;
        run.moveRests = true;
        run.transposeSymbols = true;
        CTransposeEngine engine(measures, run);

        const WholeState before = Capture(*document.GetScore());
        transaction.Begin(kTransposeStep);
        EXPECT_EQ(engine.Transpose(transaction, c.amount, c.direction, false), 1) << c.name;
        transaction.End();
        const WholeState after = Capture(*document.GetScore());
        EXPECT_NE(after.enf, before.enf) << c.name << ": the transposition changed nothing";
        COperationStack& stack = document.GetUndoStack();
        ASSERT_EQ(stack.GetUndoCount(), 1u) << c.name;

        ASSERT_TRUE(stack.Undo()) << c.name;
        const WholeState undone = Capture(*document.GetScore());
        EXPECT_EQ(undone.enf, before.enf) << c.name << ", undone: " << FirstEnfDifference(undone, before);
        ASSERT_TRUE(stack.Redo()) << c.name;
        const WholeState redone = Capture(*document.GetScore());
        EXPECT_EQ(redone.enf, after.enf) << c.name << ", redone: " << FirstEnfDifference(redone, after);
        ASSERT_TRUE(stack.Undo()) << c.name;
        EXPECT_EQ(Capture(*document.GetScore()).enf, before.enf) << c.name << ", undone again";
    }
}

}  // namespace
