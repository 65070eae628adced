// The drum-pattern generator: the range rule, the refusals that keep the dialog open, the notes a pattern is made
// of (percussion only, a tie chain with its whole length), and the file it writes, which the drum-track dialog
// lists afterwards.

#include <algorithm>
#include <filesystem>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "dialogs/drums/DrumTrackCreateDialog.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "tests/dialogs/ControlTestSupport.h"
#include "tests/dialogs/FileHelpers.h"
#include "tests/midi/MidiFixture.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::RequiredControl;

// A part of one track over twelve 4/4 measures of 480 ticks, a percussion and a piano instrument.
class GeneratorTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the document can create the
    // instruments. Channel 9, counted from 0, is the General MIDI drum channel.
    GeneratorTest()
    {
        drums = doc.midi->GetInstrumentList().CreateInstrument();
        drums->SetPercussion(true);
        drums->SetChannel(9);
        piano = doc.midi->GetInstrumentList().CreateInstrument();
    }
    // The measure counts from 0 here but from 1 in the dialog, so Note(9, ...) lands in the
    // dialog's measure 10. Start and length are ticks, 120 to a beat. The note is returned so that
    // a test can tie it to another.
    CMidiNote* Note(int measure, std::int32_t start, std::int32_t length, int key, CMidiInstrument* instrument,
                    int velocity = 90)
    {
        auto* note = new CMidiNote(doc.midi->NextObjectId(), key, velocity, start, length);
        note->SetInstrument(instrument);
        doc.M(measure)->AddEvent(note);
        return note;
    }
    // Begin is set before length because the dialog limits the length by the measures left after
    // the begin. In the other order a length could be cut against the old begin.
    void Fill(CDrumTrackCreateDialog& dialog, const char* name, int begin, int length)
    {
        RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kName).setText(QString::fromLatin1(name));
        RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kBegin).setText(QString::number(begin));
        RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kLength).setText(QString::number(length));
    }
    int Messages(unsigned id) const
    {
        const std::string text = platform::LoadString(id);
        // Only the text before the first placeholder is compared, since the rest depends on the
        // inserted value. Without a placeholder find gives npos and the whole text is used. A text
        // starting with the placeholder would match every request.
        const std::string head = text.substr(0, text.find("%s"));
        const std::vector<platform::ScriptedUi::Request> requests = ui.Requests();
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.message.text.compare(0, head.size(), head) == 0;
        }));
    }
    static fs::path PatternPath(const char* name)
    {
        // The path comes from the pattern class itself, so the tests follow its folder and
        // extension without repeating them.
        CDrumData pattern;
        pattern.SetName(name);
        return pattern.GetFilePath(false);
    }

    // Declared first, so the folder is in place before the other members are built and goes away
    // after them.
    dialogstest::ScopedUserDataFolder userData;
    platform::ScriptedUi ui;
    // Refers to ui and must stay below it: members are destroyed in reverse order, so the override
    // ends while ui still exists.
    platform::UiOverride uiOverride{ui};
    miditest::CTrackDoc doc{1, 12};
    CMidiInstrument* drums = nullptr;  // not owned
    CMidiInstrument* piano = nullptr;  // not owned
};

TEST_F(GeneratorTest, TheRangeKeepsInsideTheMeasuresOfTheModel)
{
    CDrumTrackCreateDialog dialog(*doc.midi);
    dialog.OnInitDialog();
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CDrumTrackCreateDialog::kTrack).currentText(), "All");
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CDrumTrackCreateDialog::kStyle).currentText(), "Rock");
    RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kBegin).setText("10");
    // From measure 10 of 12 only 10, 11 and 12 remain, so 5 is cut to 3 as soon as the text is
    // set.
    RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kLength).setText("5");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kLength).text(), "3");
    const auto& lengthSpin = RequiredControl<QSpinBox>(dialog, CDrumTrackCreateDialog::kLengthSpin);
    EXPECT_EQ(lengthSpin.minimum(), 1);
    EXPECT_EQ(lengthSpin.maximum(), 3);
    EXPECT_EQ(RequiredControl<QSpinBox>(dialog, CDrumTrackCreateDialog::kBeginSpin).maximum(), 12);
    // The begin is held to the last measure, which then leaves room for a length of 1.
    RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kBegin).setText("40");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kBegin).text(), "12");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CDrumTrackCreateDialog::kLength).text(), "1");
}

TEST_F(GeneratorTest, RefusalsKeepTheDialogOpenAndWriteNothing)
{
    // A piano note inside the range makes the last refusal depend on percussion, not on an empty
    // range.
    Note(2, 0, 60, 60, piano);
    CDrumTrackCreateDialog dialog(*doc.midi);
    dialog.OnInitDialog();
    Fill(dialog, "", 1, 12);
    dialog.accept();
    EXPECT_EQ(Messages(61467), 1) << "an empty name";
    // Each attempt mends the fault before it, so the dialog gets one check further. This name
    // would lead out of the pattern folder.
    Fill(dialog, "../Groove", 1, 12);
    dialog.accept();
    EXPECT_EQ(Messages(61590), 1) << "a name that cannot be a plain file name";
    Fill(dialog, "Groove", 1, 12);
    dialog.accept();
    EXPECT_EQ(Messages(61469), 1) << "only a piano note in the range";
    // QDialog starts with result 0, so this shows that none of the three calls accepted the
    // dialog.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(fs::exists(PatternPath("Groove")));
}

