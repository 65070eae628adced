/*
 * Carries edits made on MIDI events over to the score objects behind them, as undoable operations
 * in the caller's transaction. Each changing function finds its score object through a partner or
 * source link, or through the system's column, and answers false or null when that search fails.
 * InsertLinkedTempo alone may render a twin itself, because it has to answer an event that exists
 * only once the new mark is rendered.
 */
#include "midi/ScoreLinkedEdits.h"

#include <algorithm>
#include <memory>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/ScoreToMidi.h"
#include "notation/NoteChunk.h"
#include "notation/TempoChange.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/ControlChange.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/System.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {

constexpr std::int32_t kStepInsertEvent = 44181;
constexpr int kQuarter = 4;
constexpr int kTimeColumn = 2;
constexpr int kDurationColumn = 3;
constexpr int kStringNoteTimesFollowNotation = 64810;

// Whole beats per minute from microseconds per quarter, rounded down: 500000 gives 120, 700000
// gives 85. Zero and negative input give 0 instead of a division by zero, and so does anything
// above 60000000.
std::int32_t BpmOf(std::int32_t microseconds)
{
    return microseconds > 0 ? 60000000 / microseconds : 0;
}

}  // namespace

int LinkedEditRefusal(const CMidiTrackEvent& event, int column)
{
    if (column != kTimeColumn && column != kDurationColumn)
        return 0;
    // A note-off row is judged by the note that owns it. An end event without an owner leaves this
    // null, and the edit is then allowed.
    const CMidiTrackEvent* note = &event;
    if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(&event))
        note = end->GetOwnerEvent();
    if (!note || !dynamic_cast<const CNoteChunk*>(note->GetScorePartner()))
        return 0;
    return kStringNoteTimesFollowNotation;
}

bool ChangeLinkedNote(COperationTransaction& transaction, CMidiNote& note, int pitch, int velocity)
{
    auto* head = dynamic_cast<CNoteChunk*>(note.GetScorePartner());
    if (!head)
        return false;
    if (pitch != note.GetPitch())
        head->SetPitchWithUndo(pitch, transaction);
    if (velocity != note.GetVelocity()) {
        // Clamped before the narrowing cast, which would otherwise wrap: 300 would become 44
        // instead of 127.
        const auto value = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
        head->SetHeadParam2WithUndo(transaction, value);
        // The heads tied to it sound as one note: they take the velocity too.
        for (CNoteChunk* after = head->GetTiedToNote(); after && after != head; after = after->GetTiedToNote())
            after->SetHeadParam2WithUndo(transaction, value);
        // The test against the head ends the walk should the ties lead back to where it started.
        for (CNoteChunk* before = head->GetTiedFromNote(); before && before != head;
             before = before->GetTiedFromNote())
            before->SetHeadParam2WithUndo(transaction, value);
    }
    return true;
}

bool ChangeLinkedTempo(COperationTransaction& transaction, CMidiTempo& tempo, std::int32_t microseconds)
{
    if (auto* source = dynamic_cast<ITempoChange*>(tempo.GetScorePartner())) {
        source->SetQuarterTempoWithUndo(transaction, BpmOf(microseconds));
        return true;
    }
    CMidi* midi = tempo.GetMidi();
    CScore* score = midi ? midi->GetScore() : nullptr;
    // Of the tempo events without a score source, only the one carrying the model's default tempo
    // id stands for the score's default tempo.
    if (!score || tempo.GetId() != midi->GetDefaultTempoId())
        return false;
    // The beat unit and dots are read so that they can be written back unchanged; the old rate is
    // dropped, and the new quarter rate is converted to that unit.
    int beat = kQuarter;
    int dots = 0;
    int rate = 0;
    score->GetDefaultTempo(beat, dots, rate);
    score->SetDefaultTempoWithUndo(transaction, beat, dots, QuarterBpmToTempo(BpmOf(microseconds), beat, dots));
    return true;
}

bool ChangeLinkedController(COperationTransaction& transaction, CMidiControlEvent& event, int value)
{
    // A controller is tied to the score by its event source, not by the score partner the notes
    // and tempos use.
    auto* source = dynamic_cast<IControlChange*>(event.GetEventSource());
    if (!source)
        return false;
    source->SetValueWithUndo(transaction, value);
    return true;
}

CMidiTrackEvent* SetLinkedTimeSignature(COperationTransaction& transaction, CMidiSystem& system, int numerator,
                                        int denominator)
{
    auto* column = dynamic_cast<CSystem*>(system.GetScorePartner());
    if (!column || numerator < 1 || denominator < 1)
        return nullptr;
    // The column's signature may have begun in an earlier column and be shared with it. Changing
    // that one would alter the earlier columns too, so a column where none starts gets its own
    // first.
    CTimeSignatureChunk* signature = column->TimeSignatureStartsHere() ? column->GetTimeSignature() : nullptr;
    if (!signature)
        signature = CTimeSignatureChunk::InsertWithUndo(transaction, column, transaction.NewObjectId());
    if (!signature)
        return nullptr;
    // The signature's operations give the column's MIDI system the values and retime the measures.
    signature->ChangeWithUndo(transaction, numerator, denominator, signature->HasCourtesy());
    return system.GetTimeSignatureEvent();
}

CMidiTrackEvent* InsertLinkedTempo(COperationTransaction& transaction, CMidiMeasure& measure, std::int32_t ticks,
                                   std::int32_t microseconds)
{
    CMidiSystem* system = measure.GetSystem();
    auto* column = system ? dynamic_cast<CSystem*>(system->GetScorePartner()) : nullptr;
    CMeasure* first = column && column->GetSlotCount() > 0 ? column->GetMeasure(0) : nullptr;
    if (!first || ticks < 0)
        return nullptr;
    const auto units = static_cast<std::int32_t>(system->TicksToScoreUnits(ticks));
    // The new mark and its tempo data form one named step. End has to run even when no mark was
    // made, so the null test waits until after it.
    transaction.Begin(kStepInsertEvent);
    CTempoMarkChunk* mark =
        CreateTempoMarkWithUndo(transaction, first, first->TimeToPosition(units), transaction.NewObjectId());
    if (mark)
        transaction.Add(std::make_unique<COpTempoMarkData>(mark, kQuarter, 0, BpmOf(microseconds), false));
    transaction.End();
    if (!mark)
        return nullptr;
    // The mark's twin is answered at once, before the edit step renders the measure.
    if (!mark->GetMidiTempo())
        RenderChunkToMidi(mark, MidiMeasureOf(first), nullptr);
    // Still null when the rendering produced no tempo event.
    return mark->GetMidiTempo();
}
