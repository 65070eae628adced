#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "playback/engine/MidiPortRecord.h"

class CMidi;
class CMidiInstrument;

// The program's table of MIDI output ports and input devices, the choice of the ports in use, and the owner of
// the channel assignment: every instrument with events gets an output port and a channel. One instance,
// reached through GetMidiPortManager.
class CMidiPortManager {
public:
    enum class ChannelKind { Ordinary, Percussion };
    using ChannelKey = std::pair<int, unsigned char>;  // port, channel
    using TakenMap = std::map<ChannelKey, CMidiInstrument*>;
    // What the playback console is told: 13 the play state changed and 14 the tempo (both without instrument,
    // from the player), and when a channel changes 15 volume, 16 pan, 17 transposition, 18 program or assignment.
    using ConsoleNotifier = void (*)(int code, CMidiInstrument* instrument);
    static constexpr int kNotifyPlayState = 13;
    static constexpr int kNotifyTempo = 14;
    static constexpr int kNotifyVolume = 15;
    static constexpr int kNotifyPan = 16;
    static constexpr int kNotifyTransposition = 17;
    static constexpr int kNotifyProgram = 18;

    // The devices of the timer library with the stored choice (port 0 when it chooses nothing).
    CMidiPortManager();
    // Given devices and masks (an output mask of 0 becomes port 0).
    CMidiPortManager(std::vector<CMidiPortRecord> outputs, std::uint32_t outputMask,
                     std::vector<CMidiInDeviceRecord> inputs, std::uint32_t inputMask);
    ~CMidiPortManager();
    CMidiPortManager(const CMidiPortManager&) = delete;
    CMidiPortManager& operator=(const CMidiPortManager&) = delete;

    static void SetConsoleNotifier(ConsoleNotifier notifier);
    // Tells the console (when one listens) a code of its own.
    static void NotifyConsole(int code, CMidiInstrument* instrument = nullptr);

    const std::vector<CMidiPortRecord>& GetPorts() const { return m_ports; }
    std::vector<CMidiPortRecord>& GetPorts() { return m_ports; }
    const std::vector<CMidiInDeviceRecord>& GetInputDevices() const { return m_inputs; }
    std::uint32_t GetOutputPortMask() const { return m_outputMask; }
    void SetOutputPortMask(std::uint32_t mask) { m_outputMask = mask; }
    std::uint32_t GetInputPortMask() const { return m_inputMask; }
    void SetInputPortMask(std::uint32_t mask) { m_inputMask = mask; }
    // The lowest port in use, -1 when none.
    int FirstOutputPortIndex() const;
    bool IsPortInUse(int port) const;
    void ResendPortVolumes() const;

    // Channel searches over the ports in use, in port order, channels 0-15.
    bool FindFreeChannel(ChannelKind kind, int& port, int& channel) const;
    void CountChannels(int& ordinary, int& percussion) const;
    bool FindFirstChannel(ChannelKind kind, int& port, int& channel) const;
    bool FindFirstPercussionChannel(int& port, int& channel) const;
    // The next channel of the kind after the given one; at the end false, with both set to 0.
    bool NextChannel(int& port, int& channel, ChannelKind kind) const;
    bool NextFreeChannel(int& port, int& channel, ChannelKind kind, const TakenMap& taken) const;
    bool FirstFreeChannel(ChannelKind kind, const TakenMap& taken, int& port, int& channel) const;

    // Registration: the channel records follow the registered instruments.
    bool Register(int port, int channel, CMidiInstrument* instrument);
    bool RegisterAll(CMidi& midi);
    bool AddReference(CMidiInstrument* instrument);
    void Release(CMidiInstrument* instrument);
    void ReleaseAll(CMidi& midi);
    // Lets go of every instrument of a model that is going away, whatever its reference count, so that no
    // registration outlives the instruments it points to.
    void ForgetAll(CMidi& midi);
    bool IsRegistered(const CMidiInstrument* instrument) const;
    int GetReferenceCount(const CMidiInstrument* instrument) const;
    // The instruments that own a channel (empty when it is free).
    std::vector<CMidiInstrument*> GetChannelOwners(int port, int channel) const;
    void PullChannelState(int port, int channel);
    void SetChannelPan(int pan, CMidiInstrument* instrument);
    void SetChannelVolume(int volume, CMidiInstrument* instrument);
    void SetChannelTransposition(int semitones, CMidiInstrument* instrument);
    void SetChannelProgram(int program, CMidiInstrument* instrument);
    // Moves an instrument to a port and channel (the console's choice): false when either is out of range.
    bool AssignChannel(CMidiInstrument* instrument, int port, int channel);

    // Decides port and channel of every instrument of the model (MidiChannelAllocation.cpp).
    bool AllocateChannels(CMidi& midi);

private:
    TMidiChannelRecord* ChannelRecord(int port, int channel);
    bool IsKind(const ChannelKey& key, ChannelKind kind) const;
    void RemoveOwner(CMidiInstrument* instrument);
    void FreeIfUnowned(int port, int channel);
    static void Notify(int code, CMidiInstrument* instrument);
    // Allocation passes.
    TakenMap CollectLocked(CMidi& midi, ChannelKind kind);
    bool PassA(CMidi& midi, ChannelKind kind, bool notesOnly, const TakenMap& taken, int& port, int& channel);
    bool PassB(CMidi& midi, ChannelKind kind, const TakenMap& taken);
    bool PassC(CMidi& midi, const TakenMap& taken);
    bool PassD(CMidi& midi, const TakenMap& taken);

    std::vector<CMidiPortRecord> m_ports;
    std::uint32_t m_outputMask = 1;
    std::vector<CMidiInDeviceRecord> m_inputs;
    std::uint32_t m_inputMask = 0;
    std::map<CMidiInstrument*, int> m_registered;
    std::multimap<ChannelKey, CMidiInstrument*> m_owners;
};

// The one port manager, made on first use.
CMidiPortManager* GetMidiPortManager();
// The port manager when one was made, else null.
CMidiPortManager* FindMidiPortManager();
// Deletes it (at exit, or when the devices change).
void DeleteMidiPortManager();
