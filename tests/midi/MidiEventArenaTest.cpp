// Where events take their memory: a model's arena while a file is read into it, the heap otherwise; and an event
// that outlives its model stays whole until it goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "core/ObjectArena.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "tests/support/GeneratedMidiFile.h"
#include "tests/support/SmallMidiFile.h"

namespace {

// The track of the model's first part whose measure `index` holds a note of `key` at its start; null for none.
CMidiTrack* TrackWithNoteAt(const CMidi& model, int index, int key)
{
    for (int t = 0; t < model.GetPart(0)->GetTrackCount(); ++t) {
        CMidiTrack* candidate = model.GetPart(0)->GetTrack(t);
        if (candidate->GetMeasureCount() > index && candidate->GetMeasureByIndex(index)->FindNoteAt(0, key))
            return candidate;
    }
    return nullptr;
}

}  // namespace

TEST(MidiEventArena, EventsComeFromTheArenaOnlyInsideAScope)
{
    CMidi model;
    CObjectArena* arena = model.GetEventArena();
    ASSERT_NE(arena, nullptr);
    auto outside = std::make_unique<CMidiControlEvent>(1);
    EXPECT_EQ(arena->GetLiveCount(), 0u);
    std::unique_ptr<CMidiNote> first;
    std::unique_ptr<CMidiNote> second;
    {
        CObjectArena::CScope scope(arena);
        first = std::make_unique<CMidiNote>(2, 60, 100, 0, 120);
        {
            CObjectArena::CScope heap(nullptr);  // scopes nest: this one makes heap events
            auto inner = std::make_unique<CMidiControlEvent>(3);
            EXPECT_EQ(arena->GetLiveCount(), 1u);
        }
        second = std::make_unique<CMidiNote>(4, 62, 100, 120, 120);
    }
    EXPECT_EQ(arena->GetLiveCount(), 2u);
    auto after = std::make_unique<CMidiNote>(5, 64, 100, 0, 120);
    EXPECT_EQ(arena->GetLiveCount(), 2u) << "the scope has closed";
    first.reset();
    EXPECT_EQ(arena->GetLiveCount(), 1u);
    // Both notes stay usable and distinct while they live.
    EXPECT_EQ(second->GetPitch(), 62);
    EXPECT_EQ(after->GetPitch(), 64);
    second.reset();
    EXPECT_EQ(arena->GetLiveCount(), 0u);
}

TEST(MidiEventArena, TheReaderFillsTheArenaAndAnEventOutlivesItsModel)
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    const int track = file.AddTrack("one", 0, 0);
    for (int k = 0; k < 40; ++k)
        file.AddNote(track, 60 + k % 12, k * 96, 90);
    const std::string path = benchmidi::WriteTemporary("parlivento-arena-test.mid", file.Bytes());

    std::unique_ptr<CMidiTrackEvent> kept;
    {
        auto model = std::make_unique<CMidi>();
        CMidiFileReader reader(path);
        ASSERT_TRUE(reader.Read(model.get()));
        // The notes, their note-offs, the names and program changes and the conductor's events.
        EXPECT_GE(model->GetEventArena()->GetLiveCount(), 80u);
        CMidiTrack* notes = TrackWithNoteAt(*model, 0, 60);
        ASSERT_NE(notes, nullptr);
        CMidiMeasure* measure = notes->GetMeasureByIndex(0);
        CMidiTrackEvent* note = measure->FindNoteAt(0, 60);
        ASSERT_TRUE(note->Detach(measure, false));
        static_cast<CMidiNote*>(note)->SetInstrument(nullptr);  // the model's channel records go with it
        kept.reset(note);
    }
    std::remove(path.c_str());
    // The model and its other events are gone; the arena lives on for this one (under the address sanitizer a
    // freed block would be reported here).
    EXPECT_EQ(kept->GetKey(), 60);
    EXPECT_EQ(kept->GetStatusKind(), CMidiTrackEvent::kNoteOn);
    kept.reset();
}

