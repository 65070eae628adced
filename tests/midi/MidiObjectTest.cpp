/*
 * Checks what the objects of the MIDI tree share: the two-way link to a score object, the flags
 * and state byte of a single object, and the operations that pass from the system down through
 * parts, tracks and measures to the events. The range tests set flags at the top and read them
 * back at the events and the containers. Range times count from the start of the piece at the top
 * and from the start of the measure at the bottom, so each step down has to convert them.
 */
#include <gtest/gtest.h>

#include "midi/MidiObject.h"
#include "score/ScoreSyncObject.h"
#include "tests/midi/MidiFixture.h"

namespace {

using namespace miditest;

// Adds nothing to its base; it serves as a score end for links without needing real notation.
class CScoreTwin : public CScoreSyncObject {};

TEST(MidiObject, LinkingIsTwoWayAndNeverLeavesAStalePointer)
{
    CScoreTwin score;
    auto a = std::make_unique<CMidiSystem>(1, nullptr);
    CMidiSystem b(2, nullptr);
    a->LinkScorePartner(&score);
    EXPECT_EQ(a->GetScorePartner(), &score);
    EXPECT_EQ(score.GetMidiPartner(), a.get());
    a->LinkScorePartner(&score);  // again: nothing changes
    EXPECT_EQ(score.GetMidiPartner(), a.get());

    // Linking from the score side must behave as linking from the MIDI side does: b takes the
    // place of a, and a must forget the score object.
    score.LinkMidiPartner(&b);
    EXPECT_EQ(a->GetScorePartner(), nullptr) << "the old partner is unlinked";
    EXPECT_EQ(b.GetScorePartner(), &score);
    EXPECT_EQ(score.GetMidiPartner(), &b);

    // Relinking a MIDI object to another score object frees the first one's pointer.
    CScoreTwin other;
    b.LinkScorePartner(&other);
    EXPECT_EQ(score.GetMidiPartner(), nullptr);
    EXPECT_EQ(other.GetMidiPartner(), &b);

    // Here the new partner is already taken, so b has to be released before a and other point at
    // each other.
    a->LinkScorePartner(&other);
    EXPECT_EQ(b.GetScorePartner(), nullptr);
    a.reset();
    EXPECT_EQ(other.GetMidiPartner(), nullptr) << "destroying the MIDI twin clears the score side";
}

TEST(MidiObject, StateBytes)
{
    CTestEvent event(5, 0x90, 0);
    EXPECT_EQ(event.GetId(), 5);
    EXPECT_FALSE(event.IsSelected());
    event.Select();
    EXPECT_TRUE(event.IsSelected());
    // UpdateState derives the state from the mark: 1 while marked, 0 after Unmark, whatever was
    // stored before. SetState stores a value directly and keeps eight bits, so 0x1FE becomes 0xFE.
    event.Mark();
    EXPECT_EQ(event.UpdateState(), 1);
    EXPECT_EQ(event.GetState(), 1);
    event.SetState(0x1FE);
    EXPECT_EQ(event.GetState(), 0xFE) << "the low byte";
    event.Unmark();
    EXPECT_EQ(event.UpdateState(), 0);
    EXPECT_EQ(CMidi().GetId(), -1) << "the root has no id";
}

TEST(MidiObject, RangeOperationsReachEveryEvent)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 2);
    CMidiTrackEvent* a = d.AddEvent(part->GetTrack(1)->GetMeasureByIndex(0), 0x90, 10);
    CMidiTrackEvent* b = d.AddEvent(part->GetTrack(1)->GetMeasureByIndex(1), 0x90, 10);
    // The argument says whether containers are included; with false only the events take the flag.
    d.midi->SelectAll(false);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(d.midi->IsSelected()) << "the flag leaves the containers alone";
    EXPECT_FALSE(part->IsSelected());
    d.midi->UnselectAll(true);
    EXPECT_FALSE(a->IsSelected());

    d.midi->MarkAll(true);
    EXPECT_TRUE(part->GetTrack(1)->GetMeasureByIndex(1)->IsMarked());
    EXPECT_TRUE(b->IsMarked());
    // Turns the marks into states, which HasEventWithState then finds. Resetting the states
    // afterwards leaves the marks alone, so those need their own call.
    d.midi->UpdateStateAll(true);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_TRUE(part->GetTrack(1)->GetMeasureByIndex(0)->HasEventWithState());
    d.midi->SetStateAll(0, true);
    EXPECT_FALSE(part->GetTrack(1)->GetMeasureByIndex(0)->HasEventWithState());
    d.midi->UnmarkAll(true);
    EXPECT_FALSE(b->IsMarked());
    EXPECT_FALSE(part->HasSelection());
}

