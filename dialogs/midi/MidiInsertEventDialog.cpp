/*
 * Asks for the kind, track and time of a new event and holds the answers for the caller. The
 * constructor fills the lists and shows the given time in the part's format. On OK, accept reads
 * the controls back and checks them before it changes the members that the getters return.
 */
#include "dialogs/midi/MidiInsertEventDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/midi/ErrorBeep.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/DialogControls.h"

// A negative time starts at 0. If the track is null or not in the part, the first track stays
// chosen.
CMidiInsertEventDialog::CMidiInsertEventDialog(CMidiPart& part, CMidiTrack* track, std::int32_t time,
                                               QWidget* parent)
    : QDialog(parent), m_part(part), m_track(track), m_time(std::max(time, 0))
{
    setWindowTitle(QStringLiteral("Insert Event"));
    setProperty("dialogId", kDialogId);
    m_kinds = platform::WithControlId(new QComboBox, kKind);
    // Items follow the enum's order, because accept casts the row straight back to the kind.
    for (int k = 0; k < kNewMidiEventKinds; ++k)
        m_kinds->addItem(QString::fromUtf8(NewMidiEventName(static_cast<TNewMidiEvent>(k))));
    m_tracks = platform::WithControlId(new QComboBox, kTrack);
    for (int t = 0; t < part.GetTrackCount(); ++t) {
        m_tracks->addItem(QString::fromStdString(part.GetTrack(t)->GetDisplayName(false)));
        if (part.GetTrack(t) == track)
            m_tracks->setCurrentIndex(t);
    }
    m_timeEdit = platform::WithControlId(new QLineEdit(QString::fromStdString(part.FormatTime(m_time))), kTime);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Event:"), m_kinds);
    form->addRow(QStringLiteral("T&rack:"), m_tracks);
    form->addRow(QStringLiteral("&Time:"), m_timeEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CMidiInsertEventDialog::accept()
{
    const std::int32_t time = m_part.ParseTime(m_timeEdit->text().toStdString());
    const int row = m_tracks->currentIndex();
    // Checked before any member is written, so a refused OK leaves the earlier values in place.
    if (time < 0 || row < 0 || row >= m_part.GetTrackCount()) {
        // A time the part cannot name, or no track: the user corrects it.
        ErrorBeep();
        m_timeEdit->setFocus();
        m_timeEdit->selectAll();
        return;
    }
    m_time = time;
    m_track = m_part.GetTrack(row);
    m_kind = static_cast<TNewMidiEvent>(std::max(m_kinds->currentIndex(), 0));
    QDialog::accept();
}
