#pragma once

// The page's stave table: one record per stave found by staff-line detection, top to bottom, with the control
// points of its five lines. Owned by the page recogniser; filled by staff detection and the system grouping, read
// by every later stage.

#include <array>
#include <cstdint>

#include "recognition/PageGeometry.h"

// A control point of a stave: an x and the rows of its five lines there (line 1 is the top line). Between two
// control points each line's row is linear in x.
struct TStavePoint {
    std::int32_t x = 0;
    std::array<std::int32_t, 5> y{};
};

inline constexpr int kStaveMaxPoints = 9;

// One stave. Fields in their stored order; which stage writes which is said beside each.
struct TStaveRecord {
    std::int32_t flags = 0;            // left-end links and marks (system grouping)
    std::int32_t systemWork1 = 0;      // links of the right end to the neighbours (system grouping)
    std::int32_t systemWork2 = 0;      // barline flags (barline pass)
    std::int32_t braceLinkFlags = 0;   // brace parts of neighbouring staves line up (brace finder)
    std::int32_t leftJoinFlags = 0;    // a joining stroke left of the stave start (system grouping)
    std::int32_t braceCurveFlags = 0;  // brace curves found at the stave (brace finder)
    std::int32_t columnInk = 0;        // typical ink pixels of one column of the stave band; 0 until measured
    std::int32_t lineDistance = 0;     // pixels between neighbouring lines
    std::int32_t drop = 0;             // drop of the top line over the stave (long staves), or inverse slope
    std::int32_t xStart = 0;           // left end
    std::int32_t xEnd = 0;             // right end
    std::int32_t mergeLeftOffset = 0;  // left x minus the left x of the system's first stave
    std::int32_t mergeRightOffset = 0;
    std::int32_t mergeMode = 0;
    std::int32_t rightRegion = 0;    // where a solid end block begins
    std::int32_t rightLineEnd = 0;   // where the lines end
    std::int32_t pointCount = 0;     // control points in use: 3, 5, 7 or 9 (2 for an ossia stave)
    std::int32_t splitFlags = 0;     // 1 left part, 2 its first stave, 4 its last; 16, 32, 64 the same on the right
    std::int32_t ossia = 0;          // 1 for an ossia stave
    std::array<TStavePoint, kStaveMaxPoints> points{};  // in increasing x
};

// The table: a header and room for every stave a page may hold.
struct TStaveTable {
    std::int32_t count = 0;     // stave records in use
    std::int32_t previous = -1; // index of the stave above the current one, -1 when none
    std::int32_t current = 0;   // the cursor used while records are written and read
    std::int32_t next = -1;     // index of the stave below the current one, -1 when none
    std::int32_t skew = 0;      // page skew measure; 0 when the page is level or not consistently tilted
    std::array<TStaveRecord, kRecogMaxStaves> records{};

    // The record at the cursor; null when the cursor lies outside the table.
    TStaveRecord* CurrentRecord()
    {
        return current >= 0 && current < kRecogMaxStaves ? &records[static_cast<std::size_t>(current)] : nullptr;
    }
    const TStaveRecord* CurrentRecord() const { return const_cast<TStaveTable*>(this)->CurrentRecord(); }
};
