// Undoable changes of the instrument an event plays on, of a note's duration, and of the instrument list.

#include <gtest/gtest.h>

#include <regex>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiEventInsert.h"
#include "undo/MidiInstrumentOps.h"

using namespace miditest;

// Two recorded steps, first to second and second to null, are undone one at a time and then one is
// redone, so each move must remember its own old instrument.
TEST(MidiInstrumentOps, AnEventMovesToAnotherInstrumentAndBack)
{
    CInstrumentDoc f;
    auto* control = new CMidiControlEvent(f.midi->NextObjectId());
    control->SetController(7);
    // The starting instrument is set directly and not through a step, so the undo count of 2
    // further down covers the two operations and nothing else.
    control->SetInstrument(f.first);
    f.M(0)->AddEvent(control);

    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventInstrChg>(control, f.second)));
    EXPECT_EQ(control->GetInstrument(), f.second);
    // Null is an accepted target: the event then plays on no instrument, and undo must still be
    // able to bring f.second back.
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventInstrChg>(control, nullptr)));
    EXPECT_EQ(control->GetInstrument(), nullptr);
    EXPECT_EQ(f.Stack().GetUndoCount(), 2u);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(control->GetInstrument(), f.second);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(control->GetInstrument(), f.first);
    EXPECT_EQ(f.Stack().GetRedoCount(), 2u);
    // With both steps undone, redo applies the older one first, so the event lands on f.second and
    // not yet on null.
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(control->GetInstrument(), f.second);
}

// A channel change works through the instrument: the note is moved to an instrument that plays on
// the wanted channel, and one is added to the list if there is none.
TEST(MidiInstrumentOps, AChannelWithoutInstrumentGetsOneAndTheWholeTieChainMoves)
{
    CInstrumentDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 10);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.first);
    // The note starts at tick 400 of a 480 tick measure. A length of 960 ends it at 1360, in the
    // third measure, so the track must split it into tied pieces.
    ASSERT_TRUE(f.track->SetNoteLength(note, 480 * 2));
    // The last piece is another event than the note itself. Checking both ends of the chain shows
    // that the step does not stop at the event it was given.
    auto* last = static_cast<CMidiNote*>(note->GetLastPiece());
    ASSERT_NE(last, note);

    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventChanChg>(note, 9)));
    EXPECT_EQ(f.List().GetCount(), 3) << "an instrument for channel 9 was added";
    EXPECT_EQ(note->GetChannel(), 9);
    EXPECT_EQ(last->GetChannel(), 9);
    // Undo must restore the instrument on the later pieces too, or one sounding note would be
    // divided between two instruments.
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(note->GetInstrument(), f.first);
    EXPECT_EQ(last->GetInstrument(), f.first);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(note->GetChannel(), 9);
    EXPECT_EQ(f.List().GetCount(), 3) << "redo finds the instrument it made";

    // Channels run from 0 to 15, so 16 is refused. The count at the end shows that a refused
    // change leaves no added instrument behind.
    EXPECT_FALSE(f.Step(std::make_unique<COpMidiEventChanChg>(note, 16)));
    auto* text = new CMidiMetaText(f.midi->NextObjectId(), 0x01);
    f.M(0)->AddEvent(text);
    EXPECT_FALSE(f.Step(std::make_unique<COpMidiEventChanChg>(text, 3))) << "a text plays on no channel";
    EXPECT_EQ(f.List().GetCount(), 3);
}

TEST(MidiInstrumentOps, AnInstrumentNameNamesAnotherInstrument)
{
    CInstrumentDoc f;
    auto* name = new CMidiInstrumentNameText(f.midi->NextObjectId());
    f.M(0)->AddEvent(name);
    // The name event has no instrument of its own at first, so the old value the step keeps is
    // null, and undo must set exactly that.
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiTextInstrChg>(name, f.second)));
    EXPECT_EQ(name->GetInstrument(), f.second);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(name->GetInstrument(), nullptr);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(name->GetInstrument(), f.second);
}

