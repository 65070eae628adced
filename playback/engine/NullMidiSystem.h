#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback/engine/MidiDeviceSystem.h"

class ITimerClock;

// A MIDI message as a recording output saw it: when (on the timer's clock), on which port, which bytes.
struct TSentMidiMessage {
    std::int64_t microseconds = 0;
    int port = 0;
    std::vector<std::uint8_t> bytes;
};

// The device system without hardware: outputs that record every message with the clock's time (and may pass it
// on to another device, such as a synthesizer rendering into a file), and inputs that deliver what the caller
// injects. Tests and benchmarks run the timer through it.
class CNullMidiSystem : public IMidiDeviceSystem {
public:
    CNullMidiSystem(const ITimerClock& clock, std::vector<std::string> outputNames,
                    std::vector<std::string> inputNames);
    ~CNullMidiSystem() override;

    std::vector<std::string> GetOutputNames() const override { return m_outputNames; }
    std::vector<std::string> GetInputNames() const override { return m_inputNames; }
    IMidiOutputDevice* OpenOutput(int port) override;
    bool OpenInput(int device, InputHandler handler) override;
    void CloseInput(int device) override;

    // Passes every message of the port on to `device` as well (not owned; null stops it).
    void SetThrough(int port, IMidiOutputDevice* device);
    // Delivers one input message from a device, as its driver would; false when that input is not open.
    bool InjectInput(int device, std::vector<std::uint8_t> bytes);
    bool IsInputOpen(int device) const;

    // Every message sent so far, in order; Forget empties the record.
    std::vector<TSentMidiMessage> GetSent() const;
    std::size_t GetSentCount() const;
    void Forget();
    // Whether to keep the messages (a benchmark only counts them).
    void SetRecording(bool keep) { m_keep = keep; }
    // The level last set on a port, -1 when none.
    int GetLevel(int port) const;

private:
    class COutput;

    void Record(int port, const std::uint8_t* bytes, std::size_t count);

    const ITimerClock& m_clock;
    std::vector<std::string> m_outputNames;
    std::vector<std::string> m_inputNames;
    std::vector<std::unique_ptr<COutput>> m_outputs;
    std::vector<InputHandler> m_inputs;
    mutable std::mutex m_mutex;
    std::vector<TSentMidiMessage> m_sent;
    std::size_t m_sentCount = 0;
    bool m_keep = true;
};