// A closing model frees its events without unlinking them one by one; a tie piece taken out of a chain and kept
// past the model must still be cut loose from the neighbours that went, and nothing else of the model may stay.
TEST(MidiEventArena, AClosingModelLeavesNoLinkIntoItAndNoEventBehind)
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    const int track = file.AddTrack("one", 0, 0);
    file.AddNote(track, 60, 0, 96 * 4 * 6);  // held over six bars: a chain of six pieces
    file.AddNote(track, 64, 96, 96 * 4 * 3);  // another chain, crossing the first's pieces
    for (int k = 0; k < 24; ++k)
        file.AddNote(track, 67, k * 96, 48);
    const std::string path = benchmidi::WriteTemporary("parlivento-arena-close-test.mid", file.Bytes());

    std::unique_ptr<CMidiTrackEvent> kept;
    CObjectArena* arena = nullptr;
    {
        auto model = std::make_unique<CMidi>();
        CMidiFileReader reader(path);
        ASSERT_TRUE(reader.Read(model.get()));
        arena = model->GetEventArena();
        CMidiNote* middle = nullptr;
        CMidiTrack* notes = nullptr;
        for (int t = 0; t < model->GetPart(0)->GetTrackCount() && !middle; ++t) {
            CMidiTrack* candidate = model->GetPart(0)->GetTrack(t);
            if (candidate->GetMeasureCount() < 3)
                continue;
            auto* first = dynamic_cast<CMidiNote*>(candidate->GetMeasureByIndex(0)->FindNoteAt(0, 60));
            if (first && first->GetNextPiece())
                middle = dynamic_cast<CMidiNote*>(first->GetNextPiece());
            notes = candidate;
        }
        ASSERT_NE(middle, nullptr) << "the long note is read as a tie chain";
        ASSERT_NE(middle->GetNextPiece(), nullptr);
        ASSERT_TRUE(middle->Detach(middle->GetMeasure(), false));
        ASSERT_NE(middle->GetPreviousPiece(), nullptr) << "taking it out of its measure keeps its chain links";
        middle->SetInstrument(nullptr);
        kept.reset(middle);
        EXPECT_GT(notes->GetMeasureCount(), 3);
    }
    std::remove(path.c_str());
    // Only the kept piece holds the arena now (the count reads one short once the owner has let go: the kept
    // piece's reference is the last); its neighbours forgot it and it forgot them as they went (the address
    // sanitizer reports any touch of a freed piece, here or when it goes).
    EXPECT_EQ(arena->GetLiveCount(), 0u) << "events of the closed model were left behind";
    auto* piece = static_cast<CMidiNote*>(kept.get());
    EXPECT_EQ(piece->GetPreviousPiece(), nullptr);
    EXPECT_EQ(piece->GetNextPiece(), nullptr);
    EXPECT_EQ(piece->GetKey(), 60);
    kept.reset();
}

// The measures a read makes, and their event lists, come from the model's arena too: a measure taken out of the
// model and kept past it stays whole with its list, which moves to the heap when it grows after the read; each
// gives its room back as it goes.
TEST(MidiEventArena, AMeasureAndItsListReadFromAFileOutliveTheirModel)
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    const int track = file.AddTrack("one", 0, 0);
    for (int k = 0; k < 32; ++k)
        file.AddNote(track, 60 + k % 12, k * 48, 40);  // eight notes a bar
    const std::string path = benchmidi::WriteTemporary("parlivento-arena-measure-test.mid", file.Bytes());

    std::unique_ptr<CMidiMeasure> kept;
    CObjectArena* arena = nullptr;
    std::size_t room = 0;
    {
        auto model = std::make_unique<CMidi>();
        CMidiFileReader reader(path);
        ASSERT_TRUE(reader.Read(model.get()));
        arena = model->GetEventArena();
        CMidiTrack* notes = TrackWithNoteAt(*model, 1, 68);
        ASSERT_NE(notes, nullptr);
        CMidiMeasure* second = notes->GetMeasureByIndex(1);
        EXPECT_EQ(second->GetEventCount(), 16) << "eight notes and their note-offs";
        kept = notes->TakeMeasure(second, true);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetEventCount(), 0);
        room = kept->GetEvents().capacity();
        EXPECT_GE(room, 16u) << "the list keeps the room it had in the read";
    }
    std::remove(path.c_str());
    // Only the kept measure and its list hold the arena now (the count reads one short once the owner has let
    // go; the address sanitizer reports any touch of freed room).
    EXPECT_EQ(arena->GetLiveCount(), 1u) << "the measure and its list of the read are all that is left";
    std::vector<CMidiControlEvent*> added;
    for (std::size_t k = 0; k <= room; ++k) {
        auto event = std::make_unique<CMidiControlEvent>(static_cast<std::int32_t>(1000 + k));
        event->SetTimes(static_cast<std::int32_t>(k), static_cast<std::int32_t>(k));
        added.push_back(event.get());
        ASSERT_TRUE(kept->AddEvent(event.release()));
    }
    EXPECT_EQ(arena->GetLiveCount(), 0u) << "the grown list moved to the heap and gave its old room back";
    ASSERT_EQ(kept->GetEventCount(), static_cast<int>(added.size()));
    for (std::size_t k = 0; k < added.size(); ++k)
        EXPECT_EQ(kept->GetEvent(static_cast<int>(k)), added[k]);
    kept.reset();
}

