/*
 * Connects the timer to the machine's MIDI ports through RtMidi and to the built-in synthesizer,
 * which is port 0. The constructor looks for a sequencer, lists the ports once and gathers what is
 * missing into a status text. Outputs are opened on first use and inputs on request. Incoming
 * messages arrive on RtMidi's thread, which finds its handler through a per-device context and the
 * shared mutex; that mutex therefore decides how inputs may be closed.
 */
#include "playback/engine/SystemMidiSystem.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <regex>

#include "platform/Strings.h"
#include "playback/engine/FluidSynthOutput.h"
#include "playback/engine/TimerTypes.h"

namespace {

constexpr unsigned kNoSequencer = 61710;
constexpr unsigned kNoAudioOutput = 61711;
constexpr const char* kClientName = "Parlivento";

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilentRtMidiError(RtMidiError::Type, const std::string&, void*) {}

// Whether the ALSA sequencer can be opened (its device is missing on machines without sound hardware).
bool AlsaSequencerAnswers()
{
    // A trial opening that is closed at once; only whether it succeeds matters.
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
        return false;
    snd_seq_close(sequencer);
    return true;
}

}  // namespace

std::string StablePortName(const std::string& name)
{
    // ALSA's client and port numbers can change from one session to the next, so they are cut from
    // the end: "Synth:Port 1 20:0" becomes "Synth:Port 1". The pattern is compiled once.
    static const std::regex numbers(R"( \d+:\d+$)");
    return std::regex_replace(name, numbers, "");
}

class CSystemMidiSystem::CPortOutput : public IMidiOutputDevice {
public:
    CPortOutput(RtMidi::Api api, unsigned port) : m_api(api), m_port(port) {}

    bool Open()
    {
        // The timer asks for the output again with each message, so an open port has to return at
        // once.
        if (m_out)
            return true;
        try {
            auto out = std::make_unique<RtMidiOut>(m_api, kClientName);
            out->setErrorCallback(SilentRtMidiError);
            out->openPort(m_port, kClientName);
            m_out = std::move(out);
        } catch (const RtMidiError&) {
            return false;
        }
        return true;
    }
    void Send(const std::uint8_t* bytes, std::size_t count) override
    {
        if (!m_out)
            return;
        try {
            m_out->sendMessage(bytes, count);
        } catch (const RtMidiError&) {
            // a port that went away takes no more messages; the timer goes on with the others
        }
    }

private:
    RtMidi::Api m_api;
    unsigned m_port;
    std::unique_ptr<RtMidiOut> m_out;
};

CSystemMidiSystem::CSystemMidiSystem(const std::string& soundFontPath)
    : m_synth(std::make_unique<CFluidSynthOutput>(soundFontPath))
{
    // Without a working synthesizer the system stays empty: no outputs, no inputs and no status
    // text.
    if (!m_synth->IsReady())
        return;
    // The ALSA library reports to the terminal by default (the synthesizer's audio output uses it too); what
    // matters is said once in the status text.
    snd_lib_error_set_handler(SilentAlsaError);
    // The synthesizer must be first in the list, because OpenOutput treats port 0 as the
    // synthesizer and port n as m_outputs[n - 1]. It keeps that place even if its audio does not
    // start.
    m_outputNames.push_back(kSynthesizerName);
    std::vector<std::string> missing;
    if (!m_synth->StartAudio())
        missing.push_back(platform::LoadString(kNoAudioOutput));

    if (AlsaSequencerAnswers())
        m_api = RtMidi::LINUX_ALSA;
    else if (JackServerAnswers())
        m_api = RtMidi::UNIX_JACK;
    else
        missing.push_back(platform::LoadString(kNoSequencer));
    if (m_api != 0) {
        try {
            // This object and the input one below serve only to list the ports; each port gets its
            // own connection when it is opened.
            RtMidiOut out(static_cast<RtMidi::Api>(m_api), kClientName);
            out.setErrorCallback(SilentRtMidiError);
            // The synthesizer's name is already in the list, so it counts towards the limit.
            for (unsigned port = 0; port < out.getPortCount() && m_outputNames.size() < kMaxOutputPorts; ++port) {
                m_outputNames.push_back(StablePortName(out.getPortName(port)));
                m_outputs.push_back(std::make_unique<CPortOutput>(static_cast<RtMidi::Api>(m_api), port));
            }
            RtMidiIn in(static_cast<RtMidi::Api>(m_api), kClientName);
            in.setErrorCallback(SilentRtMidiError);
            for (unsigned port = 0; port < in.getPortCount() && m_inputNames.size() < kMaxInputDevices; ++port)
                m_inputNames.push_back(StablePortName(in.getPortName(port)));
        } catch (const RtMidiError&) {
            // A zero API makes OpenInput refuse every device.
            m_api = 0;
            missing.push_back(platform::LoadString(kNoSequencer));
        }
    }
    m_inputs.resize(m_inputNames.size());
    m_handlers.resize(m_inputNames.size());
    // Each context is allocated on its own, so its address stays valid for the callback while the
    // vector grows.
    for (std::size_t device = 0; device < m_inputNames.size(); ++device)
        m_contexts.push_back(std::make_unique<TInput>(TInput{this, static_cast<int>(device)}));
    for (const std::string& text : missing)
        m_status += (m_status.empty() ? "" : " ") + text;
}

