/*
 * Builds the two-page Transpose dialog and keeps its pages in step. The type page holds the clef
 * or key being chosen and shows it through the bar, the names and the staff picture; it also
 * steers the limits page, setting the part choice and telling it whether a pitch change is on. The
 * caller runs ToPage, then InitFromStart, then the dialog, and reads the results through FromPage
 * and the getters. Types are 0 for clef, 1 for key and 2 for pitch, and keys are signed, with
 * flats negative.
 */
#include "dialogs/transpose/TransposeDialog.h"

#include <algorithm>
#include <initializer_list>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/transpose/ThumbKey.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"

namespace {

constexpr unsigned kTitleText = 24609;
constexpr unsigned kMinorText = 24692;
constexpr unsigned kMajorText = 24693;
// Both name tables are indexed by key + 7, so entry 7 is the key without accidentals, C major or A
// minor, and two sharps give entry 9, D major or B minor.
const char* const kMajorNames[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                     "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
const char* const kMinorNames[15] = {"Ab", "Eb", "Bb", "F", "C",  "G",  "D", "A",
                                     "E",  "B",  "F#", "C#", "G#", "D#", "A#"};

// Text that is empty or not a whole number gives the fallback; a number is returned as it stands,
// so limiting it is left to the caller.
int NumberOf(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The same id serves as control id and as id in the group, which lets checkedId and idToggled
// report the control directly. The group does not own the button; the layout it is put into gives
// it a parent.
QRadioButton* Radio(const char* text, int id, QButtonGroup* group)
{
    auto* radio = platform::WithControlId(new QRadioButton(QString::fromUtf8(text)), id);
    group->addButton(radio, id);
    return radio;
}

}  // namespace

// ---- Limits ----

CTransposeRangePage::CTransposeRangePage(const TTransposeLimitsInput& input, QWidget* parent)
    : QWidget(parent), m_input(input)
{
    setProperty("dialogId", kPageId);
    // At least one measure keeps the ranges of the fields and of GetFirst and GetLast valid, since
    // std::clamp needs its lower bound not to exceed the upper one.
    m_input.measureCount = std::max(m_input.measureCount, 1);
    m_range = new QButtonGroup(this);
    auto* entire = Radio("&Entire Score", kEntire, m_range);
    auto* selected = Radio("&Selected Area", kSelected, m_range);
    auto* measures = Radio("&Measure", kMeasures, m_range);
    auto from = platform::EditWithSpin(kFrom, kFromSpin, 1, m_input.measureCount);
    auto through = platform::EditWithSpin(kThrough, kThroughSpin, 1, m_input.measureCount);
    m_from = from.edit;
    m_fromSpin = from.spin;
    m_through = through.edit;
    m_throughSpin = through.spin;
    m_part = platform::WithControlId(new QComboBox, kPart);
    // This entry takes index 0, so staff s stands at index s + 1, and the list is never empty even
    // without staff names.
    m_part->addItem(QStringLiteral("All Parts"));
    for (const QString& name : m_input.staffNames)
        m_part->addItem(name);
    m_voice = platform::WithControlId(new QComboBox, kVoice);
    m_voice->addItems({QStringLiteral("All Voices"), QStringLiteral("Voice 1"), QStringLiteral("Voice 2"),
                       QStringLiteral("Voice 3"), QStringLiteral("Voice 4")});

    auto* rangeBox = new QGroupBox(QStringLiteral("Range"));
    auto* rangeGrid = new QGridLayout(rangeBox);
    rangeGrid->addWidget(entire, 0, 0, 1, 4);
    rangeGrid->addWidget(selected, 1, 0, 1, 4);
    rangeGrid->addWidget(measures, 2, 0);
    rangeGrid->addWidget(new QLabel(QStringLiteral("&from")), 2, 1);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(m_from);
    fromRow->addWidget(m_fromSpin);
    rangeGrid->addLayout(fromRow, 2, 2);
    rangeGrid->addWidget(new QLabel(QStringLiteral("&through")), 2, 3);
    auto* throughRow = new QHBoxLayout;
    throughRow->addWidget(m_through);
    throughRow->addWidget(m_throughSpin);
    rangeGrid->addLayout(throughRow, 2, 4);
    auto* partBox = new QGroupBox(QStringLiteral("Part / Voice"));
    auto* partGrid = new QGridLayout(partBox);
    partGrid->addWidget(new QLabel(QStringLiteral("&Part")), 0, 0);
    partGrid->addWidget(m_part, 0, 1);
    partGrid->addWidget(new QLabel(QStringLiteral("Part &Voice")), 1, 0);
    partGrid->addWidget(m_voice, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rangeBox);
    layout->addWidget(partBox);
    layout->addStretch(1);

    // The presets are made before the signals are connected, so no handler sees a half-filled
    // page; the UpdateEnabling at the end sets the state once.
    if (m_input.hasSelection) {
        selected->setChecked(true);
        m_from->setText(QString::number(m_input.selectionFirst));
        m_through->setText(QString::number(m_input.selectionLast));
    } else {
        entire->setChecked(true);
        m_from->setText(QStringLiteral("1"));
        m_through->setText(QString::number(m_input.measureCount));
    }
    // A change of radio reports twice, once for the button going off and once for the one going
    // on; acting on the second is enough.
    connect(m_range, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            UpdateEnabling();
    });
    connect(m_part, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

// Staff index 2 becomes choice 3, and without a current staff the first staff is taken. The answer
// is read back from the box, as SetPartChoice may have limited it.
int CTransposeRangePage::SelectCurrentStaff()
{
    const int choice = m_input.currentStaff >= 0 ? m_input.currentStaff + 1 : 1;
    SetPartChoice(choice);
    return GetPartChoice();
}

void CTransposeRangePage::SetPartChoice(int choice)
{
    m_part->setCurrentIndex(std::clamp(choice, 0, m_part->count() - 1));
    // Called directly because the box sends no signal when the index stays the same.
    UpdateEnabling();
}

int CTransposeRangePage::GetPartChoice() const
{
    // A box without a current entry reports -1, which is read as all parts.
    return std::max(m_part->currentIndex(), 0);
}

int CTransposeRangePage::GetVoiceChoice() const
{
    return std::max(m_voice->currentIndex(), 0);
}

// Translates the radio's control id into the range value the caller switches on; with no radio
// checked the entire score is meant.
int CTransposeRangePage::GetRange() const
{
    switch (m_range->checkedId()) {
    case kSelected: return kSelectedArea;
    case kMeasures: return kMeasureRange;
    default: return kEntireScore;
    }
}

int CTransposeRangePage::GetFirst() const
{
    return std::clamp(NumberOf(m_from, 1), 1, m_input.measureCount);
}

// The end is never before the start. With 12 measures, from 8 through 5 gives 8 to 8, through 40
// gives 12, and unreadable text also gives 12.
int CTransposeRangePage::GetLast() const
{
    return std::clamp(NumberOf(m_through, m_input.measureCount), GetFirst(), m_input.measureCount);
}

void CTransposeRangePage::SetPitchChange(bool pitch)
{
    m_pitchChange = pitch;
    UpdateEnabling();
}

// Derives the whole state of the page from the range, the part choice and the pitch flag, so it
// can be called after any change and in any order.
void CTransposeRangePage::UpdateEnabling()
{
    const bool measures = GetRange() == kMeasureRange;
    for (QWidget* control : std::initializer_list<QWidget*>{m_from, m_fromSpin, m_through, m_throughSpin})
        control->setEnabled(measures);
    if (QAbstractButton* selected = m_range->button(kSelected))
        selected->setEnabled(m_input.hasSelection);
    m_part->setEnabled(GetRange() != kSelectedArea);
    // One voice can be picked only for a pitch change in a single part. Otherwise the box goes
    // back to All Voices, so that a voice chosen earlier does not stay in force behind a disabled
    // control.
    const bool voice = m_pitchChange && GetPartChoice() > 0;
    if (!voice)
        m_voice->setCurrentIndex(0);
    m_voice->setEnabled(voice);
}

// ---- Type ----

CTransposeTypePage::CTransposeTypePage(CTransposeRangePage& limits, QWidget* parent) : QWidget(parent), m_limits(limits)
{
    // The page fills its controls here but gets its values later, from ToPage and InitFromStart.
    setProperty("dialogId", kPageId);
    m_types = new QButtonGroup(this);
    auto* clef = Radio("&Clef", kClefRadio, m_types);
    auto* key = Radio("&Key", kKeyRadio, m_types);
    auto* pitch = Radio("Change &Pitch", kPitchRadio, m_types);
    m_major = platform::WithControlId(new QLabel(QStringLiteral("C Major")), kMajorName);
    m_minor = platform::WithControlId(new QLabel(QStringLiteral("A Minor")), kMinorName);
    m_bar = platform::WithControlId(new QScrollBar(Qt::Vertical), kBar);
    m_bar->setPageStep(1);
    m_thumb = platform::WithControlId(new CThumbKey, kThumb);
    m_moveNotes = platform::WithControlId(new QCheckBox(QStringLiteral("&Move notes")), kMoveNotes);
    // A second group keeps the three directions exclusive among themselves, apart from the three
    // types. The page is its parent, so it outlives this local pointer.
    auto* directions = new QButtonGroup(this);
    m_closest = Radio("&Closest", kClosest, directions);
    m_up = Radio("&Up", kUp, directions);
    m_down = Radio("&Down", kDown, directions);
    auto semitones = platform::EditWithSpin(kSemitones, kSemitonesSpin, -12, 12);
    m_semitones = semitones.edit;
    m_semitonesSpin = semitones.spin;
    m_enharmonic = platform::WithControlId(new QCheckBox(QStringLiteral("&Enharmonically")), kEnharmonic);
    auto octaves = platform::EditWithSpin(kOctaves, kOctavesSpin, -2, 2);
    m_octaves = octaves.edit;
    m_octavesSpin = octaves.spin;
    m_adjustStems = platform::WithControlId(new QCheckBox(QStringLiteral("&Adjust Stems")), kAdjustStems);
    m_moveRests = platform::WithControlId(new QCheckBox(QStringLiteral("Move &rests")), kMoveRests);
    m_transposeSymbols = platform::WithControlId(new QCheckBox(QStringLiteral("&Transpose Symbols")), kTransposeSymbols);
    m_transposeSymbols->hide();  // stored and passed on, not offered
    m_askNewChord = platform::WithControlId(new QCheckBox(QStringLiteral("Ask for &New Chord Symbol")), kAskNewChord);
    m_strategy = platform::WithControlId(new QComboBox, kStrategy);
    m_strategy->addItems({QStringLiteral("Keep Line-Space"), QStringLiteral("Link Accidentals to Key")});

    auto* typeColumn = new QVBoxLayout;
    typeColumn->addWidget(clef);
    typeColumn->addWidget(key);
    typeColumn->addWidget(pitch);
    typeColumn->addStretch(1);
    auto* names = new QVBoxLayout;
    names->addWidget(m_major);
    names->addWidget(m_minor);
    names->addWidget(m_thumb, 1);
    auto* picture = new QHBoxLayout;
    picture->addLayout(typeColumn);
    picture->addLayout(names, 1);
    picture->addWidget(m_bar);
    auto* move = new QGroupBox;
    auto* moveLayout = new QVBoxLayout(move);
    moveLayout->addWidget(m_moveNotes);
    moveLayout->addWidget(m_closest);
    moveLayout->addWidget(m_up);
    moveLayout->addWidget(m_down);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("No. of 1/2 &Steps\n(from -12 to 12)")), 0, 0);
    auto* semitoneRow = new QHBoxLayout;
    semitoneRow->addWidget(m_semitones);
    semitoneRow->addWidget(m_semitonesSpin);
    numbers->addLayout(semitoneRow, 0, 1);
    numbers->addWidget(m_enharmonic, 1, 0, 1, 2);
    numbers->addWidget(new QLabel(QStringLiteral("No. of &Octaves\n(from -2 to 2)")), 2, 0);
    auto* octaveRow = new QHBoxLayout;
    octaveRow->addWidget(m_octaves);
    octaveRow->addWidget(m_octavesSpin);
    numbers->addLayout(octaveRow, 2, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(m_adjustStems);
    options->addWidget(m_moveRests);
    options->addWidget(m_transposeSymbols);
    options->addWidget(m_askNewChord);
    options->addWidget(new QLabel(QStringLiteral("&Strategy")));
    options->addWidget(m_strategy);
    auto* lower = new QHBoxLayout;
    lower->addWidget(move);
    lower->addLayout(numbers);
    lower->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(picture, 1);
    layout->addLayout(lower);

    // Turns the radio id into the type 0 to 2, which needs the ids of the three radios to be
    // consecutive, in the order clef, key, pitch. ToPage relies on the same when it looks up the
    // button.
    connect(m_types, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            OnTypeChosen(id - kClefRadio);
    });
    connect(directions, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            UpdateEnabling();
    });
    connect(m_moveNotes, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_transposeSymbols, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int position) { OnBarMoved(position); });
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Paging goes to the middle of the range first, then to its end.
        if (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub) {
            // The bar sends actionTriggered before it takes over the new value, so this is still
            // the position from which the page step started.
            const int before = m_bar->value();
            QMetaObject::invokeMethod(this, [this, before, action] {
                const QSignalBlocker quiet(m_bar);
                m_bar->setValue(before);
                PageBar(action == QAbstractSlider::SliderPageStepSub);
            }, Qt::QueuedConnection);
        }
    });
}

