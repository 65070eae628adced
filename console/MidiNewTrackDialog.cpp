/*
 * Lets the user pick the track to record into and, if wanted, a second track with a split note;
 * outside recording mode only the first list is shown. The choice lives in m_track and
 * m_secondTrack, and the lists are views of it that FillLists rebuilds from the model. While the
 * second track is switched off, UpdateSecond keeps it equal to the first. AddTrack changes the
 * model through the document's transaction, makes the new track the choice and then refills the
 * lists and refreshes the views.
 */
#include "console/MidiNewTrackDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/instruments/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/DialogControls.h"
#include "platform/Strings.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr unsigned kNewTrackName = 44187;  // "new track"

CMidiTrack* TrackOf(const QListWidgetItem* item)
{
    // The cast mirrors FillLists, which stores the track as void* in the item's user data. The
    // item does not own the track.
    return item ? static_cast<CMidiTrack*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void SelectTrack(QListWidget& list, const CMidiTrack* track)
{
    // Selecting from code must not reach the itemSelectionChanged handlers, which would write the
    // selection back into m_track or m_secondTrack. A null track, or one without a row, leaves the
    // list with no selection.
    const QSignalBlocker block(&list);
    list.clearSelection();
    for (int row = 0; row < list.count(); ++row)
        if (TrackOf(list.item(row)) == track) {
            list.setCurrentRow(row);
            return;
        }
}

}  // namespace

CMidiNewTrackDialog::CMidiNewTrackDialog(CParlivento4Doc& document, bool recording, QWidget* parent)
    : QDialog(parent), m_document(document), m_recording(recording)
{
    setProperty("dialogId", 347);
    setWindowTitle(QStringLiteral("Recording Track"));
    auto* grid = new QGridLayout;
    auto* trackLabel = platform::WithControlId(new QLabel(QStringLiteral("Record into &track:")), kTrackLabel);
    auto* secondLabel = platform::WithControlId(new QLabel(QStringLiteral("&Second track:")), kSecondLabel);
    auto* noteLabel = platform::WithControlId(new QLabel(QStringLiteral("Split at &note:")), kNoteLabel);
    auto* secondHint =
        platform::WithControlId(new QLabel(QStringLiteral("Keys above the note go to the second track.")), kSecondLabel2);
    m_tracks = platform::WithControlId(new QListWidget, kTrackList);
    m_seconds = platform::WithControlId(new QListWidget, kSecondList);
    m_second = platform::WithControlId(new QCheckBox(QStringLiteral("Use a s&econd track")), kSecondTrackOn);
    m_notes = platform::WithControlId(new QComboBox, kNote);
    m_name = platform::WithControlId(new QLineEdit(QString::fromStdString(platform::LoadString(kNewTrackName))), kName);
    auto* add = platform::WithControlId(new QPushButton(QStringLiteral("&New Track")), kAddTrack);
    trackLabel->setBuddy(m_tracks);
    secondLabel->setBuddy(m_seconds);
    noteLabel->setBuddy(m_notes);
    grid->addWidget(trackLabel, 0, 0);
    grid->addWidget(secondLabel, 0, 1);
    grid->addWidget(m_tracks, 1, 0);
    grid->addWidget(m_seconds, 1, 1);
    grid->addWidget(m_second, 2, 0);
    grid->addWidget(noteLabel, 2, 1);
    grid->addWidget(secondHint, 3, 0);
    grid->addWidget(m_notes, 3, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(add);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (m_recording) {
        trackLabel->hide();
        FillInstrumentList(*m_notes, false, 0);
        // The row is counted down from 127, so note 60 is looked for at row 67; the list is
        // expected to run from the highest note to the lowest.
        m_notes->setCurrentIndex(127 - m_note);
    } else {
        // Drum-kit mode: the track list alone, over the room of both lists.
        for (QWidget* widget : {static_cast<QWidget*>(secondLabel), static_cast<QWidget*>(noteLabel),
                                static_cast<QWidget*>(secondHint), static_cast<QWidget*>(m_notes),
                                static_cast<QWidget*>(m_second), static_cast<QWidget*>(m_seconds)})
            widget->hide();
        grid->removeWidget(m_tracks);
        grid->addWidget(m_tracks, 1, 0, 1, 2);
    }
    // Without a track, the model's first track (a format-1 file's master track skipped).
    if (CMidi* midi = m_document.GetMidi()) {
        // This applies the same test as FillLists, so the track chosen here has a row to select.
        // In format 0 a single track holds everything, so it is accepted even when it counts as
        // master.
        for (CMidiTrack* track = midi->GetNextTrack(nullptr); track; track = midi->GetNextTrack(track))
            if (midi->GetFileFormat() == 0 || !track->IsMaster()) {
                m_track = track;
                break;
            }
    }
    m_secondTrack = m_track;
    FillLists();
    UpdateSecond();

    connect(m_tracks, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_tracks->selectedItems();
        // The user can also clear the selection, which makes the track null; AddTrack then looks
        // for a place by itself.
        m_track = chosen.isEmpty() ? nullptr : TrackOf(chosen.front());
        UpdateSecond();
    });
    connect(m_seconds, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_seconds->selectedItems();
        m_secondTrack = chosen.isEmpty() ? nullptr : TrackOf(chosen.front());
    });
    // The activated signal comes only from the user, so setting the index from code leaves m_note
    // alone. The note is taken from the item data, not from the row.
    connect(m_notes, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_note = m_notes->itemData(index).toInt(); });
    connect(m_second, &QCheckBox::toggled, this, [this](bool on) {
        // The flag has to be stored first because UpdateSecond decides by it.
        m_secondOn = on;
        UpdateSecond();
    });
    connect(add, &QPushButton::clicked, this, [this] { AddTrack(); });
}

