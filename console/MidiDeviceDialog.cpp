/*
 * Turns two port masks into selections in two lists and, on OK, the selections back into masks. A
 * row number stands for a mask bit in both directions, so the lists must keep the order in which
 * the constructor fills them. Each change of the output selection is corrected at once, which
 * means accept reads a choice that already keeps the synthesizer rule. ShowDeviceDialog runs the
 * dialog modally and hands the masks to the port manager before it restarts echo.
 */
#include "console/MidiDeviceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/DialogControls.h"
#include "platform/Profile.h"
#include "playback/MidiPlayback.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"

namespace {

constexpr const char* kSection = "Midi Devs";
constexpr int kOutputList = 20978;
constexpr int kInputList = 20977;

QListWidget* DeviceList(int id)
{
    auto* list = platform::WithControlId(new QListWidget, id);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// The names of the chosen entries of a list, each followed by "\n".
std::string ChosenNames(const QListWidget& list)
{
    std::string names;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            names += list.item(row)->text().toStdString() + "\n";
    return names;
}

}  // namespace

CMidiDeviceDialog::CMidiDeviceDialog(std::vector<CMidiPortRecord> outputs, std::uint32_t outputMask,
                                     std::vector<CMidiInDeviceRecord> inputs, std::uint32_t inputMask,
                                     QWidget* parent)
    : QDialog(parent),
      m_outputs(std::move(outputs)),
      m_inputs(std::move(inputs)),
      m_outputMask(outputMask),
      m_inputMask(inputMask)
{
    setWindowTitle(QStringLiteral("Midi devices"));
    setProperty("dialogId", 20602);
    m_outputList = DeviceList(kOutputList);
    m_inputList = DeviceList(kInputList);
    // The limit keeps the shift below 32, since shifting a 32-bit mask by 32 or more is undefined.
    for (std::size_t i = 0; i < m_outputs.size() && i < static_cast<std::size_t>(kMaxOutputs); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(m_outputs[i].caps.name), m_outputList);
        item->setData(Qt::UserRole, m_outputs[i].deviceNumber);
        // An output mask of 6 selects rows 1 and 2.
        item->setSelected(outputMask >> i & 1u);
    }
    for (std::size_t i = 0; i < m_inputs.size() && i < static_cast<std::size_t>(kMaxInputs); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(m_inputs[i].caps.name), m_inputList);
        item->setData(Qt::UserRole, m_inputs[i].deviceNumber);
        // Inputs sit one bit higher than their row: a mask of 6 selects rows 0 and 1, and the last
        // possible row, 30, reads bit 31.
        item->setSelected(inputMask >> (i + 1) & 1u);
    }
    // Connected after the filling, so the rule does not run on a half-filled list; the direct call
    // below then applies it once to the mask passed in.
    connect(m_outputList, &QListWidget::itemSelectionChanged, this, [this] { OnOutputSelectionChanged(); });
    OnOutputSelectionChanged();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(platform::OkCancelButtons(*this));
    auto* outputLabel = platform::WithControlId(new QLabel(QStringLiteral("&Output:")), 20980);
    outputLabel->setBuddy(m_outputList);
    layout->addWidget(outputLabel);
    layout->addWidget(m_outputList);
    auto* inputLabel = platform::WithControlId(new QLabel(QStringLiteral("&Input:")), 20979);
    inputLabel->setBuddy(m_inputList);
    layout->addWidget(inputLabel);
    layout->addWidget(m_inputList);
}

void CMidiDeviceDialog::OnOutputSelectionChanged()
{
    if (m_outputList->count() == 0)
        return;
    // The setSelected calls below would otherwise emit itemSelectionChanged and enter this method
    // again.
    const QSignalBlocker quiet(m_outputList);
    const QList<QListWidgetItem*> chosen = m_outputList->selectedItems();
    QListWidgetItem* synthesizer = m_outputList->item(0);
    if (chosen.isEmpty()) {
        synthesizer->setSelected(true);
    } else if (chosen.size() > 1 && synthesizer->isSelected()) {
        // With rows 0, 2 and 3 chosen only row 0 stays, so another port can be reached only by a
        // selection that leaves row 0 out.
        for (QListWidgetItem* item : chosen)
            item->setSelected(item == synthesizer);
    }
}

std::string CMidiDeviceDialog::ChosenOutputNames() const
{
    return ChosenNames(*m_outputList);
}

std::string CMidiDeviceDialog::ChosenInputNames() const
{
    return ChosenNames(*m_inputList);
}

void CMidiDeviceDialog::accept()
{
    // The masks are built anew from the rows, so a bit passed in without a matching row is
    // dropped. Cancel does not come here and leaves both masks as they were.
    m_outputMask = 0;
    m_inputMask = 0;
    for (int row = 0; row < m_outputList->count(); ++row)
        if (m_outputList->item(row)->isSelected())
            m_outputMask |= 1u << row;
    for (int row = 0; row < m_inputList->count(); ++row)
        if (m_inputList->item(row)->isSelected())
            m_inputMask |= 1u << (row + 1);
    platform::WriteProfileString(kSection, "InpDevNames", ChosenInputNames());
    platform::WriteProfileString(kSection, "OutDevNames", ChosenOutputNames());
    QDialog::accept();
}

bool ShowDeviceDialog(CMidiPortManager& ports, QWidget* parent)
{
    CMidiDeviceDialog dialog(ports.GetPorts(), ports.GetOutputPortMask(), ports.GetInputDevices(),
                             ports.GetInputPortMask(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ports.SetOutputPortMask(dialog.GetOutputPortMask());
    ports.SetInputPortMask(dialog.GetInputPortMask());
    // The masks are already set and the names stored at this point, so a false result from here
    // does not mean that nothing changed. Echo is not started when StopEcho returns 0.
    return ::StopEcho() != 0 && StartEchoIfEnabled();
}