// Shows the stored settings. The clef and key are not among them; they come from InitFromStart,
// which must follow because it needs the type set here.
void CTransposeTypePage::ToPage(const CTransposeSettings& settings)
{
    m_type = std::clamp(settings.type, 0, 2);
    // Direction 0 means that notes stay where they are, so the box is off; the radio below then
    // shows Closest, as it does for 2, and is ready if the box is switched on.
    m_moveNotes->setChecked(settings.direction != 0);
    (settings.direction == 1 ? m_up : settings.direction == -1 ? m_down : m_closest)->setChecked(true);
    m_semitones->setText(QString::number(settings.semitones));
    m_enharmonic->setChecked(settings.enharmonic);
    m_octaves->setText(QString::number(settings.octaves));
    m_adjustStems->setChecked(settings.adjustStems);
    m_moveRests->setChecked(settings.moveRests);
    m_transposeSymbols->setChecked(settings.transposeSymbols);
    m_askNewChord->setChecked(settings.askNewChord);
    m_strategy->setCurrentIndex(settings.strategy >= 1 ? 1 : 0);
    {
        // The type is already stored in m_type, so the radio only has to show it and OnTypeChosen
        // need not run.
        const QSignalBlocker quiet(m_types);
        m_types->button(kClefRadio + m_type)->setChecked(true);
    }
    SetupBar();
    ShowKeyNames();
    UpdateEnabling();
}

