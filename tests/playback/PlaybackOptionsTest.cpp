// The playback and recording options and the values derived from them.
#include <QSettings>

#include <gtest/gtest.h>

#include "playback/engine/PlaybackOptions.h"
#include "playback/engine/TimerTypes.h"
#include "core/SettingsOwners.h"
#include "tests/support/TestFolders.h"

namespace {

// Points the options at a profile folder named after the running test, so what one test stores is
// not read by another; the getters then reach m_settings through SetAppProperties.
class PlaybackOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto folder = testsupport::FreshOutputFolder(
            std::string("profile/") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // QSettings objects that already exist keep their path, so it is set before DefineSets.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        m_settings.DefineSets();
        SetAppProperties(&m_settings);
    }
    // m_settings dies with the fixture, so the global pointer to it is withdrawn first.
    void TearDown() override { SetAppProperties(nullptr); }

    CAppSettingsOwner m_settings;
};

TEST(PlaybackOptionsWithoutStore, GettersGiveTheDefaults)
{
    EXPECT_TRUE(GetEchoOption());
    EXPECT_FALSE(GetExternalTimerOption());
    EXPECT_EQ(GetMetronomeVoice1Velocity(), 120);
    EXPECT_EQ(GetMetronomeVoice2Velocity(), 90);
    EXPECT_EQ(GetMetronomeChannel(), 9);
    EXPECT_EQ(GetCountInMeasures(0), 2);
    EXPECT_EQ(GetTimerOptionFlags(), TimerOption::kMetronomeVoice1 | TimerOption::kMetronomeVoice2);
    EXPECT_EQ(GetMidiChannelColor(1), 0x0000FFu);
    // Channel colours repeat after sixteen, so 17 gives the colour of 1.
    EXPECT_EQ(GetMidiChannelColor(17), 0x0000FFu);
}

TEST_F(PlaybackOptionsTest, SynchroStartMakesTheCountInZero)
{
    SetCountInMeasures(3);
    EXPECT_EQ(GetCountInMeasures(0), 3);
    EXPECT_EQ(GetCountInMeasures(1), 3);
    EXPECT_EQ(GetCountInMeasures(2), 0);  // step time
    SetSynchroStartOption(true);
    for (int type : {0, 1, 2})
        EXPECT_EQ(GetCountInMeasures(type), 0) << type;
}

TEST_F(PlaybackOptionsTest, MetronomeOffLeavesNoVoiceBits)
{
    SetExternalTimerOption(true);
    EXPECT_EQ(GetTimerOptionFlags(), 0b111u);
    SetMetronomeVoice2On(false);
    // Voice 2 is the bit 0b100; the external timer and voice 1 remain.
    EXPECT_EQ(GetTimerOptionFlags(), 0b011u);
    SetRecordMetronomeOption(false);
    // Voice 2 is on again, yet with the record metronome off neither voice bit is set.
    SetMetronomeVoice2On(true);
    EXPECT_EQ(GetTimerOptionFlags(), TimerOption::kExternalTimer);
}

TEST_F(PlaybackOptionsTest, MetronomeValuesReadWithinMidiRanges)
{
    SetMetronomeVoice1Note(200);
    SetMetronomeVoice2Velocity(-4);
    SetMetronomeChannel(21);
    EXPECT_EQ(GetMetronomeVoice1Note(), 127);
    EXPECT_EQ(GetMetronomeVoice2Velocity(), 0);
    EXPECT_EQ(GetMetronomeChannel(), 15);
    // The stored values stay as set: only their reading is bounded.
    EXPECT_EQ(m_settings.GetSettingInt(1434), 200);
}

TEST_F(PlaybackOptionsTest, OptionsPersistInTheProfile)
{
    SetEchoOption(false);
    SetCountInMeasures(4);
    // A second owner reads while the first still lives, so the setters must have written through
    // by now. False and 4 differ from the defaults, true and 2, so a lost value would show.
    CAppSettingsOwner reloaded;
    reloaded.DefineSets();
    EXPECT_FALSE(reloaded.GetSettingBool(1429));
    EXPECT_EQ(reloaded.GetSettingInt(1441), 4);
}

}  // namespace
