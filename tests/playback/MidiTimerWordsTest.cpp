// Command words of the timer: channel flags, transpositions, channel moves, port levels, the PC keyboard's
// notes and the reset.
#include "tests/playback/TimerFixture.h"

namespace playbacktest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the port from bit 16 up and the channel in bits 12 to 15, leaving the low 12 bits for a
// flag or value. Place(1, 10) gives 0x1A000. The channel must be 0 to 15, or it would run into the
// port.
std::uint32_t Place(int port, int channel)
{
    return static_cast<std::uint32_t>(port) << 16 | static_cast<std::uint32_t>(channel) << 12;
}

class TimerWordsTest : public TimerTest {
protected:
    // Plays the words as records from tick 1 on and answers what reached the devices.
    std::vector<TSentMidiMessage> Play(const std::vector<std::uint32_t>& words)
    {
        // Forgetting earlier output and emptying the buffer make the answer hold this call's
        // messages only. Channel settings and sounding notes carry over, which some tests rely on.
        m_devices->Forget();
        ClearCircularBuffer(m_output);
        for (std::size_t i = 0; i < words.size(); ++i)
            Put(static_cast<std::int32_t>(i + 1), words[i]);
        // On a second call the clock already runs and is past tick 1, so the new records are late,
        // and the tests count on them being sent all the same. EXPECT is used because the ASSERT
        // macros can't return from a function with a result.
        if (!GetLoadedTimer()->IsRunning()) {
            EXPECT_EQ(Start(0b111), 1);
        }
        AdvanceTicks(static_cast<std::int64_t>(words.size()) + 2);
        return m_devices->GetSent();
    }
};

TEST_F(TimerWordsTest, MutedChannelDropsNoteOnsAndUserSettingsHoldAgainstRecords)
{
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kChannelFlags, Place(0, 2) | TimerCommand::kChannelMuted), 0), 1);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kChannelFlags, Place(0, 3) | TimerCommand::kChannelPanByUser |
                                                                          TimerCommand::kChannelVolumeByUser),
                          0),
              1);
    // Muting channel 2 drops the note-on but lets the note-off through, so a key already sounding
    // can still end. On channel 3, controllers 10 (pan) and 7 (volume) are held by the user, while
    // 11 passes.
    const auto sent = Play({NoteOn(60, 90, 2), MakeChannelWord(0, 0x82, 60, 0), MakeChannelWord(0, 0xB3, 10, 5),
                            MakeChannelWord(0, 0xB3, 7, 5), MakeChannelWord(0, 0xB3, 11, 5)});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x82, 60, 0}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0xB3, 11, 5}));
    // Words sent directly (the console, a preview) are not filtered.
    ASSERT_EQ(MidiMessage(MakeChannelWord(0, 0xB3, 7, 99), 1), 1);
    EXPECT_EQ(m_devices->GetSent().back().bytes, (Bytes{0xB3, 7, 99}));
}

TEST_F(TimerWordsTest, TranspositionsAddUpAndNoteOffsEndTheKeyThatSounds)
{
    // All ones in the port and channel bits address every channel; the low 12 bits are a signed
    // amount. With +2 for all and -3 for channel 1, key 60 becomes 59 there and 62 on channel 0.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTransposition, 0xFFF000u | 2u), 0), 1);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTransposition, Place(0, 1) | 0xFFDu), 1), 1);  // -3
    auto sent = Play({NoteOn(60, 90, 1), NoteOn(60, 90, 0)});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x91, 59, 90}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0x90, 62, 90}));
    // The common transposition returns to 0 while key 59 still sounds on channel 1. Its note-off
    // must go to 59, the key that was started, not to 57 by the new sum; the new note 127 does use
    // the new sum and becomes 124.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kTransposition, 0xFFF000u), 0), 1);
    sent = Play({MakeChannelWord(0, 0x81, 60, 0), NoteOn(127, 90, 1)});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x81, 59, 0}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0x91, 124, 90}));
}

