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