CSystemMidiSystem::~CSystemMidiSystem()
{
    // The inputs are closed before any member is destroyed, since the callback uses the handlers
    // and the mutex.
    for (std::size_t device = 0; device < m_inputs.size(); ++device)
        CloseInput(static_cast<int>(device));
}

bool CSystemMidiSystem::HasSynthesizer() const
{
    return m_synth->IsReady();
}

IMidiOutputDevice* CSystemMidiSystem::OpenOutput(int port)
{
    if (port == 0)
        return m_synth->IsReady() ? m_synth.get() : nullptr;
    if (port < 1 || port > static_cast<int>(m_outputs.size()))
        return nullptr;
    CPortOutput* output = m_outputs[static_cast<std::size_t>(port - 1)].get();
    return output->Open() ? output : nullptr;
}

bool CSystemMidiSystem::OpenInput(int device, InputHandler handler)
{
    if (device < 0 || device >= static_cast<int>(m_inputs.size()) || m_api == 0)
        return false;
    std::lock_guard lock(m_mutex);
    auto index = static_cast<std::size_t>(device);
    m_handlers[index] = std::move(handler);
    // For an input that is already open, only the handler is exchanged and the connection stays.
    if (m_inputs[index])
        return true;
    try {
        auto in = std::make_unique<RtMidiIn>(static_cast<RtMidi::Api>(m_api), kClientName);
        in->setErrorCallback(SilentRtMidiError);
        // System exclusive messages and active sensing are dropped.
        in->ignoreTypes(true, false, true);  // keep the MIDI clock for the external timer
        in->setCallback(
            [](double, std::vector<unsigned char>* message, void* data) {
                auto* input = static_cast<TInput*>(data);
                // The handler is copied under the lock and runs outside it, so it can call back
                // into this class.
                InputHandler handler;
                {
                    std::lock_guard guard(input->owner->m_mutex);
                    handler = input->owner->m_handlers[static_cast<std::size_t>(input->device)];
                }
                if (handler && message && !message->empty())
                    handler(input->device, message->data(), message->size());
            },
            m_contexts[index].get());
        in->openPort(static_cast<unsigned>(device), kClientName);
        // Stored last, so an exception before this leaves the slot empty and a later call can try
        // again.
        m_inputs[index] = std::move(in);
    } catch (const RtMidiError&) {
        m_handlers[index] = nullptr;
        return false;
    }
    return true;
}

void CSystemMidiSystem::CloseInput(int device)
{
    if (device < 0 || device >= static_cast<int>(m_inputs.size()))
        return;
    std::unique_ptr<RtMidiIn> in;
    {
        std::lock_guard lock(m_mutex);
        auto index = static_cast<std::size_t>(device);
        // With the handler cleared first, a message still under way finds nothing to call.
        m_handlers[index] = nullptr;
        in = std::move(m_inputs[index]);
    }
    in.reset();  // waits for the delivery thread, outside the lock that its callback takes
}
