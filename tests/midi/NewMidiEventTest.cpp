// "Insert Event" on a score's twin: the new event is a MIDI chunk of the staff's measure, made in one step; the
// twin plays it, the saved score keeps it, Undo gives back the score as it was (the same saved bytes) and Redo
// makes it again. Times and tracks that cannot take an event record nothing.

#include <string>
#include <vector>

#include "core/TypeTags.h"
#include "midi/MidiInstrument.h"
#include "midi/NewMidiEvent.h"
#include "core/EnfStream.h"
#include "notation/LyricEntry.h"
#include "notation/MidiChunkKinds.h"
#include "notation/VerticalEventChunk.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "tests/notation/NotationFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace twintest;

namespace {

// Two measures of four sung quarters.
struct SungDocument : TwinDocument {
    SungDocument() : TwinDocument(1, 2)
    {
        for (int column = 0; column < 2; ++column)
            for (int beat = 0; beat < 4; ++beat) {
                CStemChunk* stem = AddStem(column, 1000 + beat * 6000, 4, beat + column);
                stem->GetOwnerEvent()->SetLyric(CLyricEntry("la" + std::to_string(column * 4 + beat), ' ', 0),
                                                   0);
            }
        // The heads' steps counted in their measures, as a saved score has them.
        for (int column = 0; column < 2; ++column)
            At(column).UpdateAccidentals();
        Attach();
    }

    std::vector<std::uint8_t> Saved()
    {
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
    }
};

// The twin events of a measure that a chunk makes (a controller chunk is its event's source), as
// "status@offset=value".
std::string ChunkEventsOf(const CMidiMeasure& twin)
{
    std::string text;
    for (const CMidiTrackEvent* event : twin.GetEvents())
        if (dynamic_cast<const CMidiChunk*>(event->GetScorePartner()) ||
            dynamic_cast<const CMidiChunk*>(event->GetEventSource()))
            text += std::to_string(event->GetStatusKind()) + "@" + std::to_string(event->GetStart()) + "=" +
                    std::to_string(event->GetValue()) + " ";
    return text;
}

}  // namespace

TEST(NewMidiEvent, EachKindInsertedInAScoresTwinIsAChunkThatUndoTakesBackWhole)
{
    struct Case {
        TNewMidiEvent kind;
        std::string chunks;  // measure 2's chunks after the insert (beat 3 is 86016 units in)
        int status;
    };
    const Case cases[] = {
        {TNewMidiEvent::kProgramChange, "pchg t86016 v0 p0 0,0; ", 0xC0},
        {TNewMidiEvent::kController, "ctrl t86016 v0 p0 7,100; ", 0xB0},
        {TNewMidiEvent::kPitchBend, "bend t86016 v0 p0 0,0; ", 0xE0},
        {TNewMidiEvent::kChannelPressure, "chpr t86016 v0 p0 0,64; ", 0xD0},
        {TNewMidiEvent::kKeyPressure, "kepr t86016 v0 p0 60,64; ", 0xA0},
        {TNewMidiEvent::kText, "meta t86016 v-1 p1 0,0 84 101 120 116; ", 0xFF},
        {TNewMidiEvent::kMarker, "meta t86016 v-1 p6 0,0 77 97 114 107 101 114; ", 0xFF},
        {TNewMidiEvent::kSystemExclusive, "sysx t86016 v-1 p240 0,0 247; ", 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NewMidiEventName(c.kind));
        SungDocument doc;
        const std::string notation = notationtest::Snapshot(*doc.Score().GetPart(0));
        const std::vector<std::uint8_t> saved = doc.Saved();
        const std::string twinBefore = TwinShot(doc.Midi());
        const std::size_t steps = doc.Stack().GetUndoCount();
        CMidiTrack* track = doc.MidiPart().GetTrack(1);
        const std::int32_t at = doc.Twin(1)->GetSystem()->GetStart() + doc.Twin(1)->GetLengthTicks() / 2;

        CMidiTrackEvent* event = InsertNewMidiEvent(doc.Transaction(), *track, at, c.kind);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetStatusKind(), c.status);
        EXPECT_EQ(event->GetMeasure(), doc.Twin(1));
        EXPECT_EQ(event->GetAbsoluteTime(), at);
        EXPECT_EQ(MidiChunksOf(doc.At(1)), c.chunks);
        EXPECT_EQ(MidiChunksOf(doc.At(0)), "");
        EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
        doc.ExpectTwinInStep("after the insert");

        // Saved and read back, the score holds the chunk and a twin made from it plays the event.
        CModelDocument loaded;
        ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
        const CMeasure& reread = *loaded.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
        EXPECT_EQ(MidiChunksOf(reread), c.chunks);
        {
            CMidi fresh;
            fresh.AttachScore(loaded.GetScore());
            const CMidiMeasure* twin = reread.GetMidiMeasure();
            ASSERT_NE(twin, nullptr);
            EXPECT_NE(ChunkEventsOf(*twin), "");
            EXPECT_EQ(ChunkEventsOf(*twin), ChunkEventsOf(*doc.Twin(1)));
        }
        doc.document.AttachMidiPathRoot(doc.Midi().GetPathRoot());
        doc.Midi().AttachScore(&doc.Score());

        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(doc.Saved(), saved);
        EXPECT_EQ(notationtest::Snapshot(*doc.Score().GetPart(0)), notation);
        doc.Midi().ProcessUpdates(true);
        EXPECT_EQ(TwinShot(doc.Midi()), twinBefore);
        ASSERT_TRUE(doc.Stack().Redo());
        doc.Midi().ProcessUpdates(true);
        EXPECT_EQ(MidiChunksOf(doc.At(1)), c.chunks);
        EXPECT_NE(ChunkEventsOf(*doc.Twin(1)), "");
        doc.ExpectTwinInStep("after redo");
    }
}

// A program change starts with the program of the staff's first voice.
TEST(NewMidiEvent, AProgramChangeStartsWithTheStaffsProgram)
{
    SungDocument doc;
    doc.Grid().GetStaff(0)->GetInstrument(0)->SetProgram(40);
    doc.Midi().ProcessUpdates(true);
    CMidiTrackEvent* event = InsertNewMidiEvent(doc.Transaction(), *doc.MidiPart().GetTrack(1),
                                                doc.Twin(0)->GetSystem()->GetStart(), TNewMidiEvent::kProgramChange);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MidiChunksOf(doc.At(0)), "pchg t0 v0 p0 40,0; ");
    EXPECT_EQ(event->GetValue(), 40);
}

// Nothing is made, and nothing recorded, before the piece, past its last measure, or in the master track of a
// score (its events are made from the score's signatures and tempos).
TEST(NewMidiEvent, TimesAndTracksThatCannotTakeAnEventRecordNothing)
{
    SungDocument doc;
    const std::vector<std::uint8_t> saved = doc.Saved();
    const std::size_t steps = doc.Stack().GetUndoCount();
    const std::int32_t end = doc.Twin(1)->GetSystem()->GetEndTick();
    struct Case {
        const char* name;
        int track;
        std::int32_t ticks;
    };
    const Case cases[] = {{"before the piece", 1, -1}, {"past the end", 1, end + 1000}, {"master track", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(InsertNewMidiEvent(doc.Transaction(), *doc.MidiPart().GetTrack(c.track), c.ticks,
                                     TNewMidiEvent::kController),
                  nullptr)
            << c.name;
        EXPECT_EQ(doc.Stack().GetUndoCount(), steps) << c.name;
        EXPECT_FALSE(doc.Transaction().IsOpen()) << c.name;
    }
    EXPECT_EQ(doc.Saved(), saved);
}
