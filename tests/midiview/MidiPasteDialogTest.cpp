// The paste special dialog: the count and time it takes, typed and stepped, and the track it answers.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "MidiViewFixture.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/MidiPasteDialog.h"
#include "platform/DialogControls.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::Control;
using D = CMidiPasteDialog;

testsupport::SmallMidiFile OneMeasure()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    file.AddNote(0, 60, 0, 120);
    file.AddNote(1, 48, 0, 480);
    return file;
}

}  // namespace

TEST(MidiPasteDialog, TheCountIsAtLeastOneTypedAndOneToHundredByTheBar)
{
    CViewDocument doc(OneMeasure(), "paste-count");
    ASSERT_TRUE(doc.loaded);
    D dialog(*doc.Part(), nullptr, 240, doc.Part()->GetTrack(2));
    auto* count = Control<QLineEdit>(dialog, D::kCount);
    auto* bar = Control<QScrollBar>(dialog, D::kCountScroll);
    ASSERT_TRUE(count && bar);
    EXPECT_EQ(count->text(), "1");
    EXPECT_EQ(Control<QComboBox>(dialog, D::kTrack)->currentIndex(), 2);
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::kFirstPlacement + 1)->isChecked());
    EXPECT_EQ(dialog.GetPlacement(), D::kMerge);
    EXPECT_EQ(dialog.GetOption(), 0);

    struct Typed {
        const char* text;
        const char* shown;
        int count;
        int beeps;
    };
    // Every keystroke must leave a count of at least 1.
    const Typed cases[] = {{"0", "1", 1, 1}, {"", "1", 1, 1}, {"x", "1", 1, 1}, {"250", "250", 250, 0}};
    for (const Typed& c : cases) {
        const int before = ErrorBeepCount();
        count->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(count->text(), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(dialog.GetCount(), c.count) << c.text;
        EXPECT_EQ(ErrorBeepCount() - before, c.beeps) << c.text;
    }
    // The bar holds the count to 1..100; its upper arrow counts up.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.GetCount(), 100);
    count->setText(QStringLiteral("2"));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.GetCount(), 1);
    EXPECT_EQ(count->text(), "1");
}

TEST(MidiPasteDialog, TheTimeIsTypedInThePartsFormatOrSteppedByQuarters)
{
    CViewDocument doc(OneMeasure(), "paste-time");
    ASSERT_TRUE(doc.loaded);
    CMidiPart* part = doc.Part();
    D dialog(*part, nullptr, 240, nullptr);
    auto* time = Control<QLineEdit>(dialog, D::kTime);
    EXPECT_EQ(time->text().toStdString(), part->FormatTime(240));
    // A time past the end of the part is taken; a text that names no time is refused.
    const std::string late = part->FormatTime(part->GetEndTicks() + 4800);
    time->setText(QString::fromStdString(late));
    EXPECT_EQ(dialog.GetTime(), part->GetEndTicks() + 4800);
    const int beeps = ErrorBeepCount();
    time->setText(QStringLiteral("what"));
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(time->text().toStdString(), late);

    auto* bar = Control<QScrollBar>(dialog, D::kTimeScroll);
    time->setText(QString::fromStdString(part->FormatTime(60)));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.GetTime(), 180);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.GetTime(), 0);  // not below 0

    // Without a track chosen OK keeps the dialog open; with one it answers that track.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Control<QComboBox>(dialog, D::kTrack)->setCurrentIndex(1);
    Control<QRadioButton>(dialog, D::kFirstPlacement + 3)->setChecked(true);
    Control<QRadioButton>(dialog, D::kFirstOption + 1)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetTargetTrack(), part->GetTrack(1));
    EXPECT_EQ(dialog.GetPlacement(), D::kInsert);
    EXPECT_EQ(dialog.GetOption(), 1);
}
