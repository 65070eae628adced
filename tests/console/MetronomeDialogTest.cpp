// The metronome dialog over the recording settings 1431 to 1441: read when it opens, written on OK, synchro start
// and count-in excluding each other, values kept where the timer can use them, drum names on a percussion channel.
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "console/MidiMetronomeDialog.h"
#include "core/SettingsOwners.h"
#include "platform/Controls.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/PlaybackOptions.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

// Gives each test a settings store of its own, installed as the program's, so the option getters
// and setters used by the tests and the dialog work on m_settings.
class MetronomeDialogTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        // The sets are defined before the store is installed, so nobody reaches it through the
        // program's settings while it is still without them.
        m_settings.DefineSets();
        SetAppProperties(&m_settings);
        // Drops a port manager left from an earlier test, which would have been made under other
        // settings.
        DeleteMidiPortManager();
    }
    void TearDown() override
    {
        // The manager goes while the settings are still installed. The pointer is then cleared
        // because m_settings dies with the fixture and must not stay reachable.
        DeleteMidiPortManager();
        SetAppProperties(nullptr);
    }

    CAppSettingsOwner m_settings;
};

// The values set first differ from those chosen later, so a control that is not read or not
// written shows. By the getters, 21032 is the metronome switch, 21039 and 21040 the note and
// velocity of voice 1, 21042 to 21044 the switch, note and velocity of voice 2, 21036 the count-in
// and 20905 the channel.
TEST_F(MetronomeDialogTest, OkWritesWhatTheControlsShow)
{
    SetRecordMetronomeOption(false);
    SetMetronomeVoice1Note(76);
    SetMetronomeVoice2Note(77);
    SetMetronomeVoice1Velocity(100);
    SetMetronomeVoice2Velocity(80);
    // With synchro start on, the dialog would show a count-in of 0 instead of 2.
    SetSynchroStartOption(false);
    SetCountInMeasures(2);
    CMidiMetronomeDialog dialog;
    EXPECT_FALSE(platform::FindControl<QCheckBox>(&dialog, 21032)->isChecked());
    EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 21039)->currentData().toInt(), 76);
    EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 21043)->currentData().toInt(), 77);
    EXPECT_EQ(platform::FindControl<QSpinBox>(&dialog, 21040)->value(), 100);
    EXPECT_EQ(platform::FindControl<QSpinBox>(&dialog, 21036)->value(), 2);

    platform::FindControl<QCheckBox>(&dialog, 21032)->setChecked(true);
    platform::FindControl<QCheckBox>(&dialog, 21042)->setChecked(false);
    auto* note1 = platform::FindControl<QComboBox>(&dialog, 21039);
    // The list begins with note 127, so a note is found by its data and not by its position.
    note1->setCurrentIndex(note1->findData(42));
    platform::FindControl<QSpinBox>(&dialog, 21044)->setValue(64);
    platform::FindControl<QSpinBox>(&dialog, 21036)->setValue(3);
    platform::FindControl<QComboBox>(&dialog, 20905)->setCurrentIndex(4);
    dialog.accept();
    EXPECT_TRUE(GetRecordMetronomeOption());
    EXPECT_FALSE(GetMetronomeVoice2On());
    EXPECT_EQ(GetMetronomeVoice1Note(), 42);
    EXPECT_EQ(GetMetronomeVoice2Velocity(), 64);
    EXPECT_EQ(GetCountInMeasures(0), 3);
    // Channels are stored from 0, the same as the position in the list.
    EXPECT_EQ(GetMetronomeChannel(), 4);
    EXPECT_EQ(GetMetronomePort(), 0);
}

