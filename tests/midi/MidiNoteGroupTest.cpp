/*
 * Checks that a note group, its notes and their measures keep consistent links to each other while
 * notes are added, removed, moved and deleted. The tests put notes into the measures of a small
 * document and list them in a recording group, which registers with the measures that hold its
 * notes and leaves a measure once no listed note is left there. The checks read the links from all
 * sides: the group's notes and measures, the note's groups and the measure's groups. Each test
 * declares the document before its groups, so a group is destroyed while the measures it must
 * leave still exist.
 */
#include "midi/MidiNoteGroup.h"

#include <gtest/gtest.h>

#include "midi/MidiOrder.h"
#include "tests/midi/MidiFixture.h"

namespace {

using namespace miditest;

// A group kind that counts what happens to it.
class CTestGroup : public CMidiNoteGroup {
public:
    CTestGroup(std::int32_t id, int kind) : CMidiNoteGroup(id, kind) {}
    void Render(CMidiMeasure&) override { ++renders; }
    // Stores ids instead of pointers, because a deleted event can no longer be read when the test
    // compares the list.
    void OnEventDeleted(CMidiTrackEvent* event) override { deleted.push_back(event->GetId()); }
    int renders = 0;
    std::vector<std::int32_t> deleted;
};

struct CGroupFixture : CTrackDoc {
    CGroupFixture() : CTrackDoc(2, 3) {}
};

TEST(MidiNoteGroup, BothSidesListTheLinkOnce)
{
    CGroupFixture f;
    CTestGroup group(100, 3);
    // The notes are listed out of time order: a opens the second measure, b lies at 200 in the
    // first and c at 100 in the second, so sorting has to give b, a, c.
    CTestNote* a = f.AddNote(f.M(1), 0, 10);
    CTestNote* b = f.AddNote(f.M(0), 200, 10);
    CTestNote* c = f.AddNote(f.M(1), 100, 10);
    EXPECT_TRUE(group.AddNote(a));
    EXPECT_FALSE(group.AddNote(a)) << "listed once";
    EXPECT_TRUE(group.AddNote(b));
    EXPECT_TRUE(group.AddNote(c));
    EXPECT_EQ(group.GetNotes(), (std::vector<CMidiTrackEvent*>{b, a, c})) << "track order";
    EXPECT_EQ(group.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.M(0), f.M(1)}));
    EXPECT_EQ(f.M(1)->GetNoteGroups(), (std::vector<CMidiNoteGroup*>{&group}));
    EXPECT_FALSE(f.M(1)->AddNoteGroup(&group)) << "the measure lists it once";
    EXPECT_FALSE(group.AddMeasure(f.M(1)));
    EXPECT_EQ(a->GetGroups(), (std::vector<CMidiNoteGroup*>{&group}));
    // This is the start of b, the first note in track order, and not of a, which was listed first.
    EXPECT_EQ(group.GetStartTime(), 200);

    std::vector<CMidiMeasure*> measures;
    group.GetMeasures(measures);
    EXPECT_EQ(measures, (std::vector<CMidiMeasure*>{f.M(0), f.M(1)}));

    EXPECT_TRUE(group.RemoveNote(b));
    EXPECT_TRUE(f.M(0)->GetNoteGroups().empty()) << "no listed note is left in the first measure";
    EXPECT_TRUE(b->GetGroups().empty());
    EXPECT_TRUE(group.RemoveNote(a));
    EXPECT_EQ(f.M(1)->GetNoteGroups().size(), 1u) << "c still lies there";
    CTestNote detached(999);
    EXPECT_FALSE(group.AddNote(&detached)) << "a detached note is not listed";
}

TEST(MidiNoteGroup, ADeletedNoteLeavesItsGroupsAndADeletedGroupItsMeasures)
{
    CGroupFixture f;
    auto group = std::make_unique<CTestGroup>(100, 3);
    CTestNote* a = f.AddNote(f.M(0), 0, 10);
    CTestNote* b = f.AddNote(f.M(2), 0, 10);
    group->AddNote(a);
    group->AddNote(b);
    // a was the only listed note in the first measure, so deleting it must also end the group's
    // registration there, while b keeps the third.
    f.M(0)->RemoveEvent(a, true);
    EXPECT_EQ(group->GetNotes(), (std::vector<CMidiTrackEvent*>{b}));
    EXPECT_EQ(group->GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.M(2)}));
    EXPECT_TRUE(f.M(0)->GetNoteGroups().empty());

    ASSERT_TRUE(f.track->RemoveMeasure(f.M(2), true));
    EXPECT_TRUE(group->GetNotes().empty()) << "the measure's notes went, and left the group";
    EXPECT_TRUE(group->GetRegisteredMeasures().empty());

    CTestNote* c = f.AddNote(f.M(1), 0, 10);
    group->AddNote(c);
    // The note and the measure outlive the group, so its destructor has to take it out of both
    // their lists.
    group.reset();
    EXPECT_TRUE(f.M(1)->GetNoteGroups().empty());
    EXPECT_TRUE(c->GetGroups().empty());
}

