// The timer's clock: records in tick order at the tempo, messages and their pending flags, jumps, GoToTime,
// the metronome and count-in, recording and echo.
#include "tests/playback/TimerFixture.h"

namespace playbacktest {
namespace {

// Feeds the timer records and command words, moves its clock forward by chosen amounts, and checks
// what came out. Results are read from two places: the null MIDI devices log each sent message
// with its microsecond, and the fixture's window collects the messages the timer posts. Most tests
// fill the output buffer or prepare the timer first, then start it, advance and compare. Later
// tests also inject device input and read it back from a second circular buffer. Since time passes
// only through the advance calls, the expected ticks and microseconds can be worked out by hand.
constexpr std::int64_t kStep = 250;

// When each note-on reached the devices (microseconds), with its key.
std::vector<std::pair<std::int64_t, int>> NoteOnTimes(const CNullMidiSystem& devices)
{
    std::vector<std::pair<std::int64_t, int>> times;
    // A note-on with velocity 0 means note-off in MIDI, so it is left out. The size is tested
    // first, which keeps the indexing inside the message.
    for (const TSentMidiMessage& sent : devices.GetSent())
        if (sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0x90 && sent.bytes[2] > 0)
            times.emplace_back(sent.microseconds, sent.bytes[1]);
    return times;
}

// The clock moves in steps, so an event may come up to kStep microseconds late, but not early:
// 250000 expected accepts 250000 to 250250.
void ExpectAt(std::int64_t actual, std::int64_t expected)
{
    EXPECT_GE(actual, expected);
    EXPECT_LE(actual, expected + kStep);
}

TEST_F(TimerTest, RecordsPlayInTickOrderAtTheTempoOfDivisionAndTempoWords)
{
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kDivision, 480u << 10), 1), 1);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTempo, 250000), 0), 1);
    Put(0, NoteOn(60));
    Put(480, NoteOn(61));
    // At 480 ticks a quarter, ticks 480 and 960 fall at 250000 and 500000 us. This record doubles
    // the quarter to 500000 us, so tick 1440 falls at 1000000. It is put before the note of the
    // same tick, since records are played in buffer order.
    Put(960, MakeTimerWord(TimerCommand::kTempo, 500000));  // from here a quarter lasts twice as long
    Put(960, NoteOn(62));
    Put(1440, NoteOn(63));
    ASSERT_EQ(Start(), 1);
    Advance(1100000);
    const auto times = NoteOnTimes(*m_devices);
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i].second, 60 + static_cast<int>(i));
    ExpectAt(times[0].first, 0);
    ExpectAt(times[1].first, 250000);
    ExpectAt(times[2].first, 500000);
    ExpectAt(times[3].first, 1000000);
}

TEST_F(TimerTest, TempoSetByHandIgnoresTempoRecordsAndFactorScalesIt)
{
    // Sent with all ones as the second argument, the tempo holds against tempo records; the test
    // above sends it with 0 and its record does change the tempo.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTempo, 500000), 0xFFFFFFFFu), 1);
    // The factor is a ratio, 200 over 100, which shortens the quarter from 500000 to 250000 us.
    // Had the record at tick 0 been obeyed, the note would sound at 50000 us; without the factor
    // it would miss the 300000 us advanced here.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTempoFactor, 200u << 12 | 100u), 0xFFFFFFFFu), 1);
    Put(0, MakeTimerWord(TimerCommand::kTempo, 100000));
    Put(120, NoteOn(60));
    ASSERT_EQ(Start(), 1);
    Advance(300000);
    const auto times = NoteOnTimes(*m_devices);
    ASSERT_EQ(times.size(), 1u);
    ExpectAt(times[0].first, 250000);  // one quarter at 500000 us, played twice as fast
}

