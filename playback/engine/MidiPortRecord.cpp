/*
 * Builds the tables of output ports and input devices from the timer library's device system, and
 * handles what concerns a single port: its percussion channels and its volume messages. The order
 * of the reported names fixes the numbering, with the first output name on port 0 and inputs
 * counted from 0. Without a device system there is still one output port, while the input list is
 * empty.
 */
#include "playback/engine/MidiPortRecord.h"

#include <algorithm>

#include "playback/engine/MidiDeviceSystem.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

bool CMidiPortRecord::IsPercussionChannel(int channel) const
{
    if (channel < 0 || channel > 15 || banks.empty())
        return false;
    std::size_t bank = channels[static_cast<std::size_t>(channel)].bank;
    // A bank number past the table falls back to bank 0, which keeps the lookup in range.
    if (bank >= banks.size())
        bank = 0;
    return (banks[bank].percussionMask >> channel & 1u) != 0;
}

void CMidiPortRecord::SendVolumes(int port) const
{
    const std::uint32_t portBits = (static_cast<std::uint32_t>(port) & 0x7F) << 16;
    const auto clampVolume = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 0xFFFF)); };
    const std::uint32_t left = clampVolume(leftVolume);
    const std::uint32_t right = clampVolume(rightVolume);
    MidiMessage(MakeTimerWord(TimerCommand::kPortVolumeLeft, portBits | left), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kPortVolumeRight, portBits | right), 0);
    // The percentage comes from the louder side. For port 2 with volumes 0x8000 and 0, portBits is
    // 0x20000 and the level is 32768 * 100 / 65535 = 50.
    MidiMessage(MakeTimerWord(TimerCommand::kPortVolume, portBits | std::max(left, right) * 100 / 0xFFFF), 0);
}

std::vector<CMidiPortRecord> BuildMidiOutDeviceList()
{
    std::vector<CMidiPortRecord> ports(1);
    CMidiPortRecord& first = ports.front();
    first.caps.voices = 16;
    first.caps.notes = 1;
    first.caps.channelMask = 0xFFFF;
    first.caps.support = 2;
    IMidiDeviceSystem* devices = GetTimerLibraryDevices();
    const std::vector<std::string> names = devices ? devices->GetOutputNames() : std::vector<std::string>{};
    if (names.empty()) {
        first.caps.name = "MIDI Mapper";
        first.caps.technology = TMidiDeviceCaps::kMapper;
        return ports;
    }
    first.caps.name = names.front();
    first.caps.technology = TMidiDeviceCaps::kSoftwareSynth;
    for (std::size_t i = 1; i < names.size() && ports.size() < kMaxOutputPorts; ++i) {
        CMidiPortRecord port;
        // Device numbers leave out port 0, so names[1] becomes port 1 with device number 0.
        port.deviceNumber = static_cast<int>(i - 1);
        port.caps.name = names[i];
        port.caps.technology = TMidiDeviceCaps::kPort;
        port.caps.channelMask = 0xFFFF;
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<CMidiInDeviceRecord> BuildMidiInDeviceList()
{
    std::vector<CMidiInDeviceRecord> inputs;
    IMidiDeviceSystem* devices = GetTimerLibraryDevices();
    if (!devices)
        return inputs;
    const std::vector<std::string> names = devices->GetInputNames();
    for (std::size_t i = 0; i < names.size() && inputs.size() < kMaxInputDevices; ++i) {
        CMidiInDeviceRecord input;
        input.deviceNumber = static_cast<int>(i);
        input.caps.name = names[i];
        inputs.push_back(std::move(input));
    }
    return inputs;
}
