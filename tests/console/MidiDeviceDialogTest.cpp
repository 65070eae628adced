// The MIDI devices dialog: the lists it offers, the built-in synthesizer's exclusive choice, the masks and the
// stored names of OK, and MIDI Devices from the main window, which stops playback and sends the programs again.
#include "tests/console/ConsoleFixture.h"

#include <QListWidget>

#include "console/MidiDeviceDialog.h"
#include "midi/MidiInstrument.h"
#include "platform/Controls.h"
#include "platform/Profile.h"
#include "tests/shell/DialogDriver.h"

namespace {

// The first record stands for the built-in synthesizer, with device number -1. The others are
// named by their index and numbered one lower: "Out 1" is device 0.
std::vector<CMidiPortRecord> Outputs(int count)
{
    std::vector<CMidiPortRecord> ports(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ports[static_cast<std::size_t>(i)].deviceNumber = i - 1;
        ports[static_cast<std::size_t>(i)].caps.name = i == 0 ? "Synth" : "Out " + std::to_string(i);
    }
    return ports;
}

// Inputs have no synthesizer in front, so index, name and device number agree, from 0.
std::vector<CMidiInDeviceRecord> Inputs(int count)
{
    std::vector<CMidiInDeviceRecord> inputs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        inputs[static_cast<std::size_t>(i)].deviceNumber = i;
        inputs[static_cast<std::size_t>(i)].caps.name = "In " + std::to_string(i);
    }
    return inputs;
}

QListWidget* OutputList(const QDialog& dialog)
{
    return platform::FindControl<QListWidget>(&dialog, 20978);
}

QListWidget* InputList(const QDialog& dialog)
{
    return platform::FindControl<QListWidget>(&dialog, 20977);
}

using MidiDeviceDialogTest = settingstest::FreshProfileTest;

// Each mask has 32 bits. Output n is bit n, which allows 32 outputs, but inputs start at bit 1,
// which leaves 31. The last input offered, item 30, is therefore bit 31, or 0x80000000.
TEST_F(MidiDeviceDialogTest, AtMostThirtyTwoOutputsAndThirtyOneInputsAreOffered)
{
    CMidiDeviceDialog dialog(Outputs(40), 1, Inputs(40), 0);
    EXPECT_EQ(OutputList(dialog)->count(), 32);
    EXPECT_EQ(InputList(dialog)->count(), 31) << "input n is bit n + 1: a 32nd input has no bit";
    EXPECT_FALSE(InputList(dialog)->isHidden()) << "the recording input can be chosen";
    InputList(dialog)->item(30)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(dialog.GetInputPortMask(), 0x80000000u);
}

// The mask 0b0110 opens with outputs 1 and 2 chosen and the synthesizer, bit 0, not. Choosing the
// synthesizer must drop both, and an empty choice must fall back to it, so one output is chosen at
// the end of each change.
TEST_F(MidiDeviceDialogTest, TheSynthesizerExcludesTheOtherOutputsAndNoChoiceChoosesIt)
{
    CMidiDeviceDialog dialog(Outputs(4), 0b0110, Inputs(2), 0b100);
    QListWidget* outputs = OutputList(dialog);
    EXPECT_FALSE(outputs->item(0)->isSelected());
    EXPECT_TRUE(outputs->item(1)->isSelected());
    EXPECT_TRUE(outputs->item(2)->isSelected());
    EXPECT_TRUE(InputList(dialog)->item(1)->isSelected()) << "input 1 is bit 2";
    outputs->item(0)->setSelected(true);
    EXPECT_TRUE(outputs->item(0)->isSelected());
    EXPECT_FALSE(outputs->item(1)->isSelected());
    EXPECT_FALSE(outputs->item(2)->isSelected());
    outputs->clearSelection();
    EXPECT_TRUE(outputs->item(0)->isSelected());
    EXPECT_EQ(outputs->selectedItems().size(), 1);
    // Opened with nothing chosen, the synthesizer is chosen.
    CMidiDeviceDialog empty(Outputs(3), 0, Inputs(1), 0);
    EXPECT_TRUE(OutputList(empty)->item(0)->isSelected());
}

