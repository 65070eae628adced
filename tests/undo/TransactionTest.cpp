/*
 * Drives edits through a document's transaction and undo stack and checks what each leaves behind.
 * An operation built against a live node is executed and recorded by Add; the outermost End pushes
 * the collected children as one step, which Undo and Redo then run backward and forward over the
 * same nodes. The tests read the result from node values, step counts, the modified flag and the
 * number of edit hook calls. The last ones check the string table that names the steps and the id
 * counter that a document's transactions share.
 */
#include "undo/OperationTransaction.h"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Strings.h"
#include "platform/Warnings.h"
#include "score/EnfRecordFactory.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationStack.h"
#include "tests/undo/UndoFixture.h"

namespace {

using namespace undotest;

// A score document over the small fixture score, with its transaction, counting autosave edits.
struct CDocFixture {
    CDocFixture()
    {
        document.AttachScorePathRoot(&s.score);
        // The hook captures this, so a fixture has to stay where it was constructed.
        document.SetEditHook([this] { ++edits; });
        document.CreateTransaction();
    }
    COperationTransaction& Transaction() { return *document.GetTransaction(); }
    COperationStack& Stack() { return document.GetUndoStack(); }
    // One step that sets the chunk's value.
    void Step(std::int32_t nameId, int value)
    {
        // A single Begin and End pair is also the outermost one, so each call pushes exactly one
        // step. The old value is read from the chunk when the operation is built, so successive
        // steps chain: 0 to 1, 1 to 2.
        Transaction().Begin(nameId);
        EXPECT_TRUE(Transaction().Add(s.Op({s.chunk}, value, COperation::kNoMerge)));
        Transaction().End();
    }

    // Declared before the document, so it is built first and destroyed last: the document is
    // handed a pointer to this score.
    CSmallScore s;
    CParlivento4Doc document;
    int edits = 0;
};

// Collects the warnings reported while it lives.
struct CWarningRecorder {
    CWarningRecorder()
    {
        previous = platform::SetWarningHandler([this](const std::string& text) { warnings.push_back(text); });
    }
    // The installed handler captures this, so it has to be replaced before the warnings vector
    // goes away. Putting the previous one back also lets recorders nest, as long as they end in
    // reverse order.
    ~CWarningRecorder() { platform::SetWarningHandler(previous); }
    std::vector<std::string> warnings;
    platform::WarningHandler previous;
};

TEST(Transaction, ANestedStepKeepsTheOuterName)
{
    CDocFixture f;
    f.Transaction().Begin(44043);
    f.Transaction().Begin(44040);
    EXPECT_TRUE(f.Transaction().Add(f.s.Op({f.s.chunk}, 3)));
    // Takes the depth from 2 to 1 only; the change stays in the open step and the inner id 44040
    // is dropped.
    f.Transaction().End();
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u) << "nothing is pushed before the outermost End";
    f.Transaction().End();
    ASSERT_EQ(f.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(f.Stack().FillListBox(COperationStack::kUndoCommand), (std::vector<std::string>{"Delete selection"}));
    EXPECT_TRUE(f.document.IsModified());
    EXPECT_FALSE(f.Transaction().IsOpen());
}

TEST(Transaction, AnEmptyStepIsNotPushedAndLeavesTheModifiedFlag)
{
    CDocFixture f;
    f.Transaction().Begin(44001);
    f.Transaction().End();
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_FALSE(f.document.IsModified());
    EXPECT_EQ(f.edits, 0);
    f.Transaction().End();  // a stray End changes nothing
    // Were the depth to fall to -1 here, the next Begin would only bring it back to 0 and its step
    // would not count as open.
    EXPECT_EQ(f.Transaction().GetDepth(), 0);
}

TEST(Transaction, RefusedOperationsAreNotRecorded)
{
    CDocFixture f;
    EXPECT_FALSE(f.Transaction().Add(f.s.Op({f.s.chunk}, 3))) << "no step is open";
    // Without an open step Add must not even execute the operation, since nothing could undo the
    // change.
    EXPECT_EQ(f.s.chunk->value, 0);
    f.Transaction().Begin(44001);
    // Built while the child is still attached, because the constructor reads the old value from
    // the live node.
    auto gone = f.s.Op({f.s.chunk, f.s.child}, 9);
    CFixtureScore::RemoveChild(f.s.chunk, f.s.child);
    // Drops the targets found at construction, so Execute has to look the path up by id again and
    // finds no child 6 under chunk 5.
    gone->ForgetResolved();
    EXPECT_FALSE(f.Transaction().Add(std::move(gone)));
    f.Transaction().End();
    // The refused operation was the only one, so the step is empty and End pushes nothing.
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
}

TEST(Transaction, AbortRestoresAndClosesEveryLevel)
{
    CDocFixture f;
    f.s.chunk->value = 1;
    f.Transaction().Begin(44114);
    f.Transaction().Add(f.s.Op({f.s.chunk}, 2, COperation::kNoMerge));
    f.Transaction().Begin(44114);
    f.Transaction().Add(f.s.Op({f.s.otherChunk}, 7));
    f.Transaction().Add(f.s.Op({f.s.chunk}, 3, COperation::kNoMerge));
    // One Abort closes both levels and undoes newest first: the chunk goes 3 to 2, the other chunk
    // 7 to 0, the chunk 2 to 1. Oldest first would leave the chunk at 2. The two chunk changes
    // stay separate children because they are marked kNoMerge.
    f.Transaction().Abort();
    EXPECT_EQ(f.s.chunk->value, 1);
    EXPECT_EQ(f.s.otherChunk->value, 0);
    EXPECT_EQ(f.Transaction().GetDepth(), 0);
    EXPECT_FALSE(f.Transaction().IsOpen());
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);

