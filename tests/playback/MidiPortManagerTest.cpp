// The port table and the allocation of channels to the instruments of a MIDI model.
#include <algorithm>
#include <atomic>
#include <set>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "playback/engine/MidiPortManager.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/playback/TimerFixture.h"

namespace playbacktest {
namespace {

using Kind = CMidiPortManager::ChannelKind;

// A model's instruments on a port table of port 0 alone (15 ordinary channels, channel 9 percussion).
class ChannelAllocationTest : public ::testing::Test {
protected:
    // Mask 1 selects port 0 only, and the empty input list with mask 0 leaves inputs out. No timer
    // library is loaded by this fixture, so the output list holds just the mapper entry.
    ChannelAllocationTest() : m_manager(BuildMidiOutDeviceList(), 1, {}, 0) {}

    // Creates the instrument in the model's own list, because AllocateChannels gets the model and
    // not single instruments. The use added decides whether it counts as one with notes, which
    // ranks it for a channel of its own.
    CMidiInstrument* Add(int program, bool notes, bool percussion = false)
    {
        CMidiInstrument* instrument = m_midi.GetInstrumentList().CreateInstrument();
        instrument->SetProgram(program);
        instrument->SetPercussion(percussion);
        instrument->AddUse(notes);
        return instrument;
    }
    // Gives each instrument the next program number, so that none of them can be grouped by
    // program unless a test adds a duplicate.
    void AddMany(int count, bool notes, int firstProgram = 0)
    {
        for (int i = 0; i < count; ++i)
            m_added.push_back(Add(firstProgram + i, notes));
    }
    static std::pair<int, int> Pair(const CMidiInstrument* instrument)
    {
        return {instrument->GetPort(), instrument->GetChannel()};
    }
    // Instruments on one channel fall together in the set, so its size is the number of different
    // channels in use.
    std::set<std::pair<int, int>> PairsOf(const std::vector<CMidiInstrument*>& instruments) const
    {
        std::set<std::pair<int, int>> pairs;
        for (const CMidiInstrument* instrument : instruments)
            pairs.insert(Pair(instrument));
        return pairs;
    }

