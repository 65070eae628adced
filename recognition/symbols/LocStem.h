#pragma once

// The stem record of the localizers, stored inline in a stave's stem table, with its working part and its note
// slots. This holds the record's data and the operations that need no search of the page; the searches along a
// stem (its ends, heads, articulations, export) are the stem stages' own and fill these fields.

#include <array>
#include <cstdint>

#include "recognition/symbols/LocRect.h"

class CLocContext;
class CStaveMeasures;

// One head of a stem: its rectangle and its recogniser staff code (128 bottom line, 136 top line).
class CLocNoteSlot {
public:
    void Init() { *this = CLocNoteSlot(); }

    TLocRect head;
    std::int32_t staffCode = 0;
    const CLocContext* set = nullptr;  // not owned
};

// The working part of a stem: what the stage working on the stem keeps between its steps.
class CLocStemPart {
public:
    // One end of the stem: where its beam or flag ends were found.
    struct TEndRecord {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t kind = 0;
    };

    void Init() { *this = CLocStemPart(); }

    TLocRect workRect;
    TLocRect spareRect;
    std::int32_t counter = 0;
    std::int32_t spareCounter = 0;
    std::array<TEndRecord, 2> topEnds{};
    std::array<TEndRecord, 2> bottomEnds{};
};

class CLocStem {
public:
    static constexpr int kNoteSlots = 16;
    // End zones: flag 4 the top end's zone, 8 the bottom end's.
    static constexpr std::int32_t kTopEndZone = 4;
    static constexpr std::int32_t kBottomEndZone = 8;
    static constexpr std::int32_t kAttachmentA = 0x100;
    static constexpr std::int32_t kAttachmentB = 0x200;

    // Clears the record (note slots, rectangles, counters) and binds it to the set (may be null).
    void Init(const CLocContext* set);
    // Binds the record and its note slots to the set.
    void LinkToSet(const CLocContext* set);
    // True when both points lie inside one of the stem's end zones that are present, each zone first grown by
    // half its width on the left and right and half its height above and below.
    bool HasEndZonePoints(int x1, int y1, int x2, int y2) const;

    CLocStemPart part;
    std::int32_t shared = 0;    // 1 once a copy of the stem went to another stave
    std::int32_t exported = 0;  // 1 once the stem went to the builder
    TLocRect bounds;          // the stem tables are ordered by this rectangle's left edge, right to left
    TLocRect stemLine;        // the stem as the later stages adjust it
    TLocRect candidate;       // the stem candidate as the run search gave it
    std::int32_t headCount = 0;
    std::array<CLocNoteSlot, kNoteSlots> notes{};
    std::int32_t ledger = 0;
    TLocRect headRect;
    std::int32_t dots = 0;  // 0 to 3
    std::int32_t flags = 0; // end zones (4, 8) and attachments (0x100, 0x200)
    std::array<TLocRect, 2> endZones{};
    const CLocContext* set = nullptr;  // not owned
};
