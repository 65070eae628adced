// Undoable edits of single events of a MIDI-only track: instrument, channel, text, new meta events and copies.

#include <gtest/gtest.h>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEvent.h"
#include "undo/OperationTransaction.h"

using namespace miditest;

namespace {

struct CEditDoc : CTrackDoc {
    CEditDoc() : CTrackDoc(1, 4)
    {
        first = List().CreateInstrument();
        first->SetChannel(1);
        second = List().CreateInstrument();
        second->SetChannel(2);
    }
    CMidiInstrumentList& List() { return midi->GetInstrumentList(); }
    CMidiControlEvent* AddControl(CMidiInstrument* instrument)
    {
        auto* control = new CMidiControlEvent(midi->NextObjectId());
        control->SetController(7);
        control->SetInstrument(instrument);
        M(0)->AddEvent(control);
        return control;
    }
    CMidiInstrument* first;
    CMidiInstrument* second;
};

}  // namespace

TEST(MidiEventEdits, ChangeInstrumentRecordsOneOperationAndSkipsTheSameInstrument)
{
    CEditDoc f;
    CMidiControlEvent* control = f.AddControl(f.first);

    f.T().Begin(44140);
    EXPECT_TRUE(ChangeInstrument(f.T(), control, f.first)) << "already on it: nothing to do";
    f.T().End();
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u) << "a step without operations is not kept";

    f.T().Begin(44140);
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
    EXPECT_FALSE(ChangeInstrument(f.T(), text, f.first)) << "a text plays on no instrument";
    EXPECT_FALSE(ChangeInstrument(f.T(), nullptr, f.first));
}

TEST(MidiEventEdits, ChangeChannelMovesTheNoteToTheChannelsInstrument)
{
    CEditDoc f;
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 0, 120);
    f.M(0)->AddEvent(note);
    note->SetInstrument(f.first);

    f.T().Begin(44140);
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

    for (int bad : {-1, 16}) {
        f.T().Begin(44140);
        EXPECT_FALSE(ChangeChannel(f.T(), note, bad)) << bad;
        f.T().End();
    }
    EXPECT_EQ(note->GetChannel(), 2);
    EXPECT_EQ(f.Stack().GetUndoCount(), 1u);
}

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
    EXPECT_FALSE(ChangeText(f.T(), nullptr, "x"));
}
