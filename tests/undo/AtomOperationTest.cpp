/*
 * Checks that undo operations find their targets by a path of ids, both in a score and in a MIDI
 * model. The score tests resolve paths against the fixture's small score, then run an operation,
 * delete and remake its target, and run it again from the path alone. The MIDI test uses a small
 * model defined here, whose finders count their calls, so that a test can tell how deep a resolve
 * went and not just whether it succeeded.
 */
#include "undo/MidiAtomOperation.h"
#include "undo/ScoreAtomOperation.h"

#include <gtest/gtest.h>

#include "midi/MidiSyncObject.h"
#include "tests/undo/UndoFixture.h"

namespace {

using namespace undotest;

// Sets only the levels named. The others keep the ids a new path starts with, and the cases below
// use such levels as "not given".
CScorePath PathOf(std::initializer_list<std::pair<CScorePath::Level, std::uint32_t>> levels)
{
    CScorePath path;
    for (const auto& [level, id] : levels)
        path.ids[level] = id;
    return path;
}

TEST(ScorePath, ResolvesThroughTheSystemOrTheStaff)
{
    CSmallScore s;
    struct Case {
        const char* name;
        CScorePath path;
        int depth;
        bool found;
        CScoreObject* deepest;
        CScorePath::Level deepestLevel;
    };
    using L = CScorePath;
    // The small score holds part 1, system 2, staff 3, measure 4, chunk 5, child 6 and grandchild
    // 7; 9 and 99 stand for ids it lacks. Depth 0 ends at the measure, and 1, 2 and 3 add the
    // chunk, the child and the grandchild.
    const std::vector<Case> cases = {
        {"system only", PathOf({{L::kPart, 1}, {L::kSystem, 2}, {L::kMeasure, 4}}), 0, true, s.measure, L::kMeasure},
        {"staff only", PathOf({{L::kPart, 1}, {L::kStaff, 3}, {L::kMeasure, 4}}), 0, true, s.measure, L::kMeasure},
        {"neither system nor staff", PathOf({{L::kPart, 1}, {L::kMeasure, 4}}), 0, false, nullptr, L::kMeasure},
        {"chunk id but depth 0 stops at the measure",
         PathOf({{L::kPart, 1}, {L::kSystem, 2}, {L::kMeasure, 4}, {L::kChunk, 99}}), 0, true, s.measure, L::kMeasure},
        {"chunk", PathOf({{L::kPart, 1}, {L::kSystem, 2}, {L::kMeasure, 4}, {L::kChunk, 5}}), 1, true, s.chunk,
         L::kChunk},
        {"grandchild",
         PathOf({{L::kPart, 1}, {L::kStaff, 3}, {L::kMeasure, 4}, {L::kChunk, 5}, {L::kChild, 6}, {L::kGrandchild, 7}}),
         3, true, s.grandchild, L::kGrandchild},
        {"depth 2 does not look the grandchild up",
         PathOf({{L::kPart, 1}, {L::kStaff, 3}, {L::kMeasure, 4}, {L::kChunk, 5}, {L::kChild, 6}, {L::kGrandchild, 99}}),
         2, true, s.child, L::kChild},
        {"a missing child", PathOf({{L::kPart, 1}, {L::kStaff, 3}, {L::kMeasure, 4}, {L::kChunk, 5}, {L::kChild, 99}}),
         2, false, nullptr, L::kChild},
        {"a missing part", PathOf({{L::kPart, 9}}), 0, false, nullptr, L::kPart},
        {"a missing system", PathOf({{L::kPart, 1}, {L::kSystem, 9}, {L::kMeasure, 4}}), 0, false, nullptr, L::kSystem},
        {"no part id looks nothing up", PathOf({{L::kMeasure, 77}}), 3, true, nullptr, L::kMeasure},
    };
    // Each case is copied because resolving writes the targets into the path, and the table is
    // const.
    for (auto c : cases) {
        EXPECT_EQ(CScoreAtomOperation::ResolveTargets(&s.score, c.path, c.depth), c.found) << c.name;
        // After a failure only the result counts, so the deepest target is compared just for cases
        // that resolve.
        if (c.found) {
            EXPECT_EQ(c.path.targets[c.deepestLevel], c.deepest) << c.name;
        }
    }
    CScorePath path = PathOf({{L::kPart, 1}});
    EXPECT_FALSE(CScoreAtomOperation::ResolveTargets(nullptr, path, 0)) << "no score";
}

TEST(ScorePath, AnOperationUsesItsObjectsOnceThenLooksItsPathUp)
{
    CSmallScore s;
    auto op = s.Op({s.chunk, s.child, s.grandchild}, 42);
    EXPECT_TRUE(op->IsResolved()) << "built from live objects";
    // Zeroed after the operation is built, so that the count covers Execute alone.
    s.score.lookups = 0;
    ASSERT_TRUE(op->Execute());
    EXPECT_EQ(s.score.lookups, 0);
    EXPECT_EQ(s.grandchild->value, 42);

    // The note is deleted and made again with the same ids, as undo of a deletion does.
    CFixtureScore::RemoveChild(s.chunk, s.child);
    // The ids 6 and 7 return on new nodes, so the pointers the operation was built with are stale.
    // ForgetResolved has to come before the next Execute, which then reaches the new note through
    // the path.
    CNode* child = s.score.AddChild(s.chunk, 6);
    CNode* note = s.score.AddChild(child, 7);
    op->ForgetResolved();
    ASSERT_TRUE(op->Execute());
    EXPECT_GT(s.score.lookups, 0);
    EXPECT_EQ(note->value, 42);

    // Child 6 stays and only the last level goes, so the path resolves up to the child and fails
    // at the note.
    CFixtureScore::RemoveChild(child, note);
    op->ForgetResolved();
    EXPECT_FALSE(op->Execute()) << "a level that is gone fails the operation";
}

TEST(ScorePath, SameTargetNeedsTheSameIdsAndKind)
{
    CSmallScore s;
    CNode* secondNote = s.score.AddChild(s.child, 17);
    auto first = s.Op({s.chunk, s.child, s.grandchild}, 1);
    // The values 1 and 2 differ on purpose: the new value plays no part in whether two operations
    // share a target.
    EXPECT_TRUE(first->IsSameTarget(*s.Op({s.chunk, s.child, s.grandchild}, 2)));
    EXPECT_FALSE(first->IsSameTarget(*s.Op({s.chunk, s.child, secondNote}, 2))) << "another note of the stem";
    EXPECT_FALSE(first->IsSameTarget(*s.Op({s.chunk, s.child, s.grandchild}, 2, COperation::kMergeStemLength)));
    EXPECT_FALSE(s.Op({s.chunk}, 1, COperation::kNoMerge)->IsSameTarget(*s.Op({s.chunk}, 1, COperation::kNoMerge)))
        << "operations that never merge have no common target";
}

// A MIDI model for the path tests: nodes with ids, counting the look-ups made.
struct CMidiNode : CMidiSyncObject {
    explicit CMidiNode(std::uint32_t id) : id(id) {}
    std::uint32_t GetId() const { return id; }
    std::uint32_t id;
    std::vector<CMidiNode*> items;
};

// Part 1 holds system 2 and track 3, and both of these hold the same measure 4 with event 5, so
// either route leads to one measure. System and track share the part's list and every finder goes
// by id alone, so the ids must stay distinct.
class CFixtureMidi : public IMidiPathRoot {
public:
    CFixtureMidi()
    {
        part.items = {&system, &track};
        system.items = {&measure};
        track.items = {&measure};
        measure.items = {&event};
    }
    CMidiSyncObject* FindPartById(std::uint32_t id) const override { return Find({&part}, id); }
    CMidiSyncObject* FindSystemById(CMidiSyncObject* p, std::uint32_t id) const override { return In(p, id); }
    CMidiSyncObject* FindTrackByStaff(CMidiSyncObject* p, std::uint32_t id) const override { return In(p, id); }
    CMidiSyncObject* FindMeasureInSystem(CMidiSyncObject* p, std::uint32_t id) const override { return In(p, id); }
    CMidiSyncObject* FindMeasureInTrack(CMidiSyncObject* p, std::uint32_t id) const override { return In(p, id); }
    CMidiSyncObject* FindEventByOwner(CMidiSyncObject* p, std::uint32_t id) const override { return In(p, id); }

