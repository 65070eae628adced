// The instrument settings dialog: the port list with "All devices", the bank controls and their enabling, what OK
// writes into which port and bank, the custom instrument files; and the custom names dialog that its Edit button
// opens.
#include "tests/console/ConsoleFixture.h"

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "console/InstrumentSettingsDialog.h"
#include "core/SettingsOwners.h"
#include "core/instruments/InstrumentNames.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/instruments/InstrumentSettingsDialogCustom.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "tests/support/TestFolders.h"

namespace {

// Builds records whose device numbers start one below their index: Ports(3) gives devices -1, 0
// and 1. The banks stay as a new record has them, and the tests read banks[0] of an untouched
// port, so they count on at least one bank being there by default.
std::vector<CMidiPortRecord> Ports(int count)
{
    std::vector<CMidiPortRecord> ports(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ports[static_cast<std::size_t>(i)].deviceNumber = i - 1;
    return ports;
}

// Finds a control by its id and reports the id when there is none. The check is an EXPECT because
// the ASSERT macros return without a value and cannot stand in a function that returns one.
template <class T>
T* Control(const QWidget& dialog, int id)
{
    T* control = platform::FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Each channel has two radio buttons with neighbouring ids, the even offset for instruments and
// the odd one for drums. Channels count from 0, so channel 9 set back to instruments is
// kFirstChannelRadio + 18, and channel 0 set to drums is kFirstChannelRadio + 1.
void SetChannelDrums(const QDialog& dialog, int channel, bool drums)
{
    Control<QRadioButton>(dialog, CInstrumentSettingsDialog::kFirstChannelRadio + 2 * channel + (drums ? 1 : 0))
        ->setChecked(true);
}

using InstrumentSettingsDialogTest = settingstest::AppSettingsTest;

// With "All devices" chosen, one OK must reach each bank that exists on the listed ports without
// creating banks where a port has none. The mask 0b111 lists three ports, and the entry for all of
// them makes four.
TEST_F(InstrumentSettingsDialogTest, AllPortsCheckAllBanksAndOkWritesEveryBankOfEveryListedPort)
{
    std::vector<CMidiPortRecord> ports = Ports(3);
    // Three banks on one port show that OK writes beyond bank 0.
    ports[1].banks.resize(3);
    ports[2].banks.clear();  // a port without bank settings gets none
    CInstrumentSettingsDialog dialog(ports, 0b111);
    dialog.OnInitDialog();
    auto* list = Control<QComboBox>(dialog, CInstrumentSettingsDialog::kPortList);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0).toStdString(), "All devices");
    EXPECT_EQ(list->itemText(2).toStdString(), "B");
    // Port -1 stands for all devices; a single port is given by its index in the records.
    EXPECT_EQ(dialog.GetPort(), -1);
    auto* all = Control<QCheckBox>(dialog, CInstrumentSettingsDialog::kAllBanks);
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dialog, CInstrumentSettingsDialog::kBankEdit)->isEnabled());

    // The entry's place is not the stored number in both lists: entry 2 here is stored as set 2,
    // but entry 1 of the drum list is stored as set 7.
    Control<QComboBox>(dialog, CInstrumentSettingsDialog::kInstrumentSet)->setCurrentIndex(2);
    Control<QComboBox>(dialog, CInstrumentSettingsDialog::kDrumSet)->setCurrentIndex(1);
    // Bit n of the percussion mask is channel n. A default bank has 0x0200, channel 9 alone, so
    // turning channel 0 on and channel 9 off must leave 0x0001.
    SetChannelDrums(dialog, 0, true);
    SetChannelDrums(dialog, 9, false);
    dialog.accept();
    const std::vector<CMidiPortRecord>& result = dialog.GetPorts();
    // Port 2 is left out because it has no banks; it is checked after the loop.
    for (int port : {0, 1}) {
        ASSERT_FALSE(result[port].banks.empty());
        for (const CMidiBankSetting& bank : result[port].banks) {
            EXPECT_EQ(bank.instrumentNameSet, 2) << port;
            EXPECT_EQ(bank.drumNameSet, 7) << port;
            EXPECT_EQ(bank.percussionMask, 0x0001) << port;
        }
    }
    EXPECT_EQ(result[1].banks.size(), 3u);
    EXPECT_TRUE(result[2].banks.empty());
}

