#pragma once

#include <cstdint>
#include <span>

class CLongChunk;

// Lays the pieces of a spanning object anchored to stems along one line: every piece spans its whole measure
// column, except that the first starts at `beginX` and the last ends at `endX` (x inside their measures); then
// each piece learns the summed widths of the pieces before and after it. Answers the total width, at least 1.
std::int32_t LaySegmentSpans(std::span<CLongChunk* const> segments, std::int32_t beginX, std::int32_t endX);
