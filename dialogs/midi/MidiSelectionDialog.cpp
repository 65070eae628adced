/*
 * Shows a range, track and channel choice in Qt controls and feeds the user's actions back into
 * it. A signal leads to a handler that changes m_choice, and ShowChoice then rewrites the controls
 * from it; accepted typing is the exception and leaves the controls alone. m_showing is set during
 * rewriting, so signals the dialog causes itself are not taken for input. The event filter settles
 * a time when its edit loses the focus, and accept settles both ends before the choice is applied
 * to the model.
 */
#include "dialogs/midi/MidiSelectionDialog.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "dialogs/midi/ErrorBeep.h"
#include "midi/Midi.h"
#include "midi/MidiTrack.h"
#include "midiview/ColorCombo.h"
#include "midiview/MidiView.h"
#include "platform/DialogControls.h"

namespace {

// Step in ticks for the time bars when there is no track, or when the model's division is not
// positive.
constexpr std::int32_t kQuarterFallback = 480;

}  // namespace

CMidiSelectionDialog::CMidiSelectionDialog(CMidi& midi, CMidiView* view, QWidget* parent)
    : QDialog(parent), m_view(view)
{
    setWindowTitle(QStringLiteral("Select"));
    setProperty("dialogId", kDialogId);
    // The choice is opened before the controls are built, because the track rows, the channel rows
    // and the voice or channel captions are made from it.
    m_choice.Open(midi);

    auto* range = new QGroupBox(QStringLiteral("Time range"));
    auto* grid = new QGridLayout(range);
    const char* const labels[2] = {"&From:", "&To:"};
    const int editIds[2] = {kFromEdit, kToEdit};
    const int scrollIds[2] = {kFromScroll, kToScroll};
    for (int end = 0; end < 2; ++end) {
        auto* edit = platform::WithControlId(new QLineEdit, editIds[end]);
        auto* scroll = platform::WithControlId(new QScrollBar(Qt::Vertical), scrollIds[end]);
        // The bar only reports its arrows: it stays in the middle of a range of three.
        scroll->setRange(0, 2);
        scroll->setValue(1);
        scroll->setFixedHeight(edit->sizeHint().height());
        auto* label = new QLabel(QString::fromUtf8(labels[end]));
        label->setBuddy(edit);
        grid->addWidget(label, end, 0);
        grid->addWidget(edit, end, 1);
        grid->addWidget(scroll, end, 2);
        edit->installEventFilter(this);
        m_edits[end] = edit;
        m_scrolls[end] = scroll;
        // Index 0 is the start and 1 the end of the range, in m_edits, m_scrolls and m_accepted
        // alike.
        const bool toEnd = end == 1;
        connect(edit, &QLineEdit::textChanged, this, [this, toEnd] { OnTyped(toEnd); });
        connect(scroll, &QScrollBar::actionTriggered, this, [this, toEnd](int action) { OnScroll(toEnd, action); });
    }
    m_wholeTime = platform::WithControlId(new QCheckBox(QStringLiteral("&Whole piece")), kWholeTime);
    grid->addWidget(m_wholeTime, 2, 1);

    auto* trackBox = new QGroupBox(QStringLiteral("Tracks"));
    auto* trackLayout = new QVBoxLayout(trackBox);
    m_tracks = platform::WithControlId(new QListWidget, kTrackList);
    m_tracks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are added in the order of m_choice.tracks, so a row number is also the index into
    // chosenTracks. Sorting the list would break ShowChoice and ReadTracks.
    for (CMidiTrack* track : m_choice.tracks)
        m_tracks->addItem(QString::fromStdString(track->GetDisplayName(false)));
    m_allTracks = platform::WithControlId(new QCheckBox(QStringLiteral("All t&racks")), kAllTracks);
    trackLayout->addWidget(m_tracks);
    trackLayout->addWidget(m_allTracks);

    auto* channelBox = new QGroupBox(m_choice.voices ? QStringLiteral("Voices") : QStringLiteral("Channels"));
    auto* channelLayout = new QVBoxLayout(channelBox);
    m_allChannels = platform::WithControlId(
        new QCheckBox(m_choice.voices ? QStringLiteral("All &voices") : QStringLiteral("All &channels")), kAllChannels);
    m_channels = platform::WithControlId(new CColorListBox, kChannelList);
    m_channels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries count from 0 and are shown from 1, so row 0 reads as 1.
    for (std::size_t i = 0; i < m_choice.chosenChannels.size(); ++i) {
        const int number = static_cast<int>(i);
        const std::uint32_t colour = ChannelEntryColour(number, m_choice.voices);
        char text[16];
        std::snprintf(text, sizeof text, " %2u", static_cast<unsigned>(number + 1));
        m_channels->AddColorItem(colour, text);
    }
    channelLayout->addWidget(m_allChannels);
    channelLayout->addWidget(m_channels);

    auto* selectAll = platform::WithControlId(new QPushButton(QStringLiteral("Select &All")), kSelectAll);
    auto* lists = new QHBoxLayout;
    lists->addWidget(trackBox, 2);
    lists->addWidget(channelBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addLayout(lists);
    auto* buttons = platform::OkCancelButtons(*this);
    buttons->addButton(selectAll, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    // The check boxes use clicked, which setChecked does not emit, so these handlers need no test
    // of m_showing.
    connect(m_wholeTime, &QCheckBox::clicked, this, [this](bool checked) {
        m_choice.OnWholeTime(checked);
        ShowChoice();
    });
    connect(m_allTracks, &QCheckBox::clicked, this, [this](bool checked) {
        m_choice.OnAllTracks(checked);
        ShowChoice();
    });
    connect(m_allChannels, &QCheckBox::clicked, this, [this](bool checked) {
        m_choice.OnAllChannels(checked);
        ShowChoice();
    });
    // This signal also comes when the program selects rows. Without the test, ShowChoice would set
    // the first row and have the half-updated list read back into the choice.
    connect(m_tracks, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        ReadTracks();
        m_choice.OnTracksChanged();
        ShowChoice();
    });
    // Letting go of the last entry makes OnChannelsChanged turn all channels on, and ShowChoice
    // then hides the list.
    connect(m_channels, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        ReadChannels();
        m_choice.OnChannelsChanged();
        ShowChoice();
    });
    // ShowChoice has to run before accept, because accept reads the times back from the edits'
    // text.
    connect(selectAll, &QPushButton::clicked, this, [this] {
        m_choice.ChooseEverything();
        ShowChoice();
        accept();
    });
    ShowChoice();
}

