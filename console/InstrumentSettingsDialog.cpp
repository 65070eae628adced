/*
 * Edits which instrument and drum name sets a bank of a MIDI port uses and which of its channels
 * play drums. The dialog works on its own copy of the port records; m_port and m_bank say what is
 * being edited, with -1 for all. Each change of port or bank reloads the controls through
 * ShowSettings and UpdateEnabling, so control changes not yet confirmed are dropped. OK writes the
 * controls to the chosen ports and banks of the copy, and EditInstrumentSettings then carries the
 * banks over to the port manager. Saving and loading custom names act at once, without waiting for
 * OK.
 */
#include "console/InstrumentSettingsDialog.h"

#include <algorithm>
#include <filesystem>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "console/PortList.h"
#include "core/SettingsOwners.h"
#include "core/instruments/InstrumentNames.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/instruments/InstrumentSettingsDialogCustom.h"
#include "platform/DialogControls.h"
#include "platform/Folders.h"
#include "platform/QtStrings.h"
#include "platform/Ui.h"
#include "playback/engine/MidiPortManager.h"

namespace {

constexpr int kFirstInstrumentSet = 0;
// Both combos get this many entries, and ShowSettings clamps its indexes to them.
constexpr int kSetsPerKind = 6;
// The last entry of both combos, so it must stay below kSetsPerKind.
constexpr int kCustomSetIndex = 5;
// List entries whose data is above this stand for all ports and become -1 in m_port.
constexpr int kAllPortsAbove = 254;
// Application setting: the custom instrument file used last.
constexpr int kCustomFileSetting = 147;
constexpr unsigned kSaveFailedText = 24720;
constexpr unsigned kLoadFailedText = 24721;
constexpr unsigned kCustomFilesText = 24724;
constexpr unsigned kAllFilesText = 24725;

platform::FileRequest CustomFileRequest()
{
    platform::FileRequest request;
    const std::string last = AppProperties().GetSettingString(kCustomFileSetting);
    request.initialPath = last.empty() ? platform::ProgramFolder() : last;
    // As a plain wildcard *.* matches only names with a dot, so it is widened to *, which also
    // finds files without an extension.
    QString filter = platform::LoadQString(kCustomFilesText) + QStringLiteral(";;") + platform::LoadQString(kAllFilesText);
    request.filter = filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)")).toStdString();
    return request;
}

// Empty text is refused too, so deleting the last digit in the bank edit brings it back.
bool AllDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