// Lengthening a note past its measure makes the track add tied pieces, and undo has to take them
// out again, leaving the single short note.
TEST(MidiInstrumentOps, ANoteDurationChangesOverBarlinesAndBack)
{
    CInstrumentDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 400, 40);
    f.M(0)->AddEvent(note);
    const std::string before = Picture(*f.midi);
    f.T().Begin(44153);
    // The result of Add tells whether the operation could be carried out. End then closes the
    // step, and only as a closed step is it taken back by the Undo below.
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiEventDurationChg>(note, 1000)));
    f.T().End();
    // The chain's duration is the sum of its pieces: 80 ticks to the first barline, 480 for the
    // full second measure and 440 in the third make 1000.
    EXPECT_EQ(note->GetTiedChainDuration(0), 1000);
    // This picture is compared with the earlier one only. After the redo it would not serve, since
    // the picture holds event ids and the later pieces get new ones.
    const std::string after = Picture(*f.midi);
    EXPECT_NE(after, before);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    EXPECT_EQ(note->GetTiedChainDuration(0), 40);
    ASSERT_TRUE(f.Stack().Redo());
    // The track lays the chain out anew: its later pieces are new events, in the same places.
    EXPECT_EQ(note->GetTiedChainDuration(0), 1000);
    // The end is at 400 + 1000 = 1400 ticks, which is 2 * 480 + 440: measure index 2, offset 440.
    EXPECT_EQ(note->GetChainEndEvent()->GetMeasure(), f.M(2));
    EXPECT_EQ(note->GetChainEndEvent()->GetStart(), 440);
}

// The instrument is given values of its own, changed in one step and deleted in the next. Undoing
// both in turn shows that the deletion keeps the whole set of values and that older steps still
// work afterwards.
TEST(MidiInstrumentOps, ADeletedInstrumentComesBackWithItsIdAndValues)
{
    CInstrumentDoc f;
    f.second->SetProgram(40);
    f.second->SetPort(3);
    f.second->SetPercussion(true);
    f.second->SetName("Drums");
    // From the deletion on, the instrument is looked up by this id and f.second is no longer used,
    // because the pointer need not outlive the removal from the list.
    const std::int32_t id = f.second->GetId();

    // This change is recorded before the deletion on purpose: its undo has to act on the
    // instrument that the undone deletion puts back.
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiInstrumentChg>(f.midi, f.second, 41)));
    EXPECT_EQ(f.second->GetProgram(), 41);
    f.T().Begin(44180);
    ASSERT_TRUE(f.T().Add(std::make_unique<COpMidiInstrumentDel>(f.midi, f.second)));
    f.T().End();
    EXPECT_EQ(f.List().FindById(id), nullptr);
    EXPECT_EQ(f.List().GetCount(), 1);

    ASSERT_TRUE(f.Stack().Undo());
    CMidiInstrument* back = f.List().FindById(id);
    ASSERT_NE(back, nullptr);
    // The program is 41 and not 40, since the deletion took the values as they were at that
    // moment, after the change.
    EXPECT_EQ(back->GetProgram(), 41);
    EXPECT_EQ(back->GetPort(), 3);
    EXPECT_EQ(back->GetChannel(), 2);
    EXPECT_TRUE(back->IsPercussion());
    EXPECT_EQ(back->GetName(), "Drums");
    ASSERT_TRUE(f.Stack().Undo()) << "the program change recorded before finds the instrument by id";
    EXPECT_EQ(back->GetProgram(), 40);
    // The first redo sets program 41 again and the second deletes the instrument, so both steps
    // have to find it by the same id.
    ASSERT_TRUE(f.Stack().Redo());
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(f.List().FindById(id), nullptr);
    EXPECT_EQ(f.Stack().GetUndoCount(), 2u);
}

// Three operations that must be refused are tried inside one open step: deleting an instrument a
// note plays on, inserting under an id already taken, and setting a program above 127.
TEST(MidiInstrumentOps, AnInstrumentInUseIsNotDeletedAndTakenIdsAreNotInserted)
{
    CInstrumentDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 40);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.first);
    f.T().Begin(44180);
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiInstrumentDel>(f.midi, f.first)));
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiInstrumentIns>(f.midi, f.second->GetId(), CMidiInstrumentValues{})));
    EXPECT_FALSE(f.T().Add(std::make_unique<COpMidiInstrumentChg>(f.midi, f.first, 128)));
    // Closing a step in which no operation succeeded leaves nothing on the undo stack, so the user
    // never meets an undo that does nothing.
    f.T().End();
    EXPECT_EQ(f.List().GetCount(), 2);
    EXPECT_EQ(note->GetInstrument(), f.first);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
}

