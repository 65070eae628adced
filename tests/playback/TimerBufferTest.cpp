// The circular buffers of the timer library and the library's answers when nothing is loaded.
#include "tests/playback/TimerFixture.h"

namespace playbacktest {
namespace {

// The parameter is the buffer's direction, 1 or -1, and it also signs the record times, so each
// run puts times that move the way the buffer is set.
class TimerBufferTest : public TimerTest, public ::testing::WithParamInterface<int> {};

TEST_P(TimerBufferTest, HoldsExactly4096RecordsAndGivesThemBackInOrder)
{
    ASSERT_EQ(CBufSetDir(m_output, GetParam()), 1);
    EXPECT_EQ(GetLastPutTime(m_output), -1);
    // With direction -1 the times run 0, -1, down to -4095, while the words run 1 to 4096 either
    // way and so identify each record.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(PutEvent(m_output, Record(GetParam() * i, static_cast<std::uint32_t>(i + 1))), 1) << i;
    EXPECT_EQ(IsBufFull(m_output), 1);
    // The refused put must leave the last put time at the 4096th record, 4095 or -4095.
    EXPECT_EQ(PutEvent(m_output, Record(0, 99999)), 0);
    EXPECT_EQ(GetLastPutTime(m_output), GetParam() * 4095);

    TTimerEvent record;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(GetEvent(m_output, record), 1);
        ASSERT_EQ(record.word, static_cast<std::uint32_t>(i + 1));
        ASSERT_EQ(record.time, GetParam() * i);
    }
    EXPECT_EQ(GetEvent(m_output, record), 0);
    EXPECT_EQ(IsBufFull(m_output), 0);
    // Wrapping around the end of the storage keeps the order.
    ASSERT_EQ(PutEvent(m_output, Record(7, 70)), 1);
    // Times 7 and 8 rise in both runs, so with direction -1 a put against the direction is still
    // accepted.
    ASSERT_EQ(PutEvent(m_output, Record(8, 80)), 1);
    ASSERT_EQ(GetEvent(m_output, record), 1);
    EXPECT_EQ(record.word, 70u);
    // The record with word 80 is still queued here, so the clear has something to drop.
    ASSERT_EQ(ClearCircularBuffer(m_output), 1);
    EXPECT_EQ(GetEvent(m_output, record), 0);
    EXPECT_EQ(GetLastPutTime(m_output), -1);
}

INSTANTIATE_TEST_SUITE_P(Directions, TimerBufferTest, ::testing::Values(1, -1));

TEST_F(TimerTest, UnknownAndFreedBuffersReadAsFullAndTakeNothing)
{
    EXPECT_EQ(IsBufFull(0), 1);
    EXPECT_EQ(IsBufFull(m_output + 100), 1);
    EXPECT_EQ(PutEvent(m_output + 100, Record(0, 1)), 0);
    EXPECT_EQ(AllocCircularBuffer(0), 0u);
    EXPECT_EQ(CBufSetDir(m_output, 2), 0);
    ASSERT_EQ(FreeCircularBuffer(m_output), 1);
    EXPECT_EQ(IsBufFull(m_output), 1);
    EXPECT_EQ(FreeCircularBuffer(m_output), 0);
}

TEST_F(TimerTest, WithoutLibraryEveryCallReturnsZeroAndBuffersReadFull)
{
    // m_output keeps its old handle value, and TearDown unloads again, so a second unload must be
    // harmless.
    UnloadTimerLibrary();
    EXPECT_FALSE(IsTimerLibraryLoaded());
    EXPECT_EQ(IsBufFull(m_output), 1);
    EXPECT_EQ(AllocCircularBuffer(4096), 0u);
    EXPECT_EQ(PutEvent(m_output, Record(0, 1)), 0);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(MidiMessage(NoteOn(60), 1), 0);
    EXPECT_EQ(StartEcho(2, 1), 0);
    EXPECT_EQ(InitializeDll(&m_window), 0);
}

}  // namespace
}  // namespace playbacktest