TEST_F(TimerTest, PendingMessagesAreNotPostedAgainUntilReArmed)
{
    ASSERT_EQ(Start(), 1);
    // Five periods pass but one message is posted: the pending flag set by the first holds back
    // the others until the receiver clears it.
    Advance(5 * CMidiTimer::kPeriodMicroseconds);
    ASSERT_EQ(m_window.Of(kTimerPeriod).size(), 1u);
    ASSERT_EQ(SetPending_WM_PERIOD(m_output, 0), 1);
    Advance(CMidiTimer::kPeriodMicroseconds);
    const auto periods = m_window.Of(kTimerPeriod);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_GT(periods[1].lParam, periods[0].lParam);  // the elapsed ticks grow
}

TEST_F(TimerTest, TakenEventCarriesTheLastPlayedReferenceInOrder)
{
    Put(0, 0, 11);  // a start record: no word, only reported
    Put(10, NoteOn(60), 12);
    Put(20, NoteOn(61), 13);
    Put(30, NoteOn(62), 14);
    ASSERT_EQ(Start(), 1);
    // Ticks 0, 10 and 20 are played. The first posts reference 11 and sets the flag, so 12 and 13
    // pass without a message of their own.
    AdvanceTicks(25);
    auto taken = m_window.Of(kTimerTakenEvent);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].lParam, 11);
    // Re-armed: the latest record played so far is reported at once; the skipped one is implied.
    ASSERT_EQ(SetPending_WM_TAKENEVENT(m_output, 0), 1);
    taken = m_window.Of(kTimerTakenEvent);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].lParam, 13);
    EXPECT_EQ(taken[1].wParam, 20u);
    // Nothing is waiting now, so this only leaves the flag clear. The record at tick 30 can then
    // post its reference as soon as it is played.
    ASSERT_EQ(SetPending_WM_TAKENEVENT(m_output, 0), 1);
    EXPECT_EQ(m_window.Of(kTimerTakenEvent).size(), 2u);  // nothing new was played
    AdvanceTicks(10);
    taken = m_window.Of(kTimerTakenEvent);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[2].lParam, 14);
}

TEST_F(TimerTest, BufferRequestComesWhenTheBufferDrainsToHalf)
{
    // One record a tick makes the fill level easy to follow: about 2500 of 3000 are left after 500
    // ticks and about 1500 after 1500. The request has to come between these two points. The
    // modulo keeps the controller value within 0 to 127.
    for (int i = 0; i < 3000; ++i)
        Put(i, MakeChannelWord(0, 0xB0, 1, i % 128));
    ASSERT_EQ(Start(), 1);
    AdvanceTicks(500);
    EXPECT_TRUE(m_window.Of(kTimerBufferRequest).empty());
    AdvanceTicks(1000);
    EXPECT_FALSE(m_window.Of(kTimerBufferRequest).empty());
}

TEST_F(TimerTest, GoToTimeOnARunningClockDropsTheOutputBeforeTheTick)
{
    Put(10, NoteOn(60), 1);
    Put(20, NoteOn(61), 2);
    Put(30, NoteOn(62), 3);
    ASSERT_EQ(Start(), 1);
    AdvanceTicks(5);
    // From about tick 5 the clock jumps to 25. The records at 10 and 20 are dropped unheard, and
    // the one at 30 is due five ticks later, within the ten advanced next.
    ASSERT_EQ(GoToTime(25, &m_window, m_output, 0), 1);
    AdvanceTicks(10);
    const auto notes = NoteOns();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].second, 62);
    // The dropped records count as taken, so the program's queue stays in step.
    const auto taken = m_window.Of(kTimerTakenEvent);
    ASSERT_FALSE(taken.empty());
    // The first report already names reference 2, the last dropped record, so the whole sweep is
    // covered by one message.
    EXPECT_EQ(taken[0].lParam, 2);
}

