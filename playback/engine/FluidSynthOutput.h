#pragma once

#include <string>

#include "playback/engine/MidiDeviceSystem.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
struct _fluid_file_renderer_t;

// The built-in General MIDI synthesizer (FluidSynth with a SoundFont). It sounds through the machine's audio
// output (StartAudio) or renders, a block at a time, into a WAV file (OpenFile), which needs no sound device and
// no real time.
class CFluidSynthOutput : public IMidiOutputDevice {
public:
    explicit CFluidSynthOutput(const std::string& soundFontPath, int sampleRate = 44100);
    ~CFluidSynthOutput() override;
    CFluidSynthOutput(const CFluidSynthOutput&) = delete;
    CFluidSynthOutput& operator=(const CFluidSynthOutput&) = delete;

    // Whether the SoundFont loaded.
    bool IsReady() const { return m_synth != nullptr && m_soundFont >= 0; }

    // Opens an audio output: PulseAudio, then ALSA; JACK only when a JACK server answers, since opening it
    // without one fails badly. False when none answers; the synthesizer then takes messages silently.
    bool StartAudio();
    bool HasAudio() const { return m_driver != nullptr; }

    // Renders into a 16-bit stereo WAV file from now on; false when the file cannot be made.
    bool OpenFile(const std::string& path);
    // Renders the next block (GetBlockFrames frames) into the file; false when no file is open or it failed.
    bool RenderBlock();
    // Finishes and closes the file.
    void CloseFile();
    int GetBlockFrames() const { return m_blockFrames; }
    int GetSampleRate() const { return m_sampleRate; }

    void Send(const std::uint8_t* bytes, std::size_t count) override;
    void SetLevel(int percent) override;

private:
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    _fluid_file_renderer_t* m_renderer = nullptr;
    int m_soundFont = -1;
    int m_sampleRate;
    int m_blockFrames = 64;
};

// Whether a JACK server answers on this machine (asked without starting one; the JACK library is loaded only
// for the question).
bool JackServerAnswers();