// The counterpart of ToPage. Unreadable numbers count as 0, and Clamp comes last because the
// number fields are taken over as typed. The clef and key are not written here; the caller gets
// them from GetClef and GetKey.
void CTransposeTypePage::FromPage(CTransposeSettings& settings) const
{
    settings.type = m_type;
    settings.direction = GetDirectionChoice();
    settings.semitones = NumberOf(m_semitones, 0);
    settings.enharmonic = m_enharmonic->isChecked();
    settings.octaves = NumberOf(m_octaves, 0);
    settings.adjustStems = m_adjustStems->isChecked();
    settings.moveRests = m_moveRests->isChecked();
    settings.transposeSymbols = m_transposeSymbols->isChecked();
    settings.askNewChord = m_askNewChord->isChecked();
    settings.strategy = m_strategy->currentIndex() >= 1 ? 1 : 0;
    settings.Clamp();
}

void CTransposeTypePage::InitFromStart(int key, int clef)
{
    // Three copies are kept: the start value, the value last chosen under its own type, and the
    // one shown now. OnTypeChosen moves between them.
    m_startKey = m_keptKey = m_key = std::clamp(key, -7, 7);
    // The lower bound is 1, as the clef bar begins there, although the picture also accepts 0.
    m_startClef = m_keptClef = m_clef = std::clamp(clef, 1, 9);
    // A clef change starts on the current staff; the others on every part.
    m_partChoice[0] = m_limits.SelectCurrentStaff();
    m_partChoice[1] = m_partChoice[2] = 0;
    // SelectCurrentStaff has just moved the part box to find its choice, so the box is set again
    // to the choice that belongs to the current type.
    m_limits.SetPartChoice(m_partChoice[static_cast<std::size_t>(m_type)]);
    m_limits.SetPitchChange(m_type == 2);
    SetupBar();
    ShowKeyNames();
}

