/*
 * Asks where and how often copied MIDI events are pasted, and checks the entries while they are
 * typed. Typed text goes through OnTimeTyped or OnCountTyped, which either take it over or have
 * Refuse put back the last accepted text. The arrow bars change the numbers instead and rewrite
 * the fields through ShowTime and ShowCount. All of these share m_showing, which keeps text set by
 * the program from being handled as typing. The track is read on OK, the placement and option
 * directly from their buttons.
 */
#include "dialogs/midi/MidiPasteDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/NumberScrollEdit.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiView.h"
#include "platform/DialogControls.h"

namespace {

// Limits the arrows only: a typed 250 is taken, and the next press of either arrow brings it to
// 100.
constexpr int kMostCopiesByBar = 100;

// A vertical bar that only reports its arrows: it stays in the middle of a range of three.
QScrollBar* ArrowBar(int id)
{
    auto* bar = platform::WithControlId(new QScrollBar(Qt::Vertical), id);
    bar->setRange(0, 2);
    bar->setValue(1);
    return bar;
}

}  // namespace

CMidiPasteDialog::CMidiPasteDialog(CMidiPart& part, CMidiView* view, std::int32_t referenceTime, CMidiTrack* target,
                                   QWidget* parent)
    : QDialog(parent), m_part(part), m_view(view), m_reference(referenceTime), m_time(referenceTime), m_target(target)
{
    setWindowTitle(QStringLiteral("Paste Special"));
    setProperty("dialogId", kDialogId);
    m_timeEdit = platform::WithControlId(new QLineEdit, kTime);
    m_timeScroll = ArrowBar(kTimeScroll);
    m_countEdit = platform::WithControlId(new QLineEdit, kCount);
    m_countScroll = ArrowBar(kCountScroll);
    m_tracks = platform::WithControlId(new QComboBox, kTrack);
    for (int t = 0; t < part.GetTrackCount(); ++t) {
        CMidiTrack* track = part.GetTrack(t);
        m_tracks->addItem(QString::fromStdString(track->GetDisplayName(false)));
        if (track == target)
            m_tracks->setCurrentIndex(t);
    }
    // The box selects its first item by itself when filled, so this is needed to leave the track
    // open; OK is then refused until the user picks one.
    if (!target)
        m_tracks->setCurrentIndex(-1);

    auto* form = new QFormLayout;
    auto* time = new QHBoxLayout;
    time->addWidget(m_timeEdit);
    time->addWidget(m_timeScroll);
    form->addRow(QStringLiteral("&Time:"), time);
    auto* count = new QHBoxLayout;
    count->addWidget(m_countEdit);
    count->addWidget(m_countScroll);
    form->addRow(QStringLiteral("&Number of copies:"), count);
    form->addRow(QStringLiteral("T&rack:"), m_tracks);

    auto* placementBox = new QGroupBox(QStringLiteral("Placement"));
    auto* placementLayout = new QVBoxLayout(placementBox);
    const char* const placements[4] = {"On &new tracks", "&Merge with the events there", "R&eplace the events there",
                                       "&Insert, moving the events after"};
    // A button's position is the number GetPlacement returns, so the order of the texts has to
    // match the placement constants.
    for (int p = 0; p < 4; ++p) {
        m_placements[p] = platform::WithControlId(new QRadioButton(QString::fromUtf8(placements[p])), kFirstPlacement + p);
        placementLayout->addWidget(m_placements[p]);
    }
    m_placements[kMerge]->setChecked(true);
    auto* optionBox = new QGroupBox(QStringLiteral("Tracks"));
    auto* optionLayout = new QVBoxLayout(optionBox);
    const char* const options[2] = {"Each copied track on its &own track", "All copied tracks into &one track"};
    for (int o = 0; o < 2; ++o) {
        m_options[o] = platform::WithControlId(new QRadioButton(QString::fromUtf8(options[o])), kFirstOption + o);
        optionLayout->addWidget(m_options[o]);
    }
    m_options[0]->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(placementBox);
    layout->addWidget(optionBox);
    layout->addWidget(platform::OkCancelButtons(*this));

    m_timeEdit->installEventFilter(this);
    m_countEdit->installEventFilter(this);
    connect(m_timeEdit, &QLineEdit::textChanged, this, [this] { OnTimeTyped(); });
    connect(m_countEdit, &QLineEdit::textChanged, this, [this] { OnCountTyped(); });
    connect(m_timeScroll, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(true, action); });
    connect(m_countScroll, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(false, action); });
    ShowTime();
    ShowCount();
}

int CMidiPasteDialog::GetPlacement() const
{
    for (int p = 0; p < 4; ++p)
        if (m_placements[p]->isChecked())
            return p;
    return kMerge;
}

int CMidiPasteDialog::GetOption() const
{
    return m_options[1]->isChecked() ? 1 : 0;
}