// Starts with the synthesizer alone, mask 1, and moves to two other outputs, to show the masks and
// the stored names agree on the same choice.
TEST_F(MidiDeviceDialogTest, OkGivesTheMasksAndStoresEachNameWithALineFeed)
{
    CMidiDeviceDialog dialog(Outputs(4), 1, Inputs(3), 0);
    OutputList(dialog)->item(1)->setSelected(true);  // chosen with the synthesizer: the synthesizer stays alone
    EXPECT_FALSE(OutputList(dialog)->item(1)->isSelected());
    // A plain click on another port chooses it instead; Ctrl adds a further one.
    OutputList(dialog)->setCurrentItem(OutputList(dialog)->item(1), QItemSelectionModel::ClearAndSelect);
    // setSelected adds to the choice as Ctrl does, so output 1 stays chosen beside output 3.
    OutputList(dialog)->item(3)->setSelected(true);
    InputList(dialog)->item(0)->setSelected(true);
    InputList(dialog)->item(2)->setSelected(true);
    dialog.accept();
    // Outputs 1 and 3 are bits 1 and 3. Inputs 0 and 2 are one bit higher than their index, also
    // bits 1 and 3, so the two masks are equal although the devices differ.
    EXPECT_EQ(dialog.GetOutputPortMask(), 0b1010u);
    EXPECT_EQ(dialog.GetInputPortMask(), 0b1010u);
    // The line feed ends each name, the last one too, rather than standing between names.
    EXPECT_EQ(platform::GetProfileString("Midi Devs", "OutDevNames", ""), "Out 1\nOut 3\n");
    EXPECT_EQ(platform::GetProfileString("Midi Devs", "InpDevNames", ""), "In 0\nIn 2\n");
}

TEST_F(MidiDeviceDialogTest, CancelStoresNothing)
{
    CMidiDeviceDialog dialog(Outputs(4), 1, Inputs(3), 0);
    OutputList(dialog)->item(2)->setSelected(true);
    dialog.reject();
    // Asks whether the value exists, since reading it with a default could not tell a missing
    // value from an empty one.
    EXPECT_FALSE(platform::HasProfileValue("Midi Devs", "OutDevNames"));
}

using MidiDevicesCommandTest = consoletest::ConsoleTest;

// Runs the command through the main window with a score playing, and answers the modal dialog from
// a callback while the command is still waiting for it.
TEST_F(MidiDevicesCommandTest, TheCommandStopsPlaybackAndSendsTheProgramsAgain)
{
    OpenQuarters(1);
    ASSERT_TRUE(Run(32869));
    Advance(0.2);
    // Without a score that really plays, the later check that playback stopped would prove
    // nothing.
    ASSERT_TRUE(Midi().IsPlaying());
    CMidiInstrumentList& instruments = document->GetInstrumentList();
    // Makes sure there are instruments for the loops below to look at.
    instruments.CreateInstrument();
    instruments.CreateInstrument();
    // The marks are cleared so that a mark found after the command must have been set by it.
    for (int i = 0; i < instruments.GetCount(); ++i)
        instruments.GetAt(i)->SetUsageChanged(false);
    bool stoppedFirst = false;
    // Has to be set up before the command runs, because the command does not return until its
    // dialog is closed. The callback notes whether playback had stopped by then, chooses input 0
    // and accepts.
    testsupport::WhenReady([] { return dynamic_cast<CMidiDeviceDialog*>(QApplication::activeModalWidget()); },
                           [this, &stoppedFirst] {
                               stoppedFirst = !Midi().IsPlaying();
                               auto* dialog = dynamic_cast<CMidiDeviceDialog*>(QApplication::activeModalWidget());
                               InputList(*dialog)->item(0)->setSelected(true);
                               dialog->accept();
                           });
    ASSERT_TRUE(Run(22433));
    EXPECT_TRUE(stoppedFirst) << "playback stopped before the dialog";
    // Input 0 is bit 1. The outputs were not touched, so their mask is still 1, the synthesizer.
    EXPECT_EQ(GetMidiPortManager()->GetInputPortMask(), 0b10u);
    EXPECT_EQ(GetMidiPortManager()->GetOutputPortMask(), 1u);
    // A set mark means that the instrument's program is due to be sent again to the devices now
    // chosen.
    for (int i = 0; i < instruments.GetCount(); ++i)
        EXPECT_TRUE(instruments.GetAt(i)->IsUsageChanged()) << i;
}

}  // namespace
