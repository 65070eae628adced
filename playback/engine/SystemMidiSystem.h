#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback/engine/MidiDeviceSystem.h"

class CFluidSynthOutput;
class RtMidiIn;
class RtMidiOut;

// The machine's MIDI devices: output port 0 is the built-in synthesizer (FluidSynth with the SoundFont, through
// the audio output), then the output ports of the ALSA sequencer; the inputs are the sequencer's input ports.
// Without an ALSA sequencer the ports of a JACK server are used when one answers. What is missing is said once
// by GetStatusText; nothing here blocks or fails the program's start.
class CSystemMidiSystem : public IMidiDeviceSystem {
public:
    // The name of output port 0 in the device list and the profile.
    static constexpr const char* kSynthesizerName = "Built-in synthesizer (FluidSynth)";

    explicit CSystemMidiSystem(const std::string& soundFontPath);
    ~CSystemMidiSystem() override;

    // Whether the SoundFont loaded; without it the machine's devices are not looked at.
    bool HasSynthesizer() const;

    std::vector<std::string> GetOutputNames() const override { return m_outputNames; }
    std::vector<std::string> GetInputNames() const override { return m_inputNames; }
    IMidiOutputDevice* OpenOutput(int port) override;
    bool OpenInput(int device, InputHandler handler) override;
    void CloseInput(int device) override;
    std::string GetStatusText() const override { return m_status; }

private:
    class CPortOutput;
    // What an input's delivery thread is handed: the system and the device number.
    struct TInput {
        CSystemMidiSystem* owner;
        int device;
    };

    std::unique_ptr<CFluidSynthOutput> m_synth;
    int m_api = 0;  // the RtMidi API of the outside ports; 0 when there are none
    std::vector<std::string> m_outputNames;
    std::vector<std::string> m_inputNames;
    std::vector<std::unique_ptr<CPortOutput>> m_outputs;  // index = port - 1
    std::vector<std::unique_ptr<RtMidiIn>> m_inputs;
    std::vector<InputHandler> m_handlers;
    std::vector<std::unique_ptr<TInput>> m_contexts;
    std::mutex m_mutex;
    std::string m_status;
};

// A port name as stored: the sequencer's name without the trailing client and port numbers ("Synth:Port 128:0"
// becomes "Synth:Port"), which change from one run to the next.
std::string StablePortName(const std::string& name);
