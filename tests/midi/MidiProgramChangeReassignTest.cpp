// Channel events take the channel record of the program change in force on their port and channel.

#include <gtest/gtest.h>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"

using namespace miditest;

namespace {

// A part with two tracks over four 4/4 measures of 480 ticks; channel 1 has two programs, channel 2 one.
struct CProgramDoc : CTrackDoc {
    CProgramDoc() : CTrackDoc(2, 4)
    {
        piano = MakeInstrument(1, 0);
        strings = MakeInstrument(1, 48);
        flute = MakeInstrument(2, 73);
    }
    CMidiInstrument* MakeInstrument(int channel, int program)
    {
        CMidiInstrument* instrument = midi->GetInstrumentList().CreateInstrument();
        instrument->SetChannel(channel);
        instrument->SetProgram(program);
        return instrument;
    }
    CMidiMeasure* At(int track, int measure) const { return part->GetTrack(track)->GetMeasureByIndex(measure); }
    void ProgramChange(int track, int measure, std::int32_t tick, CMidiInstrument* instrument)
    {
        auto* change = new CMidiProgramChange(midi->NextObjectId());
        change->SetInstrument(instrument);
        change->SetTimes(tick, tick);
        At(track, measure)->AddEvent(change);
    }
    CMidiNote* Note(int track, int measure, std::int32_t tick, CMidiInstrument* instrument)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), 60, 80, tick, 60);
        note->SetInstrument(instrument);
        At(track, measure)->AddEvent(note);
        return note;
    }
    CMidiInstrument* piano;
    CMidiInstrument* strings;
    CMidiInstrument* flute;
};

TEST(MidiProgramChangeReassign, OwnTrackFirstThenThePartInOneUndoStep)
{
    CProgramDoc f;
    f.ProgramChange(1, 0, 0, f.piano);
    f.ProgramChange(2, 2, 0, f.strings);
    CMidiNote* wrongOnTrack1 = f.Note(1, 1, 100, f.strings);     // track 1's own program change: piano
    CMidiNote* otherChannel = f.Note(1, 1, 120, f.flute);        // no program change on channel 2: kept
    CMidiNote* borrowed = f.Note(2, 1, 100, f.strings);          // track 2 has none yet: the part's piano
    CMidiNote* ownLater = f.Note(2, 3, 100, f.piano);            // track 2's own strings from measure 3
    CMidiNote* ownBeatsLater = f.Note(1, 3, 200, f.strings);     // track 1's piano beats track 2's later strings
    const std::size_t undoBefore = f.Stack().GetUndoCount();

    EXPECT_TRUE(f.part->ReassignInstrumentsFromProgramChanges(f.T()));
    EXPECT_EQ(wrongOnTrack1->GetInstrument(), f.piano);
    EXPECT_EQ(otherChannel->GetInstrument(), f.flute);
    EXPECT_EQ(borrowed->GetInstrument(), f.piano);
    EXPECT_EQ(ownLater->GetInstrument(), f.strings);
    EXPECT_EQ(ownBeatsLater->GetInstrument(), f.piano);
    ASSERT_EQ(f.Stack().GetUndoCount(), undoBefore + 1);

    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(wrongOnTrack1->GetInstrument(), f.strings);
    EXPECT_EQ(borrowed->GetInstrument(), f.strings);
    EXPECT_EQ(ownLater->GetInstrument(), f.piano);
    EXPECT_EQ(ownBeatsLater->GetInstrument(), f.strings);
}

TEST(MidiProgramChangeReassign, EventsBeforeAnyProgramChangeKeepTheirRecord)
{
    CProgramDoc f;
    CMidiNote* early = f.Note(1, 0, 10, f.strings);
    f.ProgramChange(1, 2, 0, f.piano);
    EXPECT_FALSE(f.part->ReassignInstrumentsFromProgramChanges(f.T()));
    EXPECT_EQ(early->GetInstrument(), f.strings);
}

}  // namespace
