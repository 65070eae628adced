#pragma once

#include <cstdint>

class CLongChunkData;
class CMeasure;
class COperationTransaction;

// Creates a marker-bounded spanning object with undo in the begin measure's staff: the data object of `tag` with
// a new id and `kind`, then its begin marker (the tag's stem with "[") in the begin measure and its end marker
// ("]") in the end measure at their positions, each with a new id. Answers the new object, null when the data
// object could not be made (then no marker is made either).
CLongChunkData* CreateMarkerBoundedData(COperationTransaction& transaction, std::uint32_t tag, CMeasure* beginMeasure,
                                        std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                        std::int32_t kind);
