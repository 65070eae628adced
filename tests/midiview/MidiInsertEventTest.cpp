// "Insert Event" on a MIDI file: the insert dialog's presets and its refusal of a time the part cannot name, and
// each kind of new event inserted in a track with undo and redo.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "MidiViewFixture.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/MidiInsertEventDialog.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMetaEvent.h"
#include "midi/NewMidiEvent.h"
#include "platform/Warnings.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

using midiviewtest::Control;
using midiviewtest::CViewDocument;

// Two tracks of a measure of quarters each.
testsupport::SmallMidiFile Quarters()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 4; ++i) {
        file.AddNote(0, 60 + i, i * 120, 120);
        file.AddNote(1, 36 + i, i * 120, 120);
    }
    return file;
}

// Every event of a track that is not a note or a note's end, as "status.kind@time=value".
std::string OtherEvents(const CMidiTrack& track)
{
    std::string text;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (!dynamic_cast<const CMidiNote*>(event) && !event->IsNoteOff() && !event->IsEndOfTrack())
                text += std::to_string(event->GetStatusKind()) + "." + std::to_string(event->GetSubKind()) + "@" +
                        std::to_string(event->GetAbsoluteTime()) + "=" + std::to_string(event->GetValue()) + " ";
    return text;
}

}  // namespace

TEST(MidiInsertEventDialog, OpensPresetAndRefusesATimeThePartCannotName)
{
    CViewDocument doc(Quarters(), "insert-dialog");
    ASSERT_TRUE(doc.loaded);
    CMidiPart* part = doc.Part();
    CMidiInsertEventDialog dialog(*part, part->GetTrack(2), 240);
    EXPECT_EQ(Control<QComboBox>(dialog, CMidiInsertEventDialog::kTrack)->currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>(dialog, CMidiInsertEventDialog::kKind)->count(), kNewMidiEventKinds);
    auto* time = Control<QLineEdit>(dialog, CMidiInsertEventDialog::kTime);
    EXPECT_EQ(time->text().toStdString(), part->FormatTime(240));

    const int beeps = ErrorBeepCount();
    for (const char* bad : {"abc", "0:1:0000", ""}) {
        time->setText(QString::fromUtf8(bad));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << bad;
    }
    EXPECT_EQ(ErrorBeepCount(), beeps + 3);

    Control<QComboBox>(dialog, CMidiInsertEventDialog::kKind)->setCurrentIndex(2);
    Control<QComboBox>(dialog, CMidiInsertEventDialog::kTrack)->setCurrentIndex(1);
    time->setText(QString::fromStdString(part->FormatTime(360)));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetKind(), TNewMidiEvent::kPitchBend);
    EXPECT_EQ(dialog.GetTrack(), part->GetTrack(1));
    EXPECT_EQ(dialog.GetTime(), 360);
}

// Each kind lands in the track at its time with its starting values, in one step; Undo takes it out, Redo puts it
// back; a time past the piece inserts nothing.
TEST(MidiInsertEvent, EachKindGoesIntoAMidiFilesTrackWithUndoAndRedo)
{
    struct Case {
        TNewMidiEvent kind;
        std::string events;
    };
    const Case cases[] = {
        {TNewMidiEvent::kProgramChange, "192.0@240=0 "},  {TNewMidiEvent::kController, "176.7@240=100 "},
        {TNewMidiEvent::kPitchBend, "224.0@240=0 "},      {TNewMidiEvent::kChannelPressure, "208.0@240=64 "},
        {TNewMidiEvent::kKeyPressure, "160.0@240=64 "},   {TNewMidiEvent::kText, "255.1@240=0 "},
        {TNewMidiEvent::kMarker, "255.6@240=0 "},         {TNewMidiEvent::kSystemExclusive, "240.240@240=0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NewMidiEventName(c.kind));
        CViewDocument doc(Quarters(), "insert-kinds");
        ASSERT_TRUE(doc.loaded);
        CMidiTrack* track = doc.Part()->GetTrack(1);
        const std::string before = OtherEvents(*track);
        COperationStack& stack = doc.document.GetUndoStack();
        const std::size_t steps = stack.GetUndoCount();
        CMidiTrackEvent* event = InsertNewMidiEvent(*doc.Midi()->GetTransaction(), *track, 240, c.kind);
        ASSERT_NE(event, nullptr);
        const std::string after = OtherEvents(*track);
        EXPECT_EQ(after, before + c.events);
        EXPECT_EQ(stack.GetUndoCount(), steps + 1);
        if (c.kind == TNewMidiEvent::kText || c.kind == TNewMidiEvent::kMarker) {
            EXPECT_EQ(dynamic_cast<CMidiMetaText*>(event)->GetText(), NewMidiEventName(c.kind));
        }
        if (c.kind == TNewMidiEvent::kSystemExclusive) {
            EXPECT_EQ(dynamic_cast<CMidiSysExEvent*>(event)->GetDataBytes(), std::vector<std::uint8_t>{0xF7});
        }
        // Channel events play the track's instrument.
        if (event->GetStatusKind() < CMidiTrackEvent::kSysEx) {
            EXPECT_EQ(event->GetChannelInstrument(), track->GetMainInstrument());
        }
        // Undo takes every change of the insert back, the new event's first values too, with no warning.
        std::vector<std::string> warnings;
        const platform::WarningHandler previous =
            platform::SetWarningHandler([&warnings](const std::string& text) { warnings.push_back(text); });
        const bool undone = stack.Undo();
        platform::SetWarningHandler(previous);
        ASSERT_TRUE(undone);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_EQ(OtherEvents(*track), before);
        ASSERT_TRUE(stack.Redo());
        EXPECT_EQ(OtherEvents(*track), after);

        EXPECT_EQ(InsertNewMidiEvent(*doc.Midi()->GetTransaction(), *track, doc.Part()->GetEndTicks() + 480, c.kind),
                  nullptr);
        EXPECT_EQ(stack.GetUndoCount(), steps + 1);
    }
}
