// The commands of the MIDI overview: the clipboard, marking, deleting a track, snapping notes and paging.

#include "midiview/MidiOverView.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiClipboard.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/convert/MidiToScoreConverter.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr unsigned kCopy = 57634;
constexpr unsigned kCut = 57635;
constexpr unsigned kErase = 57632;
constexpr unsigned kPaste = 57637;
constexpr unsigned kSelectAll = 57642;
constexpr unsigned kDeleteTrack = 22460;
constexpr unsigned kMasterTrack = 32940;
constexpr unsigned kNextPage = 32808;
constexpr unsigned kPreviousPage = 32807;
constexpr unsigned kFirstSnap = 22401;
constexpr unsigned kLastSnap = 22410;

constexpr std::int32_t kStepCut = 44183;
constexpr std::int32_t kStepPaste = 44093;
constexpr std::int32_t kStepSnapNotes = 44198;

}  // namespace

CMidiClipboard& CMidiOverView::Clipboard()
{
    static CMidiClipboard clipboard;
    return clipboard;
}

void CMidiOverView::AfterClipboardEdit(COperationTransaction& transaction)
{
    // Parts linked to a score are refused by the clipboard: their edits go through the score.
    CMidiPart* part = GetMidiPart();
    if (part != nullptr && !part->IsLinked())
        part->ReassignInstrumentsFromProgramChanges(transaction);
}

bool CMidiOverView::Copy()
{
    CMidiPart* part = GetMidiPart();
    if (part == nullptr)
        return false;
    part->UpdateStateAll(true);
    return Clipboard().CopySelection(part);
}

bool CMidiOverView::CutOrErase(bool cut)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues)
        return false;
    transaction->Begin(kStepCut);
    part->UpdateStateAll(true);
    const bool done = cut ? Clipboard().CutSelection(part) : Clipboard().DeleteSelection(part);
    if (!done) {
        // The clipboard rolled its work back; nothing of the step stays.
        if (transaction->IsOpen())
            transaction->Abort();
        return false;
    }
    AfterClipboardEdit(*transaction);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

bool CMidiOverView::Paste()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues)
        return false;
    const std::int32_t time = std::max(midi->GetCurrentPosition(), 0);
    transaction->Begin(kStepPaste);
    const bool done = Clipboard().Paste(part, 1, time, Clipboard().GetFirstTrack(), CMidiClipboard::kMerge, false, false);
    if (!done) {
        if (transaction->IsOpen())
            transaction->Abort();
        return false;
    }
    AfterClipboardEdit(*transaction);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

void CMidiOverView::SelectAll()
{
    CMidi* midi = GetMidi();
    CMidiPart* part = GetMidiPart();
    if (midi == nullptr || part == nullptr)
        return;
    midi->UnmarkAll(true);
    part->MarkAll(true);
    UpdateAllViews(10);
}

CMidiTrack* CMidiOverView::GetSingleMarkedTrack() const
{
    CMidiPart* part = GetMidiPart();
    if (part == nullptr)
        return nullptr;
    CMidiTrack* marked = nullptr;
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        CMidiTrack* track = part->GetTrack(row);
        if (!track->IsMarked())
            continue;
        if (marked)
            return nullptr;
        marked = track;
    }
    return marked;
}

bool CMidiOverView::DeleteTrack()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    CMidiTrack* track = GetSingleMarkedTrack();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (track == nullptr || transaction == nullptr || !part->CanRemoveTrack(track))
        return false;
    const bool done = track->RemoveTrackOp(*transaction);
    UpdateAllViews(0);
    return done;
}

bool CMidiOverView::SnapNotes()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues || !part->HasSelection())
        return false;
    const std::int32_t grid = GetSnapGrid();
    CMidiToScoreConverter quantiser;
    quantiser.lengthMode = CMidiToScoreConverter::kLengthen;
    quantiser.tolerance = std::max(grid / 3, 1);
    quantiser.selectedOnly = 1;
    quantiser.transaction = transaction;
    transaction->Begin(kStepSnapNotes);
    // The quantiser moves the events whose state copies their mark.
    part->UpdateStateAll(true);
    for (int t = 0; t < part->GetTrackCount(); ++t)
        quantiser.QuantizeTrack(*part->GetTrack(t), grid, grid);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

void CMidiOverView::ShowNextPart(bool next)
{
    CMidi* midi = GetMidi();
    CMidiPart* part = GetMidiPart();
    if (midi == nullptr || part == nullptr)
        return;
    // On the last part (or the first) there is no other to show: the view keeps its part.
    CMidiPart* other = next ? midi->GetNextPart(part) : midi->GetPreviousPart(part);
    if (other == nullptr)
        return;
    SetMidiPart(other);
    OnUpdate(nullptr, 0, nullptr);
}

bool CMidiOverView::OnCommand(unsigned id)
{
    if (id >= kFirstSnap && id <= kLastSnap) {
        CMidiViewBase::OnCommand(id);
        SnapNotes();
        return true;
    }
    switch (id) {
    case kCopy:
        Copy();
        return true;
    case kCut:
    case kErase:
        CutOrErase(id == kCut);
        return true;
    case kPaste:
        Paste();
        return true;
    case kSelectAll:
        SelectAll();
        return true;
    case kDeleteTrack:
        DeleteTrack();
        return true;
    case kMasterTrack:
        m_showMaster = !m_showMaster;
        OnUpdate(nullptr, 0, nullptr);
        return true;
    case kNextPage:
    case kPreviousPage:
        ShowNextPart(id == kNextPage);
        return true;
    default:
        return CMidiViewBase::OnCommand(id);
    }
}

bool CMidiOverView::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    CMidiPart* part = GetMidiPart();
    const CMidi* midi = GetMidi();
    const bool written = GetDisplayMode() == kWrittenValues;
    switch (id) {
    case kCopy:
        ui.enabled = part && part->HasSelection();
        return true;
    case kCut:
    case kErase:
        ui.enabled = written && part && part->HasSelection();
        return true;
    case kPaste:
        ui.enabled = written && !Clipboard().IsEmpty();
        return true;
    case kSelectAll:
        ui.enabled = true;
        return true;
    case kDeleteTrack: {
        CMidiTrack* track = GetSingleMarkedTrack();
        ui.enabled = track && part->CanRemoveTrack(track);
        return true;
    }
    case kMasterTrack:
        ui.enabled = midi && midi->GetFileFormat() != 0;
        ui.checked = m_showMaster;
        return true;
    case kNextPage:
    case kPreviousPage:
        ui.enabled = true;
        return true;
    default:
        return CMidiViewBase::OnUpdateCommand(id, ui);
    }
}
