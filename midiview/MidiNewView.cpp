/*
 * Fills a list with the tracks or parts that suit the chosen kind of view and keeps m_chosen equal
 * to the list's current row. A new kind from the combo box goes through SetKind, which reads the
 * controls, picks a starting track and fills the list again. A new row only runs ReadControls. The
 * dialog creates no view itself: the caller reads the kind and the track from it.
 */
#include "midiview/MidiNewView.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/Controls.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr int kKindCombo = 20889;
constexpr int kItemList = 20890;

QVariant TrackData(CMidiTrack* track)
{
    // Stored as a plain void pointer, the exact type that TrackOf asks the variant for before
    // casting back.
    return QVariant::fromValue(static_cast<void*>(track));
}

CMidiTrack* TrackOf(const QListWidgetItem* item)
{
    return item ? static_cast<CMidiTrack*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

CMidiNewView::CMidiNewView(CParlivento4Doc& document, int kind, QWidget* parent)
    : QDialog(parent), m_document(document), m_kind(kind)
{
    setWindowTitle(QStringLiteral("New MIDI View"));
    m_kinds = new QComboBox;
    platform::SetControlId(m_kinds, kKindCombo);
    m_kinds->addItems({QStringLiteral("Piano Roll View"), QStringLiteral("Event List View"), QStringLiteral("Overview"),
                       QStringLiteral("Karaoke View")});
    m_list = new QListWidget;
    platform::SetControlId(m_list, kItemList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    platform::SetControlId(m_ok, 1);
    platform::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ReadControls();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_kinds);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // The signals are connected only at the end, so setting the index here does not start SetKind
    // while the list is still unfilled.
    m_kinds->setCurrentIndex(m_kind);
    ReadControls();
    m_chosen = InitialTrack(m_kind);
    FillList();
    connect(m_kinds, &QComboBox::currentIndexChanged, this, [this](int index) { SetKind(index); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { ReadControls(); });
}

void CMidiNewView::SetKind(int kind)
{
    if (m_kinds->currentIndex() != kind) {
        m_kinds->setCurrentIndex(kind);  // runs this again through the combo box
        return;
    }
    ReadControls();
    // Replaces what ReadControls has just taken from the old list, so a change of kind starts from
    // the initial track and not from the row selected before.
    m_chosen = InitialTrack(m_kind);
    FillList();
}

void CMidiNewView::ReadControls()
{
    // The combo box reports -1 when nothing is current, which counts as kind 0.
    m_kind = std::max(m_kinds->currentIndex(), 0);
    const int row = m_list->currentRow();
    // Without a current row m_chosen stays as it was; FillList still needs it to find the track
    // after emptying the list.
    if (row >= 0)
        m_chosen = TrackOf(m_list->item(row));
}

CMidiTrack* CMidiNewView::InitialTrack(int kind) const
{
    CMidi* midi = m_document.GetMidi();
    if (midi == nullptr)
        return nullptr;
    // The piano roll passes over master tracks, the other kinds take the very first track. If a
    // file has only a master track, the piano roll gets null here and FillList falls back to the
    // first row.
    for (CMidiTrack* track = midi->GetNextTrack(nullptr); track; track = midi->GetNextTrack(track))
        if (!track->IsMaster() || (kind >= kEventList && kind <= kKaraoke))
            return track;
    return nullptr;
}

void CMidiNewView::FillList()
{
    CMidi* midi = m_document.GetMidi();
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    if (midi) {
        for (int p = 0; p < midi->GetPartCount(); ++p) {
            CMidiPart* part = midi->GetPart(p);
            if (m_kind == kOverview) {
                // A part without tracks has no track 0 to stand for it, so it gets no row.
                if (part->GetTrackCount() == 0)
                    continue;
                auto* item = new QListWidgetItem(QString::fromStdString(part->GetDisplayName(false)), m_list);
                item->setData(Qt::UserRole, TrackData(part->GetTrack(0)));
                if (part->GetTrack(0) == m_chosen)
                    m_list->setCurrentItem(item);
                continue;
            }
            for (int t = 0; t < part->GetTrackCount(); ++t) {
                CMidiTrack* track = part->GetTrack(t);
                // Master tracks: only the first part's, and for the piano roll only of a format-0 file.
                if (track->IsMaster() && (p != 0 || (m_kind == kPianoRoll && midi->GetFileFormat() != 0)))
                    continue;
                auto* item = new QListWidgetItem(QString::fromStdString(track->GetDisplayName(false)), m_list);
                // The track is stored before the item can become current, because setCurrentItem
                // runs ReadControls through the signal and that reads this data.
                item->setData(Qt::UserRole, TrackData(track));
                if (track == m_chosen)
                    m_list->setCurrentItem(item);
            }
        }
    }
    // The wanted track may not be among the rows; the first row then takes its place.
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Read back from the list, so the result is a listed track, or null when the list is empty.
    m_chosen = m_list->currentRow() >= 0 ? TrackOf(m_list->currentItem()) : nullptr;
    m_list->setUpdatesEnabled(true);
    // For karaoke the list is filled but cannot be used, so the track chosen above stands.
    m_list->setEnabled(m_kind != kKaraoke);
    // Only the overview has a view in this program.
    m_ok->setEnabled(m_kind == kOverview);
}