TEST_F(TimerTest, GoToTimeOnAStandingClockSweepsInTheBufferDirection)
{
    // SetTimerData prepares the timer without starting it. The 200000 us below would be 48 ticks
    // at this tempo, enough to play all three records if the clock ran.
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 0, 1), 1);
    Put(10, NoteOn(60));
    Put(20, NoteOn(61));
    Put(30, NoteOn(62));
    Advance(200000);
    EXPECT_TRUE(NoteOns().empty());  // the clock stands
    // On a standing clock the passed records are sent, not dropped, and the target tick is
    // included: 60 and 61 sound, while 62 at tick 30 stays in the buffer.
    ASSERT_EQ(GoToTime(20, &m_window, m_output, 0), 1);
    EXPECT_EQ(NoteOns(), (std::vector<std::pair<int, int>>{{0, 60}, {0, 61}}));

    // Removes the record left at tick 30, so that it doesn't mix with those put in for the
    // backward direction.
    ASSERT_EQ(ClearCircularBuffer(m_output), 1);
    m_devices->Forget();
    ASSERT_EQ(CBufSetDir(m_output, -1), 1);
    // Backward records go in by falling tick: 14, 13 and 12, with reverse notes 84, 83 and 82.
    // Going to tick 13 sounds the first two and leaves the one at 12.
    for (int key : {64, 63, 62}) {
        TTimerEvent record = Record(key - 50, NoteOn(key, 100));
        record.reverse = NoteOn(key + 20);
        ASSERT_EQ(PutEvent(m_output, record), 1);
    }
    ASSERT_EQ(GoToTime(13, &m_window, m_output, 0), 1);
    // Running backward the reverse words sound, down to the tick.
    EXPECT_EQ(NoteOns(), (std::vector<std::pair<int, int>>{{0, 84}, {0, 83}}));
}

TEST_F(TimerTest, JumpRecordContinuesFromItsTick)
{
    Put(100, NoteOn(60));
    Put(200, MakeTimerWord(TimerCommand::kJump, 0));
    // Belongs to the time after the jump, which is why its tick is lower than the one before it.
    // The jump at 200 sets the clock to 0, so this note sounds 250 ticks after the start, at
    // 1041666 us.
    Put(50, NoteOn(61));
    ASSERT_EQ(Start(), 1);
    AdvanceTicks(300);
    const auto times = NoteOnTimes(*m_devices);
    ASSERT_EQ(times.size(), 2u);
    ExpectAt(times[1].first, (200 + 50) * 500000 / 120);
    // Of the 300 ticks advanced, 200 were spent before the jump, which leaves the position near
    // 100.
    EXPECT_GE(GetLoadedTimer()->GetPosition(), 99);
    EXPECT_LE(GetLoadedTimer()->GetPosition(), 101);
}

// One metronome setup and the clicks it must give. Beats that stay silent have no entry: option 2
// alone gives only the two accents of velocity 120.
struct MetronomeCase {
    std::uint32_t options;
    int countIn;
    std::vector<int> expectedVelocities;  // one per beat of two 4/4 measures
};

class MetronomeTest : public TimerTest, public ::testing::WithParamInterface<MetronomeCase> {};

TEST_P(MetronomeTest, TicksLandOnBeats)
{
    const MetronomeCase& c = GetParam();
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kCountIn, static_cast<std::uint32_t>(c.countIn) << 8), 0), 1);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kMetronomeNote2, 300u << 8), 0), 1);  // clamped to 127
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, c.options, 1), 1);
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 0), 1);
    // Ends 10 ms short of the ninth beat at 4000000 us, so exactly eight beats are covered.
    Advance(3990000);
    std::vector<int> velocities;
    std::int64_t beat = 0;
    for (const TSentMidiMessage& sent : m_devices->GetSent()) {
        if (sent.bytes[0] != 0x99 || sent.bytes[2] == 0)
            continue;
        // Beats every 500 ms: the click sounds within one step of its beat.
        while (sent.microseconds >= (beat + 1) * 500000)
            ++beat;
        EXPECT_LE(sent.microseconds - beat * 500000, kStep);
        // The accent sounds on key 42. The other beats use the second metronome note, set to 300
        // above and therefore limited to 127.
        EXPECT_EQ(sent.bytes[1], sent.bytes[2] == 120 ? 42 : 127);
        velocities.push_back(sent.bytes[2]);
    }
    EXPECT_EQ(velocities, c.expectedVelocities);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, MetronomeTest,
    ::testing::Values(MetronomeCase{6, 0, {120, 90, 90, 90, 120, 90, 90, 90}},
                      MetronomeCase{2, 0, {120, 120}},
                      // The count-in sounds whatever the voices; afterwards only the chosen ones.
                      MetronomeCase{0, 1, {120, 90, 90, 90}}, MetronomeCase{4, 1, {120, 90, 90, 90, 90, 90, 90}}));

