/*
 * Keeps the MIDI twin in step with structural and content changes of the score. New twins take the
 * id of their score object, are inserted into the MIDI model and then filled from the score. A
 * measure's twin needs the twins of both its column and its staff, so inserting either one offers
 * its measures to MidiSyncMeasureAttached, and whichever comes second completes the cell. Content
 * changes only mark a measure, and MidiSyncProcess later has the model work through its updates.
 * With sync off, none of this touches the twin.
 */
#include "midi/ScoreMidiSync.h"

#include "midi/Midi.h"
#include "midi/MidiDrumTrack.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/ModelDocument.h"

namespace {

// Null also while sync is off, so callers need only one test for both cases.
CMidi* TwinOf(const CScore* score)
{
    return score && IsScoreMidiSyncOn() ? dynamic_cast<CMidi*>(score->GetMidiPartner()) : nullptr;
}

CMidiPart* TwinOf(const CPart* part)
{
    return part && IsScoreMidiSyncOn() ? dynamic_cast<CMidiPart*>(part->GetMidiPartner()) : nullptr;
}

}  // namespace

void MidiSyncPartInserted(CPart& part)
{
    CScore* score = part.GetScore();
    CMidi* midi = TwinOf(score);
    if (!midi || part.GetMidiPartner())
        return;
    // The raw pointer is taken before the move, since the model owns the part from then on.
    auto created = std::make_unique<CMidiPart>(static_cast<std::int32_t>(part.GetId()), midi);
    CMidiPart* midiPart = created.get();
    if (!midi->InsertPart(score->IndexOfPart(&part), std::move(created)))
        return;
    // A part that could not be built is taken out again, so no half-filled twin stays in the
    // model.
    if (!BuildMidiPart(part, *midiPart))
        midi->RemovePart(midiPart, true);
    midi->EnsureTempo();
}

void MidiSyncStaffInserted(CStaff& staff)
{
    CMidiPart* midiPart = TwinOf(staff.GetPart());
    if (!midiPart || !staff.IsMainStaff() || staff.GetMidiPartner())
        return;
    // Tracks are counted one later than the non-ossia staves: staff 0 becomes track 1, staff 1
    // track 2.
    auto created = std::make_unique<CMidiTrack>(static_cast<std::int32_t>(staff.GetId()), midiPart, false);
    CMidiTrack* track = created.get();
    // The measures of the new staff come as they are attached.
    if (!midiPart->InsertTrack(1 + staff.GetNonOssiaIndex(), std::move(created)))
        return;
    // The link has to stand before the loop, because MidiSyncMeasureAttached looks the track up
    // through the staff. Measures whose column has no twin yet are passed over there and come with
    // their column.
    track->LinkScorePartner(&staff);
    track->SetOwnName(staff.GetName());
    for (int k = 0; k < staff.GetMeasureCount(); ++k) {
        if (CMeasure* measure = staff.GetMeasure(k))
            MidiSyncMeasureAttached(*measure);
    }
}

void MidiSyncColumnInserted(CSystem& column)
{
    CMidiPart* midiPart = TwinOf(column.GetPart());
    const int index = column.GetIndex();
    if (!midiPart || index < 0 || column.GetMidiPartner())
        return;
    CMidiSystem* system = midiPart->AppendSystem(static_cast<std::int32_t>(column.GetId()), index, false);
    // Linked before the loop for the same reason: the measures find their system through the
    // column.
    system->LinkScorePartner(&column);
    SetFromScoreSystem(column, *system);
    for (int s = 0; s < column.GetSlotCount(); ++s) {
        if (CMeasure* measure = column.GetMeasure(s))
            MidiSyncMeasureAttached(*measure);
    }
}

void MidiSyncMeasureAttached(CMeasure& measure)
{
    // A measure that already has a twin is left alone, so the staff and the column may both offer
    // it.
    if (!IsScoreMidiSyncOn() || measure.GetMidiPartner())
        return;
    const CSystem* column = measure.GetSystem();
    const CStaff* staff = measure.GetStaff();
    auto* system = column ? dynamic_cast<CMidiSystem*>(column->GetMidiPartner()) : nullptr;
    auto* track = staff ? dynamic_cast<CMidiTrack*>(staff->GetMidiPartner()) : nullptr;
    if (!system || !track || system->GetPart() != track->GetPart())
        return;
    if (CMidiMeasure* placeholder = system->GetMeasureOfTrack(track)) {
        // An occupied cell is given up only by a measure without a score partner; the twin of
        // another score measure stays.
        if (placeholder->GetScorePartner())
            return;
        track->RemoveMeasure(placeholder, true);  // one made for an empty cell gives way
    }
    auto created = std::make_unique<CMidiMeasure>(static_cast<std::int32_t>(measure.GetId()));
    CMidiMeasure* midiMeasure = created.get();
    if (!track->InsertMeasure(track->GetMeasurePositionFor(system), std::move(created), system))
        return;
    midiMeasure->LinkScorePartner(&measure);
    FillMidiMeasureFromScore(measure, *midiMeasure);
}