    // Declared before the manager and therefore destroyed after it, so the instruments outlive the
    // manager.
    CMidi m_midi;
    CMidiPortManager m_manager;
    std::vector<CMidiInstrument*> m_added;
};

TEST_F(ChannelAllocationTest, PortZeroComesFirstWithFifteenOrdinaryChannels)
{
    ASSERT_FALSE(m_manager.GetPorts().empty());
    EXPECT_EQ(m_manager.GetPorts()[0].deviceNumber, -1);
    EXPECT_EQ(m_manager.GetPorts()[0].caps.name, "MIDI Mapper");
    int ordinary = 0;
    int percussion = 0;
    m_manager.CountChannels(ordinary, percussion);
    EXPECT_EQ(ordinary, 15);
    EXPECT_EQ(percussion, 1);
    int port = -1;
    int channel = -1;
    ASSERT_TRUE(m_manager.FindFirstPercussionChannel(port, channel));
    EXPECT_EQ(channel, 9);
    // Channel 15 is the last of the only port: the search reports false and leaves port and
    // channel at the start, 0 and 0.
    channel = 15;
    EXPECT_FALSE(m_manager.NextChannel(port, channel, Kind::Ordinary));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(0, 0));
}

TEST_F(ChannelAllocationTest, FifteenInstrumentsTakeFifteenChannels)
{
    AddMany(15, true);
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    const auto pairs = PairsOf(m_added);
    EXPECT_EQ(pairs.size(), 15u);
    // Fifteen different channels without channel 9 means that each ordinary channel is taken
    // exactly once.
    EXPECT_EQ(pairs.count({0, 9}), 0u);
}

TEST_F(ChannelAllocationTest, InstrumentsWithoutNotesShareTheFifteenthChannel)
{
    AddMany(14, true);
    std::vector<CMidiInstrument*> without;
    for (int i = 0; i < 3; ++i)
        without.push_back(Add(40 + i, false));
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    const auto withNotes = PairsOf(m_added);
    EXPECT_EQ(withNotes.size(), 14u);
    const auto shared = PairsOf(without);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(withNotes.count(*shared.begin()), 0u);
    // The fourteen with notes take 0 to 8 and 10 to 14, which leaves channel 15 for the three
    // without.
    EXPECT_EQ(*shared.begin(), std::make_pair(0, 15));
}

// Sixteen instruments exceed the fifteen channels, so equal programs are put together. AddMany
// numbers the programs from 0, so program 3 belongs to m_added[3], and fifteen groups remain.
TEST_F(ChannelAllocationTest, SixteenWithNotesGroupByProgram)
{
    AddMany(15, true);
    CMidiInstrument* twin = Add(3, true);  // the same program as the fourth
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    EXPECT_EQ(Pair(twin), Pair(m_added[3]));
    EXPECT_EQ(PairsOf(m_added).size(), 15u);
}

TEST_F(ChannelAllocationTest, SixteenDistinctProgramsDoNotFit)
{
    AddMany(16, true);
    // Grouping by program still leaves sixteen groups for fifteen channels, and the caller learns
    // of it by the false result.
    EXPECT_FALSE(m_manager.AllocateChannels(m_midi));
}

struct LockedCase {
    const char* name;
    int withNotes;
    int withoutNotes;
    int duplicatePrograms;  // instruments with notes that repeat program 0
};

class LockedChannelTest : public ChannelAllocationTest, public ::testing::WithParamInterface<LockedCase> {};

// Each case leads to a different way of sharing, counting the locked instrument: A has fifteen
// with notes, B fourteen with notes and two without that share, C seventeen with notes but only
// fourteen programs.
TEST_P(LockedChannelTest, LockedChannelIsNeverGivenAway)
{
    const LockedCase& c = GetParam();
    CMidiInstrument* locked = Add(77, true);
    locked->SetLocked(true);
    locked->SetChannel(3);
    // Programs start at 1 and the duplicates below repeat program 1, so none matches the locked
    // instrument's 77 and could join its channel that way.
    AddMany(c.withNotes, true, 1);
    for (int i = 0; i < c.duplicatePrograms; ++i)
        m_added.push_back(Add(1, true));
    for (int i = 0; i < c.withoutNotes; ++i)
        m_added.push_back(Add(90 + i, false));
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    EXPECT_EQ(Pair(locked), std::make_pair(0, 3));
    EXPECT_EQ(PairsOf(m_added).count({0, 3}), 0u);
}

INSTANTIATE_TEST_SUITE_P(Passes, LockedChannelTest,
                         ::testing::Values(LockedCase{"A", 14, 0, 0}, LockedCase{"B", 13, 2, 0},
                                           LockedCase{"C", 13, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Port 0 has a single percussion channel, so the second instrument joins the first on it and the
// allocation still succeeds.
TEST_F(ChannelAllocationTest, PercussionBeyondItsChannelsShares)
{
    CMidiInstrument* first = Add(0, true, true);
    CMidiInstrument* second = Add(0, true, true);
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    EXPECT_EQ(Pair(first), std::make_pair(0, 9));
    EXPECT_EQ(Pair(second), std::make_pair(0, 9));
}

// Sixteen staves of one part, so that grouping by staff alone can fail.
class StaffKeyTest : public ChannelAllocationTest {
protected:
    StaffKeyTest() : m_grid(nullptr, &m_ids)
    {
        for (int s = 0; s < 16; ++s)
            m_grid.InsertStaff(m_grid.NewId(), CStaff::kMainStaff, s);
    }
    CMidiInstrument* AddOnStaff(int staff, int voice, int program)
    {
        CMidiInstrument* instrument = Add(program, true);
        // Binding supplies the staff part of the grouping key; instruments made by plain Add stay
        // without a staff.
        instrument->BindToStaff(m_grid.GetStaff(staff), voice);
        return instrument;
    }
    // Must stay above m_grid: the grid gets its address, and the constructor body already draws
    // staff ids through the grid.
    std::atomic<std::uint32_t> m_ids{1};
    CSystemManager m_grid;
};

TEST_F(StaffKeyTest, OneProgramOnTwoStavesGetsTwoChannelsUnderTheStaffKey)
{
    CMidiInstrument* upper = AddOnStaff(0, 0, 0);
    CMidiInstrument* upperSecondVoice = AddOnStaff(0, 1, 0);
    CMidiInstrument* lower = AddOnStaff(1, 0, 0);
    AddMany(13, true, 10);  // sixteen with notes: staff and program give fifteen groups
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    // Grouping by program alone would fit too, with fourteen groups, but would merge these two.
    // Different channels show that staff and program together are tried first.
    EXPECT_NE(Pair(upper), Pair(lower));
    EXPECT_EQ(Pair(upper), Pair(upperSecondVoice));
    EXPECT_EQ(PairsOf(m_added).count(Pair(upper)), 0u);
}

TEST_F(StaffKeyTest, OneProgramOnTwoStavesSharesUnderTheProgramKey)
{
    CMidiInstrument* upper = AddOnStaff(0, 0, 5);
    CMidiInstrument* lower = AddOnStaff(1, 0, 5);
    std::vector<CMidiInstrument*> others;
    for (int s = 2; s < 16; ++s)
        others.push_back(AddOnStaff(s, 0, 18 + s));
    // Sixteen staves do not fit by staff; fifteen programs do.
    ASSERT_TRUE(m_manager.AllocateChannels(m_midi));
    EXPECT_EQ(Pair(upper), Pair(lower));
    EXPECT_EQ(PairsOf(others).size(), 14u);
    // The programs are 5 and 20 to 33, fifteen groups in all: one shared by the two staves and
    // fourteen for the others.
    EXPECT_EQ(PairsOf(others).count(Pair(upper)), 0u);
}

// Registration and moves need the timer to hear the words.
class PortManagerTimerTest : public TimerTest {
protected:
    void SetUp() override
    {
        TimerTest::SetUp();
        // Built here and not as a plain member, because the device list is only complete once the
        // base set-up has loaded the devices. Mask 0b11 selects ports 0 and 1.
        m_ports = std::make_unique<CMidiPortManager>(BuildMidiOutDeviceList(), 0b11,
                                                     std::vector<CMidiInDeviceRecord>{}, 0);
    }
    CMidi m_midi;
    std::unique_ptr<CMidiPortManager> m_ports;
    CMidiPortManager& Manager() { return *m_ports; }
};

TEST_F(PortManagerTimerTest, DeviceListFollowsTheLoadedDevices)
{
    const auto& ports = Manager().GetPorts();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].caps.name, "Synth");
    EXPECT_EQ(ports[1].caps.name, "Port A");
    // Port numbers run one ahead of device numbers, since port 0 comes before the numbered
    // devices.
    EXPECT_EQ(ports[1].deviceNumber, 0);
    const auto inputs = BuildMidiInDeviceList();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1].caps.name, "In 1");
}

