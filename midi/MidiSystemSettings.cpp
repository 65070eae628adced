// The key signature and the tempo that the settings dialogs of the MIDI views give a measure column.

#include <memory>

#include "midi/Midi.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreLinkedEdits.h"
#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kMicrosecondsPerMinute = 60000000;
constexpr int kMostAccidentals = 7;

// Each search goes on from the event found before, so one further into the measure does not hide
// one at tick 0.
CMidiTrackEvent* EventAtStart(const CMidiMeasure& measure, int status, int kind)
{
    for (CMidiTrackEvent* event = measure.FindEvent(nullptr, status, kind); event;
         event = measure.FindEvent(event, status, kind))
        if (event->GetStart() == 0)
            return event;
    return nullptr;
}

}  // namespace

bool CMidiSystem::SetKeySignatureOp(COperationTransaction& transaction, int key, int mode)
{
    // Refused before anything is added to the transaction.
    if (key < -kMostAccidentals || key > kMostAccidentals)
        return false;
    if (auto* column = dynamic_cast<CSystem*>(GetScorePartner())) {
        // The score takes the count and the kind of accidental apart: -3 becomes 3 with kFlats,
        // and 0 has no kind.
        const auto count = static_cast<std::uint8_t>(key < 0 ? -key : key);
        const std::uint8_t accidentals = key > 0 ? CKeySignatureChunk::kSharps : key < 0 ? CKeySignatureChunk::kFlats : 0;
        // The score's key keeps the mode too, so that its MIDI key event, rendered from it, says minor or major. A
        // key in force from an earlier column that only changes its mode starts again here (drawn as nothing, the
        // same signature continuing), so that the earlier columns keep theirs.
        const bool minor = mode == 1;
        for (int slot = 0; slot < column->GetSlotCount(); ++slot) {
            CMeasure* measure = column->GetMeasure(slot);
            CKeySignatureChunk* signature =
                measure ? measure->SetKeySignatureWithUndo(transaction, count, accidentals, false) : nullptr;
            // A measure that yields no signature is skipped and does not count as a failure.
            if (!signature || signature->IsMinor() == minor)
                continue;
            if (!measure->KeySignatureStartsHere()) {
                CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), measure);
                if (!measure->KeySignatureStartsHere())
                    return false;
                // Must be fetched again: the earlier pointer still means the chunk of a previous
                // column, and changing its mode would change that column too.
                signature = measure->GetKeySignature();
                signature->ChangeWithUndo(transaction, count, accidentals, 1);
            }
            signature->SetMinorWithUndo(transaction, minor);
        }
        return true;
    }
    for (CMidiMeasure* measure : m_measures) {
        if (!measure)
            continue;
        auto* event = dynamic_cast<CMidiMetaKeySignature*>(
            EventAtStart(*measure, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaKeySignature));
        // An event at the start is changed in place; only a measure without one gets a new event,
        // which then passes through the same comparison below.
        if (!event)
            event = dynamic_cast<CMidiMetaKeySignature*>(
                CreateEventWithUndo(transaction, measure, 0, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaKeySignature));
        if (!event)
            return false;
        if ((event->GetKey() != key || event->GetMode() != mode) &&
            !transaction.Add(std::make_unique<COpMidiKeySignatureChg>(event, key, mode)))
            return false;
    }
    return true;
}

bool CMidiSystem::SetTempo(COperationTransaction& transaction, int bpm)
{
    CMidi* midi = m_part ? m_part->GetMidi() : nullptr;
    if (!midi || bpm < 1)
        return false;
    // A MIDI tempo is stored as microseconds per quarter: 120 beats give 500000. The fraction is
    // dropped, so 7 beats give 8571428.
    const std::int32_t microseconds = kMicrosecondsPerMinute / bpm;
    // Asking one tick later lets an event exactly at the start be found. One that began earlier is
    // then dropped, because changing it would alter the tempo before this system.
    auto* tempo = dynamic_cast<CMidiTempo*>(midi->FindTempoEvent(m_start + 1));
    if (tempo && tempo->GetAbsoluteTime() != m_start)
        tempo = nullptr;
    CMidiMeasure* master = m_measures.empty() ? nullptr : m_measures.front();
    if (tempo) {
        if (tempo->GetMicroseconds() == microseconds)
            return true;
        // The score gets the first chance; the direct operation runs only when this answers false.
        if (ChangeLinkedTempo(transaction, *tempo, microseconds))
            return true;
        return transaction.Add(std::make_unique<COpMidiTempoChg>(tempo, microseconds));
    }
    // Only a new event needs the master measure, so an existing one could be changed above without
    // it.
    if (!master)
        return false;
    if (GetScorePartner())
        return InsertLinkedTempo(transaction, *master, 0, microseconds) != nullptr;
    tempo = dynamic_cast<CMidiTempo*>(
        CreateEventWithUndo(transaction, master, 0, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaTempo));
    // The event is created first and given its tempo by a second operation, both through the same
    // transaction.
    return tempo && transaction.Add(std::make_unique<COpMidiTempoChg>(tempo, microseconds));
}