// Without a view the function is empty; the choice tests for that and leaves times unsnapped. The
// returned function holds a plain pointer to the view, so it must not outlive it.
CMidiSelectionChoice::TSnap CMidiSelectionDialog::Snap() const
{
    if (!m_view)
        return {};
    CMidiView* view = m_view;
    return [view](std::int32_t time, std::int32_t reference) { return view->SnapTime(time, reference); };
}

void CMidiSelectionDialog::ShowTime(bool toEnd)
{
    const std::int32_t t = toEnd ? m_choice.to : m_choice.from;
    const QString text = t < 0 ? QString() : QString::fromStdString(m_choice.FormatTime(t));
    QLineEdit* edit = m_edits[toEnd ? 1 : 0];
    // Noted even when the text stays the same, so that a refused entry goes back to what the
    // choice last showed.
    m_accepted[toEnd ? 1 : 0] = text;
    // setText moves the cursor and drops the selection and undo history, so an unchanged text is
    // left alone.
    if (edit->text() != text) {
        // ShowChoice calls this with m_showing already set. Restoring the old value instead of
        // writing false keeps the guard up for the rest of its work.
        const bool was = m_showing;
        m_showing = true;
        edit->setText(text);
        m_showing = was;
    }
}

void CMidiSelectionDialog::ShowChoice()
{
    const bool was = m_showing;
    m_showing = true;
    ShowTime(false);
    ShowTime(true);
    m_wholeTime->setChecked(m_choice.wholeTime);
    m_allTracks->setChecked(m_choice.allTracks);
    for (int row = 0; row < m_tracks->count(); ++row)
        m_tracks->item(row)->setSelected(m_choice.chosenTracks[static_cast<std::size_t>(row)]);
    m_allChannels->setChecked(m_choice.allChannels);
    for (int row = 0; row < m_channels->count(); ++row)
        m_channels->item(row)->setSelected(m_choice.chosenChannels[static_cast<std::size_t>(row)]);
    // With all channels on no entry is chosen and the list has nothing to show. Unchecking the box
    // brings it back with the first entry selected.
    m_channels->setVisible(!m_choice.allChannels);
    m_showing = was;
}

