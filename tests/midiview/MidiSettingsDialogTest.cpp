// The measure and file settings dialogs: what they open with, what they give back, and the column edits they end
// in (metre, key in every measure of the column, tempo) with undo.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "MidiViewFixture.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/MidiSettingsDialogs.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiSignatureEvents.h"
#include "platform/DialogControls.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::Control;
using SettingsDialog = CMidiSettingsDialog;

// Two measures of 6/8 at 120 ticks a quarter, then one of 3/4.
testsupport::SmallMidiFile SixEight()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    // An eighth is 60 ticks, so a 6/8 measure lasts 360 and two of them end at 720, where the 3/4
    // begins.
    file.Meter(0, 6, 8);
    file.Meter(720, 3, 4);
    file.AddNote(0, 60, 0, 60);
    file.AddNote(1, 48, 1080, 120);
    return file;
}

// Returns the first key signature at the measure's own tick 0; GetStart() counts from the measure,
// unlike GetAbsoluteTime(). Without one the answer is -100, outside the -7 to 7 of real keys, and
// mode is -1, so neither can pass for a real result.
int KeyAtStart(const CMidiMeasure* measure, int& mode)
{
    for (const CMidiTrackEvent* event : measure->GetEvents())
        if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(event); key && key->GetStart() == 0) {
            mode = key->GetMode();
            return key->GetKey();
        }
    mode = -1;
    return -100;
}

}  // namespace

TEST(MidiSettingsDialog, OpensOnTheColumnsValuesAndGivesThemBack)
{
    CViewDocument doc(SixEight(), "settings-open");
    ASSERT_TRUE(doc.loaded);
    CMidiSystem* first = doc.Part()->GetSystem(0);
    ASSERT_EQ(first->GetNumerator(), 6);
    CMidiSystemDialog dialog(*first);
    auto* numerator = Control<QComboBox>(dialog, SettingsDialog::kNumerator);
    auto* denominator = Control<QComboBox>(dialog, SettingsDialog::kDenominator);
    auto* key = Control<QComboBox>(dialog, SettingsDialog::kKey);
    ASSERT_TRUE(numerator && denominator && key);
    // The lists map by position: row 2 of the numerators is 3 and row 2 of the denominators is 4.
    // A key's row minus 7 is its signature, so row 7 has no sharps or flats and row 9 has two
    // sharps.
    EXPECT_EQ(numerator->count(), 32);
    EXPECT_EQ(denominator->count(), 7);
    EXPECT_EQ(key->count(), 15);
    EXPECT_EQ(numerator->currentText(), "6");
    EXPECT_EQ(denominator->currentText(), "8");
    EXPECT_EQ(key->currentIndex(), 7);
    EXPECT_EQ(Control<QLineEdit>(dialog, SettingsDialog::kTempo)->text(), "120");
    TMidiSettings settings = dialog.GetSettings();
    EXPECT_EQ(settings.numerator, 6);
    EXPECT_EQ(settings.denominator, 8);

    // The tempo: zeros are taken back with a beep, "0120" reads 120, 400 widens the bar.
    auto* tempo = Control<QLineEdit>(dialog, SettingsDialog::kTempo);
    const int beeps = ErrorBeepCount();
    tempo->setText(QStringLiteral("00"));
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(tempo->text(), "120");
    tempo->setText(QStringLiteral("0120"));
    tempo->setText(QStringLiteral("400"));
    // Accepting closes the dialog, but its controls live on with the object and GetSettings()
    // reads them when called, so the choices made below still count.
    dialog.accept();
    auto* scroll = Control<QScrollBar>(dialog, SettingsDialog::kTempoScroll);
    EXPECT_EQ(scroll->minimum(), 20);
    EXPECT_EQ(scroll->maximum(), 400);
    numerator->setCurrentIndex(2);
    denominator->setCurrentIndex(2);
    key->setCurrentIndex(9);
    Control<QRadioButton>(dialog, SettingsDialog::kMinor)->setChecked(true);
    settings = dialog.GetSettings();
    EXPECT_EQ(settings.numerator, 3);
    EXPECT_EQ(settings.denominator, 4);
    EXPECT_EQ(settings.key, 2);
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.bpm, 400);
}

TEST(MidiSettingsDialog, AMetreOrDivisionOutsideTheListsKeepsTheOldValue)
{
    CViewDocument doc(SixEight(), "settings-outside");
    ASSERT_TRUE(doc.loaded);
    CMidiSystem* first = doc.Part()->GetSystem(0);
    // 3 is not in the denominator list, so the dialog opens with no row chosen there, while the 5
    // is found among the numerators.
    ASSERT_TRUE(first->SetTimeSignatureValues(5, 3, 24, 8));
    CMidiFileDialog dialog(*doc.Part());
    EXPECT_EQ(Control<QComboBox>(dialog, SettingsDialog::kDenominator)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(dialog, SettingsDialog::kNumerator)->currentText(), "5");
    auto* division = Control<QComboBox>(dialog, SettingsDialog::kDivision);
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->currentText(), "120");
    struct Case {
        const char* text;
        int division;
    };
    // 32767 is the largest number of ticks a quarter that a MIDI file header can hold, and 40000
    // is beyond it. "0" right after "240" gives 120 again: a bad text falls back to the division
    // the dialog opened with, not to the last good one.
    for (const Case& c : {Case{"240", 240}, Case{"0", 120}, Case{"40000", 120}, Case{"x", 120}, Case{"32767", 32767}}) {
        division->setEditText(QString::fromUtf8(c.text));
        const TMidiSettings settings = dialog.GetSettings();
        EXPECT_EQ(settings.division, c.division) << c.text;
        EXPECT_EQ(settings.numerator, 5);
        // No row is chosen in the list, so this 3 comes from the column's old metre.
        EXPECT_EQ(settings.denominator, 3);
    }
}

