// The words an instrument sends to the MIDI timer for its channel.
#include "playback/MidiInstrumentChannel.h"

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "score/Staff.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

namespace {
constexpr int kController = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kResetAllControllers = 121;
constexpr int kAllNotesOff = 123;
constexpr int kVolume = 7;
constexpr int kPan = 10;
constexpr int kStaffVoices = 4;

// The port from bit 16 and the channel from bit 12 leave the low twelve bits to the flags: port 1,
// channel 9 gives 0x19000 before any flag is added.
std::uint32_t ChannelFlagsWord(const CMidiInstrument& instrument)
{
    const std::uint32_t place = static_cast<std::uint32_t>(instrument.GetPort()) << 16 |
                                static_cast<std::uint32_t>(instrument.GetChannel()) << 12;
    std::uint32_t flags = 0;
    if (instrument.IsMuted())
        flags |= TimerCommand::kChannelMuted;
    if (instrument.IsPanSet())
        flags |= TimerCommand::kChannelPanByUser;
    if (instrument.IsVolumeSet())
        flags |= TimerCommand::kChannelVolumeByUser;
    return MakeTimerWord(TimerCommand::kChannelFlags, place | flags);
}
}  // namespace

void SendChannelFlags(const CMidiInstrument& instrument)
{
    // An instrument whose port is out of range has no channel to address, so nothing is sent.
    if (instrument.GetPort() < 0 || instrument.GetPort() >= kMaxOutputPorts)
        return;
    MidiMessage(ChannelFlagsWord(instrument), 0);
}

void SendStaffVoiceMutes(const CMidi& midi)
{
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            // The cast gives null for a track whose score partner is not a staff, and the voice
            // loop then ends before its first pass.
            const auto* staff = dynamic_cast<const CStaff*>(part->GetTrack(t)->GetScorePartner());
            for (int voice = 0; staff && voice < kStaffVoices; ++voice)
                if (const CMidiInstrument* instrument = staff->FindInstrument(voice); instrument && instrument->IsMuted())
                    SendChannelFlags(*instrument);
        }
    }
}

void CMidiInstrument::SendChannelSetup() const
{
    const int port = GetPort();
    const int channel = GetChannel();
    if (port < 0 || port >= kMaxOutputPorts)
        return;
    // One bit per output port: port 2 gives 4. The range check above keeps the shift count from
    // being negative.
    const std::uint32_t mask = 1u << port;
    // The controller reset goes out before volume and pan, so that it cannot undo the values sent
    // after it.
    MidiMessage(MakeChannelWord(port, kController | channel, kResetAllControllers, 0), mask);
    MidiMessage(MakeChannelWord(port, kProgramChange | channel, GetCurrentProgram(), 0), mask);
    MidiMessage(MakeChannelWord(port, kController | channel, kVolume, GetChannelVolume()), mask);
    MidiMessage(MakeChannelWord(port, kController | channel, kPan, GetPan()), mask);
    MidiMessage(ChannelFlagsWord(*this), 0);
    const std::uint32_t place = static_cast<std::uint32_t>(port) << 16 | static_cast<std::uint32_t>(channel) << 12;
    // Kept to twelve bits so that a negative value does not run into the channel field at bit 12:
    // -2 becomes 0xFFE.
    const auto semitones = static_cast<std::uint32_t>(GetTransposition()) & 0xFFFu;
    MidiMessage(MakeTimerWord(TimerCommand::kTransposition, place | semitones), mask);
}

void CMidiInstrument::SendAllNotesOff() const
{
    const int port = GetPort();
    if (port < 0 || port >= kMaxOutputPorts)
        return;
    // The message addresses this instrument's channel on its own port only.
    MidiMessage(MakeChannelWord(port, kController | GetChannel(), kAllNotesOff, 0), 1u << port);
}