    f.Step(44001, 5);  // the next Begin opens a fresh step
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(f.s.chunk->value, 5);
}

TEST(Transaction, WithoutAStackChangesApplyAndNothingIsRecorded)
{
    CSmallScore s;
    CParlivento4Doc document;
    document.AttachScorePathRoot(&s.score);
    // The null stack is what turns recording off; the id counter is still the document's.
    COperationTransaction batch(&document, nullptr, &document.GetObjectIdCounter());
    EXPECT_FALSE(batch.RecordsUndo());
    batch.Begin(0);
    EXPECT_TRUE(batch.Add(s.Op({s.chunk}, 4)));
    batch.End();
    EXPECT_EQ(s.chunk->value, 4);
    EXPECT_EQ(document.GetUndoStack().GetUndoCount(), 0u);
    EXPECT_FALSE(document.IsModified());

    batch.Begin(0);
    batch.Add(s.Op({s.chunk}, 8));
    // Abort needs no stack: the open step itself holds the change from 4 to 8 and can take it
    // back.
    batch.Abort();
    EXPECT_EQ(s.chunk->value, 4);
}

TEST(Transaction, AnExplicitScoreTakesThePlaceOfTheDocumentsScore)
{
    // Both scores give their nodes the same ids, so the path of one chunk also fits the other
    // score. The two values at the end therefore show which score the look-up went through.
    CSmallScore documentScore;
    CSmallScore pageScore;
    CParlivento4Doc document;
    document.AttachScorePathRoot(&documentScore.score);
    COperationTransaction page(&document, nullptr, nullptr);
    page.SetExplicitScore(&pageScore.score);
    page.Begin(0);
    auto op = pageScore.Op({pageScore.chunk}, 6);
    op->ForgetResolved();  // make it look its path up
    EXPECT_TRUE(page.Add(std::move(op)));
    page.End();
    EXPECT_EQ(pageScore.chunk->value, 6);
    EXPECT_EQ(documentScore.chunk->value, 0);
    EXPECT_EQ(page.NewObjectId(), 1u) << "a transaction without a counter makes its own";
}

