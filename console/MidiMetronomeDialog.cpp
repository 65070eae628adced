/*
 * Loads the metronome options into a struct, lets the user edit them and writes the struct back on
 * OK. The dialog keeps a working copy, m_settings, whose port, channel and notes follow their
 * controls at once, because FillNoteLists needs them to rebuild the note lists. The remaining
 * controls are read only when GetSettings lays their values over that copy. Signals are connected
 * after the controls have been filled, so the initial values do not run the handlers.
 */
#include "console/MidiMetronomeDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/instruments/InstrumentNames.h"
#include "platform/DialogControls.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/PlaybackOptions.h"

namespace {

enum : int {
    kChannel = 20905,
    kOn = 21032,
    kOff = 21033,
    kPort = 21034,
    kSynchro = 21035,
    kCountIn = 21036,
    kVoice1 = 21038,
    kNote1 = 21039,
    kVelocity1 = 21040,
    kVoice2 = 21042,
    kNote2 = 21043,
    kVelocity2 = 21044,
};
constexpr int kDrumNameSet = 7;

// A value that is not offered falls back to the first entry. In an empty list setCurrentIndex(0)
// has no effect and the index stays -1, which callers must allow for.
void SelectData(QComboBox& combo, int value)
{
    const int index = combo.findData(value);
    combo.setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

CMidiMetronomeSettings CMidiMetronomeSettings::Load()
{
    CMidiMetronomeSettings settings;
    settings.metronomeOn = GetRecordMetronomeOption();
    settings.voice1On = GetMetronomeVoice1On();
    settings.voice2On = GetMetronomeVoice2On();
    settings.voice1Note = GetMetronomeVoice1Note();
    settings.voice2Note = GetMetronomeVoice2Note();
    settings.voice1Velocity = GetMetronomeVoice1Velocity();
    settings.voice2Velocity = GetMetronomeVoice2Velocity();
    settings.port = GetMetronomePort();
    settings.channel = GetMetronomeChannel();
    settings.synchroStart = GetSynchroStartOption();
    // A normal recording's count-in: 0 while synchro start is on.
    settings.countIn = std::min(GetCountInMeasures(0), kMaxCountIn);
    return settings;
}

void CMidiMetronomeSettings::Save() const
{
    SetRecordMetronomeOption(metronomeOn);
    SetMetronomeVoice1On(voice1On);
    SetMetronomeVoice2On(voice2On);
    SetSynchroStartOption(synchroStart);
    // The struct can be filled without the dialog's spin boxes, so the ranges are enforced here
    // too: a velocity of 130 is stored as 127 and a count-in of -1 as 0. Notes, channel and port
    // are written as they stand.
    SetCountInMeasures(std::clamp(countIn, 0, kMaxCountIn));
    SetMetronomeVoice1Velocity(std::clamp(voice1Velocity, 0, kMaxVelocity));
    SetMetronomeVoice2Velocity(std::clamp(voice2Velocity, 0, kMaxVelocity));
    SetMetronomeVoice1Note(voice1Note);
    SetMetronomeVoice2Note(voice2Note);
    SetMetronomeChannel(channel);
    SetMetronomePort(port);
}

CMidiMetronomeDialog::CMidiMetronomeDialog(QWidget* parent)
    : QDialog(parent), m_settings(CMidiMetronomeSettings::Load())
{
    setWindowTitle(QStringLiteral("Metronome"));
    setProperty("dialogId", 20618);
    m_on = platform::WithControlId(new QCheckBox(QStringLiteral("Metronome &on")), kOn);
    m_off = platform::WithControlId(new QCheckBox(QStringLiteral("Metronome o&ff")), kOff);
    m_on->setChecked(m_settings.metronomeOn);
    m_voice1 = platform::WithControlId(new QCheckBox(QStringLiteral("Voice &1")), kVoice1);
    m_voice2 = platform::WithControlId(new QCheckBox(QStringLiteral("Voice &2")), kVoice2);
    m_voice1->setChecked(m_settings.voice1On);
    m_voice2->setChecked(m_settings.voice2On);
    m_note1 = platform::WithControlId(new QComboBox, kNote1);
    m_note2 = platform::WithControlId(new QComboBox, kNote2);
    m_velocity1 = platform::WithControlId(new QSpinBox, kVelocity1);
    m_velocity2 = platform::WithControlId(new QSpinBox, kVelocity2);
    // The range has to come before the value: a new QSpinBox ends at 99, so a stored velocity of
    // 127 would be cut to 99.
    for (QSpinBox* velocity : {m_velocity1, m_velocity2})
        velocity->setRange(0, CMidiMetronomeSettings::kMaxVelocity);
    m_velocity1->setValue(m_settings.voice1Velocity);
    m_velocity2->setValue(m_settings.voice2Velocity);
    m_synchro = platform::WithControlId(new QCheckBox(QStringLiteral("&Synchro start")), kSynchro);
    m_synchro->setChecked(m_settings.synchroStart);
    m_countIn = platform::WithControlId(new QSpinBox, kCountIn);
    m_countIn->setRange(0, CMidiMetronomeSettings::kMaxCountIn);
    m_countIn->setValue(m_settings.countIn);

    m_port = platform::WithControlId(new QComboBox, kPort);
    const std::uint32_t mask = GetMidiPortManager()->GetOutputPortMask();
    // Only ports in the output mask are offered, each with its number as item data, because row
    // and port differ once a bit is missing: a mask of 5 gives the rows A and C with the data 0
    // and 2.
    for (int port = 0; port < 32; ++port)
        if (mask >> port & 1u)
            m_port->addItem(QString(QChar('A' + port)), port);
    SelectData(*m_port, m_settings.port);
    // When the stored port is no longer offered, SelectData has chosen the first entry, and the
    // working copy must follow before FillNoteLists looks at the port. With an empty mask the list
    // has no entry and the stored port is kept.
    if (m_port->currentIndex() >= 0)
        m_settings.port = m_port->currentData().toInt();
    m_channel = platform::WithControlId(new QComboBox, kChannel);
    for (int channel = 1; channel <= 16; ++channel)
        m_channel->addItem(QString::number(channel));
    // The row itself is the channel value, counted from 0, while the labels count from 1: channel
    // 9 is shown as "10".
    m_channel->setCurrentIndex(std::clamp(m_settings.channel, 0, 15));
    // Needs the port and channel settled above, since they decide between drum names and pitches.
    FillNoteLists();

    auto* grid = new QGridLayout;
    grid->addWidget(m_on, 0, 0);
    grid->addWidget(m_off, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Port")), 1, 0);
    grid->addWidget(m_port, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Channel")), 1, 2);
    grid->addWidget(m_channel, 1, 3);
    grid->addWidget(m_voice1, 2, 0);
    grid->addWidget(m_note1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Velocity")), 2, 2);
    grid->addWidget(m_velocity1, 2, 3);
    grid->addWidget(m_voice2, 3, 0);
    grid->addWidget(m_note2, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Velocity")), 3, 2);
    grid->addWidget(m_velocity2, 3, 3);
    grid->addWidget(m_synchro, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("Count-in measures")), 4, 2);
    grid->addWidget(m_countIn, 4, 3);
    QDialogButtonBox* buttons = platform::OkCancelButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // On and off exclude each other.
    connect(m_on, &QCheckBox::toggled, this, [this](bool on) {
        // Clearing the other box runs its handler with false, which does nothing, so the two
        // cannot call each other endlessly. Both boxes may be clear; GetSettings reads only m_on,
        // so that counts as off.
        if (on)
            m_off->setChecked(false);
    });
    connect(m_off, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_on->setChecked(false);
    });
    connect(m_synchro, &QCheckBox::toggled, this, [this](bool on) {
        // Setting the count-in to 0 runs the handler below with 0, which it ignores. In the other
        // direction, raising the count-in from 0 to 2 unchecks synchro start, and that false is
        // ignored here, so each change settles after one step.
        if (on)
            m_countIn->setValue(0);
    });
    connect(m_countIn, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != 0)
            m_synchro->setChecked(false);
    });
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] {
        m_settings.port = m_port->currentData().toInt();
        FillNoteLists();
    });
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_settings.channel = index;
        FillNoteLists();
    });
    connect(m_note1, &QComboBox::currentIndexChanged, this, [this] { m_settings.voice1Note = m_note1->currentData().toInt(); });
    connect(m_note2, &QComboBox::currentIndexChanged, this, [this] { m_settings.voice2Note = m_note2->currentData().toInt(); });
}