// Expects the score measures to stand in their new cells already, as the new twins are placed by
// the column and staff each measure reports. Either pointer may be null.
void MidiSyncMeasuresSwapped(CMeasure* first, CMeasure* second)
{
    if (!IsScoreMidiSyncOn())
        return;
    // Each twin leaves the cell it stood in for an empty measure of a fresh id, then each score measure gets its
    // twin anew in its new cell (taking the place of the empty one there), rendered from the score.
    for (CMeasure* measure : {first, second}) {
        CMidiMeasure* twin = measure ? measure->GetMidiMeasure() : nullptr;
        CMidiTrack* track = twin ? twin->GetTrack() : nullptr;
        CMidiSystem* system = twin ? twin->GetSystem() : nullptr;
        CMidi* midi = track ? track->GetMidi() : nullptr;
        if (!midi || !system)
            continue;
        // Read before the removal, so that the empty measure takes exactly the place the twin had.
        const int position = track->IndexOfMeasure(twin);
        track->RemoveMeasure(twin, true);
        track->InsertMeasure(position, std::make_unique<CMidiMeasure>(midi->NextObjectId()), system);
    }
    // A second loop is needed: both old twins must be gone before either measure is attached.
    // Otherwise the first measure would find its new cell still held by the second one's linked
    // twin and get none.
    for (CMeasure* measure : {first, second}) {
        if (measure)
            MidiSyncMeasureAttached(*measure);
    }
}

void MidiSyncSignatureChanged(CSystem& column)
{
    if (!TwinOf(column.GetPart()))
        return;
    // Columns under one signature share the same object, so comparing pointers finds the whole
    // run. If columns 2 to 5 share it and column 4 is given, the walk goes back to 2 and the loop
    // below ends with each at 6.
    const CTimeSignatureChunk* signature = column.GetTimeSignature();
    CSystem* first = &column;
    while (first->GetPrevious() && first->GetPrevious()->GetTimeSignature() == signature)
        first = first->GetPrevious();
    CSystem* each = first;
    for (; each && each->GetTimeSignature() == signature; each = each->GetNext()) {
        if (auto* system = dynamic_cast<CMidiSystem*>(each->GetMidiPartner()))
            SetFromScoreSystem(*each, *system);
        each->UpdateMeasures();
    }
    // The twin of the next column keeps its signature; whether it shows it with an event of its own depends on
    // the one before, which may have changed.
    if (auto* next = each ? dynamic_cast<CMidiSystem*>(each->GetMidiPartner()) : nullptr)
        SetFromScoreSystem(*each, *next);
}

void MidiSyncDrumTrackChanged(CScore& score)
{
    // A score without a drum part passes null on as the drum part.
    if (CMidi* midi = TwinOf(&score))
        SetMidiDrumPart(*midi, TwinOf(score.GetDrumPart()));
}

void MidiSyncDefaultTempoChanged(CScore& score)
{
    CMidi* midi = TwinOf(&score);
    CMidiTrack* first = midi ? midi->GetFirstTrack() : nullptr;
    if (!first || !first->GetFirstMeasure())
        return;
    // Comes before the search, which needs the default tempo event to be there; it is looked for
    // in the first measure of the first track.
    midi->EnsureTempo();
    auto* tempo = dynamic_cast<CMidiTempo*>(first->GetFirstMeasure()->FindEventById(midi->GetDefaultTempoId()));
    if (!tempo)
        return;
    int beat = 4;
    int dots = 0;
    int rate = 120;
    score.GetDefaultTempo(beat, dots, rate);
    // The score keeps its rate per beat unit, the MIDI event per quarter, hence the conversion.
    tempo->SetBpm(TempoToQuarterBpm(beat, dots, rate));
}

void MidiSyncMeasureChanged(const CMeasure* measure)
{
    if (!IsScoreMidiSyncOn())
        return;
    // Nothing is rendered here; the mark waits for the next update run.
    if (CMidiMeasure* twin = measure ? measure->GetMidiMeasure() : nullptr)
        twin->MarkForRebuild(false);
}

// To be called once the edits are done. A model without a score is left as it is.
void MidiSyncProcess(CModelDocument* document)
{
    // A twin not built yet has nothing to catch up on: it is built from the score as the edits left it.
    if (CMidi* midi = document ? document->GetBuiltMidi() : nullptr; midi && midi->GetScore() && IsScoreMidiSyncOn())
        midi->ProcessUpdates(true);
}