// The ports come by value, so nothing reaches the caller's records from here. The constructor only
// builds and connects the controls; OnInitDialog fills them, after SetPort and SetBank have had
// their chance.
CInstrumentSettingsDialog::CInstrumentSettingsDialog(std::vector<CMidiPortRecord> ports, std::uint32_t outputMask,
                                                     QWidget* parent)
    : QDialog(parent), m_ports(std::move(ports)), m_outputMask(outputMask)
{
    setWindowTitle(QStringLiteral("Instrument Settings"));
    setProperty("dialogId", kDialogId);

    m_portList = platform::WithControlId(new QComboBox, kPortList);
    auto bank = platform::EditWithSpin(kBankEdit, kBankSpin, 0, kMaxBank);
    m_bankEdit = bank.edit;
    m_bankSpin = bank.spin;
    m_allBanks = platform::WithControlId(new QCheckBox(QStringLiteral("All")), kAllBanks);
    m_bankLabel = platform::WithControlId(new QLabel(QStringLiteral("Bank:")), kBankLabel);
    m_instrumentSet = platform::WithControlId(new QComboBox, kInstrumentSet);
    m_drumSet = platform::WithControlId(new QComboBox, kDrumSet);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("MIDI Port:")), 0, 0);
    top->addWidget(m_portList, 0, 1);
    top->addWidget(m_bankLabel, 0, 2);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(m_bankEdit);
    bankRow->addWidget(m_bankSpin);
    bankRow->addWidget(m_allBanks);
    top->addLayout(bankRow, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Instrument:")), 1, 0);
    top->addWidget(m_instrumentSet, 1, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Drum Kit:")), 2, 0);
    top->addWidget(m_drumSet, 2, 1, 1, 3);

    // Channel c plays instruments (upper radio) or drums (lower radio).
    auto* channels = new QGroupBox(QStringLiteral("Channels"));
    auto* grid = new QGridLayout(channels);
    grid->addWidget(new QLabel(QStringLiteral("Instruments")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Drums")), 2, 0);
    for (int c = 0; c < 16; ++c) {
        grid->addWidget(new QLabel(QString::number(c + 1)), 0, c + 1, Qt::AlignHCenter);
        // Two ids per channel, instruments first: channel 10 (c = 9) gets kFirstChannelRadio + 18
        // and + 19.
        m_instrumentRadios[c] = platform::WithControlId(new QRadioButton, kFirstChannelRadio + 2 * c);
        m_drumRadios[c] = platform::WithControlId(new QRadioButton, kFirstChannelRadio + 2 * c + 1);
        // Each channel needs a group of its own. Radio buttons with a common parent exclude one
        // another by default, so without the groups only one of all 32 could be checked.
        auto* pair = new QButtonGroup(this);
        pair->addButton(m_instrumentRadios[c]);
        pair->addButton(m_drumRadios[c]);
        grid->addWidget(m_instrumentRadios[c], 1, c + 1, Qt::AlignHCenter);
        grid->addWidget(m_drumRadios[c], 2, c + 1, Qt::AlignHCenter);
    }

    auto* custom = new QGroupBox(QStringLiteral("Custom Instrument Names"));
    auto* customRow = new QHBoxLayout(custom);
    auto* save = platform::WithControlId(new QPushButton(QStringLiteral("&Save")), kSave);
    auto* load = platform::WithControlId(new QPushButton(QStringLiteral("&Load")), kLoad);
    auto* edit = platform::WithControlId(new QPushButton(QStringLiteral("&Edit")), kEdit);
    for (QPushButton* button : {save, load, edit}) {
        // Otherwise Enter could press one of these buttons instead of OK.
        button->setAutoDefault(false);
        customRow->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(channels);
    layout->addWidget(custom);
    layout->addWidget(platform::OkCancelButtons(*this));

    // activated, clicked and textEdited come only from the user, so setting these controls in code
    // does not call the handlers. The spin's valueChanged also fires for setValue, which is why
    // UpdateEnabling blocks it.
    connect(m_portList, &QComboBox::activated, this, [this](int index) { OnPortSelected(index); });
    connect(m_allBanks, &QCheckBox::clicked, this, [this](bool checked) { OnAllBanksClicked(checked); });
    connect(m_bankSpin, &QSpinBox::valueChanged, this, [this](int value) { OnBankStep(value); });
    connect(m_bankEdit, &QLineEdit::textEdited, this, [this](const QString& text) { OnBankEdited(text); });
    connect(m_bankEdit, &QLineEdit::editingFinished, this, [this] { OnBankEditingFinished(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveCustomNames(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadCustomNames(); });
    connect(edit, &QPushButton::clicked, this, [this] {
        CInstrumentSettingsDialogCustom names(this);
        names.DoModal();
    });
}

void CInstrumentSettingsDialog::OnInitDialog()
{
    FillPortList(*m_portList, m_ports, m_outputMask, true);
    // The first listed entry that is a real port index; its settings are shown when all ports are
    // chosen.
    m_firstPort = 0;
    for (int i = 0; i < m_portList->count(); ++i) {
        const int data = m_portList->itemData(i).toInt();
        if (data >= 0 && data < static_cast<int>(m_ports.size())) {
            m_firstPort = data;
            break;
        }
    }
    if (m_port == -1) {
        m_portList->setCurrentIndex(0);
        const int data = m_portList->count() > 0 ? m_portList->itemData(0).toInt() : -1;
        m_port = data > kAllPortsAbove ? -1 : data;
    } else {
        m_portList->setCurrentIndex(std::max(0, m_portList->findData(m_port)));
    }
    // UpdateEnabling goes first because it turns m_bank to -1 when all ports are chosen, and
    // ShowSettings reads m_bank. The name sets must be filled before ShowSettings can select among
    // them.
    UpdateEnabling();
    FillNameSets();
    ShowSettings();
}

int CInstrumentSettingsDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

void CInstrumentSettingsDialog::FillNameSets()
{
    m_instrumentSet->clear();
    m_drumSet->clear();
    for (int n = 0; n < kSetsPerKind; ++n) {
        m_instrumentSet->addItem(QString::fromStdString(GetNameSetName(kFirstInstrumentSet + n)));
        m_drumSet->addItem(QString::fromStdString(GetNameSetName(kFirstDrumNameSet + n)));
    }
}

// Loads m_working from the chosen port and bank and shows it. With all banks chosen, bank 0 stands
// for them. A bank that the port has no record of yet leaves m_working as it was, so the values
// loaded last are shown as its starting point.
void CInstrumentSettingsDialog::ShowSettings()
{
    const int port = m_port == -1 ? m_firstPort : m_port;
    if (port >= 0 && port < static_cast<int>(m_ports.size())) {
        const std::vector<CMidiBankSetting>& banks = m_ports[static_cast<std::size_t>(port)].banks;
        if (m_bank < static_cast<int>(banks.size()))
            m_working = banks[static_cast<std::size_t>(std::max(m_bank, 0))];
    }
    m_instrumentSet->setCurrentIndex(std::clamp(m_working.instrumentNameSet, 0, kSetsPerKind - 1));
    m_drumSet->setCurrentIndex(std::clamp(m_working.drumNameSet - kFirstDrumNameSet, 0, kSetsPerKind - 1));
    for (int c = 0; c < 16; ++c) {
        // Bit c belongs to channel c + 1: a mask of 0x0200 has bit 9 set and shows channel 10 as
        // drums.
        const bool drums = (m_working.percussionMask >> c) & 1u;
        // An exclusive group ignores unchecking its checked button; checking the other one is what
        // switches the pair, so both calls are needed to cover either direction.
        m_instrumentRadios[c]->setChecked(!drums);
        m_drumRadios[c]->setChecked(drums);
    }
}

// Brings the bank controls in line with m_port and m_bank. All ports implies all banks, because a
// single bank can be edited only for a single port.
void CInstrumentSettingsDialog::UpdateEnabling()
{
    if (m_port == -1)
        m_bank = -1;
    m_allBanks->setEnabled(m_port != -1);
    m_bankLabel->setEnabled(m_port != -1);
    // Without the blocker setValue would call OnBankStep, which would run ShowSettings and this
    // method again.
    const QSignalBlocker quietSpin(m_bankSpin);
    m_allBanks->setChecked(m_bank == -1);
    m_bankEdit->setEnabled(m_bank != -1);
    m_bankSpin->setEnabled(m_bank != -1);
    m_bankEdit->setText(m_bank == -1 ? QString() : QString::number(m_bank));
    if (m_bank != -1)
        m_bankSpin->setValue(m_bank);
    // OnBankEdited falls back to this text, so it has to follow each change made here.
    m_lastBankText = m_bankEdit->text();
}

void CInstrumentSettingsDialog::OnPortSelected(int index)
{
    const int data = index >= 0 && index < m_portList->count() ? m_portList->itemData(index).toInt() : -1;
    m_port = data > kAllPortsAbove ? -1 : data;
    // A newly chosen port starts with all its banks, whatever bank was being edited before.
    m_bank = -1;
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::OnAllBanksClicked(bool checked)
{
    // Unticking All opens bank 0.
    m_bank = checked ? -1 : 0;
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::OnBankStep(int value)
{
    m_bank = std::clamp(value, 0, kMaxBank);
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::OnBankEdited(const QString& text)
{
    // Only a number may stand in the edit: anything else is taken back at once.
    if (AllDigits(text)) {
        m_lastBankText = text;
        return;
    }
    // After "12", typing "12a" puts "12" back. setText does not send textEdited, so this does not
    // call itself.
    m_bankEdit->setText(m_lastBankText);
    ErrorBeep();
    m_bankEdit->selectAll();
}

void CInstrumentSettingsDialog::OnBankEditingFinished()
{
    // With all banks chosen the edit is disabled and empty, and checking that empty text would
    // only beep.
    if (!m_bankEdit->isEnabled())
        return;
    OnBankEdited(m_bankEdit->text());
    bool ok = false;
    const int bank = m_bankEdit->text().toInt(&ok);
    // Digits alone do not ensure a number: 99999999999 is too large for an int. m_bank then stays
    // unchanged.
    if (!ok)
        return;
    m_bank = std::clamp(bank, 0, kMaxBank);
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::accept()
{
    std::uint16_t drums = 0;
    // With only channel 10 set to drums the mask becomes 1 << 9, which is 0x0200.
    for (int c = 0; c < 16; ++c)
        if (!m_instrumentRadios[c]->isChecked())
            drums = static_cast<std::uint16_t>(drums | (1u << c));
    CMidiBankSetting chosen;
    // A combo without a selection has index -1, which is taken as the first set.
    chosen.instrumentNameSet = kFirstInstrumentSet + std::max(m_instrumentSet->currentIndex(), 0);
    chosen.drumNameSet = kFirstDrumNameSet + std::max(m_drumSet->currentIndex(), 0);
    chosen.percussionMask = drums;

    std::vector<int> targets;
    if (m_port == -1) {
        // All ports means the ports in the list, so a port that is not listed keeps its settings.
        // The entry for all ports also lands in targets; its number is normally beyond the port
        // records, and the range check below skips it.
        for (int i = 0; i < m_portList->count(); ++i) {
            const int data = m_portList->itemData(i).toInt();
            targets.push_back(data < 0 ? m_firstPort : data);
        }
    } else {
        targets.push_back(m_port);
    }
    for (int port : targets) {
        if (port < 0 || port >= static_cast<int>(m_ports.size()))
            continue;
        std::vector<CMidiBankSetting>& banks = m_ports[static_cast<std::size_t>(port)].banks;
        if (m_bank == -1) {
            // Overwrites the banks that the port already has and adds none.
            std::fill(banks.begin(), banks.end(), chosen);
        } else {
            // Grows the list just far enough: with one bank stored and bank 4 chosen it gets five
            // entries, and banks 1 to 3 hold default settings.
            if (static_cast<int>(banks.size()) < m_bank + 1)
                banks.resize(static_cast<std::size_t>(m_bank) + 1);
            banks[static_cast<std::size_t>(m_bank)] = chosen;
        }
    }
    QDialog::accept();
}

void CInstrumentSettingsDialog::OnSaveCustomNames()
{
    platform::FileRequest request = CustomFileRequest();
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return;
    std::string path = choice.paths.front();
    // Only a name without an extension gets one: "names" becomes "names.CIF", while "names.txt"
    // stays.
    if (std::filesystem::path(path).extension().empty())
        path += ".CIF";
    FinishFileChoice(WriteCustomInstrumentFile(kCustomInstrumentSet, kCustomDrumSet, path), kSaveFailedText, path);
}

void CInstrumentSettingsDialog::OnLoadCustomNames()
{
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(CustomFileRequest(), false);
    if (choice.Cancelled())
        return;
    const std::string& path = choice.paths.front();
    FinishFileChoice(ReadCustomInstrumentFile(path), kLoadFailedText, path);
}

// Common end of saving and loading. The path is remembered only on success, so a failed file does
// not become the starting point of the next file dialog. The custom sets are selected in either
// case, but they reach the banks only through accept.
void CInstrumentSettingsDialog::FinishFileChoice(bool done, unsigned failureText, const std::string& path)
{
    if (done)
        AppProperties().SetSettingString(kCustomFileSetting, path);
    else
        platform::MessageBox(
            platform::LoadQString(failureText).replace(QLatin1String("%1"), QString::fromStdString(path)).toStdString(),
            platform::Buttons::Ok, platform::Icon::Warning);
    SelectCustomSets();
}

void CInstrumentSettingsDialog::SelectCustomSets()
{
    m_instrumentSet->setCurrentIndex(kCustomSetIndex);
    m_drumSet->setCurrentIndex(kCustomSetIndex);
}

// Returns true only after OK; on Cancel the manager's records are untouched, since the dialog held
// a copy.
bool EditInstrumentSettings(CMidiPortManager& ports, QWidget* parent)
{
    CInstrumentSettingsDialog dialog(ports.GetPorts(), ports.GetOutputPortMask(), parent);
    dialog.SetPort(-1);
    dialog.SetBank(-1);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    std::vector<CMidiPortRecord>& own = ports.GetPorts();
    const std::vector<CMidiPortRecord>& edited = dialog.GetPorts();
    // Only the banks are copied back, so the other fields of the manager's port records stay as
    // they are. The loop ends with the shorter list.
    for (std::size_t p = 0; p < own.size() && p < edited.size(); ++p)
        own[p].banks = edited[p].banks;
    return true;
}