// Answers 0 for notes that stay, 1 for up, -1 for down and 2 for the closest way. The box is asked
// first, since a direction radio stays checked while the box is off.
int CTransposeTypePage::GetDirectionChoice() const
{
    if (!m_moveNotes->isChecked())
        return 0;
    if (m_up->isChecked())
        return 1;
    if (m_down->isChecked())
        return -1;
    return 2;
}

void CTransposeTypePage::SetKey(int key)
{
    m_key = std::clamp(key, -7, 7);
    // The bar stands for the key only under this type; under a clef change it shows the clef and
    // must keep its place.
    if (m_type == 1)
        SetupBar();
    ShowKeyNames();
}

void CTransposeTypePage::SetClef(int clef)
{
    m_clef = std::clamp(clef, 1, 9);
    if (m_type == 0)
        SetupBar();
    ShowKeyNames();
}

QString CTransposeTypePage::GetMajorName() const
{
    // The key is kept within -7 to 7, so the index stays within the 15 names: three flats give
    // entry 4, Eb here and C in the minor table.
    return QString::fromUtf8(kMajorNames[m_key + 7]) + platform::LoadQString(kMajorText);
}

QString CTransposeTypePage::GetMinorName() const
{
    return QString::fromUtf8(kMinorNames[m_key + 7]) + platform::LoadQString(kMinorText);
}