TEST(MidiInstrumentOps, ListStepsCreateChangeAndDeleteInstruments)
{
    CInstrumentDoc f;
    // The call makes its own undo step, with no Begin or End around it here. Of the arguments, 33
    // comes back as the program, 5 as the channel and the last one as the lock.
    CMidiInstrument* created = f.List().CreateInstrumentOp(f.T(), 33, 1, 5, false, true);
    ASSERT_NE(created, nullptr);
    const std::int32_t id = created->GetId();
    EXPECT_EQ(created->GetProgram(), 33);
    EXPECT_EQ(created->GetChannel(), 5);
    EXPECT_TRUE(created->IsLocked());
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);

    ASSERT_TRUE(created->SetProgramOp(f.T(), 34));
    EXPECT_EQ(created->GetProgram(), 34);
    EXPECT_EQ(f.Stack().GetUndoCount(), 2u);
    // Setting the program it already has counts as success, yet the undo count stays at 2. A
    // caller can't tell from the result whether a step was made.
    ASSERT_TRUE(created->SetProgramOp(f.T(), 34));
    EXPECT_EQ(f.Stack().GetUndoCount(), 2u) << "the same program makes no step";

    ASSERT_TRUE(f.Stack().Undo());
    // The instrument is fetched by id after each undo and redo, as undoing the creation takes it
    // off the list and `created` may no longer be valid.
    EXPECT_EQ(f.List().FindById(id)->GetProgram(), 33);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.List().FindById(id), nullptr);
    ASSERT_TRUE(f.Stack().Redo());
    // The second redo sets program 34 on the instrument the first one made again, which works only
    // if that instrument came back under its old id.
    ASSERT_TRUE(f.Stack().Redo());
    ASSERT_NE(f.List().FindById(id), nullptr);
    EXPECT_EQ(f.List().FindById(id)->GetProgram(), 34);
}

TEST(MidiInstrumentOps, DeletingTheUnusedKeepsUsedInstrumentsAndTheDefaultPercussion)
{
    CInstrumentDoc f;
    // The fixture's list holds two instruments, and this call brings it to three without making an
    // undo step, as the count of 1 after the deletion shows.
    CMidiInstrument* percussion = f.List().GetDefaultPercussion();
    ASSERT_NE(percussion, nullptr);
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 40);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.first);
    const std::int32_t secondId = f.second->GetId();

    // Of the three instruments the first is kept for its note and the percussion one although no
    // event here plays on it. Only the second goes, so the result is 1 and two remain.
    EXPECT_EQ(f.List().DeleteUnusedOp(f.T()), 1);
    EXPECT_EQ(f.List().GetCount(), 2);
    EXPECT_EQ(f.List().FindById(secondId), nullptr);
    EXPECT_EQ(f.List().GetDefaultPercussion(), percussion);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u) << "one step";
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.List().GetCount(), 3);
    EXPECT_NE(f.List().FindById(secondId), nullptr);
}

TEST(MidiTrackName, ANewNameEventIsInsertedAndUndoGivesTheOldNameBack)
{
    CTrackDoc f(1, 2);
    // The own name is stored on the track without an event. It is what GetName falls back to once
    // the inserted name event is undone.
    f.track->SetOwnName("Flute");
    const std::string before = Picture(*f.midi);

    // The track has no name event yet, so one is inserted at offset 0 of its first measure, and
    // from then on its text gives the track's name.
    ASSERT_TRUE(f.track->SetName(f.T(), "Oboe"));
    EXPECT_EQ(f.track->GetName(), "Oboe");
    ASSERT_EQ(f.M(0)->GetEventCount(), 1);
    auto* event = dynamic_cast<CMidiTrackNameText*>(f.M(0)->GetEvents().front());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetStart(), 0);
    EXPECT_EQ(event->GetText(), "Oboe");
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    const std::string after = Picture(*f.midi);

    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    EXPECT_EQ(f.track->GetName(), "Flute");
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(Picture(*f.midi), after);
    EXPECT_EQ(f.track->GetName(), "Oboe");

    // With a name event the event's text changes: no second event.
    ASSERT_TRUE(f.track->SetName(f.T(), "Clarinet"));
    EXPECT_EQ(f.M(0)->GetEventCount(), 1);
    EXPECT_EQ(f.track->GetName(), "Clarinet");
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.track->GetName(), "Oboe");
}

