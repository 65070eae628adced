#include "undo/MultiOperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// A change as the merge rule sees it: its target, kind, parameter and values.
struct TChange {
    int target;
    std::int32_t mergeType;
    int param;
    int oldValue;
    int newValue;
    bool operator==(const TChange&) const = default;
};

// The merge rule written out as a walk over the earlier children, newest first, within the step's reach: the first
// child that accepts the change takes it; a child on the same target that does not accept it ends the walk.
void AddByWalk(std::vector<TChange>& step, const TChange& change)
{
    const auto sameTarget = [&](const TChange& child) {
        return change.mergeType != COperation::kNoMerge && child.mergeType == change.mergeType &&
               child.target == change.target;
    };
    std::size_t reach = 0;
    for (auto child = step.rbegin(); child != step.rend() && reach < CMultiOperation::kMergeReach; ++child, ++reach) {
        if (sameTarget(*child) && child->param == change.param && child->newValue == change.oldValue) {
            child->newValue = change.newValue;
            return;
        }
        if (sameTarget(*child))
            break;
    }
    step.push_back(change);
}

// Long steps of changes on four targets, of three kinds and two parameters, whose values chain or not, some far
// apart and some beyond the step's reach: the step keeps what the walk over its children keeps, and so does its
// inverse.
TEST(MultiOperation, MergesAsTheWalkOverEarlierChildrenDoes)
{
    CSmallScore s;
    const std::vector<std::vector<CNode*>> targets = {
        {s.chunk}, {s.otherChunk}, {s.chunk, s.child}, {s.chunk, s.child, s.grandchild}};
    const std::int32_t kinds[] = {COperation::kNoMerge, COperation::kMergeChunkPosition,
                                  COperation::kMergeNoteHeadParam};
    std::vector<CScorePath> paths;
    for (const auto& target : targets)
        paths.push_back(s.Op(target, 0)->GetPath());
    const auto changeOf = [&](const COperation& operation) {
        const auto& op = static_cast<const COpSetValue&>(operation);
        const auto target = static_cast<int>(std::find(paths.begin(), paths.end(), op.GetPath()) - paths.begin());
        return TChange{target, op.GetMergeType(), op.Param(), op.OldValue(), op.NewValue()};
    };
    const auto childrenOf = [&](const CMultiOperation& step) {
        std::vector<TChange> changes;
        for (std::size_t i = 0; i < step.GetCount(); ++i)
            changes.push_back(changeOf(step.GetChild(i)));
        return changes;
    };

    std::mt19937 random(7);
    for (const int length : {40, 600, 3000}) {
        CMultiOperation step(0);
        std::vector<TChange> walked;
        std::size_t merged = 0;
        for (int i = 0; i < length; ++i) {
            const int target = static_cast<int>(random() % targets.size());
            CNode* node = targets[target].back();
            if (random() % 8 == 0)
                node->value = static_cast<int>(random() % 4);  // changed behind the step's back: no chain
            // Runs of unmergeable changes push earlier changes out of reach.
            const std::int32_t kind = random() % 16 == 0 ? COperation::kNoMerge : kinds[random() % 3];
            const int param = static_cast<int>(random() % 2);
            const TChange change{target, kind, param, node->value, static_cast<int>(random() % 4)};
            Record(step, s.Op(targets[target], change.newValue, kind, param));
            const std::size_t before = walked.size();
            AddByWalk(walked, change);
            merged += walked.size() == before;
        }
        EXPECT_EQ(childrenOf(step), walked) << length << " changes";
        EXPECT_GT(merged, 0u) << "some changes fold";
        EXPECT_LT(walked.size(), static_cast<std::size_t>(length));

        auto inverse = step.CreateInverse();
        std::vector<TChange> undoWalked;
        for (auto child = walked.rbegin(); child != walked.rend(); ++child)
            AddByWalk(undoWalked, {child->target, child->mergeType, child->param, child->newValue, child->oldValue});
        EXPECT_EQ(childrenOf(static_cast<const CMultiOperation&>(*inverse)), undoWalked) << length << " changes";
    }
}

// A change folds into a change of its target at the edge of the step's reach, and no further back.
TEST(MultiOperation, FoldsOnlyWithinTheReach)
{
    for (const std::size_t between : {CMultiOperation::kMergeReach - 1, CMultiOperation::kMergeReach}) {
        CSmallScore s;
        CMultiOperation step(0);
        Record(step, s.Op({s.chunk}, 10));
        for (std::size_t i = 0; i < between; ++i)
            Record(step, s.Op({s.otherChunk}, static_cast<int>(i), COperation::kNoMerge));
        Record(step, s.Op({s.chunk}, 20));
        EXPECT_EQ(step.GetCount(), between + (between < CMultiOperation::kMergeReach ? 1 : 2)) << between;
    }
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
