#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CLongChunkData;
class CMeasureChunk;
class CScoreObject;
class CStaff;

// Makes a spanning data object of one kind with an id and its kind value (ignored by kinds without one).
using LongChunkDataMaker = std::function<std::unique_ptr<CLongChunkData>(std::uint32_t tag, std::uint32_t id,
                                                                         std::int32_t kind)>;

// Registers (or replaces, or with an empty maker removes) the maker of a spanning data tag. Only the thirteen
// spanning data tags are accepted; false for any other.
bool RegisterLongChunkDataKind(std::uint32_t tag, LongChunkDataMaker maker);
// The maker registered for a tag; empty when there is none.
LongChunkDataMaker FindLongChunkDataMaker(std::uint32_t tag);

// Creates the data object of `tag` with `id` and `kind` and gives it to `staff` (appended to its list of spanning
// objects). False, creating nothing, for a tag without a registered kind or when the staff already lists an
// object with that id.
bool CreateLongChunkData(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t kind);

// Attaches a data object to the stem, note, vertical event or pedal step it acts on (the data's Associate); false
// for a data tag other than beam, glissando, pedal line, tie and tremolo, or when the kind refuses.
bool AssociateLongChunkData(CLongChunkData* data, CScoreObject* object);
// Detaches it again (the data's Deassociate); false for the same tags.
bool DeassociateLongChunkData(CLongChunkData* data, CScoreObject* object);
// List-walk callbacks that always answer true: deletes a data object at once without undo (nothing for a null
// entry); takes a measure chunk out of its measure and deletes it.
bool DeleteLongChunkDataCallback(CLongChunkData* data);
bool MeasureChunkRemoveCallback(CMeasureChunk* chunk);