void CTransposeTypePage::SetupBar()
{
    // Changing the range can push the value along and signal a move. Coming from three sharps the
    // bar stands at -3, and the clef range 1 to 9 would force it to 1; OnBarMoved would then store
    // 1 over the clef that is about to be shown.
    const QSignalBlocker quiet(m_bar);
    if (m_type == 0) {
        m_bar->setRange(1, 9);
        m_bar->setValue(m_clef);
    } else {
        // The top of the bar is seven sharps.
        m_bar->setRange(-7, 7);
        // The sign is turned because a vertical bar has its smallest value at the top: four sharps
        // stand at -4, above the middle. OnBarMoved turns it back.
        m_bar->setValue(-m_key);
    }
}

// Takes the bar's position over into the value the type changes and leaves the other one alone;
// for a pitch change neither is touched.
void CTransposeTypePage::OnBarMoved(int position)
{
    if (m_type == 0)
        m_clef = std::clamp(position, 1, 9);
    else if (m_type == 1)
        m_key = std::clamp(-position, -7, 7);
    ShowKeyNames();
}

void CTransposeTypePage::PageBar(bool up)
{
    const int low = m_bar->minimum();
    const int high = m_bar->maximum();
    // The middle is 0 for keys and 5 for clefs. In the key range a page down from 3 goes to 7,
    // while a page up goes to 0 and from there to -7.
    const int middle = (low + high) / 2;
    const int position = m_bar->value();
    int target = position;
    if (up)
        target = position > middle ? middle : low;
    else
        target = position >= middle ? high : middle;
    m_bar->setValue(std::clamp(target, low, high));
}