    // Mutable because the const finders hand out non-const pointers to these nodes and count their
    // calls.
    mutable CMidiNode part{1}, system{2}, track{3}, measure{4}, event{5};
    mutable int lookups = 0;

private:
    CMidiNode* Find(std::vector<CMidiNode*> nodes, std::uint32_t id) const
    {
        // Counts one per call, hit or miss, however many nodes are compared.
        ++lookups;
        for (CMidiNode* node : nodes) {
            if (node->id == id)
                return node;
        }
        return nullptr;
    }
    CMidiNode* In(CMidiSyncObject* owner, std::uint32_t id) const
    {
        // The cast holds only for owners that are nodes of this fixture, and the owner must not be
        // null.
        return Find(static_cast<CMidiNode*>(owner)->items, id);
    }
};

TEST(MidiPath, ResolvesWithinItsDepth)
{
    CFixtureMidi midi;
    auto path = [](std::uint32_t event) {
        CMidiPath p;
        // System id 0 leaves track 3 as the route to measure 4.
        p.ids = {1, 0, 3, 4, event};
        return p;
    };
    CMidiPath full = path(5);
    EXPECT_TRUE(CMidiAtomOperation::ResolveTargets(&midi, full, CMidiAtomOperation::kToEvent));
    EXPECT_EQ(full.targets[CMidiPath::kEvent], &midi.event);
    EXPECT_EQ(full.targets[CMidiPath::kMeasure], &midi.measure) << "found through the track";

    CMidiPath missingEvent = path(99);
    EXPECT_FALSE(CMidiAtomOperation::ResolveTargets(&midi, missingEvent, CMidiAtomOperation::kToEvent));

    midi.lookups = 0;
    CMidiPath shallow = path(99);
    // Now both the measure and the event are ids the model lacks, so the resolve can succeed only
    // by stopping at the track.
    shallow.ids[CMidiPath::kMeasure] = 98;
    EXPECT_TRUE(CMidiAtomOperation::ResolveTargets(&midi, shallow, CMidiAtomOperation::kToTrack));
    EXPECT_EQ(midi.lookups, 2) << "depth 2 looks up the part and the track, not the measure or the event";

    CMidiPath none = path(5);
    midi.lookups = 0;
    // Depth -1 asks for no level at all, which succeeds without a single look-up.
    EXPECT_TRUE(CMidiAtomOperation::ResolveTargets(&midi, none, -1));
    EXPECT_EQ(midi.lookups, 0);
    EXPECT_FALSE(CMidiAtomOperation::ResolveTargets(nullptr, none, 4));
}

}  // namespace
