#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the system says of a MIDI device: its name and, for outputs, its kind and voices.
struct TMidiDeviceCaps {
    static constexpr int kMapper = 5;             // the port that stands for "the system's choice"
    static constexpr int kSoftwareSynth = 7;
    static constexpr int kPort = 1;               // an outside MIDI port
    std::string name;
    int technology = 0;
    int voices = 0;
    int notes = 0;
    std::uint16_t channelMask = 0;
    std::uint32_t support = 0;                     // 2: left and right volume
};

// The set-up of one bank of an output port: the instrument and drum name sets, and the channels that play
// percussion (bit n = channel n; channel 9 by default).
struct CMidiBankSetting {
    int instrumentNameSet = 0;
    int drumNameSet = 6;
    std::uint16_t percussionMask = 0x0200;
};

// The state of one channel of an output port: program 255 means the channel is free.
struct TMidiChannelRecord {
    static constexpr int kFree = 255;
    std::uint16_t bank = 0;
    std::uint8_t program = kFree;
    int volume = 100;
    int pan = 64;
    std::int8_t transposition = 0;
};

// One output port: the device behind it (-1 for port 0), its capabilities, its volumes, its bank set-ups and
// its 16 channels.
class CMidiPortRecord {
public:
    static constexpr int kDefaultVolume = 0xCCCC;

    int deviceNumber = -1;
    TMidiDeviceCaps caps;
    int leftVolume = kDefaultVolume;
    int rightVolume = kDefaultVolume;
    std::vector<CMidiBankSetting> banks{CMidiBankSetting{}};
    std::array<TMidiChannelRecord, 16> channels{};

    // True when the bank that the channel's record names marks the channel as percussion (a bank number
    // beyond the settings counts as bank 0).
    bool IsPercussionChannel(int channel) const;
    // Words 0x83, 0x84 and 0x85 with the port number: left, right and the larger volume in percent.
    void SendVolumes(int port) const;
};

// One input device: its number and what the system says of it.
struct CMidiInDeviceRecord {
    int deviceNumber = 0;
    TMidiDeviceCaps caps;
};

// The output ports: port 0 (the built-in synthesizer, device -1) first, then every outside output port, at
// most 32 in all. Without a loaded timer library port 0 alone, named "MIDI Mapper".
std::vector<CMidiPortRecord> BuildMidiOutDeviceList();
// The input devices, at most 31 (device n is bit n + 1 of an input port mask).
std::vector<CMidiInDeviceRecord> BuildMidiInDeviceList();