TEST(MidiNoteGroup, AMovedNoteTakesItsGroupsAlong)
{
    CGroupFixture f;
    CTestGroup group(100, 3);
    CTestNote* a = f.AddNote(f.M(0), 0, 10);
    CTestNote* b = f.AddNote(f.M(0), 100, 10);
    group.AddNote(a);
    group.AddNote(b);
    // With measures of 480 ticks, 1000 is 2 * 480 + 40 and so lies in the third measure. The first
    // stays registered because b is still there.
    ASSERT_TRUE(f.track->PlaceEvent(a, 1000, false));
    EXPECT_EQ(group.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.M(0), f.M(2)}));
    EXPECT_EQ(group.GetNotes(), (std::vector<CMidiTrackEvent*>{b, a})) << "re-sorted after the move";
}

TEST(MidiNoteGroup, AMeasureOrdersItsGroupsByKindThenStart)
{
    CGroupFixture f;
    // The second argument is the kind, which outranks the start: low starts last, at 400, yet its
    // kind 1 puts it ahead of both groups of kind 2.
    CTestGroup late(1, 2), early(2, 2), low(3, 1), same(4, 2);
    late.AddNote(f.AddNote(f.M(0), 300, 10));
    early.AddNote(f.AddNote(f.M(0), 100, 10));
    low.AddNote(f.AddNote(f.M(0), 400, 10));
    EXPECT_EQ(f.M(0)->GetNoteGroups(), (std::vector<CMidiNoteGroup*>{&low, &early, &late}));
    same.AddNote(f.AddNote(f.M(0), 100, 10));
    EXPECT_EQ(f.M(0)->GetNoteGroups(), (std::vector<CMidiNoteGroup*>{&low, &same, &early, &late}))
        << "a new group goes before those equal to it";
    EXPECT_TRUE(GroupBefore(&low, &late));
    EXPECT_FALSE(GroupBefore(&late, &early));
}

TEST(MidiNoteGroup, GroupsInTheQueueOrderOfTheirMeasures)
{
    CGroupFixture f;
    CTestGroup group(1, 5);
    // All three notes start at 0 in their measures, so only measure index and track decide: the
    // lower index first, then, within index 1, track 2 before track 1.
    group.AddNote(f.AddNote(f.part->GetTrack(1)->GetMeasureByIndex(1), 0, 10));
    group.AddNote(f.AddNote(f.part->GetTrack(2)->GetMeasureByIndex(1), 0, 10));
    group.AddNote(f.AddNote(f.part->GetTrack(1)->GetMeasureByIndex(0), 0, 10));
    EXPECT_EQ(group.GetRegisteredMeasures(),
              (std::vector<CMidiMeasure*>{f.part->GetTrack(1)->GetMeasureByIndex(0),
                                          f.part->GetTrack(2)->GetMeasureByIndex(1),
                                          f.part->GetTrack(1)->GetMeasureByIndex(1)}));
}

TEST(MidiNoteGroup, ChangesMarkMeasuresAndGeneratedEventsAreReported)
{
    CGroupFixture f;
    CTestGroup group(1, 5);
    CTestNote* a = f.AddNote(f.M(1), 0, 10);
    group.AddNote(a);
    EXPECT_FALSE(f.M(1)->IsRebuildPending());
    f.M(1)->MarkForRebuild(true);
    EXPECT_TRUE(f.M(1)->IsRebuildPending());
    f.M(1)->ClearRebuildPending();
    group.MarkMeasures();
    EXPECT_TRUE(f.M(1)->IsRebuildPending());

    CTestNote* generated = f.AddNote(f.M(1), 5, 10);
    generated->SetOwnerGroup(&group);
    EXPECT_FALSE(generated->IsWritten(1)) << "generated events go only into the played form";
    EXPECT_TRUE(generated->IsWritten(0));
    // The id has to be read now, since the removal below deletes the event. Only this event is
    // owned by the group, so the listed note a must not show up in the report.
    const std::int32_t id = generated->GetId();
    f.M(1)->RemoveEvent(generated, true);
    EXPECT_EQ(group.deleted, (std::vector<std::int32_t>{id}));
}

}  // namespace
