// Undoable edits of single events of a MIDI-only track: instrument, channel, text, new meta events and copies.

#include <gtest/gtest.h>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiMetaEvent.h"
#include "undo/OperationTransaction.h"

using namespace miditest;

namespace {

// Exercises the edit and insert functions on a document with two instruments, first and second,
// and follows their effect on the undo stack. Successful Change calls run between a Begin and End
// of the caller, so several can share a step, whereas the Insert functions and InsertCopy are
// called without them and leave one step per event. Refusals return false or a null pointer and
// leave the stack's count as it was. Events that undo removes are looked up by id after redo, not
// through their old pointers.
struct CEditDoc : CInstrumentDoc {
    // Adds a volume controller directly to measure 0, past the transaction, so the undo stack is
    // still empty when a test starts counting. The instrument is set before the event is added.
    CMidiControlEvent* AddControl(CMidiInstrument* instrument)
    {
        auto* control = new CMidiControlEvent(midi->NextObjectId());
        control->SetController(7);
        control->SetInstrument(instrument);
        M(0)->AddEvent(control);
        return control;
    }
};

}  // namespace

TEST(MidiEventEdits, ChangeInstrumentRecordsOneOperationAndSkipsTheSameInstrument)
{
    CEditDoc f;
    CMidiControlEvent* control = f.AddControl(f.first);

    f.T().Begin(44140);
    // A true result means the event is on the wanted instrument, not that something was recorded.
    // The step around the call stays empty and is dropped.
    EXPECT_TRUE(ChangeInstrument(f.T(), control, f.first)) << "already on it: nothing to do";
    f.T().End();
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u) << "a step without operations is not kept";

    f.T().Begin(44140);
    // The same call with the other instrument does record an operation, and the counts move from 0
    // to 1, then back to 0 with one step to redo.
    ASSERT_TRUE(ChangeInstrument(f.T(), control, f.second));
    f.T().End();
    EXPECT_EQ(control->GetInstrument(), f.second);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(control->GetInstrument(), f.first);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(f.Stack().GetRedoCount(), 1u);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(control->GetInstrument(), f.second);

    auto* text = new CMidiMetaText(f.midi->NextObjectId(), 0x01);
    f.M(0)->AddEvent(text);
    // Neither refusal is inside a step, so the answer must come from the arguments alone: a meta
    // event has no channel, and a null event has nothing to change.
    EXPECT_FALSE(ChangeInstrument(f.T(), text, f.first)) << "a text plays on no instrument";
    EXPECT_FALSE(ChangeInstrument(f.T(), nullptr, f.first));
}

TEST(MidiEventEdits, ChangeChannelMovesTheNoteToTheChannelsInstrument)
{
    CEditDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 120);
    f.M(0)->AddEvent(note);
    // The note starts on the first instrument, so arriving at the second one can be told apart
    // from staying where it was.
    note->SetInstrument(f.first);

    f.T().Begin(44140);
    // The channel is changed by choosing an instrument: the note gets the one that already plays
    // on channel 2, and no third one is created.
    ASSERT_TRUE(ChangeChannel(f.T(), note, 2));
    f.T().End();
    EXPECT_EQ(note->GetInstrument(), f.second);
    EXPECT_EQ(f.List().GetCount(), 2) << "channel 2 has an instrument already";
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(note->GetInstrument(), f.first);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(note->GetChannel(), 2);
    EXPECT_EQ(f.Stack().GetRedoCount(), 0u);

    // Channels run from 0 to 15, so -1 and 16 lie just outside at either end. Each attempt has its
    // own step, which stays empty and leaves the count at 1.
    for (int bad : {-1, 16}) {
        f.T().Begin(44140);
        EXPECT_FALSE(ChangeChannel(f.T(), note, bad)) << bad;
        f.T().End();
    }
    EXPECT_EQ(note->GetChannel(), 2);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
}

// The marker and the lyric are of different classes, yet one function serves both. Sharing a step
// also shows that undo takes back two operations together.
TEST(MidiEventEdits, ChangeTextSetsTheTextOfAnyTextKind)
{
    CEditDoc f;
    auto* marker = new CMidiMetaText(f.midi->NextObjectId(), 0x06);
    marker->SetText("A");
    f.M(1)->AddEvent(marker);
    auto* lyric = new CMidiLyricText(f.midi->NextObjectId());
    lyric->SetText("la");
    f.M(1)->AddEvent(lyric);

    f.T().Begin(44149);
    ASSERT_TRUE(ChangeText(f.T(), marker, "Coda"));
    ASSERT_TRUE(ChangeText(f.T(), lyric, "lo"));
    f.T().End();
    EXPECT_EQ(marker->GetText(), "Coda");
    EXPECT_EQ(lyric->GetText(), "lo");
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u) << "both changes are one step";
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(marker->GetText(), "A");
    EXPECT_EQ(lyric->GetText(), "la");
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(marker->GetText(), "Coda");
    EXPECT_EQ(lyric->GetText(), "lo");
    // A null event is refused here too, in line with the other Change functions.
    EXPECT_FALSE(ChangeText(f.T(), nullptr, "x"));
}

