// The undoable edits of instruments and of the instrument list, made through the operations on the list.

#include <vector>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kStepChangeInstrument = 44144;
constexpr std::int32_t kStepInsertInstrument = 44179;
constexpr std::int32_t kStepDeleteInstrument = 44180;

}  // namespace

bool CMidiInstrument::SetProgramOp(COperationTransaction& transaction, int program)
{
    if (HasProgramOverride() && program == GetProgram())
        return true;
    transaction.Begin(kStepChangeInstrument);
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

CMidiInstrument* CMidiInstrumentList::CreateInstrumentOp(COperationTransaction& transaction, int program, int port,
                                                         int channel, bool percussion, bool locked)
{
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
    std::vector<CMidiInstrument*> unused;
    for (const auto& instrument : m_instruments)
        if (instrument->GetEventUses() == 0 && instrument->GetNoteUses() == 0 &&
            instrument.get() != m_defaultPercussion)
            unused.push_back(instrument.get());
    int deleted = 0;
    transaction.Begin(0);
    for (CMidiInstrument* instrument : unused)
        deleted += instrument->DeleteInstrumentOp(transaction) ? 1 : 0;
    transaction.End();
    return deleted;
}
