/*
 * Turns raw MIDI messages into calls on one FluidSynth synthesizer, heard through an audio driver
 * or rendered block by block into a file. The constructor makes the settings, then the
 * synthesizer, then loads the SoundFont; if that fails the synthesizer stays null, which the other
 * methods check before using it. Driver and renderer both draw on that synthesizer, so they are
 * deleted before it.
 */
#include "playback/engine/FluidSynthOutput.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include <fluidsynth.h>

namespace {

// FluidSynth's own default gain, reached at the default port volume of 80 %.
constexpr double kGainAtFullLevel = 0.25;

void IgnoreLog(int, const char*, void*) {}

// FluidSynth reports to the terminal by default; the program says what matters itself.
void QuietFluidSynth()
{
    // The log functions belong to the whole process, not to one synthesizer, so setting them once
    // is enough however many outputs are made.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, IgnoreLog, nullptr);
    });
}

}  // namespace

bool JackServerAnswers()
{
    using Open = void* (*)(const char*, int, int*, ...);
    using Close = int (*)(void*);
    using Report = void (*)(void (*)(const char*));
    // Loading at run time lets the program start on a machine without JACK, where the answer is
    // simply false.
    void* library = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto open = reinterpret_cast<Open>(dlsym(library, "jack_client_open"));
    auto close = reinterpret_cast<Close>(dlsym(library, "jack_client_close"));
    // Silenced before the client is opened, since a failed attempt would print messages; a
    // function the library lacks is skipped.
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto report = reinterpret_cast<Report>(dlsym(library, name)))
            report([](const char*) {});
    bool answers = false;
    if (open && close) {
        // With this option the open call fails instead of launching a server, so the question does
        // not change the machine's state.
        constexpr int kNoStartServer = 0x01;
        int status = 0;
        if (void* client = open("parlivento-probe", kNoStartServer, &status)) {
            answers = true;
            close(client);
        }
    }
    dlclose(library);
    return answers;
}

CFluidSynthOutput::CFluidSynthOutput(const std::string& soundFontPath, int sampleRate) : m_sampleRate(sampleRate)
{
    QuietFluidSynth();
    m_settings = new_fluid_settings();
    if (!m_settings)
        return;
    // Set before the synthesizer is made, which reads its sample rate from the settings at
    // creation.
    fluid_settings_setnum(m_settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(m_settings, "audio.period-size", m_blockFrames);
    m_synth = new_fluid_synth(m_settings);
    if (m_synth && !soundFontPath.empty())
        m_soundFont = fluid_synth_sfload(m_synth, soundFontPath.c_str(), 1);
    // m_soundFont starts at -1 and a failed load also returns -1, so no path and an unreadable
    // font both end here, with IsReady false.
    if (m_soundFont < 0 && m_synth) {
        delete_fluid_synth(m_synth);
        m_synth = nullptr;
    }
    if (m_synth)
        SetLevel(80);
}

CFluidSynthOutput::~CFluidSynthOutput()
{
    CloseFile();
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

bool CFluidSynthOutput::StartAudio()
{
    if (!m_synth)
        return false;
    if (m_driver)
        return true;
    for (const char* driver : {"pulseaudio", "alsa", "jack"}) {
        if (std::string(driver) == "jack" && !JackServerAnswers())
            continue;
        // The driver's name is read when the driver is made, so it is set anew for each attempt.
        fluid_settings_setstr(m_settings, "audio.driver", driver);
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        if (m_driver)
            return true;
    }
    return false;
}

bool CFluidSynthOutput::OpenFile(const std::string& path)
{
    if (!m_synth)
        return false;
    // A file still open is finished first; the new renderer then takes name, type and format from
    // the settings the synthesizer shares.
    CloseFile();
    fluid_settings_setstr(m_settings, "audio.file.name", path.c_str());
    fluid_settings_setstr(m_settings, "audio.file.type", "wav");
    fluid_settings_setstr(m_settings, "audio.file.format", "s16");
    m_renderer = new_fluid_file_renderer(m_synth);
    return m_renderer != nullptr;
}

bool CFluidSynthOutput::RenderBlock()
{
    return m_renderer && fluid_file_renderer_process_block(m_renderer) == FLUID_OK;
}

void CFluidSynthOutput::CloseFile()
{
    if (m_renderer)
        delete_fluid_file_renderer(m_renderer);
    // Cleared so that a second call, such as the destructor's, does nothing and RenderBlock
    // returns false.
    m_renderer = nullptr;
}

void CFluidSynthOutput::Send(const std::uint8_t* bytes, std::size_t count)
{
    if (!m_synth || count == 0)
        return;
    const int status = bytes[0];
    const int channel = status & 0x0F;
    // Data bytes missing from a short message count as 0, and the mask keeps values within 0-127.
    const int data1 = count > 1 ? bytes[1] & 0x7F : 0;
    const int data2 = count > 2 ? bytes[2] & 0x7F : 0;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, data1);
        break;
    case 0x90:
        // By the MIDI standard a note-on with velocity 0 is a note-off.
        if (data2 == 0)
            fluid_synth_noteoff(m_synth, channel, data1);
        else
            fluid_synth_noteon(m_synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(m_synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(m_synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(m_synth, channel, data1);
        break;
    case 0xE0:
        // The first data byte holds the low seven bits, the second the high seven: 0 and 64 give
        // 64 x 128 = 8192, the centre.
        fluid_synth_pitch_bend(m_synth, channel, data1 | data2 << 7);
        break;
    default:
        break;
    }
}

void CFluidSynthOutput::SetLevel(int percent)
{
    // 80 gives 0.25 x 80 / 100 = 0.2; a percentage of 150 is clamped to 100 and gives 0.25.
    if (m_synth)
        fluid_synth_set_gain(m_synth, static_cast<float>(kGainAtFullLevel * std::clamp(percent, 0, 100) / 100.0));
}