std::string CMidiNewTrackDialog::GetName() const
{
    return m_name->text().toStdString();
}

void CMidiNewTrackDialog::FillLists()
{
    CMidi* midi = m_document.GetMidi();
    for (QListWidget* list : {m_tracks, m_seconds}) {
        // Muted so that emptying and refilling the list cannot change m_track and m_secondTrack,
        // from which the selection is restored at the end.
        const QSignalBlocker block(list);
        list->clear();
        if (!midi)
            continue;
        for (CMidiTrack* track = midi->GetNextTrack(nullptr); track; track = midi->GetNextTrack(track)) {
            if (midi->GetFileFormat() != 0 && track->IsMaster())
                continue;
            auto* item = new QListWidgetItem(QString::fromStdString(track->GetDisplayName(midi->GetPartCount() == 1)));
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
            // The item was made without a parent; from here on the list owns it and deletes it at
            // the next clear.
            list->addItem(item);
        }
    }
    SelectTrack(*m_tracks, m_track);
    SelectTrack(*m_seconds, m_secondTrack);
}

void CMidiNewTrackDialog::UpdateSecond()
{
    m_notes->setEnabled(m_secondOn);
    m_seconds->setEnabled(m_secondOn);
    if (!m_secondOn) {
        // The second track's own choice is dropped here, so switching the option on again starts
        // from the first track and not from the earlier second one.
        m_secondTrack = m_track;
        SelectTrack(*m_seconds, m_track);
    }
}

bool CMidiNewTrackDialog::AddTrack()
{
    CMidi* midi = m_document.GetMidi();
    COperationTransaction* transaction = m_document.GetTransaction();
    // Up to the AddTrack call below, a false result means that neither the model nor the choice
    // was touched.
    if (!midi || !transaction)
        return false;
    // The new track goes behind the chosen one. Without a choice the track that GetPreviousTrack
    // gives for null takes its place, and a model without such a track falls back to its last
    // part.
    CMidiTrack* after = m_track ? m_track : midi->GetPreviousTrack(nullptr);
    CMidiPart* part = after ? after->GetPart() : (midi->GetPartCount() ? midi->GetPart(midi->GetPartCount() - 1) : nullptr);
    if (!part)
        return false;
    // The index is counted within the part: behind a track at index 2 the new one gets 3, and
    // without a neighbour it goes to the end.
    const int index = after ? part->GetTrackIndex(after) + 1 : part->GetTrackCount();
    CMidiTrack* track = CMidiPart::AddTrack(*transaction, part, index, GetName());
    if (!track)
        return false;
    // The choice is changed before FillLists, which selects whatever these two pointers name. With
    // the second track switched on, its own choice stays and only the first moves to the new
    // track.
    m_track = track;
    if (!m_secondOn)
        m_secondTrack = track;
    FillLists();
    m_document.UpdateMidiViews(nullptr, 0, nullptr);
    if (CParlivento4App* app = GetApp())
        app->UpdateAllDocuments();
    return true;
}