TEST(OperationStack, UndoRedoAndANewStepDropTheRedoTail)
{
    CDocFixture f;
    for (int value : {1, 2, 3, 4})
        f.Step(44001, value);
    EXPECT_EQ(f.edits, 4);
    ASSERT_TRUE(f.Stack().Undo());
    ASSERT_TRUE(f.Stack().Undo());
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.s.chunk->value, 1);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(f.Stack().GetRedoCount(), 3u);
    // Undo counts as an edit too: 4 steps plus 3 undos.
    EXPECT_EQ(f.edits, 7);

    // Pushing drops the three undone steps and adds one to the single step left, which makes 2.
    f.Step(44002, 9);
    EXPECT_FALSE(f.Stack().CanRedo());
    EXPECT_EQ(f.Stack().GetRedoCount(), 0u);
    EXPECT_EQ(f.Stack().GetUndoCount(), 2u);
    EXPECT_FALSE(f.Stack().Redo());
}

TEST(OperationStack, AfterUndoingEverythingRedoStartsWithTheOldest)
{
    CDocFixture f;
    for (int value : {1, 2, 3})
        f.Step(44001, value);
    // Undo answers false once no step is left, which ends the loop; the values run 3, 2, 1, 0.
    while (f.Stack().Undo()) {
    }
    EXPECT_FALSE(f.Stack().CanUndo());
    EXPECT_EQ(f.Stack().GetRedoCount(), 3u);
    EXPECT_EQ(f.s.chunk->value, 0);
    EXPECT_FALSE(f.Stack().Undo());
    // The position now lies before the first step, so Redo has to pick the step that sets 1, not
    // the newest one.
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(f.s.chunk->value, 1);
    EXPECT_TRUE(f.document.IsModified()) << "the stack leaves the modified flag to the transaction";
}

TEST(OperationStack, UndoOfAStepWhoseObjectsAreGoneWarnsAndStillMoves)
{
    CDocFixture f;
    // Declared after the fixture, so the previous handler is back before the document is
    // destroyed.
    CWarningRecorder recorder;
    f.Transaction().Begin(44043);
    f.Transaction().Add(f.s.Op({f.s.chunk}, 3, COperation::kNoMerge));
    f.Transaction().Add(f.s.Op({f.s.chunk, f.s.child}, 4, COperation::kNoMerge));
    f.Transaction().End();
    CFixtureScore::RemoveChild(f.s.chunk, f.s.child);

    // True although one child fails: the stack moves past the step anyway, or the older steps
    // behind it could not be reached.
    EXPECT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.s.chunk->value, 0) << "the children that find their targets still run";
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    ASSERT_EQ(recorder.warnings.size(), 1u);
    EXPECT_NE(recorder.warnings[0].find("1 of 2"), std::string::npos) << recorder.warnings[0];

    EXPECT_TRUE(f.Stack().Redo());
    EXPECT_EQ(f.s.chunk->value, 3);
    // Redo misses the same child again and adds a second warning to the one from Undo.
    EXPECT_EQ(recorder.warnings.size(), 2u);
}

TEST(OperationStack, TheHistoryShowsTheNewest1000Steps)
{
    CDocFixture f;
    // Odd values use 44001, "Insert system", and even ones 44003, "Delete system", so a name in
    // the list tells the parity of its step.
    for (int i = 0; i < 1500; ++i)
        f.Step(i % 2 ? 44001 : 44003, i);
    const auto undo = f.Stack().FillListBox(COperationStack::kUndoCommand);
    ASSERT_EQ(undo.size(), 1000u);
    EXPECT_EQ(undo.front(), "Insert system") << "the newest step, 1499, comes first";
    EXPECT_EQ(undo[1], "Delete system");

    // Undoes steps 1499, 1498 and 1497: odd, even, odd, hence the three names below.
    for (int i = 0; i < 3; ++i)
        f.Stack().Undo();
    const auto redo = f.Stack().FillListBox(COperationStack::kRedoCommand);
    EXPECT_EQ(redo, (std::vector<std::string>{"Insert system", "Delete system", "Insert system"}));
    // Both directions hold steps at this point, so the empty list shows that 0 selects neither.
    EXPECT_TRUE(f.Stack().FillListBox(0).empty());
}