TEST_F(PortManagerTimerTest, RegisterSendsTheChannelSetupAndReleaseFreesTheChannel)
{
    CMidiInstrument* instrument = m_midi.GetInstrumentList().CreateInstrument();
    instrument->SetProgram(33);
    instrument->AddUse(true);
    ASSERT_TRUE(Manager().AddReference(instrument));
    EXPECT_TRUE(Manager().IsRegistered(instrument));
    const auto sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 4u);  // reset controllers, program, volume, pan
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{0xC0, 33}));
    EXPECT_EQ(Manager().GetPorts()[0].channels[0].program, 33);
    // A second reference to the same instrument only raises its count to 2. The channel is freed
    // by the release that brings it to 0, not by the first one.
    ASSERT_TRUE(Manager().AddReference(instrument));
    Manager().Release(instrument);
    EXPECT_EQ(Manager().GetReferenceCount(instrument), 1);
    Manager().Release(instrument);
    EXPECT_FALSE(Manager().IsRegistered(instrument));
    EXPECT_EQ(Manager().GetPorts()[0].channels[0].program, TMidiChannelRecord::kFree);
}

// Moves an instrument during playback, with one note already sounding and one still waiting in the
// buffer. The old channel must be silenced once, and the waiting note must follow the instrument.
TEST_F(PortManagerTimerTest, AssignChannelMovesOnceWithAllNotesOff)
{
    CMidiInstrument* instrument = m_midi.GetInstrumentList().CreateInstrument();
    instrument->AddUse(true);
    ASSERT_TRUE(Manager().Register(0, 2, instrument));
    Put(1, NoteOn(60, 90, 2));
    Put(2000, NoteOn(62, 90, 2));
    ASSERT_EQ(Start(0b11), 1);
    // Passes the note at tick 1 and leaves the one at 2000 in the buffer.
    AdvanceTicks(5);
    m_devices->Forget();
    ASSERT_TRUE(Manager().AssignChannel(instrument, 1, 9));
    EXPECT_TRUE(instrument->IsPercussion());  // channel 9 plays percussion
    EXPECT_EQ(Manager().GetChannelOwners(1, 9), std::vector<CMidiInstrument*>{instrument});
    EXPECT_TRUE(Manager().GetChannelOwners(0, 2).empty());
    ASSERT_TRUE(Manager().AssignChannel(instrument, 1, 9));  // no move: no second all-notes-off
    const auto allNotesOff = [&] {
        int count = 0;
        for (const TSentMidiMessage& sent : m_devices->GetSent())
            count += sent.port == 0 && sent.bytes == std::vector<std::uint8_t>{0xB2, 123, 0} ? 1 : 0;
        return count;
    };
    EXPECT_EQ(allNotesOff(), 1);
    m_devices->Forget();
    AdvanceTicks(2000);
    // The record already in the buffer for the old channel sounds on the new one.
    EXPECT_EQ(NoteOns(), (std::vector<std::pair<int, int>>{{1, 62}}));
    // 0x99 is a note-on on channel 9, although the record was put in for channel 2.
    EXPECT_EQ(m_devices->GetSent().front().bytes, (std::vector<std::uint8_t>{0x99, 62, 90}));
    // Refused targets: the list ends at port 2, and channels run from 0 to 15.
    EXPECT_FALSE(Manager().AssignChannel(instrument, 3, 0));
    EXPECT_FALSE(Manager().AssignChannel(instrument, 0, 16));
}

}  // namespace
}  // namespace playbacktest
