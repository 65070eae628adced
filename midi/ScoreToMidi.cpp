// The full build of the score's MIDI twin, and the model's attachment to its score.

#include "midi/ScoreToMidi.h"

#include <utility>
#include <vector>

#include "midi/DurationMidiGroups.h"
#include "midi/HeldChainEnds.h"
#include "midi/Midi.h"
#include "midi/MidiDrumTrack.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/SpanMidiGroups.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

constexpr int kClocksPerClick = 120;
constexpr int kThirtySecondsPerQuarter = 8;

CMidi* MidiOfPart(const CMidiPart& part)
{
    return part.GetMidi();
}

}  // namespace

// ---- The model's attachment ----

CScore* CMidi::GetScore() const
{
    return dynamic_cast<CScore*>(GetScorePartner());
}

void CMidi::AttachScore(CScore* score)
{
    StopPlaybackForEdit();
    if (score && GetScore() == score)
        return;
    LinkScorePartner(score);
    if (!score)
        return;
    if (score->GetDocument() && score->GetDocument() != m_document)
        SetDocument(score->GetDocument());
    for (int port = 0; port < kPortCount && port < CScore::kPortCount; ++port) {
        SetPortVolumeLeft(score->GetPortVolumeLeft(port), port);
        SetPortVolumeRight(score->GetPortVolumeRight(port), port);
    }
    SetScoreMidiSync(true);
    BuildMidiFromScoreOrClear(*score, *this);
}

void CMidi::DetachScore()
{
    RemoveAllParts();
    Unlink();
}

void CMidi::EnsureTempo()
{
    const CScore* score = GetScore();
    CMidiTrack* first = GetFirstTrack();
    CMidiMeasure* firstMeasure = first ? first->GetFirstMeasure() : nullptr;
    if (!score || !firstMeasure)
        return;  // without a score the model keeps the tempi of its file
    CMidiTrackEvent* tempo = m_defaultTempoId ? firstMeasure->FindEventById(m_defaultTempoId) : nullptr;
    for (int i = 1; !tempo && m_defaultTempoId && i < first->GetMeasureCount(); ++i)
        tempo = first->GetMeasureByIndex(i)->FindEventById(m_defaultTempoId);
    if (!tempo) {
        auto* created = new CMidiTempo(NextObjectId());
        m_defaultTempoId = created->GetId();
        int beat = 4;
        int dots = 0;
        int rate = 120;
        score->GetDefaultTempo(beat, dots, rate);
        created->SetBpm(TempoToQuarterBpm(beat, dots, rate));
        created->SetTimes(0, 0);
        firstMeasure->AddEvent(created);
        firstMeasure->InsertEventSorted(created, nullptr);  // the first event of the part
        return;
    }
    tempo->SetTimes(0, 0);
    if (tempo->GetMeasure() != firstMeasure) {
        tempo->Detach(tempo->GetMeasure(), false);
        firstMeasure->AddEvent(tempo);
    } else {
        firstMeasure->InsertEventSorted(tempo, nullptr);
    }
}

void CMidi::ProcessUpdates(bool renderGroups)
{
    for (const auto& part : m_parts)
        part->GetUpdateQueue().Process(renderGroups);
}

// ---- Whole model ----

bool BuildMidiFromScore(CScore& score, CMidi& midi)
{
    midi.RemoveAllParts();
    if (score.GetPartCount() == 0)
        return false;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        CPart* part = score.GetPart(i);
        auto created = std::make_unique<CMidiPart>(static_cast<std::int32_t>(part->GetId()), &midi);
        CMidiPart* midiPart = created.get();
        if (!midi.InsertPart(i, std::move(created)) || !BuildMidiPart(*part, *midiPart))
            return false;
        // The score's drum part plays the automatic drum track.
        if (part == score.GetDrumPart())
            SetMidiDrumPart(midi, midiPart);
    }
    midi.EnsureTempo();
    return true;
}

bool BuildMidiFromScoreOrClear(CScore& score, CMidi& midi)
{
    if (BuildMidiFromScore(score, midi))
        return true;
    midi.RemoveAllParts();
    return false;
}