// Writing bank 3 of a port with fewer banks must extend its list to four, fill the skipped banks
// with defaults and leave the other port as it was.
TEST_F(InstrumentSettingsDialogTest, ABankBeyondThePortsListGrowsItWithDefaults)
{
    CInstrumentSettingsDialog dialog(Ports(2), 0b11);
    dialog.OnInitDialog();
    // Entry 0 is "All devices", so entry 2 of the list is the record with index 1.
    dialog.OnPortSelected(2);  // port B
    EXPECT_EQ(dialog.GetPort(), 1);
    auto* all = Control<QCheckBox>(dialog, CInstrumentSettingsDialog::kAllBanks);
    EXPECT_TRUE(all->isEnabled());
    // A single port can leave the all-banks mode, which opens the edit at bank 0.
    dialog.OnAllBanksClicked(false);
    EXPECT_EQ(dialog.GetBank(), 0);
    auto* edit = Control<QLineEdit>(dialog, CInstrumentSettingsDialog::kBankEdit);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->text().toStdString(), "0");

    // Typing a letter or clearing the edit puts the last number back.
    edit->setText("3");
    // QLineEdit::setText does not emit textEdited, so the test calls the handler itself after each
    // change of the text.
    dialog.OnBankEdited("3");
    // Compared as a difference, so beeps counted before this point do not matter.
    const int beeps = ErrorBeepCount();
    edit->setText("3x");
    dialog.OnBankEdited("3x");
    EXPECT_EQ(edit->text().toStdString(), "3");
    EXPECT_EQ(ErrorBeepCount(), beeps + 1) << "a refused letter beeps";
    edit->setText("");
    dialog.OnBankEdited("");
    EXPECT_EQ(edit->text().toStdString(), "3");
    // Ending the edit with the restored "3" in it must make 3 the chosen bank, not the empty text
    // typed last.
    dialog.OnBankEditingFinished();
    EXPECT_EQ(dialog.GetBank(), 3);

    Control<QComboBox>(dialog, CInstrumentSettingsDialog::kInstrumentSet)->setCurrentIndex(1);
    dialog.accept();
    const std::vector<CMidiBankSetting>& banks = dialog.GetPorts()[1].banks;
    ASSERT_EQ(banks.size(), 4u);
    // Banks 1 and 2 were never chosen in the dialog and exist only because bank 3 needs them. They
    // hold instrument set 0, drum set 6 and channel 9 as percussion.
    for (int b : {1, 2}) {
        EXPECT_EQ(banks[b].instrumentNameSet, 0);
        EXPECT_EQ(banks[b].drumNameSet, 6);
        EXPECT_EQ(banks[b].percussionMask, 0x0200);
    }
    EXPECT_EQ(banks[3].instrumentNameSet, 1);
    EXPECT_EQ(dialog.GetPorts()[0].banks[0].instrumentNameSet, 0) << "the other port is untouched";
}

// The mask 0b100 lists only the third port. With one port there is no entry for all, so list entry
// 0 is that port, yet GetPort gives its record index 2 and not its place in the list.
TEST_F(InstrumentSettingsDialogTest, TheBankSpinStaysWithinItsRangeAndOnePortHasNoAllDevices)
{
    CInstrumentSettingsDialog dialog(Ports(3), 0b100);
    dialog.OnInitDialog();
    auto* list = Control<QComboBox>(dialog, CInstrumentSettingsDialog::kPortList);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0).toStdString(), "C");
    EXPECT_EQ(dialog.GetPort(), 2);
    dialog.OnAllBanksClicked(false);
    // The bank is 0 here, so a step down has nowhere to go and must not give -1.
    dialog.OnBankStep(-1);
    EXPECT_EQ(dialog.GetBank(), 0);
    dialog.OnBankStep(20000);
    EXPECT_EQ(dialog.GetBank(), CInstrumentSettingsDialog::kMaxBank);
}