TEST_F(GeneratorTest, APatternTakesThePercussionNotesWithTheirWholeTieChains)
{
    Note(9, 120, 60, 38, drums);          // measure 10, beat 2
    Note(9, 0, 120, 64, piano);           // not a drum
    CMidiNote* tied = Note(10, 360, 120, 42, drums, 70);
    CMidiNote* rest = Note(11, 0, 60, 42, drums, 70);
    // The link turns both notes into one sound across the bar line. Unlinked, the second would be
    // an event of its own and the count below would be 3.
    tied->SetNextPiece(rest);
    // Index 8 is the dialog's measure 9, directly in front of the range.
    Note(8, 0, 60, 36, drums);            // before the range
    CDrumTrackCreateDialog dialog(*doc.midi);
    dialog.OnInitDialog();
    // The requested 5 measures shrink to the 3 that exist from measure 10 on, which is the length
    // expected in the file.
    Fill(dialog, "Groove", 10, 5);
    RequiredControl<QComboBox>(dialog, CDrumTrackCreateDialog::kStyle).setCurrentText("Swing");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(fs::exists(PatternPath("Groove")));

    // A fresh object loads the pattern, so the checks see what was written to disk and not the
    // dialog's own data.
    CDrumData pattern;
    pattern.SetName("Groove");
    ASSERT_TRUE(pattern.Load(true));
    EXPECT_EQ(pattern.GetStyle(), 16) << "Swing";
    EXPECT_EQ(pattern.GetLength(), 3);
    EXPECT_EQ(pattern.GetBeats(), 4);
    ASSERT_EQ(pattern.GetEvents().size(), 2u);
    // Measures and beats count from 0 within the pattern. Start 120 is beat 1, and the length
    // changes scale from 60 ticks to 500, so a beat of 120 ticks is 1000.
    EXPECT_EQ(pattern.GetEvents()[0], (CDrumPatternEvent{0, 1, 0, 38, 500, 90}));
    // The chain starts at tick 360, beat 3 of the second measure. Its 120 + 60 ticks become 180 *
    // 1000 / 120 = 1500.
    EXPECT_EQ(pattern.GetEvents()[1], (CDrumPatternEvent{1, 3, 0, 42, 1500, 70})) << "the chain's 180 ticks";

    // The next opening of the drum-track dialog lists it.
    const std::vector<std::string> names = ListDrumPatternNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Groove"), names.end());
}

TEST_F(GeneratorTest, AnExistingPatternAnsweredNoStaysAsItWas)
{
    Note(0, 0, 60, 38, drums);
    CDrumData existing;
    existing.SetName("Groove");
    // Key 50 differs from the 38 in the score, so an overwritten file can't have the same text as
    // before.
    existing.AddEvent({0, 0, 0, 50, 100, 100});
    ASSERT_TRUE(existing.Save());
    const std::string before = dialogstest::FileText(PatternPath("Groove"));
    CDrumTrackCreateDialog dialog(*doc.midi);
    dialog.OnInitDialog();
    Fill(dialog, "Groove", 1, 1);
    // The answer is queued first because accept asks the question and needs the reply before it
    // returns.
    ui.QueueAnswer(platform::Answer::No);
    dialog.accept();
    EXPECT_EQ(Messages(61468), 1);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialogstest::FileText(PatternPath("Groove")), before);
    ui.QueueAnswer(platform::Answer::Yes);
    // The same dialog is used again: after No the fields still hold their values, so only the
    // answer differs.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NE(dialogstest::FileText(PatternPath("Groove")), before);
}

TEST_F(GeneratorTest, APatternFileThatCannotBeWrittenIsReportedWithItsName)
{
    Note(0, 0, 60, 38, drums);
    // A file stands where the folder "Style" would be made.
    const fs::path folder = fs::path(PatternPath("Groove")).parent_path();
    // Only the level above is created, which leaves the pattern folder's own name free for the
    // file that blocks it.
    fs::create_directories(folder.parent_path());
    dialogstest::WriteFileBytes(folder, "not a folder");
    CDrumTrackCreateDialog dialog(*doc.midi);
    dialog.OnInitDialog();
    Fill(dialog, "Groove", 1, 1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    ASSERT_EQ(Messages(61591), 1);
    // Messages compares just the text before the placeholder, so the inserted file name needs a
    // check of its own.
    EXPECT_NE(ui.Requests().back().message.text.find("Groove.pvd"), std::string::npos) << ui.Requests().back().message.text;
}

TEST_F(GeneratorTest, PercussionInUseFollowsTheNotesOfPercussionInstruments)
{
    // The fixture already has a percussion instrument, but without notes it doesn't count as used.
    EXPECT_FALSE(PercussionInUse(*doc.midi));
    Note(0, 0, 60, 60, piano);
    EXPECT_FALSE(PercussionInUse(*doc.midi));
    Note(0, 0, 60, 38, drums);
    EXPECT_TRUE(PercussionInUse(*doc.midi));
}

}  // namespace