TEST_F(TimerTest, EchoRoutesInputOfChosenDevicesToChosenPorts)
{
    // Bit 1 stands for input device 0 in this mask, whereas the device mask of StartRecord starts
    // at bit 0. The port mask starts at bit 0, so 0b110 means ports 1 and 2.
    ASSERT_EQ(StartEcho(0b10, 0b110), 1);  // input device 0; ports 1 and 2
    EXPECT_TRUE(m_devices->InjectInput(0, {0x91, 60, 100}));
    EXPECT_FALSE(m_devices->InjectInput(1, {0x91, 61, 100}));  // not opened
    // Calls the timer directly, past the device layer, to show that an unknown device number is
    // ignored. The temporary vector lives until the call returns.
    GetLoadedTimer()->OnInput(40, std::vector<std::uint8_t>{0x90, 62, 1}.data(), 3);  // no such device
    const auto sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[1].port, 2);
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{0x91, 60, 100}));
    ASSERT_EQ(StopEcho(), 1);
    EXPECT_FALSE(m_devices->IsInputOpen(0));
    EXPECT_EQ(StartEcho(0b1000, 1), 0);  // input device 2 does not exist
}

TEST_F(TimerTest, RecordedInputCarriesTickAndDeviceAndIsAnnouncedOnce)
{
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 0, 1), 1);
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 0b10), 1);  // device 1
    AdvanceTicks(24);
    ASSERT_TRUE(m_devices->InjectInput(1, {0x90, 64, 80}));
    ASSERT_TRUE(m_devices->InjectInput(1, {0x80, 64, 0}));
    EXPECT_EQ(m_window.Of(kTimerInputEvent).size(), 1u);
    TTimerEvent record;
    ASSERT_EQ(GetEvent(input, record), 1);
    // Status in the lowest byte, then key, velocity and device: 0x90, 0x40 for 64, 0x50 for 80,
    // and 0x01 for device 1.
    EXPECT_EQ(record.word, 0x01504090u);
    EXPECT_GE(record.time, 23);
    EXPECT_LE(record.time, 24);
    ASSERT_EQ(SetPending_WM_INPUTEVENT(input, 0), 1);
    EXPECT_EQ(m_window.Of(kTimerInputEvent).size(), 2u);  // one more record was waiting
    StopRecord();
    EXPECT_FALSE(m_devices->IsInputOpen(1));
}

TEST_F(TimerTest, RecordingStopsTakingInputAndClickingAfterItsEnd)
{
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 6, 1), 1);
    // Recording ends at tick 240. The device stays open after that, so the second injection at
    // about tick 400 is accepted but not recorded.
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, 240, 0, 0b1), 1);
    AdvanceTicks(200);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 60, 90}));
    AdvanceTicks(200);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 60, 0}));
    TTimerEvent record;
    EXPECT_EQ(GetEvent(input, record), 1);
    EXPECT_EQ(GetEvent(input, record), 0);
    int clicks = 0;
    for (const TSentMidiMessage& sent : m_devices->GetSent())
        clicks += sent.bytes[0] == 0x99 && sent.bytes[2] > 0 ? 1 : 0;
    // The beat on the end tick itself still clicks; the next, at 360, is silent although the clock
    // runs on to 400.
    EXPECT_EQ(clicks, 3);  // ticks 0, 120 and 240
}