void CMidiMetronomeDialog::FillNoteLists()
{
    const std::vector<CMidiPortRecord>& ports = GetMidiPortManager()->GetPorts();
    // The port number is checked against the port list before it is used as an index; a port
    // outside the list is treated as having no percussion channel and gets pitches.
    const bool drums = m_settings.port >= 0 && m_settings.port < static_cast<int>(ports.size()) &&
                       ports[static_cast<std::size_t>(m_settings.port)].IsPercussionChannel(m_settings.channel);
    for (QComboBox* list : {m_note1, m_note2}) {
        // While a list is cleared its current index becomes -1, and the note handler would then
        // store 0 as the voice's note. Muting the list keeps the old note for the selection below.
        const QSignalBlocker quiet(list);
        list->clear();
        FillInstrumentList(*list, drums, drums ? kDrumNameSet : 0);
    }
    // The notes are found by their data and not by row, so a note survives the switch between
    // pitches and drums wherever the new list offers it; otherwise the first entry is selected.
    SelectData(*m_note1, m_settings.voice1Note);
    SelectData(*m_note2, m_settings.voice2Note);
}

CMidiMetronomeSettings CMidiMetronomeDialog::GetSettings() const
{
    CMidiMetronomeSettings settings = m_settings;
    settings.metronomeOn = m_on->isChecked();
    settings.voice1On = m_voice1->isChecked();
    settings.voice2On = m_voice2->isChecked();
    settings.synchroStart = m_synchro->isChecked();
    settings.countIn = m_countIn->value();
    settings.voice1Velocity = m_velocity1->value();
    settings.voice2Velocity = m_velocity2->value();
    settings.voice1Note = m_note1->currentData().toInt();
    settings.voice2Note = m_note2->currentData().toInt();
    // Without an offered port the current data is invalid and would convert to 0, so the port of
    // the working copy is returned and OK does not overwrite the stored one.
    settings.port = m_port->currentIndex() >= 0 ? m_port->currentData().toInt() : m_settings.port;
    settings.channel = m_channel->currentIndex();
    return settings;
}

void CMidiMetronomeDialog::accept()
{
    GetSettings().Save();
    QDialog::accept();
}