TEST(MidiObject, MarkRangeMarksTheEventsInsideAndPassingTheChannelMask)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 3);
    CMidiMeasure* m0 = part->GetTrack(1)->GetMeasureByIndex(0);
    CMidiMeasure* m1 = part->GetTrack(1)->GetMeasureByIndex(1);
    // before and inside both lie at 100 in their measures, that is at 100 and 580 in the piece.
    // Only a range converted for each measure can tell them apart.
    auto* before = new CTestEvent(101, 0x90, 100, 0, 0, 0);
    auto* inside = new CTestEvent(102, 0x90, 100, 0, 0, 0);
    auto* atEnd = new CTestEvent(103, 0x90, 200, 0, 0, 0);
    auto* otherChannel = new CTestEvent(104, 0x90, 150, 0, 0, 3);
    auto* meta = new CTestEvent(105, 0xFF, 150, 1);
    m0->AddEvent(before);
    for (CMidiTrackEvent* e : {static_cast<CMidiTrackEvent*>(inside), static_cast<CMidiTrackEvent*>(atEnd),
                               static_cast<CMidiTrackEvent*>(otherChannel), static_cast<CMidiTrackEvent*>(meta)})
        m1->AddEvent(e);
    // The range runs from 530 to 680 in the piece, which is 50 to 200 in the second measure. Bit n
    // of the mask stands for channel n, so 0x0001 lets only channel 0 through.
    d.midi->MarkRange(480 + 50, 480 + 200, 0x0001);
    EXPECT_FALSE(before->IsMarked());
    EXPECT_TRUE(inside->IsMarked());
    EXPECT_TRUE(atEnd->IsMarked()) << "an event starting at the end is inside";
    EXPECT_FALSE(otherChannel->IsMarked()) << "channel 3 is not in the mask";
    EXPECT_TRUE(meta->IsMarked()) << "events without a channel pass any mask";
    EXPECT_EQ(part->GetRangeStart(), 480 + 50);
    EXPECT_EQ(m1->GetRangeStart(), 50) << "measures get the range relative to their system";
}

TEST(MidiObject, ARangeStartingPastTheEndMarksNothing)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 2);
    CMidiTrackEvent* event = d.AddEvent(part->GetTrack(1)->GetMeasureByIndex(0), 0x90, 0);
    // Two measures of 480 ticks end at 960, so 960 is already the first start outside the piece.
    // An end of -1 leaves the range open.
    for (std::int32_t start : {960, 961, 5000}) {
        d.midi->MarkRange(start, -1, 0xFFFF);
        EXPECT_FALSE(event->IsMarked()) << start;
        EXPECT_FALSE(part->HasSelection()) << start << ": a following cut would delete everything";
        EXPECT_EQ(d.midi->GetRangeStart(), -1);
        // Each lower level is called directly too, since it must refuse such a start by itself and
        // not rely on the system having done so.
        part->MarkRange(start, -1, 0xFFFF);
        part->GetTrack(1)->MarkRange(start, -1, 0xFFFF);
        part->GetTrack(1)->GetMeasureByIndex(0)->MarkRange(start, -1, 0xFFFF);
        EXPECT_FALSE(event->IsMarked()) << start;
        EXPECT_FALSE(part->HasSelection()) << start;
    }
    // Shows that the event can be marked at all; without this, the checks above would also pass if
    // marking never worked.
    d.midi->MarkRange(0, -1, 0xFFFF);
    EXPECT_TRUE(event->IsMarked()) << "a range inside the piece marks";
}

}  // namespace