bool BuildMidiPart(CPart& part, CMidiPart& midiPart)
{
    midiPart.Reset();
    midiPart.LinkScorePartner(&part);
    midiPart.SetName(part.GetName());
    const CSystemManager* grid = part.GetSystemManager();
    if (!grid)
        return false;
    for (int k = 0; k < grid->GetSystemCount(); ++k) {
        CSystem* column = grid->GetSystem(k);
        CMidiSystem* system = midiPart.AppendSystem(static_cast<std::int32_t>(column->GetId()), k, false);
        system->LinkScorePartner(column);
        SetFromScoreSystem(*column, *system);
    }
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        CStaff* staff = grid->GetStaff(s);
        if (!staff->IsMainStaff())
            continue;  // ossia staves have no MIDI twin
        auto created = std::make_unique<CMidiTrack>(static_cast<std::int32_t>(staff->GetId()), &midiPart, false);
        CMidiTrack* track = created.get();
        if (!midiPart.AppendTrack(std::move(created)) || !BuildMidiTrack(*staff, *track))
            return false;
    }
    return true;
}

bool BuildMidiTrack(CStaff& staff, CMidiTrack& track)
{
    track.LinkScorePartner(&staff);
    track.SetOwnName(staff.GetName());
    CMidiPart* part = track.GetPart();
    CMidi* midi = part ? MidiOfPart(*part) : nullptr;
    if (!part || !midi)
        return false;
    const int columns = part->GetSystemCount();
    // An empty cell (a measure deleted and not yet replaced) leaves the track's slot of that column empty, as the
    // deletion of a measure does to a twin kept in step.
    std::vector<std::pair<CMeasure*, CMidiMeasure*>> cells;
    for (int k = 0; k < columns; ++k) {
        CMeasure* measure = staff.GetMeasure(k);
        if (!measure)
            continue;
        auto created = std::make_unique<CMidiMeasure>(static_cast<std::int32_t>(measure->GetId()));
        CMidiMeasure* midiMeasure = created.get();
        if (!track.InsertMeasure(track.GetMeasureCount(), std::move(created), part->GetSystem(k)))
            return false;
        midiMeasure->LinkScorePartner(measure);
        cells.emplace_back(measure, midiMeasure);
    }
    {
        // Tie chains grow a piece at a time here; each takes its note-off once the track is filled.
        CHeldChainEnds held(track);
        for (const auto& [measure, midiMeasure] : cells) {
            if (!FillMidiMeasureFromScore(*measure, *midiMeasure))
                return false;
        }
    }
    RenderSpanningMidiGroups(staff, track);
    if (const CMidiSystem* last = part->GetLastSystem())
        track.SetEndOfTrackTime(last->GetStart() + last->GetLengthTicks());
    return true;
}

void RenderSpanningMidiGroups(CStaff& staff, CMidiTrack& track)
{
    // The spanning objects of the staff hand their groups the notes they cover.
    for (int i = 0; i < staff.GetSpanningCount(); ++i)
        staff.GetSpanning(i)->RefreshMidiGroup();
    // Performance groups of the spanning marks, now that every note of the staff has its twin; their measures
    // render them.
    for (int i = 0; i < staff.GetSpanningCount(); ++i) {
        RefreshSpanMidiGroup(*staff.GetSpanning(i));
        if (auto* group = dynamic_cast<CMidiNoteGroup*>(staff.GetSpanning(i)->GetMidiPartner()))
            group->MarkMeasures();
    }
    track.ProcessPendingUpdates(true);
}

void RefreshStaffMidiTrack(CStaff& staff)
{
    staff.BuildSpanningSegments();
    auto* track = dynamic_cast<CMidiTrack*>(staff.GetMidiPartner());
    if (track && IsScoreMidiSyncOn())
        RenderSpanningMidiGroups(staff, *track);
}