// A name event needs a first measure to stand in. Without one the call fails, leaves the own name
// alone and makes no undo step.
TEST(MidiTrackName, ATrackWithoutMeasuresKeepsItsName)
{
    CTrackDoc f(1, 0);
    f.track->SetOwnName("Flute");
    EXPECT_FALSE(f.track->SetName(f.T(), "Oboe"));
    EXPECT_EQ(f.track->GetName(), "Flute");
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
}

TEST(MidiInstrumentOps, AControllerIsSetOnEveryTrackThatUsesTheInstrument)
{
    CTrackDoc f(3, 3);
    CMidiInstrument* instrument = f.midi->GetInstrumentList().CreateInstrument();
    CMidiInstrument* other = f.midi->GetInstrumentList().CreateInstrument();
    CMidiTrack* second = f.part->GetTrack(2);
    CMidiTrack* unused = f.part->GetTrack(3);
    // A note on the instrument is what makes a track count as using it. The third track gets a
    // note on the other instrument, so it must stay untouched.
    auto addNote = [&](CMidiTrack* track, CMidiInstrument* on) {
        auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 40);
        track->GetMeasureByIndex(0)->AddEvent(note);
        note->SetInstrument(on);
    };
    addNote(f.track, instrument);
    addNote(second, instrument);
    addNote(unused, other);
    // Track 1 already has volume at tick 500 (measure 1, offset 20); a controller of another instrument there is
    // left alone.
    auto* volume = new CMidiControlEvent(f.midi->NextObjectId());
    volume->SetController(7);
    volume->SetControllerValue(100);
    volume->SetTimes(20, 20);
    f.M(1)->AddEvent(volume);
    volume->SetInstrument(instrument);
    auto* foreign = new CMidiControlEvent(f.midi->NextObjectId());
    foreign->SetController(7);
    foreign->SetTimes(20, 20);
    f.M(1)->AddEvent(foreign);
    foreign->SetInstrument(other);
    const std::string before = Picture(*f.midi);

    // The result counts the tracks that were set: on the first the existing volume event changes
    // from 100 to 64, on the second a new event is inserted.
    EXPECT_EQ(instrument->SetControllerOp(f.T(), 500, 7, 64), 2);
    EXPECT_EQ(volume->GetValue(), 64);
    EXPECT_EQ(foreign->GetValue(), 0);
    // Tick 500 lies in measure index 1, as 500 - 480 = 20, so the new event is looked for there
    // and nowhere else.
    CMidiMeasure* target = second->GetMeasureByIndex(1);
    ASSERT_EQ(target->GetEventCount(), 1);
    auto* inserted = dynamic_cast<CMidiControlEvent*>(target->GetEvents().front());
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetAbsoluteTime(), 500);
    EXPECT_EQ(inserted->GetController(), 7);
    EXPECT_EQ(inserted->GetValue(), 64);
    EXPECT_EQ(inserted->GetInstrument(), instrument);
    EXPECT_EQ(unused->GetMeasureByIndex(1)->GetEventCount(), 0);
    // The change on one track and the insertion on another make a single step, so one Undo takes
    // both back.
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    const std::string after = Picture(*f.midi);

    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    EXPECT_EQ(volume->GetValue(), 100);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(Picture(*f.midi), after);
    EXPECT_EQ(volume->GetValue(), 64);
    // The redone event is fetched from the measure again. The pointer from before the undo is not
    // used, since the insertion was taken back in between.
    EXPECT_EQ(dynamic_cast<CMidiControlEvent*>(target->GetEvents().front())->GetValue(), 64);
}

namespace {

// The picture without the ids of note-off markers, which the model makes anew whenever it lays a note out.
std::string WithoutEndIds(const std::string& picture)
{
    return std::regex_replace(picture, std::regex(" [0-9]+/80@"), " */80@");
}

}  // namespace

