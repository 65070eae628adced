#pragma once

// The barline rows of a page: one row per stave of the stave table, each a header and up to 149 entries of five
// signed 16-bit values (the line's rectangle and its kind), left to right. Two such tables belong to the page
// recogniser: the lines found inside each stave and the lines found in the space above each stave. The barline
// finder fills them; the export to the score and the later symbol stages read them.

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/PageGeometry.h"

// One vertical line: its columns [left, right) and rows [top, bottom), and its kind.
struct TBarlineRecord {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::int16_t kind = 0;

    int Width() const { return right - left; }
};

// Kind bits of the lines of a stave row; a kind of 0 is a measured line that is no barline.
enum EBarlineKind : int {
    kBarShort = 1,      // does not reach the full stave height
    kBarThin = 2,
    kBarThick = 4,
    kBarStart = 8,      // the line that opens the stave's system
    kBarDots = 16,      // repeat dots beside the line
    kBarWide = 32,      // wider than a thick barline
    kBarCarried = 64 | 128,  // kept unchanged by every pass
    kBarInStave = 64,   // carried: found inside the stave alone in a system whose other lines cross its spaces
};

// Flags of the stave record's barline word: the stave's row came from the check through the whole system, space
// barlines were found below and above the stave.
enum EBarlineStaveFlag : int { kBarFromSystem = 2, kBarSpaceBelow = 4, kBarSpaceAbove = 8 };

inline constexpr int kBarlineRowSize = 150;  // the header and 149 entries

// A row: entry 0 is the header (count = one more than the entries in use, and three words the passes use as said
// where they write them); entries 1 .. count - 1 hold the lines.
struct TBarlineRow {
    std::array<TBarlineRecord, kBarlineRowSize> entries{};

    TBarlineRecord& Header() { return entries[0]; }
    const TBarlineRecord& Header() const { return entries[0]; }
    // The entries in use; a zeroed row and a row of count 1 are both empty.
    int Count() const { return entries[0].left; }
    int Used() const { return entries[0].left > 1 ? entries[0].left - 1 : 0; }
    void SetCount(int count) { entries[0].left = static_cast<std::int16_t>(count); }
    TBarlineRecord& operator[](int i) { return entries[static_cast<std::size_t>(i)]; }
    const TBarlineRecord& operator[](int i) const { return entries[static_cast<std::size_t>(i)]; }
    // Inserts a copy of `record` at index i (1 .. count), moving the later entries up; false on a full row.
    bool InsertAt(int i, const TBarlineRecord& record);
    // Removes entry i, moving the later entries down.
    void RemoveAt(int i);
};

// The rows of one page, one per stave the stave table may hold, zeroed for each page.
using TBarlineTable = std::vector<TBarlineRow>;

// Runs of columns of a projection at or above a level: word 0 is twice the number of runs, word 1 is 0, and from
// word 2 on the runs as (start x, length) pairs, at most 99. Runs are addressed by the index k = 2, 4, ... of their
// start.
struct TProjectionRunList {
    static constexpr int kMaxRuns = 99;
    std::array<std::int16_t, 2 * kMaxRuns + 2> words{};

    int Runs() const { return words[0] / 2; }
    int Last() const { return words[0]; }  // the index of the last run (0 when there is none)
    int Start(int k) const { return words[static_cast<std::size_t>(k)]; }
    int Length(int k) const { return words[static_cast<std::size_t>(k) + 1]; }
    int End(int k) const { return Start(k) + Length(k); }
};

// The old barline code of the score model for a barline of one line, a close pair and a close triple of lines
// (thin 2 and thick 4 from the width classes, 16 for repeat dots): 128 for lines without a width class, 129 a
// single line, 131 double, 132 final, 136 start repeat, 137 end repeat, 139 thin-thin with dots on both, 140
// thin-thick-thin, 143 to 145 thick-thick with dots on the second, the first or both lines. Two thin lines 4.5
// units apart or more, and pairs or triples of other kinds, are double (131) when every line has a width class.
int BarlineSingleCode(const TBarlineRecord& a);
int BarlinePairCode(const TBarlineRecord& a, const TBarlineRecord& b, int unit);
int BarlineTripleCode(const TBarlineRecord& a, const TBarlineRecord& b, const TBarlineRecord& c);