TEST(MidiEventEdits, MetaInsertsMakeTheEventWithItsValueInOneStep)
{
    CEditDoc f;
    const std::vector<std::uint8_t> bytes{0x43, 0x10, 0x4C};
    // No Begin or End surrounds these calls. The six events get increasing starts from 30 to 80,
    // and each insertion closes its own step.
    CMidiMetaText* marker = InsertMetaText(f.T(), f.M(1), 30, 0x06, "Fine");
    CMidiInstrumentNameText* name = InsertInstrumentName(f.T(), f.M(1), 40, f.second, "Viola");
    CMidiMetaNumber* prefix = InsertMetaNumber(f.T(), f.M(1), 50, 0x20, 5);
    CMidiMetaSMPTE* smpte = InsertSMPTE(f.T(), f.M(1), 60, 0x01020304u, 7);
    CMidiMetaData* data = InsertMetaData(f.T(), f.M(1), 70, 0x7F, bytes);
    CMidiSysExEvent* sysex = InsertSysEx(f.T(), f.M(1), 80, bytes);
    ASSERT_TRUE(marker && name && prefix && smpte && data && sysex);
    // The ids are kept because undo takes the events out of the measure. After redo the same ids
    // must lead to events again, while the old pointers may not be used.
    const std::int32_t ids[] = {marker->GetId(), name->GetId(), prefix->GetId(),
                                smpte->GetId(), data->GetId(), sysex->GetId()};
    EXPECT_EQ(f.Stack().GetUndoCount(), 6u) << "one step per event";

    // Runs once after the insertions and once after redo, finding the events afresh both times.
    // The fatal check inside leaves only the lambda, so the test itself would go on after it.
    auto expectValues = [&] {
        auto* m = dynamic_cast<CMidiMetaText*>(f.M(1)->FindEventById(ids[0]));
        auto* n = dynamic_cast<CMidiInstrumentNameText*>(f.M(1)->FindEventById(ids[1]));
        auto* p = dynamic_cast<CMidiMetaNumber*>(f.M(1)->FindEventById(ids[2]));
        auto* s = dynamic_cast<CMidiMetaSMPTE*>(f.M(1)->FindEventById(ids[3]));
        auto* d = dynamic_cast<CMidiMetaData*>(f.M(1)->FindEventById(ids[4]));
        auto* x = dynamic_cast<CMidiSysExEvent*>(f.M(1)->FindEventById(ids[5]));
        ASSERT_TRUE(m && n && p && s && d && x);
        EXPECT_EQ(m->GetText(), "Fine");
        EXPECT_EQ(m->GetStart(), 30);
        EXPECT_EQ(n->GetInstrument(), f.second);
        EXPECT_EQ(p->GetValue(), 5);
        // 0x01020304 is split from its highest byte: byte 0 is 1 and byte 3 is 4. The separate
        // last argument 7 becomes byte 4.
        EXPECT_EQ(s->GetByte(0), 1);
        EXPECT_EQ(s->GetByte(3), 4);
        EXPECT_EQ(s->GetByte(4), 7);
        EXPECT_EQ(d->GetDataBytes(), bytes);
        EXPECT_EQ(d->GetSubKind(), 0x7F);
        EXPECT_EQ(x->GetDataBytes(), bytes);
    };
    expectValues();
    // One undo per event is needed, as the insertions did not share a step.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(f.Stack().Undo());
    for (std::int32_t id : ids)
        EXPECT_EQ(f.M(1)->FindEventById(id), nullptr) << id;
    EXPECT_EQ(f.Stack().GetRedoCount(), 6u);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(f.Stack().Redo());
    expectValues();
}