void CTransposeTypePage::ShowKeyNames()
{
    m_major->setText(GetMajorName());
    m_minor->setText(GetMinorName());
    // The picture gets the type as well, as it decides which of the two signs is drawn in the text
    // colour.
    m_thumb->SetContent(m_type, m_clef, m_key);
}

void CTransposeTypePage::OnTypeChosen(int type)
{
    // Choosing the current type again must not save and reload its values.
    if (type == m_type || type < 0 || type > 2)
        return;
    // Leaving a type keeps its clef or key and its part choice.
    if (m_type == 0)
        m_keptClef = m_clef;
    else if (m_type == 1)
        m_keptKey = m_key;
    // The choice is filed under the type being left, so this has to come before m_type changes.
    m_partChoice[static_cast<std::size_t>(m_type)] = m_limits.GetPartChoice();
    m_type = type;
    // The value the new type changes returns to what was last chosen for it, while the other goes
    // back to the start. With a start key of 0 and three sharps chosen, switching to clef shows
    // key 0 again, and switching back brings the three sharps.
    if (type == 0) {
        m_key = m_startKey;
        m_clef = m_keptClef;
        m_limits.SetPartChoice(m_partChoice[0]);
    } else if (type == 1) {
        m_clef = m_startClef;
        m_key = m_keptKey;
        m_limits.SetPartChoice(m_partChoice[1]);
    } else {
        // A pitch change begins with all parts each time it is chosen.
        m_limits.SetPartChoice(0);
    }
    // Follows the part choice, so the limits page ends up judging the voice box by the new type
    // and the new part together.
    m_limits.SetPitchChange(type == 2);
    SetupBar();
    ShowKeyNames();
    UpdateEnabling();
}

void CTransposeTypePage::UpdateEnabling()
{
    const bool pitch = m_type == 2;
    for (QWidget* control : std::initializer_list<QWidget*>{m_major, m_minor, m_bar})
        control->setEnabled(!pitch);
    m_octaves->setEnabled(m_type == 0);
    m_octavesSpin->setEnabled(m_type == 0);
    m_moveNotes->setEnabled(m_type == 1);
    // The directions matter only when a key change also moves notes.
    const bool directions = m_type == 1 && m_moveNotes->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_up, m_down, m_closest})
        control->setEnabled(directions);
    // Makes sure that one direction is checked as soon as the three can be used.
    if (directions && !m_up->isChecked() && !m_down->isChecked())
        m_closest->setChecked(true);
    m_semitones->setEnabled(pitch);
    m_semitonesSpin->setEnabled(pitch);
    m_enharmonic->setEnabled(pitch);
    // The box for symbols is hidden, so here it is the stored setting that decides whether the
    // question can be switched on.
    m_askNewChord->setEnabled(m_transposeSymbols->isChecked());
}

// ---- The sheet ----

CTransposeDialog::CTransposeDialog(const TTransposeLimitsInput& limits, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(platform::LoadQString(kTitleText));
    setProperty("dialogId", kDialogId);
    auto* tabs = new QTabWidget;
    // The limits page is made first because the type page keeps a reference to it and calls it; in
    // the tabs the type page still comes first. Both pages pass to the tab widget, which deletes
    // them with the dialog.
    m_range = new CTransposeRangePage(limits);
    m_type = new CTransposeTypePage(*m_range);
    tabs->addTab(m_type, QStringLiteral("Type"));
    tabs->addTab(m_range, QStringLiteral("Limits"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(platform::OkCancelButtons(*this));
}
