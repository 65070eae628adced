// Drags of a note's bar in the MIDI overview: its start, or its length from its last pixels, snapped to the grid.

#include "midiview/MidiOverView.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiPart.h"
#include "midi/ScoreRebuild.h"
#include "midiview/MidiRect.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kStepNoteStart = 44152;
constexpr std::int32_t kStepNoteDuration = 44153;
constexpr std::int32_t kStepNoteMove = 44154;

// Moves the note by `shift` ticks and lengthens it by `stretch` (played times follow written ones by the same
// amounts, so a note played shorter than written stays so).
bool ShiftNote(COperationTransaction& transaction, CMidiNote& note, std::int32_t shift, std::int32_t stretch)
{
    if (stretch != 0 && !note.ChangeLength(transaction, std::max(note.GetTiedChainDuration(0) + stretch, 1)))
        return false;
    return shift == 0 || note.MoveToTime(transaction, std::max(note.GetAbsoluteTime() + shift, 0));
}

}  // namespace

bool CMidiOverView::IsBusy() const
{
    return m_noteDrag.has_value() || CMidiViewBase::IsBusy();
}

void CMidiOverView::OnLButtonDown(QPoint client)
{
    if (!IsZoomMode() && !IsShuttleOn() && IsInContent(client) && GetDisplayMode() == kWrittenValues &&
        GetMidiPart() != nullptr) {
        OnSetCursor(client);
        CMidiRect* item = GetHoverItem();
        auto* piece = item ? dynamic_cast<CMidiNote*>(item->GetEvent()) : nullptr;
        auto* note = piece ? dynamic_cast<CMidiNote*>(piece->GetFirstPiece()) : nullptr;
        if (note != nullptr) {
            const QRect bar = ToClientRect(item->GetBounds());
            m_noteDrag = TNoteDrag{note, client.x() > bar.right() - kNoteEndGrip, client};
            setCursor(m_noteDrag->length ? Qt::SizeHorCursor : Qt::SizeAllCursor);
            return;
        }
    }
    CMidiViewBase::OnLButtonDown(client);
}

void CMidiOverView::DraggedPlace(const TNoteDrag& drag, QPoint client, std::int32_t& start,
                                 std::int32_t& length) const
{
    const CMidiNote& note = *drag.note;
    const std::int32_t oldStart = note.GetAbsoluteWrittenStart();
    const std::int32_t oldLength = note.GetTiedChainDuration(kWrittenValues);
    const int ticks = ToLogicalPoint(client).x() - ToLogicalPoint(drag.start).x();
    start = oldStart;
    length = oldLength;
    if (drag.length) {
        // The end follows the pointer to the grid; a note keeps at least one grid step (one tick without a grid).
        const std::int32_t end = SnapTime(oldStart + oldLength + ticks, oldStart + oldLength);
        length = std::max(end - oldStart, std::max(GetSnapGrid(), 1));
    } else {
        start = std::max(SnapTime(oldStart + ticks, oldStart), 0);
    }
}

bool CMidiOverView::MoveNote(CMidiNote& picked, std::int32_t start, std::int32_t length)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    auto* note = dynamic_cast<CMidiNote*>(picked.GetFirstPiece());
    if (part == nullptr || transaction == nullptr || note == nullptr || start < 0 || length < 1)
        return false;
    const std::int32_t shift = start - note->GetAbsoluteWrittenStart();
    const std::int32_t stretch = length - note->GetTiedChainDuration(kWrittenValues);
    if (shift == 0 && stretch == 0)
        return false;
    const std::int32_t step = shift != 0 && stretch != 0 ? kStepNoteMove : shift != 0 ? kStepNoteStart
                                                                                     : kStepNoteDuration;
    if (part->IsLinked())
        return RunLinkedEdit(step, [note, shift, stretch, step](COperationTransaction& local,
                                                                std::vector<CMidiMeasure*>& touched) {
            // The measures the note leaves and those it comes to are written again.
            CollectNoteChainMeasures(*note, touched);
            local.Begin(step);
            if (!ShiftNote(local, *note, shift, stretch)) {
                local.Abort();
                return false;
            }
            local.End();
            CollectNoteChainMeasures(*note, touched);
            return true;
        });
    transaction->Begin(step);
    if (!ShiftNote(*transaction, *note, shift, stretch)) {
        transaction->Abort();
        return false;
    }
    transaction->End();
    UpdateAllViews(0);
    return true;
}