// A scope takes the arena's references in batches and a bulk release gives them back together: the count must
// still come out exact, inside and after each, and the arena go with the last event once its owner has let go
// (the sanitizers report an arena left behind or one freed too early).
TEST(MidiEventArena, ReferencesTakenAndGivenBackTogetherComeOutExact)
{
    CObjectArena* arena = CObjectArena::Create();
    std::vector<std::unique_ptr<CMidiControlEvent>> events;
    {
        CObjectArena::CScope scope(arena);
        for (int k = 0; k < 5000; ++k)  // more than one batch
            events.push_back(std::make_unique<CMidiControlEvent>(k));
        events.erase(events.begin(), events.begin() + 10);  // freed while the scope is open
        EXPECT_EQ(arena->GetLiveCount(), 4990u);
    }
    EXPECT_EQ(arena->GetLiveCount(), 4990u) << "the scope gave back what it did not use";
    {
        CObjectArena::CBulkRelease release(arena);
        events.resize(1000);
        EXPECT_EQ(arena->GetLiveCount(), 1000u);
    }
    EXPECT_EQ(arena->GetLiveCount(), 1000u);
    CObjectArena::ReleaseOwner(arena);
    {
        // The last events go inside a bulk release: the arena goes when it ends, not before.
        CObjectArena::CBulkRelease release(arena);
        events.resize(1);
        EXPECT_EQ(events.front()->GetId(), 10) << "an event kept past its owner stays whole";
        events.clear();
    }
}

