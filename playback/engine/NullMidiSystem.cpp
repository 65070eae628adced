/*
 * Stands in for MIDI hardware. A message sent to an output goes through Record, which counts it
 * and, if wanted, stores it with the clock's time, and then to the attached device if there is
 * one. Input runs the other way: OpenInput stores a handler and InjectInput calls it on the
 * caller's thread. One mutex guards the handlers and the record, and it is released before outside
 * code is called.
 */
#include "playback/engine/NullMidiSystem.h"

#include "playback/engine/TimerClock.h"

class CNullMidiSystem::COutput : public IMidiOutputDevice {
public:
    COutput(CNullMidiSystem& owner, int port) : m_owner(owner), m_port(port) {}
    void Send(const std::uint8_t* bytes, std::size_t count) override
    {
        // Recorded before it is passed on, so the stored time does not include the time the other
        // device takes.
        m_owner.Record(m_port, bytes, count);
        if (through)
            through->Send(bytes, count);
    }
    void SetLevel(int percent) override
    {
        level = percent;
        if (through)
            through->SetLevel(percent);
    }

    IMidiOutputDevice* through = nullptr;  // not owned
    int level = -1;

private:
    CNullMidiSystem& m_owner;
    int m_port;
};

CNullMidiSystem::CNullMidiSystem(const ITimerClock& clock, std::vector<std::string> outputNames,
                                 std::vector<std::string> inputNames)
    : m_clock(clock), m_outputNames(std::move(outputNames)), m_inputNames(std::move(inputNames))
{
    // The names have been moved into the members, so the parameters must not be read here. An
    // output's index is its port number, and an input without a handler counts as closed.
    for (std::size_t port = 0; port < m_outputNames.size(); ++port)
        m_outputs.push_back(std::make_unique<COutput>(*this, static_cast<int>(port)));
    m_inputs.resize(m_inputNames.size());
}

// Defined here because COutput is complete only in this file, and destroying the unique_ptrs needs
// the complete type.
CNullMidiSystem::~CNullMidiSystem() = default;

IMidiOutputDevice* CNullMidiSystem::OpenOutput(int port)
{
    if (port < 0 || port >= static_cast<int>(m_outputs.size()))
        return nullptr;
    return m_outputs[static_cast<std::size_t>(port)].get();
}

bool CNullMidiSystem::OpenInput(int device, InputHandler handler)
{
    std::lock_guard lock(m_mutex);
    if (device < 0 || device >= static_cast<int>(m_inputs.size()))
        return false;
    m_inputs[static_cast<std::size_t>(device)] = std::move(handler);
    return true;
}

void CNullMidiSystem::CloseInput(int device)
{
    std::lock_guard lock(m_mutex);
    if (device >= 0 && device < static_cast<int>(m_inputs.size()))
        m_inputs[static_cast<std::size_t>(device)] = nullptr;
}

void CNullMidiSystem::SetThrough(int port, IMidiOutputDevice* device)
{
    if (port >= 0 && port < static_cast<int>(m_outputs.size()))
        m_outputs[static_cast<std::size_t>(port)]->through = device;
}

bool CNullMidiSystem::InjectInput(int device, std::vector<std::uint8_t> bytes)
{
    // The handler is copied under the lock and called after it is released, so it may itself open
    // or close inputs or send messages without deadlock.
    InputHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (device < 0 || device >= static_cast<int>(m_inputs.size()) || !m_inputs[static_cast<std::size_t>(device)])
            return false;
        handler = m_inputs[static_cast<std::size_t>(device)];
    }
    handler(device, bytes.data(), bytes.size());
    return true;
}

bool CNullMidiSystem::IsInputOpen(int device) const
{
    std::lock_guard lock(m_mutex);
    return device >= 0 && device < static_cast<int>(m_inputs.size()) && m_inputs[static_cast<std::size_t>(device)];
}

std::vector<TSentMidiMessage> CNullMidiSystem::GetSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::size_t CNullMidiSystem::GetSentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sentCount;
}

void CNullMidiSystem::Forget()
{
    std::lock_guard lock(m_mutex);
    m_sent.clear();
    m_sentCount = 0;
}

int CNullMidiSystem::GetLevel(int port) const
{
    if (port < 0 || port >= static_cast<int>(m_outputs.size()))
        return -1;
    return m_outputs[static_cast<std::size_t>(port)]->level;
}

void CNullMidiSystem::Record(int port, const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard lock(m_mutex);
    // Counted even when the messages are not kept, so GetSentCount can exceed the size of GetSent.
    ++m_sentCount;
    // The bytes are copied, as senders pass short-lived buffers. Reading the clock inside the lock
    // keeps another thread from slipping in between the time and the entry.
    if (m_keep)
        m_sent.push_back({m_clock.NowMicroseconds(), port, std::vector<std::uint8_t>(bytes, bytes + count)});
}