void SetFromScoreSystem(const CSystem& column, CMidiSystem& system)
{
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    if (const CTimeSignatureChunk* signature = column.GetTimeSignature())
        signature->GetValues(numerator, denominator);
    if (numerator < 1)
        numerator = 4;
    if (denominator < 1)
        denominator = numerator;
    const CMidiSystem* previous = system.GetPrevious();
    const bool same = system.GetNumerator() == numerator && system.GetDenominator() == denominator &&
                      system.GetClocksPerClick() == kClocksPerClick &&
                      system.GetThirtySecondsPerQuarter() == kThirtySecondsPerQuarter;
    // Every twin takes the signature of its own column: one set here must not run on over the following twins,
    // whose columns may have other signatures (a column inserted before them, or brought back).
    if (!same)
        system.RestoreTimeSignatures({{numerator, denominator, kClocksPerClick, kThirtySecondsPerQuarter}});
    // A system whose signature differs from the one before shows it with an event in its first measure, before
    // the other events of its start (after the model's default tempo); one that continues the signature before
    // it shows none (an edit may have made it so), unless the one before plays its music as written: that one's
    // event may say another length (a pickup's), and this one's says the signature again.
    CMidiMeasure* first = system.GetFirstMeasure();
    const bool shown = !previous || !previous->HasSameSignature(system) || !previous->FollowsTimeSignature();
    CMidiTrackEvent* existing = first ? system.GetTimeSignatureEvent() : nullptr;
    if (first && !existing && shown) {
        CMidi* midi = system.GetPart() ? system.GetPart()->GetMidi() : nullptr;
        auto* event = new CMidiTimeSignature(midi ? midi->NextObjectId() : 0);
        first->AddEvent(event);
        CMidiTrackEvent* defaultTempo =
            midi && midi->GetDefaultTempoId() != 0 ? first->FindEventById(midi->GetDefaultTempoId()) : nullptr;
        first->InsertEventSorted(event, defaultTempo);
    } else if (existing && !shown && existing->GetMeasure() == first) {
        first->RemoveEvent(existing, true);
    }
    system.SetMeasureCount(column.GetMeasureCount());
    system.SetFollowsTimeSignature(column.IsLengthLocked());
}

bool FillMidiMeasureFromScore(CMeasure& measure, CMidiMeasure& midiMeasure)
{
    RenderScoreMeasure(measure, midiMeasure);
    if (CMidiTrack* track = midiMeasure.GetTrack())
        track->ProcessPendingUpdates(true);
    return true;
}

void RenderScoreMeasure(CMeasure& measure, CMidiMeasure& midiMeasure)
{
    CMidiSystem* system = midiMeasure.GetSystem();
    const CSystem* column = measure.GetSystem();
    if (system && column)
        SetFromScoreSystem(*column, *system);
    if (const CKeySignatureChunk* key = measure.GetKeySignature(); key && measure.KeySignatureStartsHere())
        UpdateMidiKeySignature(*key, midiMeasure);
    else if (system && midiMeasure.GetTrack())
        system->RemoveKeySignatureForTrack(midiMeasure.GetTrack()->GetIndex());  // the key starts elsewhere now
    midiMeasure.SetRepeatLast(measure.IsRepeatLast());
    // A copy of the list: rendering never changes the score, but the loop must not depend on that.
    const std::vector<CMeasureChunk*> chunks = measure.GetChunks();
    // The chunks are told by their own answers, not by casts: a cast that fails compares class names on its way,
    // and a transposition rebuilds every measure of the score.
    for (CMeasureChunk* chunk : chunks) {
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent()) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                if (CStemChunk* stem = voice->AsStem()) {
                    for (int n = 0; n < stem->GetNoteCount(); ++n)
                        CreateMidiNoteForNoteHead(stem->GetNote(n), &midiMeasure, MidiNoteOf(stem->GetNote(n)));
                }
                // Stems and rests make their performance groups (fermatas, articulations).
                RefreshDurationMidiGroups(*voice, false);
            }
        }
        RenderChunkToMidi(chunk, &midiMeasure, nullptr);
    }
    RefreshSpanMidiGroupsOfMeasure(measure);
}
