// The in-place editors of a MIDI event's cells and the "Event" dialog that hosts them: which keys take, revert,
// pass on or refuse, when the owner hears that a value is ready, the channel list's entries, and a change applied
// as one undo step.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "dialogs/midi/ErrorBeep.h"
#include "midi/MidiEvent.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"
#include "midiview/ColorCombo.h"
#include "midiview/MidiEventDialog.h"
#include "midiview/MidiParamEditors.h"
#include "platform/Controls.h"
#include "playback/engine/PlaybackOptions.h"
#include "tests/midi/MidiFixture.h"
#include "tests/shell/SettingsTestSupport.h"
#include "undo/OperationStack.h"

namespace {

// The columns of an event's cells.
constexpr int kChannelColumn = 1;
constexpr int kPitchColumn = 4;
constexpr int kValueColumn = 5;

// A parent that records the keys its editor passes on.
class KeyRecorder : public QWidget {
public:
    std::vector<int> keys;

protected:
    // Qt hands a key event to the parent when the child ignores it, so what lands here is what the
    // editor let through. The base class is not called, so the key goes no further.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// A note of a MIDI-only part, at tick 0, a quarter long, pitch 60, velocity 64.
struct NoteDoc : miditest::CInstrumentDoc {
    NoteDoc()
    {
        // The tests compare against these literals: pitch 60 and velocity 64 must come back after
        // a revert or an undo.
        note = new CMidiNote(midi->NextObjectId(), 60, 64, 0, 120);
        M(0)->AddEvent(note);
        note->SetInstrument(first);
    }
    CMidiNote* note;
};

class MidiParamEditors : public settingstest::AppSettingsTest {};

TEST_F(MidiParamEditors, AnEditTakesRevertsPassesOnAndRefusesKeys)
{
    NoteDoc doc;
    std::unique_ptr<CMidiParam> velocity = doc.note->CreateParam(kValueColumn);
    ASSERT_TRUE(velocity);
    int ready = 0;
    KeyRecorder parent;
    // The parent widget owns the edit, so nothing here deletes it. The lambda counts how often the
    // owner is told.
    auto* edit = new CMidiParamEdit(velocity.get(), [&ready](CMidiParam&) { ++ready; }, &parent);
    EXPECT_EQ(edit->text().toStdString(), velocity->Format());

    const int beeps = ErrorBeepCount();
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(ErrorBeepCount(), beeps + 1) << "a letter in a number beeps";
    EXPECT_EQ(edit->text().toStdString(), velocity->Format()) << "and is dropped";

    for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(edit, key);
    // The exact list also shows that the refused letter above did not reach the parent.
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down}));

    edit->setText("100");
    // After Escape the parameter counts as unchanged and the owner has heard nothing, so the
    // abandoned 100 leaves no trace.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text().toStdString(), velocity->Format()) << "Escape shows the event's value again";
    EXPECT_FALSE(velocity->IsChanged());
    EXPECT_EQ(ready, 0);

    edit->setText("100");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(velocity->IsChanged());

    // A time refused by its parameter still tells the owner on Enter.
    std::unique_ptr<CMidiParam> time = doc.note->CreateParam(2);
    ASSERT_TRUE(time);
    auto* timeEdit = new CMidiParamEdit(time.get(), [&ready](CMidiParam&) { ++ready; }, &parent);
    timeEdit->setText("0:1");
    // Key_Enter is the keypad key, a different code from Key_Return above, and both must report.
    // The counter is shared with the first edit, hence 1 becomes 2.
    QTest::keyClick(timeEdit, Qt::Key_Enter);
    EXPECT_EQ(ready, 2);
    EXPECT_FALSE(time->IsChanged());

    // A text parameter takes any character.
    CMidiStringParam text(5, {}, nullptr, "x");
    CMidiParamEdit any(&text, nullptr);
    QTest::keyClicks(&any, "a&(!");
    EXPECT_EQ(any.text(), "xa&(!");
    // Still one beep in all: the keys passed on, Escape, both Enter keys and the refused time
    // added none.
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
}

