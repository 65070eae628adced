// A transposition of a whole generated score (chords, ties and slurs over barlines, rests, beams and chord symbols
// on every staff) is one step of thousands of changes, many of them folded into earlier changes of the same note:
// undo gives back the very bytes the score saved before, redo the bytes it saved after the transposition.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/transpose/TransposeCommand.h"
#include "editor/transpose/TransposeEngine.h"
#include "midi/Midi.h"
#include "notation/KeySignatureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/EditFixture.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/TwinBytes.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

using edittest::Capture;
using edittest::FirstEnfDifference;
using edittest::WholeState;
using testsupport::TwinBytes;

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

// The generated score of three staves and `columns` columns in a document that records undo steps, with its MIDI
// twin when asked, and the transposition of all its measures as Edit > Transpose runs it.
struct TTransposedDocument {
    CParlivento4Doc document;
    std::vector<CMeasure*> measures;

    TTransposedDocument(int columns, bool twin)
    {
        document.SetScore(std::make_unique<CScore>());
        document.CreateTransaction();
        testsupport::ScoreGeneratorOptions options;
        options.staves = 3;
        options.columns = columns;
        testsupport::GenerateScore(*document.GetScore(), options);
        if (twin) {
            document.SetMidi(std::make_unique<CMidi>());
            document.GetMidi()->AttachScore(document.GetScore());
        }
        const CSystemManager& manager = *document.GetScore()->GetPart(0)->GetSystemManager();
        measures = MeasuresOfRange(manager, 0, manager.GetSystemCount() - 1, -1);
    }
    // One step "Transpose"; answers what the engine answers.
    int Transpose(const Case& c)
    {
        TTransposeRun run;
        run.type = c.type;
        run.oldKey = KeyOf(*measures.front());
        run.newKey = c.type == transpose::kChangeKey ? run.oldKey + c.amount : run.oldKey;
        run.adjustStems = true;
        run.moveRests = true;
        run.transposeSymbols = true;
        CTransposeEngine engine(measures, run);
        COperationTransaction& transaction = *document.GetTransaction();
        transaction.Begin(kTransposeStep);
        const int answer = engine.Transpose(transaction, c.amount, c.direction, false);
        transaction.End();
        return answer;
    }
};

TEST(TransposeWholeScore, UndoAndRedoGiveBackTheSavedBytes)
{
    const Case cases[] = {
        {"key up two fifths", transpose::kChangeKey, 2, transpose::kClosest},
        {"key down three fifths", transpose::kChangeKey, -3, transpose::kDown},
        {"five semitones up", transpose::kChangePitch, 5, transpose::kUp},
    };
    for (const Case& c : cases) {
        TTransposedDocument transposed(48, false);
        CParlivento4Doc& document = transposed.document;
        ASSERT_EQ(transposed.measures.size(), 3u * 48u);

        const WholeState before = Capture(*document.GetScore());
        EXPECT_EQ(transposed.Transpose(c), 1) << c.name;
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

// The twin kept through the transposition plays what a twin built from the transposed score plays; undo gives
// back the twin's bytes from before, redo those from after.
TEST(TransposeWholeScore, TheTwinFollowsTheTranspositionItsUndoAndRedo)
{
    const Case cases[] = {
        {"key up two fifths", transpose::kChangeKey, 2, transpose::kClosest},
        {"five semitones up", transpose::kChangePitch, 5, transpose::kUp},
    };
    for (const Case& c : cases) {
        TTransposedDocument kept(24, true);
        const std::string before = TwinBytes(kept.document.GetMidi());
        ASSERT_FALSE(before.empty()) << c.name;
        kept.Transpose(c);
        const std::string after = TwinBytes(kept.document.GetMidi());
        EXPECT_NE(after, before) << c.name << ": the twin did not follow the transposition";

        TTransposedDocument builtAfter(24, false);
        builtAfter.Transpose(c);
        builtAfter.document.SetMidi(std::make_unique<CMidi>());
        builtAfter.document.GetMidi()->AttachScore(builtAfter.document.GetScore());
        EXPECT_TRUE(TwinBytes(builtAfter.document.GetMidi()) == after)
            << c.name << ": the kept twin plays otherwise than one built from the transposed score";

        COperationStack& stack = kept.document.GetUndoStack();
        ASSERT_TRUE(stack.Undo()) << c.name;
        EXPECT_TRUE(TwinBytes(kept.document.GetMidi()) == before) << c.name << ", undone";
        ASSERT_TRUE(stack.Redo()) << c.name;
        EXPECT_TRUE(TwinBytes(kept.document.GetMidi()) == after) << c.name << ", redone";
    }
}

}  // namespace
