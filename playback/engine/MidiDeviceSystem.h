#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One MIDI output: the built-in synthesizer or an outside port.
class IMidiOutputDevice {
public:
    virtual ~IMidiOutputDevice() = default;
    // Sends one complete MIDI message (1 to 3 bytes).
    virtual void Send(const std::uint8_t* bytes, std::size_t count) = 0;
    // The port's output level in percent (0-100); devices without a level of their own ignore it.
    virtual void SetLevel(int /*percent*/) {}
};

// The MIDI devices the timer plays and records through. Output port 0 is the built-in synthesizer; outside
// output ports follow. Input devices are numbered from 0. Names are what the profile stores to find a device
// again.
class IMidiDeviceSystem {
public:
    // Called with an input device's number and one complete message, on whatever thread the device delivers.
    using InputHandler = std::function<void(int device, const std::uint8_t* bytes, std::size_t count)>;

    virtual ~IMidiDeviceSystem() = default;
    virtual std::vector<std::string> GetOutputNames() const = 0;
    virtual std::vector<std::string> GetInputNames() const = 0;
    // The device of an output port, opened on first use; null when there is no such port or it failed to open.
    virtual IMidiOutputDevice* OpenOutput(int port) = 0;
    // Starts delivering the device's input to the handler; false when there is no such device or it failed.
    virtual bool OpenInput(int device, InputHandler handler) = 0;
    virtual void CloseInput(int device) = 0;
    // What is missing (no sequencer, no audio output), to be said once; empty when everything works.
    virtual std::string GetStatusText() const { return {}; }
};
