// A short piece played through the timer into the built-in synthesizer, rendered into a WAV file block by
// block instead of in real time; and the start-up without a SoundFont.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ScriptedUi.h"
#include "playback/engine/FluidSynthOutput.h"
#include "playback/engine/SoundFont.h"
#include "playback/engine/SystemMidiSystem.h"
#include "tests/playback/TimerFixture.h"
#include "tests/support/TestFolders.h"

namespace playbacktest {
namespace {

// The samples of the first channel of a 16-bit PCM WAV file; empty when it is not one.
std::vector<int> ReadLeftChannel(const std::filesystem::path& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WAV numbers are little-endian; putting them together byte by byte works at any offset and on
    // any host.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    std::vector<int> samples;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF")
        return samples;
    channels = 0;
    // The chunks begin at byte 12, after "RIFF", the file size and the form type. Each has an
    // 8-byte header of id and size, and the walk stops at a chunk that claims more bytes than the
    // file has.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        const std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size())
            break;
        if (id == "fmt " && size >= 16)
            channels = bytes[body + 2] | bytes[body + 3] << 8;
        // The channel count comes from the "fmt " chunk, so a data chunk ahead of it is passed
        // over. With two channels the step is 4 bytes: bytes 0 and 1 are taken, 2 and 3 skipped, 4
        // and 5 taken.
        if (id == "data" && channels > 0) {
            for (std::size_t s = body; s + 1 < body + size; s += 2 * static_cast<std::size_t>(channels))
                samples.push_back(static_cast<std::int16_t>(bytes[s] | bytes[s + 1] << 8));
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one filler byte,
        // so the walk advances by 6.
        at = body + size + (size & 1);
    }
    return samples;
}

TEST(FluidSynthRenderTest, SoundStartsWhereTheFirstNoteStarts)
{
    const std::string soundFont = FindSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "the timgm6mb-soundfont package is missing";
    CFluidSynthOutput synth(soundFont);
    ASSERT_TRUE(synth.IsReady());
    const auto wav = testsupport::FreshOutputFolder("playback-render") / "piece.wav";
    ASSERT_TRUE(synth.OpenFile(wav.string()));

    CMessageWindow window;
    auto clock = std::make_unique<CManualTimerClock>();
    // Ownership of the clock moves into LoadTimerLibrary below; this reference lets the loop go on
    // setting the time while the library is loaded.
    CManualTimerClock& time = *clock;
    auto devices = std::make_unique<CNullMidiSystem>(time, std::vector<std::string>{"Synth"},
                                                     std::vector<std::string>{});
    devices->SetThrough(0, &synth);
    ASSERT_TRUE(LoadTimerLibrary(&window, std::move(devices), std::move(clock), false));
    const TimerBufferHandle output = AllocCircularBuffer(4096);
    // A piano note at tick 120 (half a second at the default tempo), a second one after it.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> piece = {
        {0, MakeChannelWord(0, 0xC0, 0, 0)}, {120, NoteOn(60, 110)}, {240, MakeChannelWord(0, 0x80, 60, 0)},
        {240, NoteOn(64, 110)},              {360, MakeChannelWord(0, 0x80, 64, 0)}};
    for (const auto& [tick, word] : piece) {
        TTimerEvent record;
        record.time = tick;
        record.word = word;
        ASSERT_EQ(PutEvent(output, record), 1);
    }
    ASSERT_EQ(StartTimer(1, 2000, 500, -1, 0, &window, output, 0, 1), 1);
    const int rate = synth.GetSampleRate();
    const int block = synth.GetBlockFrames();
    const std::int64_t frames = rate * 2;
    for (std::int64_t frame = 0; frame < frames; frame += block) {
        // The clock is set to the block's first frame and the timer run before rendering, so
        // events due by then sound in this block. At a rate of 44100, frame 22050 becomes 500000
        // microseconds, when the first note is due. Multiplying before dividing keeps the fraction
        // of a second.
        time.Set(frame * 1000000 / rate);
        ProcessTimerLibrary();
        ASSERT_TRUE(synth.RenderBlock());
    }
    UnloadTimerLibrary();
    // The file is closed before it is read back, so that the WAV is complete on disk.
    synth.CloseFile();

    int channels = 0;
    const std::vector<int> left = ReadLeftChannel(wav, channels);
    ASSERT_EQ(channels, 2);
    // Whole blocks are rendered, so the file may run past two seconds: at a rate of 44100 and
    // blocks of 64 frames, 1379 blocks give 88256 frames instead of 88200.
    ASSERT_GE(left.size(), static_cast<std::size_t>(frames));
    const std::size_t noteStart = static_cast<std::size_t>(rate / 2);
    // If no sample passes the threshold, this stays at the end of the file and the upper bound
    // below fails.
    std::size_t firstSound = left.size();
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 64) {
            firstSound = i;
            break;
        }
    }
    // Silence before the note; sound within one block plus the SoundFont's attack (20 ms) after it.
    EXPECT_GE(firstSound, noteStart);
    // A note due between two block starts waits for the next block. With a rate of 44100 and
    // blocks of 64, the note is due at frame 22050 but goes out at 22080; the limit is 22050 + 64
    // + 882 = 22996.
    EXPECT_LE(firstSound, noteStart + static_cast<std::size_t>(block + rate / 50));
    int loudest = 0;
    // The quarter second searched lies within the first note, which is held for 120 ticks, or half
    // a second. A peak above 1000 shows a real tone and not just a faint click or noise.
    for (std::size_t i = noteStart; i < noteStart + static_cast<std::size_t>(rate / 4); ++i)
        loudest = std::max(loudest, std::abs(left[i]));
    EXPECT_GT(loudest, 1000);
}

TEST(TimerLibraryLoadTest, MissingSoundFontIsNamedAndLeavesNoLibrary)
{
    platform::ScriptedUi ui;
    platform::UiOverride install(ui);
    // The failed load asks the user to confirm a message, which the scripted Ui answers and
    // records for the checks below.
    ui.QueueAnswer(platform::Answer::Ok);
    const std::string missing = (testsupport::FreshOutputFolder("playback-missing") / "TimGM6mb.sf2").string();
    EXPECT_FALSE(LoadTimerLibrary(nullptr, missing));
    EXPECT_FALSE(IsTimerLibraryLoaded());
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message.text,
              "Failed to load midi library (" + missing + "). Playback and recording will not be possible.");
    // With no library loaded, a buffer counts as full.
    EXPECT_EQ(IsBufFull(1), 1);
    // Without the synthesizer the machine's devices are not even looked at.
    CSystemMidiSystem devices(missing);
    EXPECT_FALSE(devices.HasSynthesizer());
    EXPECT_TRUE(devices.GetOutputNames().empty());
    EXPECT_EQ(devices.OpenOutput(0), nullptr);
    EXPECT_FALSE(devices.OpenInput(0, nullptr));
}

}  // namespace
}  // namespace playbacktest