TEST_F(TimerTest, SynchroStartHoldsTheClockUntilTheFirstInput)
{
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 0, 1), 1);
    // The 1 before the device mask asks for the synchronised start. The clock stays at 0 until
    // input arrives, and the message that releases it is itself recorded at tick 0.
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 1, 0b1), 1);
    AdvanceTicks(100);
    EXPECT_EQ(GetLoadedTimer()->GetPosition(), 0);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 60, 90}));
    AdvanceTicks(12);
    EXPECT_GE(GetLoadedTimer()->GetPosition(), 11);
    TTimerEvent record;
    ASSERT_EQ(GetEvent(input, record), 1);
    EXPECT_EQ(record.time, 0);
}

TEST_F(TimerTest, ExternalTimerFollowsMidiClockInput)
{
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    Put(120, NoteOn(60));
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, TimerOption::kExternalTimer, 1), 1);
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 0b1), 1);
    // One second would be 240 ticks on the internal clock, well past the note at 120. With the
    // external timer, passing time alone plays nothing.
    Advance(1000000);
    EXPECT_TRUE(NoteOns().empty());
    // MIDI clock sends 24 pulses a quarter, so at 120 ticks a quarter each pulse is worth 5 ticks
    // and the last one reaches the note.
    for (int pulse = 0; pulse < 24; ++pulse)
        ASSERT_TRUE(m_devices->InjectInput(0, {0xF8}));
    EXPECT_EQ(GetLoadedTimer()->GetPosition(), 120);
    EXPECT_EQ(NoteOns().size(), 1u);
    TTimerEvent record;
    EXPECT_EQ(GetEvent(input, record), 0);  // clock pulses are not recorded
}

// Arguments for one refused start. Each case spoils a single condition, so a refusal can be traced
// to it.
struct StartCase {
    const char* name;
    int kind;
    int beatMs;
    std::int32_t start;
    bool knownBuffer;
    std::uint32_t ports;
    std::uint32_t options;
};

class StartRefusalTest : public TimerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartRefusalTest, StartTimerRefuses)
{
    const StartCase& c = GetParam();
    // Handle 77 stands for a buffer that was not allocated. The timer must also stay stopped after
    // a refusal, not merely answer 0.
    EXPECT_EQ(StartTimer(c.kind, 2000, c.beatMs, -1, c.start, &m_window, c.knownBuffer ? m_output : 77u, c.options,
                         c.ports),
              0);
    EXPECT_FALSE(GetLoadedTimer()->IsRunning());
}

// The last argument names each case after its text; GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartRefusalTest,
                         ::testing::Values(StartCase{"UnknownBuffer", 1, 500, 0, false, 1, 0},
                                           StartCase{"NoPortThatExists", 1, 500, 0, true, 0b1000, 0},
                                           StartCase{"NegativeStart", 1, 500, -5, true, 1, 0},
                                           StartCase{"UnknownKind", 2, 500, 0, true, 1, 0},
                                           StartCase{"MetronomeWithoutBeat", 1, 0, 0, true, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, StartRecordRefuses)
{
    const TimerBufferHandle input = AllocCircularBuffer(4096);
    EXPECT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 1), 0);  // timer not prepared
    // From here the timer is prepared, so each refusal below comes from its own bad argument. The
    // final call succeeds, which shows that refused calls leave the preparation intact.
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 0, 1), 1);
    EXPECT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 1u << 5), 0);  // no device 5
    EXPECT_EQ(StartRecord(1, &m_window, m_output, input, 100, 50, 0, 1), 0);      // ends before it starts
    EXPECT_EQ(StartRecord(1, &m_window, m_output, 0, 0, -1, 0, 1), 0);             // no input buffer
    EXPECT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 0), 1);  // the drum keyboard needs no device
}

}  // namespace
}  // namespace playbacktest