TEST(MidiEventInsert, NewEventsComeWithTheirInstrumentAndValuesInOneStep)
{
    CInstrumentDoc f;
    f.second->SetProgram(24);
    const std::string before = Picture(*f.midi);
    // Each insert call makes its own step, giving three in all. An event is complete when the call
    // returns, so instrument and values need no further steps.
    CMidiNote* note = InsertNote(f.T(), f.M(1), f.first, 30, 100, 67, 90);
    ASSERT_NE(note, nullptr);
    CMidiControlEvent* control = InsertControl(f.T(), f.M(1), f.second, 40, 10, 3000);
    ASSERT_NE(control, nullptr);
    CMidiProgramChange* change = InsertProgramChange(f.T(), f.M(1), f.second, 0);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(f.Stack().GetUndoCount(), 3u);

    EXPECT_EQ(note->GetStart(), 30);
    EXPECT_EQ(note->GetLength(), 100);
    EXPECT_EQ(note->GetPitch(), 67);
    EXPECT_EQ(note->GetVelocity(), 90);
    EXPECT_EQ(note->GetInstrument(), f.first);
    EXPECT_EQ(control->GetController(), 10);
    EXPECT_EQ(control->GetValue(), 3000);
    EXPECT_EQ(control->GetInstrument(), f.second);
    EXPECT_TRUE(change->FollowsInstrument());
    // The program change was given no program: it follows its instrument and answers with the 24
    // set on f.second above.
    EXPECT_EQ(change->GetProgram(), 24);
    const std::string after = Picture(*f.midi);
    const std::int32_t noteId = note->GetId();

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    EXPECT_EQ(f.first->GetNoteUses(), 0) << "the instrument's use is gone with the note";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.Stack().Redo());
    // The inserted note's end marker gets a new id on redo, so both pictures are compared with
    // those ids masked.
    EXPECT_EQ(WithoutEndIds(Picture(*f.midi)), WithoutEndIds(after));
    // The note itself does keep its id, which lets later steps and this test find it again after
    // the redo.
    auto* again = dynamic_cast<CMidiNote*>(f.M(1)->FindEventById(noteId));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPitch(), 67);
    EXPECT_EQ(again->GetVelocity(), 90);
    EXPECT_EQ(again->GetInstrument(), f.first);
}

TEST(MidiEventInsert, PressuresAndBendsComeWithTheirValues)
{
    CInstrumentDoc f;
    const std::string before = Picture(*f.midi);
    CMidiChannelPressure* pressure = InsertPressure(f.T(), f.M(0), f.first, 10, 77);
    CMidiKeyPressure* keyPressure = InsertKeyPressure(f.T(), f.M(0), f.first, 20, 62, 55);
    CMidiPitchBend* bend = InsertBend(f.T(), f.M(0), f.second, 30, -300);
    ASSERT_NE(pressure, nullptr);
    ASSERT_NE(keyPressure, nullptr);
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(pressure->GetValue(), 77);
    EXPECT_EQ(keyPressure->GetKey(), 62);
    EXPECT_EQ(keyPressure->GetValue(), 55);
    EXPECT_EQ(bend->GetValue(), -300);
    EXPECT_EQ(bend->GetInstrument(), f.second);
    const std::string after = Picture(*f.midi);
    const std::int32_t keyPressureId = keyPressure->GetId();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(Picture(*f.midi), before);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.Stack().Redo());
    // No notes are inserted here, so there are no note-off markers to mask and the pictures must
    // match in full, ids included.
    EXPECT_EQ(Picture(*f.midi), after);
    auto* again = dynamic_cast<CMidiKeyPressure*>(f.M(0)->FindEventById(keyPressureId));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetKey(), 62);
}

// A refused insert returns null, puts no event into the measure and leaves no empty step on the
// undo stack.
TEST(MidiEventInsert, NoMeasureOrANegativeTimeInsertsNothing)
{
    CInstrumentDoc f;
    EXPECT_EQ(InsertNote(f.T(), nullptr, f.first, 0, 10, 60, 64), nullptr);
    EXPECT_EQ(InsertControl(f.T(), f.M(0), f.first, -5, 7, 100), nullptr);
    EXPECT_EQ(f.M(0)->GetEventCount(), 0);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
}

TEST(MidiInstrumentOps, UndoOfAChannelChangeGivesBackTheVeryInstrumentWhenSeveralShareTheChannel)
{
    CInstrumentDoc f;
    // Both instruments now share one channel. An undo that looked for an instrument by channel
    // number would find f.first, so the step must remember the instrument itself.
    f.second->SetChannel(f.first->GetChannel());
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 10);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.second);
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventChanChg>(note, 9)));
    EXPECT_EQ(note->GetChannel(), 9);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(note->GetInstrument(), f.second) << "not the first instrument of the channel";
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(note->GetChannel(), 9);
}
