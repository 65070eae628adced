#pragma once

#include <cstdint>

class COperationTransaction;
class CPageSystem;
class CPart;
class CSystem;

// Widens the measure columns whose events stand too close for their heads, taking the room from the other
// columns of the same row, so that the row keeps its width (and the part its rows and pages).
//
// Events placed by their times (a MIDI conversion) get a share of the column proportional to their durations: a
// sixteenth after a dotted eighth gets a sixteenth of the column, which is less than its heads need when the
// column is narrow or also holds the clef, key and time signature that open a row. Spacing such columns again
// would move every event; this moves none and changes column widths only, in one pass over the part's events.
//
// Needs the part laid out (its rows built, their column geometry up to date); lays it out again when a width
// changed. Every change goes through the caller's transaction.
namespace crowdedcolumns {

// The usable width (page units, as CMeasure::GetUsableWidth counts it) that the column needs so that each of its
// events keeps clear of the next one and of its end barline; 0 when it holds at most nothing to crowd.
std::int32_t NeededUsableWidth(const CSystem& column);

// Widens the crowded columns of one row from the room of the others; answers whether a width changed.
bool WidenRow(const CPageSystem& row, COperationTransaction& transaction);

// Every row of the part; lays the part out again when a width changed. Answers whether one did.
bool WidenCrowdedColumns(CPart& part, COperationTransaction& transaction);

}  // namespace crowdedcolumns
