// The words an instrument sends to the MIDI timer for its channel.
#include "midi/MidiInstrument.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

namespace {
constexpr int kController = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kResetAllControllers = 121;
constexpr int kAllNotesOff = 123;
constexpr int kVolume = 7;
constexpr int kPan = 10;
}  // namespace

void CMidiInstrument::SendChannelSetup() const
{
    const int port = GetPort();
    const int channel = GetChannel();
    if (port < 0 || port >= kMaxOutputPorts)
        return;
    const std::uint32_t mask = 1u << port;
    MidiMessage(MakeChannelWord(port, kController | channel, kResetAllControllers, 0), mask);
    MidiMessage(MakeChannelWord(port, kProgramChange | channel, GetCurrentProgram(), 0), mask);
    MidiMessage(MakeChannelWord(port, kController | channel, kVolume, GetChannelVolume()), mask);
    MidiMessage(MakeChannelWord(port, kController | channel, kPan, GetPan()), mask);
    const std::uint32_t place = static_cast<std::uint32_t>(port) << 16 | static_cast<std::uint32_t>(channel) << 12;
    std::uint32_t flags = 0;
    if (IsMuted())
        flags |= TimerCommand::kChannelMuted;
    if (IsPanSet())
        flags |= TimerCommand::kChannelPanByUser;
    if (IsVolumeSet())
        flags |= TimerCommand::kChannelVolumeByUser;
    MidiMessage(MakeTimerWord(TimerCommand::kChannelFlags, place | flags), 0);
    const auto semitones = static_cast<std::uint32_t>(GetTransposition()) & 0xFFFu;
    MidiMessage(MakeTimerWord(TimerCommand::kTransposition, place | semitones), mask);
}

void CMidiInstrument::SendAllNotesOff() const
{
    const int port = GetPort();
    if (port < 0 || port >= kMaxOutputPorts)
        return;
    MidiMessage(MakeChannelWord(port, kController | GetChannel(), kAllNotesOff, 0), 1u << port);
}