namespace {

int EventCount(const CMidiTrack& track)
{
    int count = 0;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        count += track.GetMeasureByIndex(m)->GetEventCount();
    return count;
}

// What a track's own arena holds: its events, the event lists of its measures that hold any, and the list of
// piece ids of each note held over a barline (kept by the chain's first piece).
std::size_t ArenaObjectsOf(const CMidiTrack& track)
{
    std::size_t count = 0;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        const CMidiMeasure& measure = *track.GetMeasureByIndex(m);
        count += static_cast<std::size_t>(measure.GetEventCount()) + (measure.GetEventCount() > 0 ? 1 : 0);
        for (const CMidiTrackEvent* event : measure.GetEvents()) {
            const auto* piece = event->HasDuration() ? static_cast<const CMidiDurationEvent*>(event) : nullptr;
            count += piece && piece->GetNextPiece() && !piece->GetPreviousPiece() ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// A model that keeps its events by track (the copy a conversion works on): each track's events and their lists,
// and only they, take their room from an arena of the track's own, not the measures the read makes for every
// track; freeing a track's events lets its arena go and leaves the other tracks whole.
TEST(MidiEventArena, EachTrackOfAModelKeepingEventsByTrackHasAnArenaOfItsEventsOnly)
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    const int first = file.AddTrack("one", 0, 0);
    const int second = file.AddTrack("two", 1, 40);
    for (int k = 0; k < 24; ++k)
        file.AddNote(first, 60 + k % 12, k * 96, 90);
    file.AddNote(second, 48, 0, 96 * 4 * 5);  // held over five barlines: its pieces are made at its note-off
    for (int k = 0; k < 8; ++k)
        file.AddNote(second, 55, 96 * 4 * 6 + k * 48, 40);  // systems appended while this track is read
    const std::string path = benchmidi::WriteTemporary("parlivento-arena-by-track-test.mid", file.Bytes());

    CMidi model;
    model.KeepEventsByTrack();
    EXPECT_EQ(model.GetEventArena(), nullptr);
    CMidiFileReader reader(path);
    ASSERT_TRUE(reader.Read(&model));
    std::remove(path.c_str());
    CMidiPart& part = *model.GetPart(0);
    ASSERT_EQ(part.GetTrackCount(), 3);
    for (int t = 0; t < part.GetTrackCount(); ++t) {
        SCOPED_TRACE(t);
        const CMidiTrack& track = *part.GetTrack(t);
        ASSERT_NE(track.GetEventArena(), nullptr);
        EXPECT_GT(EventCount(track), 0);
        EXPECT_EQ(track.GetEventArena()->GetLiveCount(), ArenaObjectsOf(track))
            << "the arena holds the track's events and their lists, and nothing else";
    }
    CMidiTrack& held = *TrackWithNoteAt(model, 0, 48);
    CMidiTrack& other = *TrackWithNoteAt(model, 0, 60);
    const int otherEvents = EventCount(other);
    const int measures = held.GetMeasureCount();
    held.FreeAllEvents();
    EXPECT_EQ(held.GetEventArena(), nullptr);
    EXPECT_EQ(EventCount(held), 0);
    EXPECT_EQ(held.GetMeasureCount(), measures) << "the measures stay";
    EXPECT_EQ(EventCount(other), otherEvents);
    EXPECT_EQ(other.GetEventArena()->GetLiveCount(), ArenaObjectsOf(other));
    EXPECT_NE(other.GetMeasureByIndex(1)->FindNoteAt(0, 64), nullptr);
}

// A note-off pairs with the open note of its channel and key whichever track it stands on: a note held over
// barlines and ended on another track gets its pieces while that track is read, from its arena. Each track's
// events freed in turn, the pieces stay whole until their own track frees them (the address sanitizer reports a
// touch of freed room).
TEST(MidiEventArena, PiecesMadeWhileAnotherTrackIsReadOutliveThatTracksEvents)
{
    // Format 1, 96 ticks a quarter: track 0 starts a note of key 60 on channel 0 and holds it to past its end of
    // track; track 1 ends it at 1,200 ticks, three bars of 4/4 and an eighth later, on the same channel.
    std::vector<std::uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    const auto addTrack = [&bytes](const std::vector<std::uint8_t>& events) {
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(events.size())});
        bytes.insert(bytes.end(), events.begin(), events.end());
    };
    addTrack({0, 0x90, 60, 100, 0x83, 0x60, 0x90, 64, 100, 0x60, 0x80, 64, 0, 0x87, 0x40, 0xFF, 0x2F, 0});
    addTrack({0x89, 0x30, 0x80, 60, 0, 0, 0xFF, 0x2F, 0});
    const std::string path = benchmidi::WriteTemporary("parlivento-arena-cross-track-test.mid", bytes);

    CMidi model;
    model.KeepEventsByTrack();
    CMidiFileReader reader(path);
    ASSERT_TRUE(reader.Read(&model)) << reader.FormatFailure();
    std::remove(path.c_str());
    CMidiPart& part = *model.GetPart(0);
    ASSERT_EQ(part.GetTrackCount(), 2);
    CMidiTrack& starts = *part.GetTrack(0);
    CMidiTrack& ends = *part.GetTrack(1);
    auto* note = dynamic_cast<CMidiNote*>(starts.GetMeasureByIndex(0)->FindNoteAt(0, 60));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->GetNextPiece(), nullptr) << "held over barlines: a tie chain";
    ends.FreeAllEvents();
    EXPECT_EQ(EventCount(ends), 0);
    // The pieces, made in the other track's arena, are whole.
    int pieces = 0;
    std::int64_t length = 0;
    for (const CMidiDurationEvent* piece = note; piece; piece = piece->GetNextPiece()) {
        ++pieces;
        length += piece->GetLength();
        EXPECT_EQ(piece->GetKey(), 60);
    }
    EXPECT_EQ(pieces, 4);
    EXPECT_EQ(length, 1200);
    starts.FreeAllEvents();
    EXPECT_EQ(EventCount(starts), 0);
}
