#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "playback/engine/MidiPortRecord.h"

class CMidiPortManager;
class QListWidget;

// "Midi devices": the output ports that playback uses and the input devices that recording reads, each a list
// with several choices. Output port i is bit i of the output mask (port 0 the built-in synthesizer, which excludes
// every other port: chosen with others it stays alone, and a list left without a choice chooses it again); input
// device n is bit n + 1 of the input mask, so at most 31 inputs are offered, and at most 32 outputs. OK stores the
// chosen names in the profile ("Midi Devs": "OutDevNames", "InpDevNames", each name followed by "\n").
class CMidiDeviceDialog final : public QDialog {
public:
    static constexpr int kMaxOutputs = 32;
    static constexpr int kMaxInputs = 31;

    CMidiDeviceDialog(std::vector<CMidiPortRecord> outputs, std::uint32_t outputMask,
                      std::vector<CMidiInDeviceRecord> inputs, std::uint32_t inputMask, QWidget* parent = nullptr);

    // The masks as chosen (read after OK).
    std::uint32_t GetOutputPortMask() const { return m_outputMask; }
    std::uint32_t GetInputPortMask() const { return m_inputMask; }
    // The names as OK writes them: each chosen device's name followed by "\n", in list order.
    std::string ChosenOutputNames() const;
    std::string ChosenInputNames() const;

    void accept() override;

private:
    // The built-in synthesizer excludes the other ports; no choice at all chooses it.
    void OnOutputSelectionChanged();

    std::vector<CMidiPortRecord> m_outputs;
    std::vector<CMidiInDeviceRecord> m_inputs;
    std::uint32_t m_outputMask;
    std::uint32_t m_inputMask;
    QListWidget* m_outputList = nullptr;
    QListWidget* m_inputList = nullptr;
};

// The device dialog over the port manager's own lists; on OK the manager takes the two masks, echo stops and,
// when it did, starts again with the new devices if the echo option is on. True when the user chose OK and echo
// could be restarted.
bool ShowDeviceDialog(CMidiPortManager& ports, QWidget* parent);