void CMidiSelectionDialog::ReadTracks()
{
    for (int row = 0; row < m_tracks->count(); ++row)
        m_choice.chosenTracks[static_cast<std::size_t>(row)] = m_tracks->item(row)->isSelected();
}

void CMidiSelectionDialog::ReadChannels()
{
    for (int row = 0; row < m_channels->count(); ++row)
        m_choice.chosenChannels[static_cast<std::size_t>(row)] = m_channels->item(row)->isSelected();
}

// An accepted text changes the choice but does not call ShowChoice, so the text is not reformatted
// under the user's cursor. Snapping, limits and the track rules wait for OnLeft.
void CMidiSelectionDialog::OnTyped(bool toEnd)
{
    if (m_showing)
        return;
    const int end = toEnd ? 1 : 0;
    QLineEdit* edit = m_edits[end];
    if (m_choice.Type(toEnd, edit->text().toStdString())) {
        m_accepted[end] = edit->text();
        return;
    }
    // A text that names no time is taken back.
    ErrorBeep();
    // The guard keeps this setText from entering OnTyped again.
    m_showing = true;
    edit->setText(m_accepted[end]);
    m_showing = false;
    // With the whole text selected, the next key replaces it.
    edit->selectAll();
}

// Leave may also move the other end and change the tracks, so the whole choice is shown again and
// not just this edit. A refused text leaves both the choice and the controls as they were.
void CMidiSelectionDialog::OnLeft(bool toEnd)
{
    QLineEdit* edit = m_edits[toEnd ? 1 : 0];
    if (m_choice.Leave(toEnd, edit->text().toStdString(), Snap()))
        ShowChoice();
}

void CMidiSelectionDialog::OnScroll(bool toEnd, int action)
{
    QScrollBar* scroll = m_scrolls[toEnd ? 1 : 0];
    // The bar's upper arrow makes the time later.
    const bool up = action == QAbstractSlider::SliderSingleStepSub;
    const bool down = action == QAbstractSlider::SliderSingleStepAdd;
    // The signal comes before the bar takes over its new value, so a reset made here would be
    // overwritten; the timer runs it afterwards. Naming the bar as context drops the call if the
    // bar is destroyed first.
    QTimer::singleShot(0, scroll, [scroll] { scroll->setValue(1); });
    // Page steps and dragging change no time, but the bar is still centred again because the timer
    // is already set.
    if (!up && !down)
        return;
    // The model is reached through its first track. A division of 480 gives steps of 480 ticks; a
    // view grid of 120 replaces that with 120, while a grid of 1 leaves it.
    CMidi* midi = m_choice.tracks.empty() ? nullptr : m_choice.tracks.front()->GetMidi();
    std::int32_t step = midi && midi->GetDivision() > 0 ? midi->GetDivision() : kQuarterFallback;
    // The view's grid, where one is set; without snapping a step of one tick would be no use.
    if (m_view && m_view->GetSnapGrid() > 1)
        step = m_view->GetSnapGrid();
    m_choice.Step(toEnd, up, step, Snap());
    ShowChoice();
}

// The selection on focus is delayed because the mouse press that gives the focus would otherwise
// clear it again. Events are watched and not consumed: the base class result is returned, so the
// edits still handle them.
bool CMidiSelectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (int end = 0; end < 2; ++end) {
        if (watched != m_edits[end])
            continue;
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_edits[end], [edit = m_edits[end]] { edit->selectAll(); });
        else if (event->type() == QEvent::FocusOut)
            OnLeft(end == 1);
    }
    return QDialog::eventFilter(watched, event);
}

// An empty edit stands for an unset time and is skipped. The start is settled first, and
// ShowChoice may rewrite the end's text before the second pass reads it.
void CMidiSelectionDialog::accept()
{
    // OK takes the focus from an edit: its text counts as left, so a typed range is limited and whole time
    // follows it.
    for (bool toEnd : {false, true})
        if (!m_edits[toEnd ? 1 : 0]->text().isEmpty())
            OnLeft(toEnd);
    // Applied only once both ends are settled, and before the base class closes the dialog, so the
    // marks are in place when the caller continues.
    m_choice.Apply();
    QDialog::accept();
}