TEST_F(MetronomeDialogTest, SynchroStartAndCountInExcludeEachOther)
{
    // Stores a pair that the dialog cannot show together: synchro start wins and the count-in of 4
    // is shown as 0.
    SetSynchroStartOption(true);
    SetCountInMeasures(4);
    CMidiMetronomeDialog dialog;
    auto* countIn = platform::FindControl<QSpinBox>(&dialog, 21036);
    auto* synchro = platform::FindControl<QCheckBox>(&dialog, 21035);
    EXPECT_EQ(countIn->value(), 0) << "no count-in while synchro start is on";
    // A count-in above 0 clears synchro start, and checking synchro start sets the count-in back
    // to 0.
    countIn->setValue(2);
    EXPECT_FALSE(synchro->isChecked());
    synchro->setChecked(true);
    EXPECT_EQ(countIn->value(), 0);
    dialog.accept();
    EXPECT_TRUE(GetSynchroStartOption());
    // Switched off before the count-in is read, so that the 0 cannot be put down to synchro start
    // being on.
    SetSynchroStartOption(false);
    EXPECT_EQ(GetCountInMeasures(0), 0) << "OK wrote the count-in the dialog showed";
}

// These are check boxes, not radio buttons, so checking one has to clear the other, in both
// directions.
TEST_F(MetronomeDialogTest, OnAndOffExcludeEachOther)
{
    CMidiMetronomeDialog dialog;
    auto* on = platform::FindControl<QCheckBox>(&dialog, 21032);
    auto* off = platform::FindControl<QCheckBox>(&dialog, 21033);
    EXPECT_FALSE(off->isChecked());
    on->setChecked(true);
    off->setChecked(true);
    EXPECT_FALSE(on->isChecked());
    on->setChecked(true);
    EXPECT_FALSE(off->isChecked());
}

// Save brings the values into range on their way to the store: 200 becomes 127, -5 becomes 0 and
// 500 becomes 99.
TEST_F(MetronomeDialogTest, ValuesOutsideWhatTheTimerTakesAreKeptInRange)
{
    CMidiMetronomeSettings settings = CMidiMetronomeSettings::Load();
    settings.voice1Velocity = 200;
    settings.voice2Velocity = -5;
    settings.countIn = 500;
    // Keeps the rule about synchro start and count-in out of this test, which would otherwise make
    // the count-in 0.
    settings.synchroStart = false;
    settings.Save();
    // The store itself holds the kept values, not only what the getters make of it.
    EXPECT_EQ(m_settings.GetSettingInt(1436), 127);
    EXPECT_EQ(m_settings.GetSettingInt(1437), 0);
    EXPECT_EQ(GetCountInMeasures(0), 99);
    CMidiMetronomeDialog dialog;
    EXPECT_EQ(platform::FindControl<QSpinBox>(&dialog, 21040)->maximum(), 127);
    EXPECT_EQ(platform::FindControl<QSpinBox>(&dialog, 21036)->value(), 99);
}

TEST_F(MetronomeDialogTest, APercussionChannelListsDrumNames)
{
    SetMetronomeChannel(0);
    CMidiMetronomeDialog dialog;
    auto* notes = platform::FindControl<QComboBox>(&dialog, 21039);
    ASSERT_EQ(notes->count(), 128);
    // The notes run from high to low, with 127 at the top and 0 at the bottom.
    EXPECT_EQ(notes->itemData(0).toInt(), 127);
    EXPECT_EQ(notes->itemData(127).toInt(), 0);
    // Note 38 is kept as text while channel 0 is chosen, to be compared with its name on the
    // percussion channel.
    const int snare = notes->findData(38);
    const QString pitchName = notes->itemText(snare);
    // Channel 10 is the percussion channel of the built-in synthesizer's bank.
    ASSERT_TRUE(GetMidiPortManager()->GetPorts().front().IsPercussionChannel(9));
    // Position 9 is channel 10 as users count. Choosing it must rename the notes but keep all 128
    // of them, so note 38 is looked up again by its data.
    platform::FindControl<QComboBox>(&dialog, 20905)->setCurrentIndex(9);
    ASSERT_EQ(notes->count(), 128);
    EXPECT_NE(notes->itemText(notes->findData(38)), pitchName);
    EXPECT_TRUE(notes->itemText(notes->findData(38)).contains("Snare", Qt::CaseInsensitive))
        << notes->itemText(notes->findData(38)).toStdString();
}

}  // namespace