TEST(MidiEventEdits, MetaInsertsRefuseKindsOfOtherClassesWithoutAStep)
{
    CEditDoc f;
    // The number of events is compared as well as the undo count, because a refused event could
    // otherwise remain in the measure without a step to remove it.
    const std::size_t before = f.M(0)->GetEvents().size();
    EXPECT_EQ(InsertMetaText(f.T(), f.M(0), 0, 0x51, "x"), nullptr) << "a tempo is no text";
    // 0x01 is a text kind, so it is refused by the function for numbers just as by the one for raw
    // data.
    EXPECT_EQ(InsertMetaNumber(f.T(), f.M(0), 0, 0x01, 3), nullptr);
    EXPECT_EQ(InsertMetaData(f.T(), f.M(0), 0, 0x01, {1}), nullptr) << "a text keeps no raw data";
    EXPECT_EQ(InsertMetaData(f.T(), f.M(0), 0, 0x2F, {}), nullptr) << "the end of track is the track's own";
    // 0x80 is the first number above 127, the highest kind a meta event can have.
    EXPECT_EQ(InsertMetaData(f.T(), f.M(0), 0, 0x80, {}), nullptr);
    // The kinds are fine in the last two calls; here the measure is missing, and in the next one
    // the start lies before the measure.
    EXPECT_EQ(InsertSysEx(f.T(), nullptr, 0, {1}), nullptr);
    EXPECT_EQ(InsertSMPTE(f.T(), f.M(0), -1, 0, 0), nullptr);
    EXPECT_EQ(f.M(0)->GetEvents().size(), before);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
}

TEST(MidiEventEdits, CopiesOfChannelEventsKeepInstrumentAndValues)
{
    CEditDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 64, 90, 400, 10);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.second);
    // The note begins at tick 400, so its first piece covers the 80 ticks to the barline and the
    // rest is tied on in the following measures.
    ASSERT_TRUE(f.track->SetNoteLength(note, 480 * 2));
    CMidiControlEvent* control = InsertControl(f.T(), f.M(0), f.first, 10, 10, 3000);
    CMidiKeyPressure* touch = InsertKeyPressure(f.T(), f.M(0), f.second, 20, 61, 33);
    CMidiProgramChange* change = InsertProgramChange(f.T(), f.M(0), f.first, 0);
    ASSERT_TRUE(control && touch && change);
    // The three insertions above have already left steps, so the later counts are taken relative
    // to this number.
    const std::size_t steps = f.Stack().GetUndoCount();

    // Copying starts from the first piece but takes the length of the chain: 960 ticks, not the 80
    // of that piece. Placed at tick 5, the copy crosses barlines again.
    auto* noteCopy = dynamic_cast<CMidiNote*>(note->InsertCopy(f.T(), f.M(2), 5));
    auto* controlCopy = dynamic_cast<CMidiControlEvent*>(control->InsertCopy(f.T(), f.M(2), 6));
    auto* touchCopy = dynamic_cast<CMidiKeyPressure*>(touch->InsertCopy(f.T(), f.M(2), 7));
    auto* changeCopy = dynamic_cast<CMidiProgramChange*>(change->InsertCopy(f.T(), f.M(2), 8));
    // This variant is given its length, so the copy of the same note lasts 100 ticks and needs no
    // tie.
    CMidiNote* shorter = InsertCopyAt(f.T(), *note, f.M(3), 0, 100);
    ASSERT_TRUE(noteCopy && controlCopy && touchCopy && changeCopy && shorter);
    EXPECT_EQ(f.Stack().GetUndoCount(), steps + 5) << "one step per copy";

    EXPECT_EQ(noteCopy->GetPitch(), 64);
    EXPECT_EQ(noteCopy->GetVelocity(), 90);
    EXPECT_EQ(noteCopy->GetInstrument(), f.second);
    EXPECT_EQ(noteCopy->GetTiedChainDuration(0), 480 * 2) << "the whole tie chain's length";
    EXPECT_EQ(noteCopy->GetStart(), 5);
    EXPECT_EQ(shorter->GetTiedChainDuration(0), 100);
    EXPECT_EQ(controlCopy->GetController(), 10);
    // 3000 exceeds 127, so the copy must carry the fine part of controller 10 and not just its
    // coarse part.
    EXPECT_EQ(controlCopy->GetValue(), 3000);
    EXPECT_EQ(controlCopy->GetInstrument(), f.first);
    EXPECT_EQ(touchCopy->GetKey(), 61);
    EXPECT_EQ(touchCopy->GetPressure(), 33);
    EXPECT_EQ(changeCopy->GetInstrument(), f.first);
    // Taken before undo, since the copies leave their measures and their pointers may not be used
    // afterwards.
    const std::int32_t noteId = noteCopy->GetId();
    const std::int32_t controlId = controlCopy->GetId();

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.M(2)->FindEventById(noteId), nullptr);
    EXPECT_EQ(f.M(2)->FindEventById(controlId), nullptr);
    EXPECT_EQ(f.Stack().GetUndoCount(), steps);
    EXPECT_EQ(f.Stack().GetRedoCount(), 5u);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f.Stack().Redo());
    auto* again = dynamic_cast<CMidiNote*>(f.M(2)->FindEventById(noteId));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPitch(), 64);
    EXPECT_EQ(again->GetInstrument(), f.second);
    // Redo has to rebuild the tied pieces too, not just the first one that the id leads to.
    EXPECT_EQ(again->GetTiedChainDuration(0), 480 * 2);
    auto* controlAgain = dynamic_cast<CMidiControlEvent*>(f.M(2)->FindEventById(controlId));
    ASSERT_NE(controlAgain, nullptr);
    EXPECT_EQ(controlAgain->GetValue(), 3000);
}