TEST(OperationStack, TheAutosaveCountsOnlyScoreDocuments)
{
    // No score root is attached, and that alone keeps the hook silent; Push and Undo work as
    // usual.
    CParlivento4Doc midiOnly;
    int edits = 0;
    midiOnly.SetEditHook([&] { ++edits; });
    midiOnly.GetUndoStack().Push(std::make_unique<CMultiOperation>(44170));
    EXPECT_EQ(edits, 0);
    EXPECT_TRUE(midiOnly.GetUndoStack().Undo());
}

TEST(StepNames, TheStringTableNamesEverySteps)
{
    const std::vector<std::pair<unsigned, std::string>> names = {
        {44000, "Show / hide measure"},
        {44043, "Delete selection"},
        {44086, "Insert 'Repeat last measure' symbol"},
        {44140, "Change midi channel"},
        {44143, "Change note velocity"},
        {44201, "Chagne file settings"},
    };
    for (const auto& [id, text] : names)
        EXPECT_EQ(platform::LoadString(id), text) << id;
    int named = 0;
    for (unsigned id = 44000; id <= 44201; ++id)
        named += platform::LoadString(id).empty() ? 0 : 1;
    // Every id of the range has a text: 44141 and 44142 name the modes of a key, 44178 is not a step but the MIDI
    // library's load message, 44187 the name of a track the recording dialog adds and 44196 the message of
    // automatic beaming and spacing without selected measures.
    EXPECT_EQ(platform::LoadString(44178).rfind("Failed to load midi library", 0), 0u);
    EXPECT_EQ(platform::LoadString(44187), "new track");
    EXPECT_EQ(platform::LoadString(44196), "Please select measures first.");
    // Both ends count: 44201 - 44000 + 1 = 202.
    EXPECT_EQ(named, 202);
}

TEST(ObjectIds, OneCounterPerDocumentHandsOutEachIdOnce)
{
    CParlivento4Doc document;
    COperationTransaction& transaction = document.CreateTransaction();
    constexpr int kThreads = 8;
    constexpr int kIds = 5000;
    // Sized before the threads start, and each thread appends only to its own inner vector, so the
    // test needs no lock. The only contention is on the counter.
    std::vector<std::vector<std::uint32_t>> drawn(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            // Odd threads draw through a transaction of their own and even ones through the
            // document's, so both routes compete for the one counter.
            COperationTransaction page(&document, nullptr, &document.GetObjectIdCounter());
            for (int i = 0; i < kIds; ++i)
                drawn[t].push_back(t % 2 ? page.NewObjectId() : transaction.NewObjectId());
        });
    }
    for (auto& worker : workers)
        worker.join();
    std::set<std::uint32_t> unique;
    for (const auto& ids : drawn)
        unique.insert(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), std::size_t(kThreads * kIds));
    EXPECT_EQ(*unique.begin(), 1u);
    // 40000 distinct ids with 1 as the lowest and 40000 as the highest leave no gap and no repeat.
    EXPECT_EQ(*unique.rbegin(), std::uint32_t(kThreads * kIds));

    CLoadedList loaded;
    loaded.push_back(std::make_unique<CScoreObject>(MakeTag("note"), 3));
    // The object arrives with id 3, which was already handed out above; renumbering gives it the
    // next free one, 40001.
    CEnfIdCounter(&document.GetObjectIdCounter()).RenumberList(loaded);
    EXPECT_EQ(loaded.front()->GetId(), std::uint32_t(kThreads * kIds + 1)) << "loaded objects draw from it too";
}

}  // namespace