TEST_F(InstrumentSettingsDialogTest, CustomFilesRoundTripAndAFailedLoadSaysWhich)
{
    platform::ScriptedUi ui;
    // Stays in force until the end of the test, so the file choosers and messages of the dialog
    // are answered by the script instead of waiting for a user.
    platform::UiOverride installed(ui);
    const std::filesystem::path folder = testsupport::FreshOutputFolder("console/custom-instrument-files");
    const std::string file = (folder / "names.CIF").string();
    SetCustomInstrumentName(0, "Kazoo");
    CInstrumentSettingsDialog dialog(Ports(1), 1);
    dialog.OnInitDialog();
    // Queued before the call, because the answer must be ready when the dialog asks for a file.
    ui.QueueFiles({file});
    dialog.OnSaveCustomNames();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(AppProperties().GetSettingString(147), file) << "the file used last";
    // Index 5 is the custom set: saving the custom names also chooses them, and GetInstrumentName
    // takes the same 5 as its second argument.
    EXPECT_EQ(Control<QComboBox>(dialog, CInstrumentSettingsDialog::kInstrumentSet)->currentIndex(), 5);

    // The name in memory must differ from the one in the file, or the load could do nothing and
    // still pass.
    SetCustomInstrumentName(0, "Changed");
    ui.QueueFiles({file});
    dialog.OnLoadCustomNames();
    EXPECT_EQ(GetInstrumentName(0, 5), "Kazoo");

    // The folder "missing" is never created, so the file cannot be opened.
    const std::string missing = (folder / "missing" / "none.CIF").string();
    ui.QueueFiles({missing});
    dialog.OnLoadCustomNames();
    const auto requests = ui.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().message.text.find("none.CIF"), std::string::npos) << requests.back().message.text;
    EXPECT_EQ(GetInstrumentName(0, 5), "Kazoo") << "a failed load changes nothing";
}

// The dialog edits names of its own, and the program's custom set 5 changes only on OK. Mind the
// argument order: GetName takes the tab and then the number, GetInstrumentName the number and then
// the set.
TEST_F(InstrumentSettingsDialogTest, CustomNamesAreEditedInPlaceAndOnlyOkHandsThemBack)
{
    // The custom names belong to the program, not to the dialog, so the test starts from the
    // defaults and puts them back at its end.
    SetDefaultCustomNames();
    CInstrumentSettingsDialogCustom dialog;
    dialog.OnInitDialog();
    auto* list = Control<QTreeWidget>(dialog, CInstrumentSettingsDialogCustom::kList);
    auto* edit = Control<QLineEdit>(dialog, CInstrumentSettingsDialogCustom::kEdit);
    ASSERT_EQ(list->topLevelItemCount(), 128);
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), GetInstrumentName(0, 0));

    list->setCurrentItem(list->topLevelItem(40));
    dialog.StartEdit();
    EXPECT_TRUE(dialog.IsEditing());
    EXPECT_FALSE(Control<QWidget>(dialog, CInstrumentSettingsDialogCustom::kClearAll)->isEnabled());
    edit->setText("Fiddle");
    dialog.MoveEdit(1);  // stores and edits the next line
    EXPECT_EQ(dialog.GetName(0, 40), "Fiddle");
    EXPECT_TRUE(dialog.IsEditing());
    edit->setText("dropped");
    dialog.reject();  // ends the edit without storing, stays open
    EXPECT_FALSE(dialog.IsEditing());
    EXPECT_EQ(dialog.GetName(0, 41), GetInstrumentName(41, 0));

    // Drums: cleared, then taken from the General MIDI drum set.
    dialog.SelectTab(1);
    // Clearing first proves that the names found afterwards come from TakeNames.
    dialog.ClearAll();
    EXPECT_TRUE(dialog.GetName(1, 36).empty());
    Control<QComboBox>(dialog, CInstrumentSettingsDialogCustom::kTakeFrom)->setCurrentIndex(1);
    dialog.TakeNames();
    // Entry 1 of the source list is drum set 7 here, as in the settings dialog.
    EXPECT_EQ(dialog.GetName(1, 36), GetInstrumentOrDrumName(36, 7));
    EXPECT_EQ(dialog.GetName(1, 35), "Acou Bass Drum");
    EXPECT_EQ(dialog.GetName(1, 0), " - 1 - ") << "keys outside the set are numbered from 1";

    EXPECT_EQ(GetInstrumentName(40, 5), GetInstrumentName(40, 0)) << "nothing reaches the program before OK";
    dialog.accept();
    EXPECT_EQ(GetInstrumentName(40, 5), "Fiddle");
    SetDefaultCustomNames();
}

}  // namespace
