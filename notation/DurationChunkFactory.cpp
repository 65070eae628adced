/*
 * Builds stems and rests and hands them to an event's voice slot. The inner function works
 * directly, without any undo record. The outer one takes a new id from the transaction and then
 * either adds an insert operation or calls the inner function.
 */
#include "notation/DurationChunkFactory.h"

#include <memory>

#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "undo/DurationOperations.h"
#include "undo/OperationTransaction.h"

bool CreateDurationChunkForOp(CVerticalEventChunk* event, int& voice, int kind, std::int32_t code, std::uint32_t id)
{
    // An id already found under the event is refused, since lookups by id must stay unambiguous.
    if (!event || !id || event->FindChildById(id))
        return false;
    std::unique_ptr<CDurationChunk> chunk;
    if (kind == kKindStem)
        chunk = std::make_unique<CStemChunk>(id, code, 0);
    else if (kind == kKindRest)
        chunk = std::make_unique<CRestChunk>(id, code, 0);
    else
        return false;
    chunk->SetVoiceIndex(voice);
    CDurationChunk* raw = chunk.get();
    if (!event->AddVoiceChunk(raw, voice))
        return false;  // the slot is taken: the new chunk goes away with the unique pointer
    chunk.release();   // the event owns it now
    // Read back because a request of -1 only becomes a real slot on insertion.
    voice = raw->GetVoice();
    return true;
}

CDurationChunk* CreateDurationChunkWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event, int slot,
                                            int kind, std::int32_t code)
{
    if (!event)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (transaction.RecordsUndo()) {
        if (!transaction.Add(std::make_unique<COpStemIns>(event, slot, kind, code, id)))
            return nullptr;
    } else if (!CreateDurationChunkForOp(event, slot, kind, code, id)) {
        return nullptr;
    }
    // The operation hands back no pointer, so the id is the link to the new object.
    return dynamic_cast<CDurationChunk*>(event->FindChildById(id));
}
