#include "undo/MultiOperation.h"

#include <gtest/gtest.h>

#include "platform/Warnings.h"
#include "tests/undo/UndoFixture.h"

namespace {

using namespace undotest;

// Records the order in which operations run.
class COpLog : public COperation {
public:
    COpLog(std::vector<std::string>* log, std::string name) : m_log(log), m_text(std::move(name)) {}
    bool Execute() override
    {
        m_log->push_back(m_text);
        return true;
    }
    std::unique_ptr<COperation> CreateInverse() const override
    {
        return std::make_unique<COpLog>(m_log, "undo " + m_text);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_text;
};

// Adds an operation that was executed first, as a transaction does.
void Record(CMultiOperation& step, std::unique_ptr<COperation> operation)
{
    ASSERT_TRUE(operation->Execute());
    step.Add(std::move(operation));
}

TEST(MultiOperation, RunsChildrenInOrderAndInvertsNewestFirst)
{
    std::vector<std::string> log;
    CMultiOperation step(44043);
    for (const char* name : {"a", "b", "c"})
        step.Add(std::make_unique<COpLog>(&log, name));
    EXPECT_EQ(step.GetNameId(), 44043);
    EXPECT_TRUE(step.Execute());
    auto inverse = step.CreateInverse();
    EXPECT_TRUE(inverse->Execute());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "undo c", "undo b", "undo a"}));

    CMultiOperation empty(0);
    EXPECT_TRUE(empty.Execute());
    auto emptyInverse = empty.CreateInverse();
    EXPECT_EQ(static_cast<CMultiOperation&>(*emptyInverse).GetCount(), 0u);
    EXPECT_TRUE(emptyInverse->Execute());
}

// The merge table: which consecutive changes fold into one.
TEST(MultiOperation, FoldsChainedChangesOfOneTarget)
{
    struct Change {
        char target;  // 'x' the chunk, 'y' the other chunk
        int value;
        int param;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::size_t children;
    };
    const std::vector<Case> cases = {
        {"a drag through three positions folds into one", {{'x', 10, 0}, {'x', 20, 0}, {'x', 30, 0}}, 1},
        {"another target in between does not stop the fold", {{'x', 10, 0}, {'y', 50, 0}, {'x', 20, 0}}, 2},
        {"two parameters of one note head stay apart", {{'x', 10, 0}, {'x', 20, 1}}, 2},
    };
    for (const auto& c : cases) {
        CSmallScore s;
        CMultiOperation step(0);
        for (const auto& change : c.changes) {
            CNode* target = change.target == 'x' ? s.chunk : s.otherChunk;
            Record(step, s.Op({target}, change.value,
                                                       COperation::kMergeChunkPosition, change.param));
        }
        EXPECT_EQ(step.GetCount(), c.children) << c.name;
    }
}

// A child that changes no one target (a nested step, a log) neither folds nor stops the search for a partner: the
// step tells the two kinds apart by their atom form.
TEST(MultiOperation, AChildThatIsNoAtomIsPassedOver)
{
    CSmallScore s;
    std::vector<std::string> log;
    CMultiOperation step(0);
    Record(step, s.Op({s.chunk}, 10));
    step.Add(std::make_unique<COpLog>(&log, "between"));
    Record(step, s.Op({s.chunk}, 20));
    ASSERT_EQ(step.GetCount(), 2u) << "the second change folds into the first past the log";
    EXPECT_EQ(step.GetChild(0).AsAtom(), &step.GetChild(0));
    EXPECT_EQ(step.GetChild(1).AsAtom(), nullptr);
    EXPECT_EQ(step.AsAtom(), nullptr);
    EXPECT_EQ(static_cast<const COpSetValue&>(step.GetChild(0)).NewValue(), 20);
}

TEST(MultiOperation, AMergedDragUndoesToItsFirstValue)
{
    CSmallScore s;
    s.chunk->value = 5;
    CMultiOperation step(0);
    for (int value : {10, 20, 30})
        Record(step, s.Op({s.chunk}, value));
    ASSERT_EQ(step.GetCount(), 1u);
    const auto& merged = static_cast<const COpSetValue&>(step.GetChild(0));
    EXPECT_EQ(merged.OldValue(), 5);
    EXPECT_EQ(merged.NewValue(), 30);
    auto inverse = step.CreateInverse();
    inverse->Execute();
    EXPECT_EQ(s.chunk->value, 5);
}

TEST(MultiOperation, ChangesThatDoNotChainAreBothKept)
{
    CSmallScore s;
    CMultiOperation step(0);
    Record(step, s.Op({s.chunk}, 10));
    s.chunk->value = 40;  // changed behind the step's back: the next change starts elsewhere
    Record(step, s.Op({s.chunk}, 50));
    EXPECT_EQ(step.GetCount(), 2u);
}

// A change may not fold into an older change of its target past a change of that target that could not fold:
// redo would then run them in another order than the edit did.
TEST(MultiOperation, RedoEndsWhereTheEditEnded)
{
    CSmallScore s;
    CMultiOperation step(0);
    Record(step, s.Op({s.chunk}, 10));  // 0 -> 10
    s.chunk->value = 70;
    Record(step, s.Op({s.chunk}, 80));  // 70 -> 80
    s.chunk->value = 10;
    Record(step, s.Op({s.chunk}, 20));  // 10 -> 20
    EXPECT_EQ(step.GetCount(), 3u);
    const int edited = s.chunk->value;

    step.CreateInverse()->Execute();
    step.Execute();
    EXPECT_EQ(s.chunk->value, edited);
}

TEST(MultiOperation, AFailingChildIsSkippedAndCounted)
{
    CSmallScore s;
    CMultiOperation step(0);
    Record(step, s.Op({s.chunk}, 10, COperation::kNoMerge));
    Record(step, s.Op({s.chunk, s.child}, 11,
                                               COperation::kNoMerge));
    Record(step, s.Op({s.otherChunk}, 12,
                                               COperation::kNoMerge));
    for (auto* node : {s.chunk, s.child, s.otherChunk})
        node->value = 0;
    CFixtureScore::RemoveChild(s.chunk, s.child);

    EXPECT_TRUE(step.Execute()) << "a step runs whatever its children answer";
    EXPECT_EQ(step.GetFailedCount(), 1u);
    EXPECT_EQ(s.chunk->value, 10);
    EXPECT_EQ(s.child->value, 0);
    EXPECT_EQ(s.otherChunk->value, 12);
}

}  // namespace