TEST_F(MidiParamEditors, AListTellsTheOwnerOnlyOfAcceptedValues)
{
    NoteDoc doc;
    std::unique_ptr<CMidiParam> pitch = doc.note->CreateParam(kPitchColumn);
    ASSERT_TRUE(pitch);
    std::vector<std::string> heard;
    QWidget* editor = CreateMidiParamEditor(*pitch, [&heard](CMidiParam& p) { heard.push_back(p.Format()); });
    // The editor was created without a parent, so the test owns it. Declared after pitch, it is
    // destroyed before the parameter it edits.
    std::unique_ptr<QWidget> owned(editor);
    auto* combo = dynamic_cast<CMidiParamCombo*>(editor);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 128);
    EXPECT_EQ(combo->currentIndex(), pitch->GetListSelection());

    // The list runs from high to low, so two rows up is two semitones higher: 60 becomes 62.
    combo->setCurrentIndex(combo->currentIndex() - 2);
    ASSERT_EQ(heard.size(), 1u) << "a new selection is taken and reported";
    EXPECT_EQ(static_cast<CMidiPitchParam*>(pitch.get())->GetValue(), 62);
    // Escape moves the row back from code, which must not count as a new selection, or heard would
    // grow to 2 here.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(static_cast<CMidiPitchParam*>(pitch.get())->GetValue(), 60);
    EXPECT_EQ(combo->currentIndex(), pitch->GetListSelection());
    EXPECT_EQ(heard.size(), 1u) << "reverting reports nothing";
    // Enter reports the current value even though it is the original 60 again.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(heard.size(), 2u);

    // A list whose parameter refuses the choice stays silent.
    CMidiStringParam refusing(5, {}, nullptr, "x");
    CMidiParamCombo plain(&refusing, [&heard](CMidiParam& p) { heard.push_back(p.Format()); });
    // The first item added to an empty combo box becomes current by itself, so the unchanged count
    // covers that selection as well as the Enter key.
    plain.addItem("one");
    QTest::keyClick(&plain, Qt::Key_Return);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(MidiParamEditors, TheChannelListShowsChannelsOrVoicesInTheirColours)
{
    NoteDoc doc;
    std::unique_ptr<CMidiParam> channel = doc.note->CreateParam(kChannelColumn);
    ASSERT_TRUE(channel);
    std::unique_ptr<QWidget> editor(CreateMidiParamEditor(*channel, nullptr));
    auto* combo = dynamic_cast<CMidiColorParamCombo*>(editor.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 16);
    EXPECT_EQ(combo->GetItem(0)->text, "  1");
    EXPECT_EQ(combo->GetItem(15)->text, " 16");
    for (int i : {0, 9, 15})
        EXPECT_EQ(combo->GetItem(i)->colour, GetMidiChannelColor(i)) << i;
    app.SetOptionColor(1556, 0x00123456);
    // The index counts from 0, so 2 is voice 3; true asks for the voice colours instead of the
    // channel colours.
    EXPECT_EQ(ChannelEntryColour(2, true), 0x00123456u) << "voice 3's colour setting";
}

TEST_F(MidiParamEditors, TheEventDialogAppliesAValueAsOneStep)
{
    NoteDoc doc;
    doc.Stack().Clear();
    CMidiEventDialog dialog(*doc.note, doc.T());
    auto* velocity = platform::FindControl<QLineEdit>(&dialog, CMidiEventDialog::kFirstEditor + kValueColumn);
    ASSERT_NE(velocity, nullptr);
    velocity->setText("100");
    QTest::keyClick(velocity, Qt::Key_Return);
    EXPECT_EQ(doc.note->GetWrittenVelocity(), 100);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(dialog.GetAppliedCount(), 1);
    // The editors are made anew after an applied change, once pending events have run. So pitch is
    // looked up only now, and the old velocity pointer must not be used again.
    QApplication::processEvents();
    auto* pitch = platform::FindControl<QComboBox>(&dialog, CMidiEventDialog::kFirstEditor + kPitchColumn);
    ASSERT_NE(pitch, nullptr) << "the editors are there again after the change";
    // One row up is pitch 61, and choosing the row applies it without Enter.
    pitch->setCurrentIndex(pitch->currentIndex() - 1);
    EXPECT_EQ(doc.note->GetPitch(), 61);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 2u);
    // The steps come back newest first: the pitch returns to 60, then the velocity to 64.
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.note->GetPitch(), 60);
    EXPECT_EQ(doc.note->GetWrittenVelocity(), 64);
}

}  // namespace
