// The stored choice of MIDI devices turned back into port masks.
#include <QSettings>

#include "platform/Profile.h"
#include "playback/engine/MidiDeviceChoice.h"
#include "playback/engine/SystemMidiSystem.h"
#include "tests/playback/TimerFixture.h"
#include "tests/support/TestFolders.h"

namespace playbacktest {
namespace {

// Checks how stored device names turn into bit masks. The table cases hand a device list and a
// stored string straight to DeviceMaskFromStoredNames, and the port name cases show which ending
// StablePortName cuts off. The last fixture goes the whole way: it writes names to the profile and
// reads both masks back, first with devices loaded and then after unloading them.
struct ChoiceCase {
    const char* name;
    std::vector<std::string> devices;
    std::string stored;
    // Bit of device 0 in the mask: the output cases use 0 and the input cases 1, so "In 1", at
    // index 1, gives bit 2 or 0b100.
    int firstBit;
    std::uint32_t expected;
};

class DeviceChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoiceTest, StoredNamesPickDevices)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(DeviceMaskFromStoredNames(c.devices, c.stored, c.firstBit), c.expected);
}

// Names In 0 to In 32: with first bit 1, "In 30" lands on bit 31, the top of the mask, and the
// last two would need bits 32 and 33.
std::vector<std::string> ManyInputs()
{
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i)
        names.push_back("In " + std::to_string(i));
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceChoiceTest,
    ::testing::Values(ChoiceCase{"TwoNames", {"Synth", "A", "B"}, "B\nSynth\n", 0, 0b101},
                      ChoiceCase{"FirstOfEqualNames", {"Synth", "A", "A"}, "A\n", 0, 0b010},
                      ChoiceCase{"NoMatchGivesPortZero", {"Synth", "A"}, "Gone\n", 0, 0b1},
                      ChoiceCase{"EmptyValueGivesPortZero", {"Synth", "A"}, "", 0, 0b1},
                      ChoiceCase{"CaseMatters", {"Synth", "A"}, "a\n", 0, 0b1},
                      ChoiceCase{"EmptyPiecesSkipped", {"Synth", "A"}, "\n\nA", 0, 0b10},
                      ChoiceCase{"NoDevices", {}, "A\n", 0, 0},
                      ChoiceCase{"InputNoMatchGivesDeviceZero", {"In 0", "In 1"}, "Gone\n", 1, 0b10},
                      ChoiceCase{"InputByName", {"In 0", "In 1"}, "In 1\n", 1, 0b100},
                      // Device n is bit n + 1: the 32nd input and beyond cannot be chosen.
                      ChoiceCase{"InputsStopAt31", ManyInputs(), "In 30\nIn 31\nIn 32\n", 1, 0x80000000u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortNameTest, StoredNamesLeaveOutTheSequencerNumbers)
{
    EXPECT_EQ(StablePortName("Midi Through:Midi Through Port-0 14:0"), "Midi Through:Midi Through Port-0");
    EXPECT_EQ(StablePortName("USB Keys:USB Keys MIDI 1 24:0"), "USB Keys:USB Keys MIDI 1");
    EXPECT_EQ(StablePortName("Plain name"), "Plain name");
    // Only a number pair at the very end of the name is cut.
    EXPECT_EQ(StablePortName("Ends 14:0 inside"), "Ends 14:0 inside");
}

class StoredDeviceChoiceTest : public TimerTest {
protected:
    void SetUp() override
    {
        const auto folder = testsupport::FreshOutputFolder(
            std::string("profile/") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Set before the base set-up, because QSettings::setPath has no effect on QSettings
        // objects that already exist.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        TimerTest::SetUp();
    }
};

TEST_F(StoredDeviceChoiceTest, ProfileNamesChooseLoadedDevices)
{
    EXPECT_EQ(ReadMidiOutputDeviceMask(), 0b1u);
    EXPECT_EQ(ReadMidiInputDeviceMask(), 0b10u);
    // The stored order does not matter: Port A is bit 1 and Port B bit 2, giving 0b110, and the
    // name without a device adds nothing.
    ASSERT_TRUE(platform::WriteProfileString("Midi Devs", "OutDevNames", "Port B\nPort A\nRemoved\n"));
    ASSERT_TRUE(platform::WriteProfileString("Midi Devs", "InpDevNames", "In 1\n"));
    EXPECT_EQ(ReadMidiOutputDeviceMask(), 0b110u);
    EXPECT_EQ(ReadMidiInputDeviceMask(), 0b100u);
    UnloadTimerLibrary();
    // Without devices only port 0 is left, and no input.
    EXPECT_EQ(ReadMidiOutputDeviceMask(), 0b1u);
    EXPECT_EQ(ReadMidiInputDeviceMask(), 0u);
}

}  // namespace
}  // namespace playbacktest
