#pragma once

#include <cstdint>

class CMeasure;

// Makes the measure chunk of a tag with the id, places it at the position and attaches it to the measure; false
// for a tag it does not know (then nothing is made). The insert and delete operations of measure chunks re-create
// chunks through it; each kind that is created this way is added here.
bool CreateMeasureChunk(std::uint32_t tag, std::uint32_t id, CMeasure* measure, std::int32_t position,
                        std::int32_t parameter);
