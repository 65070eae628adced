// The settings dialogs of every MIDI view and the edits they end in.

#include "midiview/MidiViewBase.h"

#include "midiview/MidiEventDialog.h"

#include "dialogs/midi/MidiSettingsDialogs.h"
#include "midi/Midi.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrackEvent.h"
#include "undo/OperationTransaction.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr std::int32_t kStepColumnSettings = 44069;
constexpr std::int32_t kStepFileSettings = 44201;

// The column takes what the dialog changed of its metre, key and tempo; false when a change fails.
bool ApplyColumnSettings(COperationTransaction& transaction, CMidiSystem& system, const TMidiSettings& settings)
{
    // Read afresh from the column, so that only real differences enter the transaction: going from
    // 4/4 to 3/4 with the same key and tempo changes the metre alone.
    const TMidiSettings opened = ReadColumnSettings(system);
    if (settings.numerator != opened.numerator || settings.denominator != opened.denominator) {
        system.SetTimeSignature(transaction, settings.numerator, settings.denominator);
        // A MIDI-only column keeps its new metre in a file through a time-signature event of its own.
        CMidiMeasure* first = system.GetFirstMeasure();
        // A column with a score partner, without a measure or with such an event already skips
        // this and still counts as successful.
        if (!system.GetScorePartner() && first && !system.GetTimeSignatureEvent() &&
            !CreateEventWithUndo(transaction, first, 0, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaTimeSignature))
            return false;
    }
    if ((settings.key != opened.key || settings.mode != opened.mode) &&
        !system.SetKeySignatureOp(transaction, settings.key, settings.mode))
        return false;
    // An unchanged tempo is a success, not a failure.
    return settings.bpm == opened.bpm || system.SetTempo(transaction, settings.bpm);
}

// Ends the step, or takes it back when a change failed.
void EndStep(COperationTransaction& transaction, bool done)
{
    // Each Begin in this file is closed here, by exactly one of the two calls.
    if (done)
        transaction.End();
    else
        transaction.Abort();
}

}  // namespace

// The result tells whether the dialog was accepted, not whether the changes held: a step that was
// taken back also returns true, after the views are updated.
bool CMidiViewBase::EditColumnSettings(CMidiSystem& system)
{
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (transaction == nullptr)
        return false;
    CMidiSystemDialog dialog(system, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    transaction->Begin(kStepColumnSettings);
    EndStep(*transaction, ApplyColumnSettings(*transaction, system, dialog.GetSettings()));
    UpdateAllViews(0);
    return true;
}

bool CMidiViewBase::EditFileSettings()
{
    CMidi* midi = GetMidi();
    CMidiPart* part = GetMidiPart();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (transaction == nullptr || part == nullptr)
        return false;
    CMidiFileDialog dialog(*part, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TMidiSettings settings = dialog.GetSettings();
    transaction->Begin(kStepFileSettings);
    // Stays true for a part without systems, so the division can still be changed.
    bool done = true;
    if (CMidiSystem* first = part->GetFirstSystem())
        done = ApplyColumnSettings(*transaction, *first, settings);
    // Skipped once the column settings have failed, since the whole step is then taken back.
    if (done && settings.division != midi->GetDivision())
        done = midi->ChangeDivisionWithUndo(*transaction, settings.division);
    EndStep(*transaction, done);
    // The names the score gives its instruments' programs follow the chosen set.
    if (CScore* score = midi->GetScore(); score && done) {
        // This happens after the step has ended and is no part of it, so the document has to be
        // marked modified explicitly.
        CInstrumentTemplateTable& templates = score->GetInstrumentTemplates();
        if (templates.GetInstrumentNameSet() != settings.nameSet) {
            templates.SetInstrumentNameSet(settings.nameSet);
            if (CParlivento4Doc* document = GetDocument())
                document->SetModifiedFlag(true);
        }
    }
    UpdateAllViews(0);
    return true;
}

bool CMidiViewBase::EditEvent(CMidiTrackEvent& event)
{
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (transaction == nullptr)
        return false;
    CMidiEventDialog dialog(event, *transaction, this);
    // The dialog gets the transaction and applies changes itself, so its count of applied changes
    // decides about the update and the exec result is ignored. True means only that the dialog was
    // shown.
    dialog.exec();
    if (dialog.GetAppliedCount() > 0)
        UpdateAllViews(0);
    return true;
}
