/*
 * Builds the conversion dialog, keeps its dependent controls in step and turns their state into
 * options. The grid choices live in two members, and the boxes are set from them with signals
 * blocked. A change in one grid box runs its handler, which works out where the other grid must go
 * and runs the other handler in turn, until nothing has to move. Choosing no quantization resets
 * both grids and disables the quantization controls that no longer apply. The getters read members
 * and controls directly, so they answer at any time after construction.
 */
#include "midiview/Midi2ScoreDialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "midi/Midi.h"
#include "platform/DialogControls.h"
#include "platform/Strings.h"

namespace {

constexpr int kNoteOffLabel = 24617;
constexpr int kNoteDurationLabel = 24618;
// An index into kGridTexts, not a tick count.
constexpr int kSixteenth = 6;

// The position in this table is the grid choice itself, shared by both boxes. IsTriplet relies on
// the triplets standing at 5, 7 and 9, and the handlers rely on the order from 1 to 9 running from
// coarse to fine. Choice 0 stands outside that order: as the note-on grid it means no
// quantization.
const char* const kGridTexts[] = {"1/128", "1/1", "1/2", "1/4", "1/8", "1/8 Triplet",
                                  "1/16", "1/16 Triplet", "1/32", "1/32 Triplet"};

// Falls back to the built-in text when the string table gives an empty string.
QString Text(int id, const char* fallback)
{
    const std::string text = platform::LoadString(static_cast<unsigned>(id));
    return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

}  // namespace

CMidi2ScoreDialog::CMidi2ScoreDialog(CMidi& midi, QWidget* parent) : QDialog(parent), m_midi(midi)
{
    setWindowTitle(QStringLiteral("MIDI To ENF"));
    auto* voicing = new QGroupBox(QStringLiteral("Staff Voicing"));
    auto* voicingLayout = new QGridLayout(voicing);
    m_voices = platform::WithControlId(new QComboBox, 1140);
    m_voices->addItems({"1", "2", "3", "4"});
    m_byChannel = platform::WithControlId(new QCheckBox(QStringLiteral("By MIDI &Channel")), 1042);
    voicingLayout->addWidget(new QLabel(QStringLiteral("Maximum voices")), 0, 0);
    voicingLayout->addWidget(m_voices, 0, 1);
    voicingLayout->addWidget(m_byChannel, 1, 0, 1, 2);

    auto* density = new QGroupBox(QStringLiteral("Density"));
    auto* densityLayout = new QGridLayout(density);
    m_measures = platform::WithControlId(new QComboBox, 1138);
    m_measures->addItems({"Auto", "1", "2", "3", "4", "5", "6"});
    m_systems = platform::WithControlId(new QComboBox, 1139);
    m_systems->addItem(QStringLiteral("Auto"));
    densityLayout->addWidget(new QLabel(QStringLiteral("Measures per S&ystem")), 0, 0);
    densityLayout->addWidget(m_measures, 0, 1);
    densityLayout->addWidget(new QLabel(QStringLiteral("Systems per &Page")), 1, 0);
    densityLayout->addWidget(m_systems, 1, 1);

    auto* quantization = new QGroupBox(QStringLiteral("Quantization"));
    auto* q = new QGridLayout(quantization);
    m_none = platform::WithControlId(new QCheckBox(QStringLiteral("&None")), 1040);
    m_modes[0] = platform::WithControlId(new QRadioButton(QStringLiteral("NoteOn / Note&Off")), 1059);
    m_modes[1] = platform::WithControlId(new QRadioButton(QStringLiteral("NoteOn / Note&Duration")), 1060);
    // The modes and the lengths share one parent widget, where radio buttons exclude each other by
    // default; separate groups keep one choice in each set.
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(m_modes[0]);
    modeGroup->addButton(m_modes[1]);
    m_noteOnLabel = platform::WithControlId(new QLabel(QStringLiteral("NoteOn")), 1089);
    m_durationLabel = platform::WithControlId(new QLabel(Text(kNoteOffLabel, "NoteOff")), 1088);
    m_noteOnBox = platform::WithControlId(new QComboBox, 1136);
    m_durationBox = platform::WithControlId(new QComboBox, 1137);
    for (const char* text : kGridTexts) {
        m_noteOnBox->addItem(QString::fromUtf8(text));
        m_durationBox->addItem(QString::fromUtf8(text));
    }
    m_lengths[0] = platform::WithControlId(new QRadioButton(QStringLiteral("S&horten")), 1061);
    m_lengths[1] = platform::WithControlId(new QRadioButton(QStringLiteral("&Lengthen")), 1062);
    m_lengths[2] = platform::WithControlId(new QRadioButton(QStringLiteral("&Justify")), 1063);
    auto* lengthGroup = new QButtonGroup(this);
    for (QRadioButton* button : m_lengths)
        lengthGroup->addButton(button);
    m_tupletsBox = platform::WithControlId(new QCheckBox(QStringLiteral("Interpret &Tuplets")), 1041);
    m_divide = platform::WithControlId(new QCheckBox(QStringLiteral("Divide by &Beats")), 1043);
    m_smooth = platform::WithControlId(new QCheckBox(QStringLiteral("Smooth &Voices")), 1044);
    q->addWidget(m_none, 0, 0);
    q->addWidget(m_modes[0], 1, 0);
    q->addWidget(m_modes[1], 1, 1);
    q->addWidget(m_noteOnLabel, 2, 0);
    q->addWidget(m_noteOnBox, 2, 1);
    q->addWidget(m_durationLabel, 3, 0);
    q->addWidget(m_durationBox, 3, 1);
    q->addWidget(m_lengths[0], 4, 0);
    q->addWidget(m_lengths[1], 4, 1);
    q->addWidget(m_lengths[2], 4, 2);
    q->addWidget(m_tupletsBox, 5, 0);
    q->addWidget(m_divide, 5, 1);
    q->addWidget(m_smooth, 5, 2);

    QDialogButtonBox* buttons = platform::OkCancelButtons(*this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(voicing);
    top->addWidget(density);
    layout->addLayout(top);
    layout->addWidget(quantization);
    layout->addWidget(buttons);

    // Runs before the connections are made, so setting the defaults fires none of the handlers
    // below. It therefore calls the handlers it needs itself.
    Initialise();
    connect(m_noteOnBox, &QComboBox::currentIndexChanged, this, [this](int index) { OnNoteOnGridChanged(index); });
    connect(m_durationBox, &QComboBox::currentIndexChanged, this, [this](int index) { OnDurationGridChanged(index); });
    connect(m_none, &QCheckBox::toggled, this, [this](bool) { OnNoQuantization(); });
    connect(m_tupletsBox, &QCheckBox::toggled, this, [this](bool checked) { m_tuplets = checked; });
    // The two modes exclude each other, so a change of either one toggles the first, and one
    // connection is enough.
    connect(m_modes[0], &QRadioButton::toggled, this, [this](bool) { OnQuantizeMode(); });
}

void CMidi2ScoreDialog::Initialise()
{
    m_noteOnGrid = m_durationGrid = kSixteenth;
    m_tuplets = false;
    m_tupletsBox->setChecked(false);
    // Off by default; a triplet grid ticks it, and the user may tick it beside a straight grid, where triplets are
    // found beat by beat.
    m_tupletsBox->setEnabled(true);
    m_modes[0]->setChecked(true);
    OnQuantizeMode();
    m_lengths[2]->setChecked(true);
    m_smooth->setChecked(true);
    m_divide->setChecked(true);
    // Splitting by channel is for format-0 files, whose every channel lies in one track.
    const bool format0 = m_midi.GetFileFormat() == 0;
    m_byChannel->setChecked(format0);
    m_byChannel->setEnabled(format0);
    m_voices->setCurrentIndex(0);
    m_none->setChecked(false);
    // Sets both grids to 1/16, shows them and enables the controls to match the unticked box.
    OnNoQuantization();
    // The index equals the number of measures, with 0 for Auto.
    m_measures->setCurrentIndex(4);
    m_systems->setCurrentIndex(0);
    m_tupletsBox->setChecked(IsTriplet(m_noteOnGrid));
}

void CMidi2ScoreDialog::ShowGrids()
{
    // Without the blockers, showing the stored grids would run the change handlers and start
    // another round of adjustment.
    const QSignalBlocker blockNoteOn(m_noteOnBox);
    const QSignalBlocker blockDuration(m_durationBox);
    m_noteOnBox->setCurrentIndex(m_noteOnGrid);
    m_durationBox->setCurrentIndex(m_durationGrid);
}

void CMidi2ScoreDialog::OnQuantizeMode()
{
    const bool byDuration = !m_modes[0]->isChecked();
    // The length choices apply only when durations are quantized, so they stay disabled in NoteOff
    // mode as well as without quantization.
    for (QRadioButton* button : m_lengths)
        button->setEnabled(byDuration && !m_noQuantization);
    m_durationLabel->setText(byDuration ? Text(kNoteDurationLabel, "NoteDuration") : Text(kNoteOffLabel, "NoteOff"));
}

// Takes over the state of the box and resets both grids: 0 when ticked, 1/16 when unticked. Grids
// chosen before are not restored.
void CMidi2ScoreDialog::OnNoQuantization()
{
    m_noQuantization = m_none->isChecked();
    for (QRadioButton* button : m_modes)
        button->setEnabled(!m_noQuantization);
    for (QRadioButton* button : m_lengths)
        button->setEnabled(!m_noQuantization);
    m_tupletsBox->setChecked(m_tuplets);
    for (QWidget* control : {static_cast<QWidget*>(m_noteOnBox), static_cast<QWidget*>(m_durationBox),
                             static_cast<QWidget*>(m_noteOnLabel), static_cast<QWidget*>(m_durationLabel)})
        control->setEnabled(!m_noQuantization);
    m_noteOnGrid = m_durationGrid = m_noQuantization ? 0 : kSixteenth;
    ShowGrids();
    // The loop above enabled all length buttons regardless of mode; this disables them again in
    // NoteOff mode.
    if (!m_noQuantization)
        OnQuantizeMode();
}

// Moves the duration grid so that both grids are triplets or neither is, and its index does not
// exceed the note-on index. From 1/16 for both, choosing 1/4 (3) pulls the duration to 3, while
// choosing 1/32 (8) leaves it at 6.
void CMidi2ScoreDialog::OnNoteOnGridChanged(int index)
{
    // The two handlings move each other's grid until neither has to move; they always settle within a few
    // rounds, the depth only guards against a loop.
    if (index < 0 || m_depth >= kMaxGridDepth)
        return;
    const DepthGuard guard(m_depth);
    m_noteOnGrid = index;
    if (index == 0) {
        ChooseNoQuantization();
        return;
    }
    int d = m_durationGrid;
    // Every triplet choice has a straight one directly before it, so one step up turns 4, 6 or 8
    // into a triplet. From 6, choosing 1/16 Triplet (7) gives min(7, 7) = 7, and the duration
    // handler then finds nothing to move.
    if (IsTriplet(index) && !IsTriplet(d))
        d = std::min(index, d + 1);
    else if (IsTriplet(d) && !IsTriplet(index))
        d = std::min(index, d - 1);
    else if (index >= d)
        d = -1;
    else
        d = index;
    FollowGrid(index, d, *m_durationBox, &CMidi2ScoreDialog::OnDurationGridChanged);
}

// The mirror of the note-on handler: here the note-on grid gives way, and only upwards unless the
// kind of grid changes. From 1/16 for both, choosing a duration of 1/32 (8) raises note-on to 8;
// choosing 1/4 (3) moves nothing.
void CMidi2ScoreDialog::OnDurationGridChanged(int index)
{
    if (index < 0 || m_depth >= kMaxGridDepth)
        return;
    const DepthGuard guard(m_depth);
    m_durationGrid = index;
    if (m_noteOnGrid == 0) {
        ChooseNoQuantization();
        return;
    }
    int n = m_noteOnGrid;
    // Leaving triplets steps note-on down by one, but not below the new duration: with note-on at
    // 7, a duration of 1/8 (4) gives max(6, 4) = 6.
    if (IsTriplet(n) && !IsTriplet(index))
        n = std::max(n - 1, index);
    else if (IsTriplet(index) && !IsTriplet(n))
        n = std::max(n + 1, index);
    else if (index <= n)
        n = -1;
    else
        n = index;
    FollowGrid(index, n, *m_noteOnBox, &CMidi2ScoreDialog::OnNoteOnGridChanged);
}

// The handler is called directly because setChecked sends no signal when the box is already
// ticked; blocking the signal avoids a second run when it is not.
void CMidi2ScoreDialog::ChooseNoQuantization()
{
    const QSignalBlocker block(m_none);
    m_none->setChecked(true);
    OnNoQuantization();
}

void CMidi2ScoreDialog::FollowGrid(int index, int other, QComboBox& otherBox,
                                   void (CMidi2ScoreDialog::*otherChanged)(int))
{
    // Set before the box, so that the box's own toggled signal only writes the same value again.
    m_tuplets = IsTriplet(index);
    m_tupletsBox->setChecked(m_tuplets);
    ShowGrids();
    if (other < 0)
        return;
    {
        // The handler is called explicitly below; an unblocked signal would run it a second time.
        const QSignalBlocker block(&otherBox);
        otherBox.setCurrentIndex(other);
    }
    (this->*otherChanged)(other);
}

std::int32_t CMidi2ScoreDialog::GetNoteOnGridTicks() const
{
    return GridChoiceTicks(m_midi, m_noteOnGrid);
}

std::int32_t CMidi2ScoreDialog::GetDurationGridTicks() const
{
    return GridChoiceTicks(m_midi, m_durationGrid);
}

std::int32_t CMidi2ScoreDialog::GetTolerance() const
{
    // Integer division: grids of 120 and 80 ticks give 26, and a grid of 2 ticks gives 0, which is
    // raised to 1.
    return std::max(std::min(GetNoteOnGridTicks(), GetDurationGridTicks()) / 3, 1);
}

CMidiToScoreOptions CMidi2ScoreDialog::GetOptions() const
{
    CMidiToScoreOptions options;
    options.noQuantization = m_noQuantization;
    options.method = m_modes[0]->isChecked() ? CMidiToScoreOptions::kNoteOnNoteOff : CMidiToScoreOptions::kNoteOnNoteDuration;
    // The grids are passed on as table indexes, not as ticks.
    options.noteOnGrid = m_noteOnGrid;
    options.durationGrid = m_durationGrid;
    // Justify is the remaining case, 2. The value is filled in even when the length buttons are
    // disabled.
    options.lengthMode = m_lengths[0]->isChecked() ? 0 : m_lengths[1]->isChecked() ? 1 : 2;
    options.interpretTuplets = m_tuplets;
    // Counted from 0, so the entry "1" gives 0. A box without a selection reports -1, which also
    // becomes 0.
    options.maxVoiceIndex = std::max(m_voices->currentIndex(), 0);
    options.byChannel = m_byChannel->isChecked();
    options.measuresPerSystem = std::max(m_measures->currentIndex(), 0);
    return options;
}
