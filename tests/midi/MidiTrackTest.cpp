/*
 * Checks how MIDI events are kept in order inside measures, how a long note is cut into a chain of
 * pieces across bar lines, how events are searched for along a track, and how inserts, deletes and
 * moves go through the undo stack. The tests work on a small in-memory document: they add events
 * straight into a measure, or send a change through the track or a transaction, then read the
 * measures back. Changes made directly on a measure stay outside the undo stack, so the undo tests
 * wrap theirs between Begin and End. Results are compared as event pointers, ids, ticks and
 * counts, and in the undo tests also as a text picture of the whole document.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "midi/MidiMetaEOT.h"
#include "midi/MidiOrder.h"
#include "tests/midi/MidiFixture.h"
#include "undo/MidiEventOps.h"
#include "undo/OperationStack.h"

namespace {

using namespace miditest;

// Statuses of a measure's list, in order.
std::vector<int> Statuses(const CMidiMeasure& measure)
{
    std::vector<int> statuses;
    for (const CMidiTrackEvent* event : measure.GetEvents())
        statuses.push_back(event->GetStatusKind());
    return statuses;
}

// The list is in event order and every note's end marker stands somewhere behind its note.
void ExpectEventOrder(const CMidiMeasure& measure)
{
    const auto& events = measure.GetEvents();
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list. Only a
    // strictly reversed pair fails, so neighbours that compare equal are accepted.
    for (std::size_t i = 0; i + 1 < events.size(); ++i)
        EXPECT_FALSE(EventBefore(events[i + 1], events[i])) << "events " << i << " and " << i + 1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!events[i]->HasDuration())
            continue;
        // The cast is sound only after HasDuration() has let the event through. The end event may
        // be null, as it is for a piece of a chain that is not the last.
        const CMidiDurationEndEvent* end = static_cast<const CMidiDurationEvent*>(events[i])->GetEndEvent();
        // An index can be compared only within one list, so a marker lying in another measure is
        // passed over.
        if (end && end->GetMeasure() == &measure) {
            EXPECT_GT(measure.IndexOfEvent(end), static_cast<int>(i)) << "end marker behind its note";
        }
    }
}

// One track of four 4/4 measures at division 120.
struct CTrackFixture : CTrackDoc {
    // Measure i starts at tick 480 * i, which is how the tests turn offsets into absolute ticks:
    // offset 40 in M(2) is tick 1000, and the track ends at 1920.
    CTrackFixture() : CTrackDoc(1, 4) {}
};

TEST(MidiMeasure, ANoteOffGoesBeforeANoteOnAtTheSameOffsetInEitherOrder)
{
    CTrackFixture f;
    f.AddEvent(f.M(0), 0x90, 100);
    f.AddEvent(f.M(0), 0x80, 100);
    EXPECT_EQ(Statuses(*f.M(0)), (std::vector<int>{0x80, 0x90}));
    // In the second measure the events arrive already in the wanted order. The first pair shows
    // that the note-off is moved forward, this one that it is not moved back.
    f.AddEvent(f.M(1), 0x80, 100);
    f.AddEvent(f.M(1), 0x90, 100);
    EXPECT_EQ(Statuses(*f.M(1)), (std::vector<int>{0x80, 0x90}));
}

TEST(MidiMeasure, EqualEventsKeepTheirOrderAndAReplacedOneGoesInFront)
{
    CTrackFixture f;
    CMidiTrackEvent* first = f.AddEvent(f.M(0), 0x90, 100);
    CMidiTrackEvent* second = f.AddEvent(f.M(0), 0x90, 100);
    // The controller at 50 takes index 0, so the two equal notes now stand at 1 and 2 in the order
    // they were added.
    f.AddEvent(f.M(0), 0xB0, 50, 7, 1);
    ASSERT_EQ(f.M(0)->GetEvent(1), first);
    ASSERT_EQ(f.M(0)->GetEvent(2), second);
    // The event is already in this measure: the call takes it to its sorted place again rather
    // than adding it twice. AddEvent puts a newcomer behind its equals, while this call puts it in
    // front of them.
    f.M(0)->InsertEventSorted(second, nullptr);
    EXPECT_EQ(f.M(0)->GetEvent(1), second) << "re-placed in front of the events that compare equal";
    EXPECT_EQ(f.M(0)->GetEvent(2), first);
}

TEST(MidiMeasure, EventsStayInOrderThroughAddRemoveAndReplace)
{
    CTrackFixture f;
    std::vector<CMidiTrackEvent*> events;
    // The starts are out of order and hold 120 and 300 twice with different statuses, so both the
    // sort by time and the order at equal times are exercised.
    const int starts[] = {300, 0, 120, 120, 460, 30, 300};
    const int statuses[] = {0x90, 0xC0, 0x80, 0xC0, 0xB0, 0x90, 0x80};
    for (int i = 0; i < 7; ++i)
        events.push_back(f.AddEvent(f.M(0), statuses[i], starts[i], 64, i));
    ExpectEventOrder(*f.M(0));
    EXPECT_EQ(f.M(0)->GetEventCount(), 7);
    // Passing true deletes the event, so events[2] must not be used after this line.
    ASSERT_TRUE(f.M(0)->RemoveEvent(events[2], true));
    ExpectEventOrder(*f.M(0));
    EXPECT_EQ(f.M(0)->GetEventCount(), 6);
    // The controller from offset 460 gets offset 10 and is then sorted in again. Only the event at
    // 0 comes before it, which makes its new index 1.
    events[4]->SetTimes(10, 10);
    f.M(0)->InsertEventSorted(events[4], nullptr);
    ExpectEventOrder(*f.M(0));
    EXPECT_EQ(f.M(0)->GetEvent(1), events[4]);
    // An event of another measure is not taken out of this one.
    CMidiTrackEvent* elsewhere = f.AddEvent(f.M(1), 0x90, 0);
    // The result is true although nothing was taken out, so a true answer alone does not prove a
    // removal. The owner and the count below do.
    EXPECT_TRUE(f.M(0)->RemoveEvent(elsewhere, true));
    EXPECT_EQ(elsewhere->GetMeasure(), f.M(1));
    EXPECT_EQ(f.M(1)->GetEventCount(), 1);
}

TEST(MidiMeasure, AttachAndDetachAnswerForTheirOwner)
{
    CTrackFixture f;
    CMidiTrackEvent* event = f.AddEvent(f.M(0), 0x90, 0);
    // A refused attach must leave the list alone; a second entry for the same event would show as
    // a count of 2.
    EXPECT_FALSE(event->AttachToMeasure(f.M(0))) << "already the owner";
    EXPECT_EQ(f.M(0)->GetEventCount(), 1);
    EXPECT_FALSE(event->Detach(f.M(1), false)) << "not the owner";
    EXPECT_EQ(event->GetMeasure(), f.M(0));
    // No Detach is needed first: attaching to a new measure takes the event out of the old one. It
    // keeps offset 0, so its absolute time goes from 0 to 480.
    EXPECT_TRUE(event->AttachToMeasure(f.M(1))) << "moving leaves the old measure";
    EXPECT_EQ(f.M(0)->GetEventCount(), 0);
    EXPECT_EQ(f.M(1)->GetEventCount(), 1);
    EXPECT_EQ(event->GetAbsoluteTime(), 480);
}

TEST(MidiMeasure, AnEndMarkerFollowsItsNote)
{
    CTrackFixture f;
    // Start 100 and length 50 put the end marker at 150, between the note-on at 120 and the
    // controller at 200.
    CTestNote* note = f.AddNote(f.M(0), 100, 50);
    f.AddEvent(f.M(0), 0x90, 120);
    f.AddEvent(f.M(0), 0xB0, 200, 7);
    CMidiDurationEndEvent* end = note->GetEndEvent();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetMeasure(), f.M(0));
    EXPECT_EQ(end->GetStart(), 150);
    EXPECT_EQ(end->GetStatusKind(), 0x80);
    // The status is the low byte of the packed message, hence the mask.
    EXPECT_EQ(end->PackMessage(1) & 0xFF, 0x80u) << "sounds as the note-off";
    ExpectEventOrder(*f.M(0));

    // The marker goes from 150 to 100 + 300 = 400, past the controller at 200, so it has to change
    // its place in the list and not only its time.
    note->SetLength(300);
    EXPECT_EQ(end->GetStart(), 400);
    ExpectEventOrder(*f.M(0));
    note->SetStart(0);
    EXPECT_EQ(end->GetStart(), 300);
    ExpectEventOrder(*f.M(0));
    // Sounding and written times are kept apart. SetStart(0) moved the sounding start only, so the
    // written end is still counted from 100: 100 + 10 = 110.
    note->SetWrittenLength(10);
    EXPECT_EQ(end->GetWrittenStart(), 110) << "written start of the note (100) plus written length";

    // Detaching without deleting drops the marker; attaching again makes a new one at start + length.
    ASSERT_TRUE(note->Detach(f.M(0), false));
    EXPECT_EQ(note->GetEndEvent(), nullptr);
    // What remains is the note-on at 120 and the controller at 200.
    EXPECT_EQ(f.M(0)->GetEventCount(), 2);
    // A note detached without deletion belongs to the caller. The pointer holds it until release()
    // hands it over to the new measure.
    std::unique_ptr<CTestNote> owned(note);
    ASSERT_TRUE(f.M(1)->AddEvent(owned.release()));
    ASSERT_NE(note->GetEndEvent(), nullptr);
    EXPECT_EQ(note->GetEndEvent()->GetMeasure(), f.M(1));
    // The note kept start 0 and length 300 while it was out of any measure, so the new marker
    // stands at 300.
    EXPECT_EQ(note->GetEndEvent()->GetStart(), 300);
    ASSERT_TRUE(f.M(1)->RemoveEvent(note, true));
    EXPECT_EQ(f.M(1)->GetEventCount(), 0) << "the marker goes with its note";
}

TEST(MidiTrack, ANoteRunningTwoAndAHalfMeasuresPastItsMeasureBecomesFourPieces)
{
    CTrackFixture f;
    // The last system goes first, so that index 2 still means the same system for the second call.
    // With two systems left, the note placed below has no room for its end.
    f.part->RemoveSystem(f.part->GetSystem(3), true);
    f.part->RemoveSystem(f.part->GetSystem(2), true);
    ASSERT_EQ(f.part->GetSystemCount(), 2);
    auto* note = new CTestNote(f.midi->NextObjectId(), 64);
    ASSERT_TRUE(f.track->PlaceNote(note, 240, 240 + 2 * 480 + 240));  // from the middle of bar 1 to bar 4's middle
    EXPECT_EQ(f.part->GetSystemCount(), 4) << "systems were appended for the note's end";
    const CMidiDurationEvent* piece = note;
    // The first piece fills the 240 ticks left in its bar, two whole bars follow, and the rest is
    // 240; together they give the 1440 asked for.
    const std::int32_t lengths[] = {240, 480, 480, 240};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(piece, nullptr) << "piece " << i;
        EXPECT_EQ(piece->GetMeasure(), f.M(i));
        EXPECT_EQ(piece->GetLength(), lengths[i]);
        EXPECT_EQ(piece->GetWrittenLength(), lengths[i]);
        EXPECT_EQ(piece->GetStart(), i == 0 ? 240 : 0);
        EXPECT_EQ(piece->GetEndEvent() != nullptr, i == 3) << "only the last piece has the note-off";
        ExpectEventOrder(*f.M(i));
        piece = piece->GetNextPiece();
    }
    EXPECT_EQ(piece, nullptr);
    const CMidiDurationEndEvent* end = note->GetLastPiece()->GetEndEvent();
    EXPECT_EQ(end->GetAbsoluteTime(), 240 + 1440);
    // The note-off hangs on the last piece but names the head of the chain as its source.
    EXPECT_EQ(end->GetSourceNote(), note);
    EXPECT_EQ(end->GetWrittenStart(), 0);
    EXPECT_EQ(note->GetChainLength(0), 1440);

    // Shortening deletes the surplus pieces and moves the note-off.
    ASSERT_TRUE(f.track->SetNoteLength(note, 300));
    // Of the 300 ticks, 240 still fill the first bar, and the remaining 60 stay in the second
    // piece.
    EXPECT_EQ(note->GetLength(), 240);
    ASSERT_NE(note->GetNextPiece(), nullptr);
    EXPECT_EQ(note->GetNextPiece()->GetLength(), 60);
    EXPECT_EQ(note->GetNextPiece()->GetNextPiece(), nullptr);
    EXPECT_EQ(f.M(2)->GetEventCount(), 0);
    EXPECT_EQ(f.M(3)->GetEventCount(), 0);
    EXPECT_EQ(f.M(1)->GetEventCount(), 2) << "the second piece and the note-off";
    // The note starts at 240, so its end is at 240 + 300 = 540, which is offset 60 in the second
    // measure.
    EXPECT_EQ(note->GetLastPiece()->GetEndEvent()->GetAbsoluteTime(), 540);

    // Now 240 + 100 = 340 lies inside the first bar. The chain shrinks to its head, which gets the
    // note-off back in its own measure.
    ASSERT_TRUE(f.track->SetNoteLength(note, 100));
    EXPECT_EQ(note->GetNextPiece(), nullptr);
    EXPECT_EQ(f.M(1)->GetEventCount(), 0);
    ASSERT_NE(note->GetEndEvent(), nullptr);
    EXPECT_EQ(note->GetEndEvent()->GetStart(), 340);
    EXPECT_EQ(f.M(0)->GetEventCount(), 2);
}

TEST(MidiTrack, ALongChainHasAPieceInEachMeasureAndOneNoteOffAndKeepsItsIdsWhenLaidOutAgain)
{
    // Long enough that a layout walking the chain once per piece shows in the test's own time.
    constexpr int kMeasures = 6000;
    CTrackFixture f;
    auto* note = new CTestNote(f.midi->NextObjectId(), 64);
    // The end falls at 240 + length = 5999 * 480 + 100, so the last piece is 100 ticks long. The
    // track starts with four measures, and placing the note has to append the others.
    const std::int32_t length = (kMeasures - 1) * 480 - 240 + 100;  // from the middle of bar 1 into the last
    ASSERT_TRUE(f.track->PlaceNote(note, 240, length));
    ASSERT_EQ(f.part->GetSystemCount(), kMeasures);

    // Each piece: its measure, its times, its id; only the last holds the note-off, and each measure holds its
    // piece alone (the last one its note-off too): no marker was left behind on the way.
    const auto check = [&f, note](int pieces, std::int32_t lastLength, std::vector<std::int32_t>* ids) {
        const CMidiDurationEvent* piece = note;
        for (int i = 0; i < pieces; ++i) {
            // A fatal assertion in a lambda returns from the lambda only. It keeps the reads below
            // off a null piece, but the test body goes on after the call.
            ASSERT_NE(piece, nullptr) << "piece " << i;
            ASSERT_EQ(piece->GetMeasure(), f.M(i)) << "piece " << i;
            EXPECT_EQ(piece->GetStart(), i == 0 ? 240 : 0) << "piece " << i;
            // For three pieces with a last length of 30 this expects 240, 480 and 30.
            EXPECT_EQ(piece->GetLength(), i == 0 ? 240 : i + 1 == pieces ? lastLength : 480) << "piece " << i;
            EXPECT_EQ(piece->GetEndEvent() != nullptr, i + 1 == pieces) << "piece " << i;
            EXPECT_EQ(f.M(i)->GetEventCount(), i + 1 == pieces ? 2 : 1) << "measure " << i;
            if (ids)
                ids->push_back(piece->GetId());
            piece = piece->GetNextPiece();
        }
        EXPECT_EQ(piece, nullptr);
        // Measures past the chain must be empty, which shows after a shortening that the surplus
        // pieces have left their lists.
        for (int i = pieces; i < f.track->GetMeasureCount(); ++i)
            ASSERT_EQ(f.M(i)->GetEventCount(), 0) << "measure " << i;
    };
    std::vector<std::int32_t> ids;
    check(kMeasures, 100, &ids);
    // A set drops duplicates, so the sizes agree only when no id occurs twice.
    EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "each piece has its own id";
    const CMidiDurationEndEvent* end = note->GetLastPiece()->GetEndEvent();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetAbsoluteTime(), 240 + length);
    EXPECT_EQ(end->GetSourceNote(), note);
    EXPECT_EQ(note->GetChainLength(0), length);
    EXPECT_EQ(note->GetChainLength(1), length);
    // The id is copied as a number, so the later check does not depend on this marker object still
    // being there.
    const std::int32_t endId = end->GetId();

    // Shorter, then as long again: the pieces made again take their old ids, the note-off keeps its own.
    ASSERT_TRUE(f.track->SetNoteLength(note, 240 + 480 + 30));
    check(3, 30, nullptr);
    ASSERT_TRUE(f.track->SetNoteLength(note, length));
    std::vector<std::int32_t> again;
    check(kMeasures, 100, &again);
    // Comparing the whole vectors demands the same ids in the same order along the chain, not just
    // the same set of ids.
    EXPECT_EQ(again, ids);
    ASSERT_NE(note->GetLastPiece()->GetEndEvent(), nullptr);
    EXPECT_EQ(note->GetLastPiece()->GetEndEvent()->GetId(), endId);
    EXPECT_EQ(note->GetLastPiece()->GetEndEvent()->GetAbsoluteTime(), 240 + length);
}

TEST(MidiTrack, MovingANoteCarriesItsChain)
{
    CTrackFixture f;
    CTestNote* note = f.AddNote(f.M(0), 400, 200);
    // Setting the length lays the note out over the bar line: 80 ticks up to the end of the first
    // bar and 120 in the second.
    ASSERT_TRUE(f.track->SetNoteLength(note, 200));
    ASSERT_NE(note->GetNextPiece(), nullptr);
    // Tick 1000 is offset 40 in the third measure. There 40 + 200 = 240 ends before the bar line,
    // so the pieces join into one note of the full length.
    ASSERT_TRUE(f.track->PlaceEvent(note, 1000, false));
    EXPECT_EQ(note->GetMeasure(), f.M(2));
    EXPECT_EQ(note->GetStart(), 40);
    EXPECT_EQ(note->GetNextPiece(), nullptr) << "the note fits its new measure";
    EXPECT_EQ(note->GetLength(), 200);
    // The two events are the note and its note-off. Zero elsewhere shows that no piece or marker
    // stayed behind in the first two measures.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.M(i)->GetEventCount(), i == 2 ? 2 : 0) << "measure " << i;
}

TEST(MidiTrack, AnEventWithoutAPlaceStaysWhereItWas)
{
    CTrackFixture f;
    CMidiTrackEvent* event = f.AddEvent(f.M(0), 0xB0, 10, 7);
    // This leaves a hole in the track from tick 480 up to 960, and the tick 500 asked for next
    // lies in it.
    ASSERT_TRUE(f.track->RemoveMeasure(f.M(1), true));
    EXPECT_FALSE(f.track->PlaceEvent(event, 500, false)) << "the track has no measure in the second system";
    EXPECT_EQ(event->GetMeasure(), f.M(0));
    EXPECT_EQ(event->GetStart(), 10);
    EXPECT_TRUE(f.track->PlaceEvent(event, 20, false));
    EXPECT_EQ(event->GetStart(), 20);
    EXPECT_EQ(event->GetWrittenStart(), 20);
}

TEST(MidiTrack, TheEndOfTrackStaysLast)
{
    CTrackFixture f;
    f.AddNote(f.M(0), 0, 120);
    // UpdateEndOfTrack records its change in the transaction it is given. The Begin and End around
    // each call make it one undo step, which the Undo calls further down count on.
    f.T().Begin(44181);
    f.track->UpdateEndOfTrack(f.T(), false);
    f.T().End();
    CMidiMetaEOT* end = f.track->GetEndOfTrack();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetAbsoluteTime(), 120);
    EXPECT_EQ(f.M(0)->GetEvents().back(), end) << "after the note-off at the same tick";

    f.AddNote(f.M(2), 100, 50);
    f.T().Begin(44181);
    f.track->UpdateEndOfTrack(f.T(), false);
    f.T().End();
    EXPECT_EQ(f.track->GetEndOfTrack(), end) << "moved, not made anew";
    // The new note starts at 960 + 100 and lasts 50, so the end of track moves to its note-off at
    // 1110.
    EXPECT_EQ(end->GetAbsoluteTime(), 960 + 150);
    EXPECT_EQ(f.M(2)->GetEvents().back(), end);
    EXPECT_EQ(f.track->GetLastEventStart(), 960 + 150);

    f.T().Begin(44181);
    f.track->UpdateEndOfTrack(f.T(), true);
    f.T().End();
    EXPECT_EQ(end->GetAbsoluteTime(), 1440) << "to the end of the system";

    // Undo takes back one update at a time, from 1440 to 1110 and then to 120. The notes were
    // added outside the transactions and stay where they are.
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(end->GetAbsoluteTime(), 960 + 150);
    ASSERT_TRUE(f.Stack().Undo());
    // The first update, which made the event, has not been undone, so the same object must still
    // be registered with the track.
    EXPECT_EQ(f.track->GetEndOfTrack(), end);
    EXPECT_EQ(end->GetAbsoluteTime(), 120) << "the undone move finds the event where it landed";
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(end->GetAbsoluteTime(), 960 + 150);
    EXPECT_EQ(end->GetMeasure(), f.M(2));
}

TEST(MidiTrack, EventsAreFoundAcrossMeasures)
{
    CTrackFixture f;
    CMidiTrackEvent* a = f.AddEvent(f.M(0), 0xB0, 100, 7, 10);
    CMidiTrackEvent* b = f.AddEvent(f.M(2), 0xB0, 0, 7, 20);
    CMidiTrackEvent* c = f.AddEvent(f.M(2), 0xB0, 50, 10, 30);
    // Null stands for a place outside the track: the next event after it is the first one, and the
    // previous event before it is the last.
    EXPECT_EQ(f.track->GetNextEvent(nullptr), a);
    // The second measure is empty, and the step from a to b has to pass over it.
    EXPECT_EQ(f.track->GetNextEvent(a), b);
    EXPECT_EQ(f.track->GetPreviousEvent(b), a);
    EXPECT_EQ(f.track->GetPreviousEvent(nullptr), c);
    EXPECT_EQ(f.track->FindControlEventAt(960, 0xB0, 7), a) << "before the tick, not at it";
    EXPECT_EQ(f.track->FindControlEventAt(961, 0xB0, 7), b);
    // A tick beyond the end of the track at 1920 is allowed and gives the last match.
    EXPECT_EQ(f.track->FindControlEventAt(5000, 0xB0, 10), c);
    // This search wants the exact tick, 960 + 50 = 1010; one tick later there is no match, unlike
    // in the search for the event in force.
    EXPECT_EQ(f.track->FindEventAtTime(1010, 0xB0, 10), c);
    EXPECT_EQ(f.track->FindEventAtTime(1011, 0xB0, 10), nullptr);
    EXPECT_EQ(f.M(2)->FindEvent(nullptr, 0xB0, 10), c);
    EXPECT_EQ(f.M(2)->FindEventBackward(nullptr, 0xB0, 7), b);
    EXPECT_EQ(f.M(2)->FindFirstEventFrom(1, 0), c);
    EXPECT_EQ(f.M(2)->FindLastEventBefore(50, 0), b);
    EXPECT_EQ(f.M(2)->FindEventById(c->GetId()), c);
}

// A search for a meta event (the key or tempo in force) passes measures without one at once: what it finds must
// follow every event that comes and goes, whatever notes and controllers stand between.
TEST(MidiTrack, MetaEventsInForceFollowTheEventsAddedAndRemoved)
{
    CTrackFixture f;
    constexpr int kMeta = 0xFF;
    constexpr int kKey = 0x59;
    constexpr std::int32_t kEnd = 100000;
    CMidiTrackEvent* first = f.AddEvent(f.M(0), kMeta, 10, kKey, 1);
    // The first measure gets a note and a controller behind its key event, so the search must step
    // back over them to reach it.
    for (int m = 0; m < 4; ++m) {
        f.AddNote(f.M(m), 0, 240, 60);
        f.AddEvent(f.M(m), 0xB0, 100, 7, 90);
    }
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, kMeta, kKey), first);
    EXPECT_EQ(f.M(1)->FindEventBackward(nullptr, kMeta, kKey), nullptr);

    CMidiTrackEvent* change = f.AddEvent(f.M(2), kMeta, 5, kKey, 2);
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, kMeta, kKey), change);
    const std::int32_t changeAt = f.M(2)->GetSystem()->GetStart() + 5;
    EXPECT_EQ(f.track->FindControlEventAt(changeAt, kMeta, kKey), first) << "before the tick, not at it";
    EXPECT_EQ(f.track->FindControlEventAt(changeAt + 1, kMeta, kKey), change);
    EXPECT_EQ(f.M(2)->FindEvent(nullptr, kMeta, kKey), change);

    ASSERT_TRUE(f.M(2)->RemoveEvent(change, true));
    // With the later key gone, the one before it is in force again. The removed event was deleted,
    // so its pointer must not be used from here on.
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, kMeta, kKey), first);
    EXPECT_EQ(f.M(2)->FindEvent(nullptr, kMeta, kKey), nullptr);

    // This deletes the only key event left, along with the first measure's note and controller.
    f.M(0)->RemoveAllEvents(true);
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, kMeta, kKey), nullptr);
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, 0xB0, 7)->GetMeasure(), f.M(3)) << "controllers are still found";
    CMidiTrackEvent* again = f.AddEvent(f.M(0), kMeta, 0, kKey, 3);
    EXPECT_EQ(f.track->FindControlEventAt(kEnd, kMeta, kKey), again) << "an emptied measure counts anew";
}

TEST(MidiMeasure, KeyRangeStopsAtTheFirstNoteOfNoLength)
{
    CTrackFixture f;
    // A measure whose range has not been worked out from any note answers -1.
    EXPECT_EQ(f.M(0)->GetLowestKey(), -1);
    f.AddNote(f.M(0), 0, 10, 60);
    f.AddNote(f.M(0), 10, 10, 50);
    f.AddNote(f.M(0), 20, 0, 70);
    f.AddNote(f.M(0), 30, 10, 90);
    f.AddNote(f.M(2), 0, 10, 40)->voice = 3;
    f.M(0)->UpdateKeyRange();
    EXPECT_EQ(f.M(0)->GetLowestKey(), 50);
    EXPECT_EQ(f.M(0)->GetHighestKey(), 60) << "the note of no length ends the scan: 90 does not count";
    // The track's range joins those of its measures: 50 to 60 in the first and 40 in the third
    // give 40 to 60. The measures without notes must not pull the lowest key down to -1.
    f.track->UpdateKeyRange();
    EXPECT_EQ(f.track->GetLowestKey(), 40);
    EXPECT_EQ(f.track->GetHighestKey(), 60);
    std::int64_t sum = 0;
    int count = 0;
    f.M(0)->AccumulateNoteKeys(sum, count);
    // This sum does not stop at the note of no length as the key range does: 60 + 50 + 70 + 90 =
    // 270 over four notes.
    EXPECT_EQ(sum, 270);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f.M(0)->FindNoteAt(10, 50)->GetStart(), 10);
    // Offset and key must both match; a note does start at 10, but its key is 50.
    EXPECT_EQ(f.M(0)->FindNoteAt(10, 51), nullptr);
    f.M(2)->RefreshVoiceUsage();
    EXPECT_TRUE(f.M(2)->IsVoiceUsed(3));
    EXPECT_FALSE(f.M(2)->IsVoiceUsed(0));
}

TEST(MidiTrack, InstrumentsAreCountedWhileTheirEventsLieInTheTrack)
{
    // The count keys the instrument by address only; a stand-in address serves.
    static char standIn;
    auto* instrument = reinterpret_cast<CMidiInstrument*>(&standIn);
    class CChannelNote : public CTestNote {
    public:
        CChannelNote(std::int32_t id, CMidiInstrument* instrument) : CTestNote(id), m_instrument(instrument) {}
        CMidiInstrument* GetChannelInstrument() const override { return m_instrument; }
        int GetChannelNumber() const override { return 0; }

    private:
        CMidiInstrument* m_instrument;
    };
    CTrackFixture f;
    auto* first = new CChannelNote(f.midi->NextObjectId(), instrument);
    first->SetLengths(10, 10);
    // Cleared so that the hint counts below start from zero, whatever building the fixture has
    // sent.
    f.hints.clear();
    f.M(0)->AddEvent(first);
    EXPECT_EQ(f.track->GetChannelRecordRefCount(instrument), 1);
    EXPECT_EQ(f.track->GetNoteRefCount(instrument), 1);
    ASSERT_EQ(f.hints.size(), 1u);
    EXPECT_EQ(f.hints[0].code, CHint::kChannelUseChanged) << "the first note of a channel record";
    auto* second = new CChannelNote(f.midi->NextObjectId(), instrument);
    f.M(1)->AddEvent(second);
    EXPECT_EQ(f.track->GetNoteRefCount(instrument), 2);
    // The second note raises the note count but sends no hint, because the instrument was already
    // in use. A hint goes out only when use begins or ends.
    EXPECT_EQ(f.hints.size(), 1u);
    f.M(0)->RemoveEvent(first, true);
    f.M(1)->RemoveEvent(second, true);
    EXPECT_EQ(f.track->GetChannelRecordRefCount(instrument), 0);
    EXPECT_EQ(f.hints.size(), 2u) << "and the last one";
}

TEST(MidiTrack, RemovedEventsAreReportedToThePlayer)
{
    CTrackFixture f;
    auto player = std::make_unique<CFakePlayer>();
    // The document takes over the player, and this plain pointer remains for reading what it
    // recorded. It is valid as long as the document keeps that player.
    CFakePlayer* fake = player.get();
    f.midi->SetPlayer(std::move(player));
    CMidiTrackEvent* event = f.AddEvent(f.M(0), 0x90, 0);
    // Read before the removal, which deletes the event.
    const std::int32_t id = event->GetId();
    f.M(0)->RemoveEvent(event, true);
    EXPECT_EQ(fake->eventsRemoved, (std::vector<std::int32_t>{id}));
}

TEST(MidiEventOps, InsertDeleteAndMoveUndoAndRedo)
{
    CTrackFixture f;
    const std::string before = Picture(*f.midi);
    f.T().Begin(44181);
    // The id is drawn before the operation is built and handed to it, so that a redo can make the
    // event again under the same id.
    const auto id = static_cast<std::int32_t>(f.T().NewObjectId());
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiEventIns>(f.M(1), id, 30, 0xFF, 0x2F)));
    f.T().End();
    CMidiTrackEvent* inserted = f.M(1)->FindEventById(id);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetStart(), 30);
    EXPECT_EQ(f.track->GetEndOfTrack(), inserted) << "the track adopts an end of track it did not have";
    const std::string afterInsert = Picture(*f.midi);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    EXPECT_EQ(f.track->GetEndOfTrack(), nullptr);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(Picture(*f.midi), afterInsert) << "the same id, status, kind and offset";

    CMidiTrackEvent* controller = f.AddEvent(f.M(1), 0xB0, 10, 7);
    const std::string beforeMove = Picture(*f.midi);
    f.T().Begin(44152);
    // Tick 1500 is 3 * 480 + 60, so the controller changes its measure as well as its offset.
    ASSERT_TRUE(controller->MoveToTime(f.T(), 1500));
    f.T().End();
    EXPECT_EQ(controller->GetMeasure(), f.M(3));
    EXPECT_EQ(controller->GetAbsoluteTime(), 1500);
    const std::string afterMove = Picture(*f.midi);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(controller->GetMeasure(), f.M(1)) << "found in the measure where it landed and brought back";
    EXPECT_EQ(Picture(*f.midi), beforeMove);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(Picture(*f.midi), afterMove);

    // Fetched anew from the track: the pointer from the first insert went out of date when that
    // insert was undone, and the redo made the event again.
    CMidiTrackEvent* end = f.track->GetEndOfTrack();
    const std::string beforeDelete = Picture(*f.midi);
    f.T().Begin(44182);
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiEventDel>(end)));
    f.T().End();
    EXPECT_EQ(f.track->GetEndOfTrack(), nullptr);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), beforeDelete);
    // Only the presence of an end of track is asked for, not the old pointer, since the deleted
    // event is replaced by one made again on undo.
    ASSERT_NE(f.track->GetEndOfTrack(), nullptr);
}

TEST(MidiEventOps, AStatusNoClassServesMakesTheInsertFail)
{
    CTrackFixture f;
    f.T().Begin(44181);
    // A MIDI status byte has its top bit set, so 0x12 cannot be one. 0xF1 in the next insert has
    // the bit but is refused as well.
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiEventIns>(f.M(0), 500, 0, 0x12, 0)));
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiEventIns>(f.M(0), 501, 0, 0xF1, 0)));
    f.T().End();
    EXPECT_EQ(f.M(0)->GetEventCount(), 0);
    // A transaction in which no operation succeeded leaves no step on the undo stack.
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(CreateMidiEvent(1, 0x12, 0), nullptr);
}

TEST(MidiEventOps, DuplicateIdsAreRefused)
{
    CTrackFixture f;
    CMidiTrackEvent* event = f.AddEvent(f.M(0), 0xB0, 0);
    f.T().Begin(44181);
    // Offset, status and kind all differ from the existing event's, so the shared id alone causes
    // the refusal.
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiEventIns>(f.M(0), event->GetId(), 5, 0xFF, 0x2F)));
    f.T().End();
    EXPECT_EQ(f.M(0)->GetEventCount(), 1);
}

TEST(MidiEventColumns, NamesAndTexts)
{
    CTrackFixture f;
    CMidiTrackEvent* event = f.AddEvent(f.M(1), 0xB0, 120, 7);
    EXPECT_EQ(event->GetColumnName(0), "Status");
    EXPECT_EQ(event->GetColumnName(1), "Channel");
    EXPECT_EQ(event->GetColumnName(2), "Time");
    EXPECT_EQ(event->GetColumnName(9), "P5");
    // Column 9 is the last one with a name; an index past it gives an empty string rather than an
    // error.
    EXPECT_EQ(event->GetColumnName(10), "");
    EXPECT_EQ(event->GetColumnText(0, 0), "Control Change");
    // Measure and beat count from one and the ticks from zero: offset 120 in the second measure is
    // one whole beat in, so measure 2, beat 2, tick 0.
    EXPECT_EQ(event->GetColumnText(2, 0), "2:2:0000");
    CTestEvent unknown(9, 0x12, 0);
    EXPECT_EQ(unknown.GetColumnText(0, 0), "");
    CTestEvent generated(10, 0x90, 0);
    EXPECT_TRUE(generated.IsWritten(1));
    EXPECT_TRUE(generated.IsWritten(0));
}

// The key (or a text) in force is looked for back along the track measure by measure, passing at once the measures
// whose meta events are none of its kind: for every place of tracks with keys, texts and tempi here and there, what
// it finds is the last event of the kind before the tick, as a walk over every event of the track finds it.
TEST(MidiTrack, MetaEventsInForceAreFoundPastMeasuresWithOtherMetaEvents)
{
    constexpr int kMeta = 0xFF;
    constexpr int kKey = 0x59;
    constexpr int kText = 0x01;
    constexpr int kTempo = 0x51;
    struct Case {
        const char* name;
        std::vector<int> keys;    // measures with a key event (at offset 20)
        std::vector<int> texts;   // measures with a text event (at offset 40)
        std::vector<int> tempi;   // measures with a tempo event (at offset 0)
    };
    const Case cases[] = {
        {"a key at the start, texts after it", {0}, {1, 2, 3, 4, 5, 6, 7}, {}},
        {"keys apart, texts and tempi between", {1, 5}, {0, 2, 3, 6}, {2, 4, 7}},
        {"no key, texts everywhere", {}, {0, 1, 2, 3, 4, 5, 6, 7}, {3}},
        {"a key in every measure", {0, 1, 2, 3, 4, 5, 6, 7}, {}, {0}},
        {"a key and a text in the last measure only", {7}, {7}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document of eight measures for each case, so that no events carry over from the
        // case before.
        CTrackDoc f(1, 8);
        for (int m = 0; m < 8; ++m)
            f.AddNote(f.M(m), 0, 240, 60 + m);
        for (int m : c.keys)
            f.AddEvent(f.M(m), kMeta, 20, kKey, m);
        for (int m : c.texts)
            f.AddEvent(f.M(m), kMeta, 40, kText, m);
        for (int m : c.tempi)
            f.AddEvent(f.M(m), kMeta, 0, kTempo, m);
        // The yardstick for the search: it visits the events one by one and keeps the latest match
        // before the tick, without skipping a measure. It returns null when there is no such
        // event, and the search must then return null too.
        const auto walked = [&](std::int32_t tick, int kind) {
            CMidiTrackEvent* last = nullptr;
            for (CMidiTrackEvent* event = f.track->GetNextEvent(nullptr); event; event = f.track->GetNextEvent(event))
                if (event->GetStatusKind() == kMeta && event->GetSubKind() == kind && event->GetAbsoluteTime() < tick)
                    last = event;
            return last;
        };
        for (int m = 0; m < 8; ++m) {
            const std::int32_t start = f.M(m)->GetSystem()->GetStart();
            // The three ticks fall between the offsets used above: at start + 1 only this
            // measure's tempo (offset 0) has passed, at start + 30 also its key (20), and at start
            // + 479 its text (40) as well.
            for (const std::int32_t tick : {start + 1, start + 30, start + 479}) {
                for (const int kind : {kKey, kText, kTempo}) {
                    EXPECT_EQ(f.track->FindControlEventAt(tick, kMeta, kind), walked(tick, kind))
                        << "kind " << kind << " at tick " << tick;
                }
            }
        }
        // Keys taken out again: the measures count them no more.
        for (int m : c.keys)
            ASSERT_TRUE(f.M(m)->RemoveEvent(f.M(m)->FindEvent(nullptr, kMeta, kKey), true));
        EXPECT_EQ(f.track->FindControlEventAt(100000, kMeta, kKey), nullptr);
        // Taking out the keys must not disturb what the measures know of their other meta events,
        // so the texts are looked for once more.
        EXPECT_EQ(f.track->FindControlEventAt(100000, kMeta, kText), walked(100000, kText));
    }
}

}  // namespace
