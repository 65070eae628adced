// The undoable edits of instruments and of the instrument list, made through the operations on the list.

#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kStepChangeInstrument = 44144;
constexpr std::int32_t kStepChangeController = 44147;
constexpr std::int32_t kStepInsertInstrument = 44179;
constexpr std::int32_t kStepDeleteInstrument = 44180;

}  // namespace

bool CMidiInstrument::SetProgramOp(COperationTransaction& transaction, int program)
{
    // The early exit needs an override as well as an equal number. Without an override the edit is
    // still recorded, even when the program asked for is the one GetProgram already gives.
    if (HasProgramOverride() && program == GetProgram())
        return true;
    transaction.Begin(kStepChangeInstrument);
    // The result is held in a local so that End runs after a failed Add too, which keeps Begin and
    // End paired.
    const bool done = transaction.Add(std::make_unique<COpMidiInstrumentChg>(GetMidi(), this, program));
    transaction.End();
    return done;
}

bool CMidiInstrument::DeleteInstrumentOp(COperationTransaction& transaction)
{
    transaction.Begin(kStepDeleteInstrument);
    const bool done = transaction.Add(std::make_unique<COpMidiInstrumentDel>(GetMidi(), this));
    transaction.End();
    return done;
}

namespace {

// The first controller event of the number and instrument that starts exactly at the absolute tick.
CMidiControlEvent* FindController(const CMidiTrack& track, std::int32_t tick, int controller,
                                  const CMidiInstrument* instrument)
{
    // A linear walk in measure order, with the cast filtering out events that are not controllers.
    // Instruments are compared by pointer, so an event of another instrument with the same values
    // does not match.
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents()) {
            auto* control = dynamic_cast<CMidiControlEvent*>(event);
            if (control && control->GetController() == controller && control->GetInstrument() == instrument &&
                control->GetAbsoluteTime() == tick)
                return control;
        }
    return nullptr;
}

// Inserts a controller event of the instrument at the tick with the value; false where the track has no measure.
bool InsertController(COperationTransaction& transaction, CMidiTrack& track, std::int32_t tick, int controller,
                      int value, CMidiInstrument* instrument)
{
    // The event is stored relative to its system, so the tick has to be converted: tick 1000 in a
    // system starting at 960 gives offset 40. A measure without a system has no start to subtract
    // and is refused.
    CMidiMeasure* measure = track.GetMeasureAt(tick, false);
    if (!measure || !measure->GetSystem())
        return false;
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    if (!transaction.Add(std::make_unique<COpMidiEventIns>(measure, id, tick - measure->GetSystem()->GetStart(),
                                                           CMidiTrackEvent::kController, 0)))
        return false;
    // The insertion takes only a position and an event type, so the new event is fetched again by
    // the id reserved above. Instrument, controller number and value then follow as separate
    // operations, and the first failure stops the chain.
    auto* inserted = dynamic_cast<CMidiControlEvent*>(measure->FindEventById(id));
    return inserted && transaction.Add(std::make_unique<COpMidiEventInstrChg>(inserted, instrument)) &&
           transaction.Add(std::make_unique<COpMidiControlChg>(inserted, controller, value));
}

}  // namespace

// Sets the controller once in each track that refers to this instrument through a channel record
// or a note, and returns how many tracks succeeded. With three tracks of which two use the
// instrument, the result is at most 2. An instrument without a document gives 0 and opens no step.
int CMidiInstrument::SetControllerOp(COperationTransaction& transaction, std::int32_t tick, int controller, int value)
{
    CMidi* midi = GetMidi();
    if (!midi)
        return 0;
    int set = 0;
    transaction.Begin(kStepChangeController);
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        CMidiPart* part = midi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track->GetChannelRecordRefCount(this) == 0 && track->GetNoteRefCount(this) == 0)
                continue;
            // An event already standing at this exact tick is changed in place, so the track does
            // not get a second one for the same controller and instrument.
            if (CMidiControlEvent* existing = FindController(*track, tick, controller, this))
                set += transaction.Add(std::make_unique<COpMidiControlChg>(existing, controller, value)) ? 1 : 0;
            else
                set += InsertController(transaction, *track, tick, controller, value, this) ? 1 : 0;
        }
    }
    transaction.End();
    return set;
}

CMidiInstrument* CMidiInstrumentList::CreateInstrumentOp(COperationTransaction& transaction, int program, int port,
                                                         int channel, bool percussion, bool locked)
{
    // The id is reserved before the operation is built, because it is the only handle for finding
    // the new instrument in the list afterwards. When Add fails, the caller gets null.
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    CMidiInstrumentValues values;
    values.program = program;
    values.port = port;
    values.channel = channel;
    values.percussion = percussion;
    values.locked = locked;
    transaction.Begin(kStepInsertInstrument);
    const bool done = transaction.Add(std::make_unique<COpMidiInstrumentIns>(m_midi, id, values));
    transaction.End();
    return done ? FindById(id) : nullptr;
}

int CMidiInstrumentList::DeleteUnusedOp(COperationTransaction& transaction)
{
    // The candidates are gathered before anything is deleted, so that the loop over m_instruments
    // has ended when the deletions start to change the list. The default percussion instrument is
    // kept even with no uses.
    std::vector<CMidiInstrument*> unused;
    for (const auto& instrument : m_instruments)
        if (instrument->GetEventUses() == 0 && instrument->GetNoteUses() == 0 &&
            instrument.get() != m_defaultPercussion)
            unused.push_back(instrument.get());
    int deleted = 0;
    // Each DeleteInstrumentOp below opens and closes its own step inside this outer pair.
    transaction.Begin(0);
    for (CMidiInstrument* instrument : unused)
        deleted += instrument->DeleteInstrumentOp(transaction) ? 1 : 0;
    transaction.End();
    return deleted;
}
