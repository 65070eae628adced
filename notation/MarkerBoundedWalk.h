#pragma once

#include <vector>

class CLongChunkData;
class CMeasureChunk;

// The chunks of the staff between a spanning object's begin and end markers, in staff and position order: in the
// begin marker's measure those at or after its position, the whole measures that follow, and in the end marker's
// measure those before its position. Empty when a marker is missing, both are the same object, or the end
// marker's measure does not follow the begin marker's in the staff.
std::vector<CMeasureChunk*> ChunksBetweenMarkers(const CLongChunkData& data);