TEST_F(TimerWordsTest, ChannelMoveReroutesPlayedRecords)
{
    // Source and target are each port * 16 + channel: the source, 4, sits from bit 12 up and the
    // target, 22, below it. Channel 4 of port 0 thus plays on channel 6 of port 1.
    const std::uint32_t move = static_cast<std::uint32_t>(0 * 16 + 4) << 12 | (1 * 16 + 6);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kMoveChannel, move), 0), 1);
    auto sent = Play({NoteOn(60, 90, 4)});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x96, 60, 90}));
    // The reset also removes channel moves, so the next note goes out on port 0 again.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kReset, 0), 0), 1);
    sent = Play({NoteOn(61, 90, 4)});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 0);
}

TEST_F(TimerWordsTest, StopEndsEverySoundingNote)
{
    Play({NoteOn(60, 90, 0), NoteOn(64, 90, 5)});
    // Clears the two note-ons from the log, leaving only what stopping sends.
    m_devices->Forget();
    ASSERT_EQ(StopTimer(), 1);
    std::vector<Bytes> sent;
    for (const TSentMidiMessage& message : m_devices->GetSent())
        sent.push_back(message.bytes);
    // Each channel with a sounding note gets its note-off and then controller 123, all notes off.
    // Channels without one get nothing.
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x80, 60, 0}, {0xB0, 123, 0}, {0x85, 64, 0}, {0xB5, 123, 0}}));
}

TEST_F(TimerWordsTest, PortVolumeSetsTheOutputLevel)
{
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kPortVolume, 2u << 16 | 55u), 0), 1);
    EXPECT_EQ(m_devices->GetLevel(2), 55);
    // Port 1 still reads -1, so the level went to the addressed port alone.
    EXPECT_EQ(m_devices->GetLevel(1), -1);
}

TEST_F(TimerWordsTest, KeyboardNotesSoundOnTheRecordChannelAndAreRecorded)
{
    const TimerBufferHandle input = AllocCircularBuffer(16);
    ASSERT_EQ(SetTimerData(1, 2000, 500, -1, 0, &m_window, m_output, 0, 1), 1);
    // No device is chosen, yet recording must run for the keyboard's notes to reach the input
    // buffer.
    ASSERT_EQ(StartRecord(1, &m_window, m_output, input, 0, -1, 0, 0), 1);
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kRecordChannel, Place(1, 10)), 0), 1);
    // The word carries status, key and velocity from the lowest byte up. Its channel 9 is replaced
    // by the record channel 10, turning 0x99 into 0x9A.
    ASSERT_EQ(MidiMessage(MakeTimerWord(TimerCommand::kKeyboardNote, 0x99u | 36u << 8 | 85u << 16), 0b10), 1);
    const auto sent = m_devices->GetSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x9A, 36, 85}));
    TTimerEvent record;
    ASSERT_EQ(GetEvent(input, record), 1);
    // The top byte marks the keyboard as the source. The rest is the note as sent, after the
    // channel change: 0x55 for 85, 0x24 for 36, then 0x9A.
    EXPECT_EQ(record.word >> 24, kKeyboardInputDevice);
    EXPECT_EQ(record.word & 0xFFFFFF, 0x55249Au);
}

TEST_F(TimerWordsTest, ChannelWordsGoOnlyToExistingPortsOfTheMask)
{
    EXPECT_EQ(MidiMessage(NoteOn(60, 90, 0, 1), 0b1), 0);   // port 1 is not in the mask
    EXPECT_EQ(MidiMessage(NoteOn(60, 90, 0, 9), 0xFFFFFFFFu), 0);  // there is no port 9
    EXPECT_EQ(MidiMessage(NoteOn(60, 90, 0, 1), 0b10), 1);
    // Only the accepted word got out; the two refused ones were not redirected to another port.
    EXPECT_EQ(m_devices->GetSentCount(), 1u);
}

}  // namespace
}  // namespace playbacktest
