// MIDI input from the machine's sequencer: a virtual ALSA port that this test plays is listed among the input
// devices, and what it sends reaches the input handler message by message. Machines without the ALSA sequencer
// device (containers, build servers) skip the test.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include "playback/engine/SoundFont.h"
#include "playback/engine/SystemMidiSystem.h"

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kPortClient = "Parlivento input test";
constexpr const char* kPortName = "keys";

TEST(AlsaInput, AVirtualPortsNotesReachTheInputHandler)
{
    if (!std::filesystem::exists(kSequencerDevice))
        GTEST_SKIP() << "no ALSA sequencer here (" << kSequencerDevice << " is missing): MIDI input is not tested";
    const std::string soundFont = FindSoundFont();
    if (soundFont.empty())
        GTEST_SKIP() << "no SoundFont: the machine's MIDI devices are only listed with the built-in synthesizer";

    std::unique_ptr<RtMidiOut> keys;
    try {
        // The virtual port has to exist before the input names are fetched below, or it would not
        // be in the list.
        keys = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kPortClient);
        keys->openVirtualPort(kPortName);
    } catch (const RtMidiError& error) {
        GTEST_SKIP() << "the ALSA sequencer does not open here: " << error.getMessage();
    }
    CSystemMidiSystem devices(soundFont);
    ASSERT_TRUE(devices.HasSynthesizer());
    const std::vector<std::string> inputs = devices.GetInputNames();
    int device = -1;
    // The port is recognised by its client name inside the listed name, and the loop ends at the
    // first match. If none matches, device stays -1 and the assertion below reports how many
    // inputs were seen.
    for (std::size_t i = 0; i < inputs.size() && device < 0; ++i)
        if (inputs[i].find(kPortClient) != std::string::npos)
            device = static_cast<int>(i);
    ASSERT_GE(device, 0) << "the virtual port is not among the " << inputs.size() << " inputs";

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<std::uint8_t>> received;
    ASSERT_TRUE(devices.OpenInput(device, [&](int from, const std::uint8_t* bytes, std::size_t count) {
        // Messages may be delivered on another thread than the test's, so received is touched only
        // under the mutex, here and in the wait below.
        const std::lock_guard<std::mutex> lock(mutex);
        if (from == device)
            received.emplace_back(bytes, bytes + count);
        arrived.notify_all();
    }));
    // Note on and note off for key 60, then controller 7 set to 90, all on the first channel. Both
    // the bytes and their order have to arrive unchanged.
    const std::vector<std::vector<std::uint8_t>> sent = {{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 7, 90}};
    for (const std::vector<std::uint8_t>& message : sent)
        keys->sendMessage(&message);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so messages that came in before this point are
        // not missed. After five seconds the wait gives up and the comparison shows what did
        // arrive.
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() >= sent.size(); });
        EXPECT_EQ(received, sent);
    }
    // The handler refers to the mutex, the condition variable and the list, which are declared
    // after devices and so are destroyed before it. The input is therefore closed while they still
    // exist.
    devices.CloseInput(device);
}

}  // namespace