TEST(MidiEventEdits, CopiesOfMetaAndSystemEventsKeepTheirKindAndData)
{
    CEditDoc f;
    CMidiMetaText* cue = InsertMetaText(f.T(), f.M(0), 10, 0x07, "Tutti");
    CMidiInstrumentNameText* name = InsertInstrumentName(f.T(), f.M(0), 20, f.first, "Flute");
    // The insertion hands back the general system exclusive type, though the message is a song
    // position; the message type checked below tells the difference.
    CMidiSysExEvent* position = InsertSystemMessage(f.T(), f.M(0), 30, 0xF2, {0x10, 0x02});
    CMidiMetaSMPTE* smpte = InsertSMPTE(f.T(), f.M(0), 0, 0x0A0B0C0Du, 3);
    ASSERT_TRUE(cue && name && position && smpte);
    EXPECT_EQ(position->GetMessageType(), 0xF2);
    const std::size_t steps = f.Stack().GetUndoCount();

    auto* cueCopy = dynamic_cast<CMidiMetaText*>(cue->InsertCopy(f.T(), f.M(1), 1));
    auto* nameCopy = dynamic_cast<CMidiInstrumentNameText*>(name->InsertCopy(f.T(), f.M(1), 2));
    // The cast asks for the derived class, so a copy made as a plain system exclusive event would
    // give a null pointer and fail the check below.
    auto* positionCopy = dynamic_cast<CMidiSysCommon*>(position->InsertCopy(f.T(), f.M(1), 3));
    auto* smpteCopy = dynamic_cast<CMidiMetaSMPTE*>(smpte->InsertCopy(f.T(), f.M(1), 4));
    ASSERT_TRUE(cueCopy && nameCopy && positionCopy && smpteCopy);
    EXPECT_EQ(cueCopy->GetSubKind(), 0x07);
    EXPECT_EQ(cueCopy->GetText(), "Tutti");
    EXPECT_EQ(nameCopy->GetInstrument(), f.first);
    EXPECT_EQ(positionCopy->GetMessageType(), 0xF2);
    // Compared with the original instead of with fixed bytes, so the test does not depend on how
    // the message is stored.
    EXPECT_EQ(positionCopy->GetDataBytes(), position->GetDataBytes());
    EXPECT_EQ(smpteCopy->GetByte(0), 0x0A);
    EXPECT_EQ(smpteCopy->GetByte(4), 3);
    EXPECT_EQ(f.Stack().GetUndoCount(), steps + 4);

    const std::int32_t cueId = cueCopy->GetId();
    // Four steps for the four copies; the originals were inserted earlier and must outlast this.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.M(1)->FindEventById(cueId), nullptr);
    EXPECT_EQ(name->GetInstrument(), f.first) << "the original keeps its instrument";
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(f.Stack().Redo());
    auto* cueAgain = dynamic_cast<CMidiMetaText*>(f.M(1)->FindEventById(cueId));
    ASSERT_NE(cueAgain, nullptr);
    EXPECT_EQ(cueAgain->GetText(), "Tutti");
}

TEST(MidiEventEdits, TheEndOfTrackIsNotCopiedAndRefusedPlacesGetNoCopy)
{
    CEditDoc f;
    // The marker stands on the stack and belongs to no measure. Had a copy been made, the measure
    // would have received a second end of track.
    CMidiMetaEOT end(f.midi->NextObjectId());
    EXPECT_EQ(end.InsertCopy(f.T(), f.M(0), 0), nullptr);
    CMidiControlEvent* control = InsertControl(f.T(), f.M(0), f.first, 10, 7, 100);
    ASSERT_NE(control, nullptr);
    // The insertion of the controller is itself a step, so the refused copies are measured against
    // the count that follows it.
    const std::size_t steps = f.Stack().GetUndoCount();
    // A missing measure and a negative start are refused for copies as they are for new events.
    EXPECT_EQ(control->InsertCopy(f.T(), nullptr, 0), nullptr);
    EXPECT_EQ(control->InsertCopy(f.T(), f.M(1), -1), nullptr);
    EXPECT_EQ(f.Stack().GetUndoCount(), steps);
}
