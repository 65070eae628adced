/*
 * Renames a track or appends a new one from a small modal form, both through the transaction
 * handed in. OK passes the typed text to RenameMidiTrack; the add button gives it to
 * CMidiPart::AddTrack instead and closes the dialog itself. Either way m_track ends as the track
 * the caller reads back. Cancel records nothing.
 */
#include "dialogs/midi/MidiTrackDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/DialogControls.h"
#include "score/Staff.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kStepRename = 44133;

// Selects the whole text whenever the edit gets the focus.
class CSelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter sees the focus event before the edit does, and the mouse press that gave the
    // focus would still place the cursor and drop a selection made now. The zero timer selects
    // after that; with the edit as its context, the call lapses if the edit is gone by then.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool RenameMidiTrack(CMidiTrack& track, COperationTransaction& transaction, const std::string& name)
{
    // The cast gives null both for a missing partner and for one that is no staff; the track's own
    // name then counts.
    auto* staff = dynamic_cast<CStaff*>(track.GetScorePartner());
    if (name == (staff ? staff->GetName() : track.GetName()))
        return false;
    // Begun after the comparison, so that an unchanged name leaves no step behind.
    transaction.Begin(kStepRename);
    bool done = true;
    if (staff)
        staff->SetNamesWithUndo(transaction, name, staff->CopyAbbreviation());
    else
        done = track.SetName(transaction, name);
    // Only the track branch can clear the flag; the staff branch reports no result.
    if (!done) {
        transaction.Abort();
        return false;
    }
    transaction.End();
    return true;
}

CMidiTrackDialog::CMidiTrackDialog(CMidiTrack& track, COperationTransaction& transaction, QWidget* parent)
    : QDialog(parent), m_track(&track), m_transaction(&transaction)
{
    setWindowTitle(QStringLiteral("Track"));
    setProperty("dialogId", kDialogId);
    m_name = platform::WithControlId(new QLineEdit(QString::fromStdString(track.GetName())), kName);
    // An event filter is not owned by the object it watches, so the dialog is made its parent and
    // frees it.
    m_name->installEventFilter(new CSelectOnFocus(this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_name);
    // Controls the dialog keeps disabled: they carry nothing to the result.
    auto* unusedEdit = platform::WithControlId(new QLineEdit, kUnusedEdit);
    auto* unusedScroll = platform::WithControlId(new QScrollBar(Qt::Vertical), kUnusedScroll);
    auto* unusedLabel = platform::WithControlId(new QLabel(QStringLiteral("Number:")), kUnusedStatic);
    auto* unused = new QHBoxLayout;
    unused->addWidget(unusedEdit);
    unused->addWidget(unusedScroll);
    form->addRow(unusedLabel, unused);

    auto* add = platform::WithControlId(new QPushButton(QStringLiteral("&Add Track")), kAddTrack);
    auto* view0 = platform::WithControlId(new QPushButton(QStringLiteral("&Piano Roll")), kOpenView0);
    auto* view1 = platform::WithControlId(new QPushButton(QStringLiteral("&Event List")), kOpenView1);
    auto* ok2 = platform::WithControlId(new QPushButton(QStringLiteral("&Close")), kOkToo);
    auto* ok3 = platform::WithControlId(new QPushButton(QStringLiteral("&Done")), kOkAlso);
    const CMidi* midi = track.GetMidi();
    // Format 0 of the MIDI file standard holds a single track, so there is nothing to add to.
    add->setEnabled(midi && midi->GetFileFormat() != 0 && !track.GetPart()->IsLinked());
    // Views of these kinds do not exist in this program.
    view0->setEnabled(false);
    view1->setEnabled(false);
    // The element type is spelled out because pointers to different widget classes would not
    // deduce to one list type.
    for (QWidget* control : std::initializer_list<QWidget*>{ok2, ok3, unusedEdit, unusedScroll, unusedLabel})
        control->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add, view0, view1, ok2, ok3})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(platform::OkCancelButtons(*this));
    connect(add, &QPushButton::clicked, this, [this] { AddTrack(); });
}

void CMidiTrackDialog::AddTrack()
{
    CMidiPart* part = m_track->GetPart();
    const CMidi* midi = m_track->GetMidi();
    if (!part || !midi || midi->GetFileFormat() == 0)
        return;
    // The step "Add midi track"; the new track carries the typed name, so no rename follows.
    CMidiTrack* added = CMidiPart::AddTrack(*m_transaction, part, part->GetTrackCount(), m_name->text().toStdString());
    if (!added)
        return;
    // The base accept is called directly: the override would send the typed name through
    // RenameMidiTrack as well.
    m_track = added;
    QDialog::accept();
}

void CMidiTrackDialog::accept()
{
    // The result is not looked at, so an unchanged name also closes the dialog as accepted.
    RenameMidiTrack(*m_track, *m_transaction, m_name->text().toStdString());
    QDialog::accept();
}