// Snapping is relative to the reference time and needs the view's grid; without a view the time
// stays as it is.
std::int32_t CMidiPasteDialog::Snap(std::int32_t time) const
{
    return m_view ? m_view->SnapTime(time, m_reference) : time;
}

// setText calls OnTimeTyped at once, so m_showing is set around it; otherwise the formatted text
// would be parsed back into m_time. The text is also kept as the one Refuse returns to.
void CMidiPasteDialog::ShowTime()
{
    m_showing = true;
    m_timeText = QString::fromStdString(m_part.FormatTime(m_time));
    m_timeEdit->setText(m_timeText);
    m_showing = false;
}

void CMidiPasteDialog::ShowCount()
{
    m_showing = true;
    m_countText = QString::number(m_count);
    m_countEdit->setText(m_countText);
    m_showing = false;
}

// Puts back the last accepted text, with m_showing set so that this does not count as typing.
// Everything is then selected, so the next key replaces the whole entry.
void CMidiPasteDialog::Refuse(QLineEdit* edit, const QString& kept)
{
    ErrorBeep();
    m_showing = true;
    edit->setText(kept);
    m_showing = false;
    edit->selectAll();
}

// Runs at every change of the text. The time is not snapped yet, as that would rewrite the field
// while the user is still typing; OnTimeLeft does it afterwards.
void CMidiPasteDialog::OnTimeTyped()
{
    if (m_showing)
        return;
    const std::int32_t time = m_part.ParseTime(m_timeEdit->text().toStdString());
    if (time < 0) {
        Refuse(m_timeEdit, m_timeText);
        return;
    }
    // A time past the end of the part is taken: the paste makes room for it.
    m_time = time;
    m_timeText = m_timeEdit->text();
}

// Snaps the typed time once the field loses the focus and shows the result. Text that gives no
// time changes nothing.
void CMidiPasteDialog::OnTimeLeft()
{
    const std::int32_t time = m_part.ParseTime(m_timeEdit->text().toStdString());
    if (time < 0)
        return;
    m_time = Snap(time);
    ShowTime();
}

void CMidiPasteDialog::OnCountTyped()
{
    if (m_showing)
        return;
    const QString text = m_countEdit->text();
    // The count must stay a number of at least 1 at every keystroke.
    if (text.isEmpty() || !IsAcceptableNumberText(text)) {
        Refuse(m_countEdit, m_countText);
        return;
    }
    bool ok = false;
    const int count = text.toInt(&ok);
    m_count = ok ? count : m_count;
    m_countText = text;
}

void CMidiPasteDialog::OnScroll(bool time, int action)
{
    QScrollBar* bar = time ? m_timeScroll : m_countScroll;
    // The bar reports the action before it applies the new value, so returning to the middle has
    // to wait for the event loop. With the bar as context, the call is dropped if the bar is gone.
    QTimer::singleShot(0, bar, [bar] { bar->setValue(1); });
    // The upper arrow counts up.
    const bool up = action == QAbstractSlider::SliderSingleStepSub;
    // Page steps and dragging change nothing, though the bar still returns to the middle.
    if (!up && action != QAbstractSlider::SliderSingleStepAdd)
        return;
    if (!time) {
        // Down at 1 stays at 1 and up at 100 stays at 100.
        m_count = std::clamp(m_count + (up ? 1 : -1), 1, kMostCopiesByBar);
        ShowCount();
        return;
    }
    // One press moves by the view's snap grid if that is larger than 1, otherwise by the MIDI
    // division, or by 1 if the part has no MIDI.
    std::int32_t step = m_part.GetMidi() ? m_part.GetMidi()->GetDivision() : 1;
    if (m_view && m_view->GetSnapGrid() > 1)
        step = m_view->GetSnapGrid();
    // Calculated in 64 bits because a late time plus a step may not fit in 32. With a step of 480,
    // down from 120 gives -360, which is held at 0.
    const std::int64_t moved = std::int64_t{m_time} + (up ? step : -std::int64_t{step});
    m_time = Snap(static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, INT32_MAX)));
    ShowTime();
}

bool CMidiPasteDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Selecting waits until the focus event is done, as the line edit still handles that event
    // itself after this filter.
    if (edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    else if (watched == m_timeEdit && event->type() == QEvent::FocusOut)
        OnTimeLeft();
    return QDialog::eventFilter(watched, event);
}

// Time and count need no check here, since text that is refused does not stay in their fields. A
// refused OK leaves the target null and the dialog open.
void CMidiPasteDialog::accept()
{
    const int index = m_tracks->currentIndex();
    m_target = index >= 0 && index < m_part.GetTrackCount() ? m_part.GetTrack(index) : nullptr;
    // Without a track there is nowhere to paste.
    if (!m_target) {
        ErrorBeep();
        return;
    }
    QDialog::accept();
}
