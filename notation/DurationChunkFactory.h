#pragma once

#include <cstdint>

class CDurationChunk;
class COperationTransaction;
class CVerticalEventChunk;

// The kinds of duration object that the insert operation makes.
enum EDurationKind : int { kKindStem = 0, kKindRest = 1 };

// Makes a stem (kind 0) or rest (kind 1) with the id and duration code and puts it into the event's slot `voice`
// (the first free one for -1); `voice` receives the slot it took. False for another kind or a taken slot, and then
// nothing is made (the new chunk is deleted, not left behind).
bool CreateDurationChunkForOp(CVerticalEventChunk* event, int& voice, int kind, std::int32_t code, std::uint32_t id);

// Makes the chunk with undo (COpStemIns) or, without an undo stack, directly; answers it, null when it could not
// be made.
CDurationChunk* CreateDurationChunkWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event, int slot,
                                            int kind, std::int32_t code);