TEST(MidiSettingsDialog, KeyAndTempoReachEveryMeasureOfTheColumnInOneStep)
{
    CViewDocument doc(SixEight(), "settings-apply");
    ASSERT_TRUE(doc.loaded);
    CMidiSystem* second = doc.Part()->GetSystem(1);
    COperationTransaction& transaction = *doc.document.GetTransaction();
    COperationStack& stack = doc.document.GetUndoStack();
    // Both edits run between one Begin and End, so the stack gains a single step and one Undo
    // below takes both back.
    transaction.Begin(44069);
    ASSERT_TRUE(second->SetKeySignatureOp(transaction, -3, 1));
    ASSERT_TRUE(second->SetTempo(transaction, 90));
    transaction.End();
    ASSERT_EQ(stack.GetUndoCount(), 1u);
    // The key must stand in the measure of each slot, while the tempo is looked up once for the
    // whole piece.
    for (int slot = 0; slot < second->GetSlotCount(); ++slot) {
        int mode = 0;
        EXPECT_EQ(KeyAtStart(second->GetMeasure(slot), mode), -3) << slot;
        EXPECT_EQ(mode, 1) << slot;
    }
    // The lookup one tick into the column finds the tempo in force there: the new event at 360
    // now, and the older one at 0 after the undo.
    auto* tempo = dynamic_cast<CMidiTempo*>(doc.Midi()->FindTempoEvent(second->GetStart() + 1));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetAbsoluteTime(), second->GetStart());
    // A tempo is kept as whole microseconds a quarter: 60000000 / 90 gives 666666, which still
    // reads back as 90 beats a minute.
    EXPECT_EQ(tempo->GetMicroseconds(), 60000000 / 90);
    EXPECT_EQ(ReadColumnSettings(*second).bpm, 90);
    EXPECT_EQ(ReadColumnSettings(*second).key, -3);

    ASSERT_TRUE(stack.Undo());
    int mode = 0;
    EXPECT_EQ(KeyAtStart(second->GetMeasure(1), mode), -100);
    auto* before = dynamic_cast<CMidiTempo*>(doc.Midi()->FindTempoEvent(second->GetStart() + 1));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetAbsoluteTime(), 0);
    // A tempo below 1 is refused.
    transaction.Begin(44069);
    // The refused call still sits between Begin and End, so the transaction is closed whatever the
    // result.
    EXPECT_FALSE(second->SetTempo(transaction, 0));
    transaction.End();
}

TEST(MidiSettingsDialog, AColumnsNewKeyAndTempoSurviveAMidiFile)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    // Eight quarters of 120 ticks fill two measures of 480, so there is a second column to edit.
    for (int i = 0; i < 8; ++i)
        file.AddNote(0, 60 + i, i * 120, 60);
    CViewDocument doc(file, "settings-file");
    ASSERT_TRUE(doc.loaded);
    CMidiSystem* second = doc.Part()->GetSystem(1);
    COperationTransaction& transaction = *doc.document.GetTransaction();
    transaction.Begin(44069);
    ASSERT_TRUE(second->SetKeySignatureOp(transaction, 2, 1));
    ASSERT_TRUE(second->SetTempo(transaction, 90));
    transaction.End();
    EXPECT_EQ(second->GetStart(), 480);

    const std::filesystem::path path = testsupport::FreshOutputFolder("midiview-settings-file") / "saved.mid";
    CMidiFileWriter writer(doc.Midi());
    ASSERT_TRUE(writer.Write(false, path.string()));
    // A new document is filled from the file alone, so the checks below cannot be met by the
    // edited one still in memory.
    CMidi read;
    CMidiFileReader reader(path.string());
    ASSERT_TRUE(reader.Read(&read));
    const CMidiPart* part = read.GetPart(0);
    ASSERT_GE(part->GetSystemCount(), 2);
    const auto* tempo = dynamic_cast<const CMidiTempo*>(read.FindTempoEvent(481));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetAbsoluteTime(), 480);
    EXPECT_EQ(tempo->GetBpm(), 90);
    int keys = 0;
    for (int t = 0; t < part->GetTrackCount(); ++t)
        for (int m = 0; m < part->GetTrack(t)->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : part->GetTrack(t)->GetMeasureByIndex(m)->GetEvents())
                if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(event)) {
                    EXPECT_EQ(key->GetAbsoluteTime(), 480);
                    EXPECT_EQ(key->GetKey(), 2);
                    EXPECT_EQ(key->GetMode(), 1);
                    ++keys;
                }
    // The loop fails on a key signature at a tick other than 480, and the total must match the
    // number of tracks, so neither a lost nor a doubled one goes unnoticed.
    EXPECT_EQ(keys, part->GetTrackCount());
}
