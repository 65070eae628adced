#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "playback/engine/MidiPortRecord.h"

class CMidiPortManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Instrument settings": for every output port and bank, the name set that names the instruments, the one that
// names the drum kits, and which of the 16 channels play drums; below, the custom instrument names saved to and
// loaded from ".CIF" files and edited in their own dialog. Works on its own copy of the port records, which the
// caller takes back after OK. Port -1 stands for every port of the list, bank -1 for every bank of a port.
class CInstrumentSettingsDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20614,
        kInstrumentSet = 21022,
        kDrumSet = 21023,
        kPortList = 21026,
        kBankEdit = 21027,
        kBankSpin = 21028,
        kAllBanks = 21029,
        kBankLabel = 21030,
        kFirstChannelRadio = 21058,  // channel c: 21058 + 2c plays instruments, 21059 + 2c drums
        kSave = 1024,
        kLoad = 1025,
        kEdit = 1026
    };
    static constexpr int kMaxBank = 16383;

    CInstrumentSettingsDialog(std::vector<CMidiPortRecord> ports, std::uint32_t outputMask, QWidget* parent = nullptr);

    void SetPort(int port) { m_port = port; }
    void SetBank(int bank) { m_bank = bank; }
    int GetPort() const { return m_port; }
    int GetBank() const { return m_bank; }
    const std::vector<CMidiPortRecord>& GetPorts() const { return m_ports; }

    void OnInitDialog();
    int DoModal();
    void accept() override;

    // The events, as the controls raise them.
    void OnPortSelected(int index);
    void OnAllBanksClicked(bool checked);
    void OnBankStep(int value);
    void OnBankEdited(const QString& text);
    void OnBankEditingFinished();
    void OnSaveCustomNames();
    void OnLoadCustomNames();

private:
    void ShowSettings();
    void UpdateEnabling();
    void FillNameSets();
    // After a custom file was written or read: the file used last, or the failure named; both lists show "Custom".
    void FinishFileChoice(bool done, unsigned failureText, const std::string& path);
    void SelectCustomSets();

    std::vector<CMidiPortRecord> m_ports;
    std::uint32_t m_outputMask;
    int m_port = -1;
    int m_bank = -1;
    int m_firstPort = 0;
    CMidiBankSetting m_working;
    QString m_lastBankText;
    QComboBox* m_portList = nullptr;
    QLineEdit* m_bankEdit = nullptr;
    QSpinBox* m_bankSpin = nullptr;
    QCheckBox* m_allBanks = nullptr;
    QLabel* m_bankLabel = nullptr;
    QComboBox* m_instrumentSet = nullptr;
    QComboBox* m_drumSet = nullptr;
    std::array<QRadioButton*, 16> m_instrumentRadios{};
    std::array<QRadioButton*, 16> m_drumRadios{};
};

// Runs the dialog over a copy of the manager's output ports (every port, every bank); on OK every port takes back
// the bank settings of the same port from the copy. True after OK.
bool EditInstrumentSettings(CMidiPortManager& ports, QWidget* parent);
