#pragma once

// The work memory of one call of the symbol stage, allocated before the first stage and released when the call
// ends: the signs buffer (one block per measure column, one slot per stave of the page) and the lists and
// projection buffers handed to the stages. Every per-stave table is sized by the page's staves.

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/ShortRect.h"

// What the start-sign readers found for one stave at one measure column: the clef code, the key result (low 8
// bits the count, bit 9 flats), a third value of the start-sign readers, and nine rectangles: 0 the clef, 1 to 7
// the key's accidentals, 8 the time signature.
struct TSignsSlot {
    std::int16_t clef = 0;
    std::int16_t key = 0;
    std::int16_t third = 0;
    std::array<TShortRect, 9> rects{};
};

struct TSignsBuffer {
    static constexpr int kClefRect = 0;
    static constexpr int kTimeRect = 8;

    // N + 3 blocks of `staves` slots.
    void Allocate(int columns, int staveCount)
    {
        staves = staveCount;
        blocks = columns + 3;
        slots.assign(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(staves), TSignsSlot{});
    }
    TSignsSlot& Slot(int block, int stave)
    {
        return slots.at(static_cast<std::size_t>(block) * static_cast<std::size_t>(staves) +
                        static_cast<std::size_t>(stave));
    }

    // Stave number k of the page: its stave-table index and its system (0, 1, ... in page order).
    struct TStaveRef {
        int index = 0;
        int system = 0;
    };

    int staves = 0;
    int blocks = 0;
    std::vector<TSignsSlot> slots;
    std::vector<TStaveRef> refs;  // one per stave number, filled by the driver
};

// A list of 16-bit words whose word 0 is its length in words (4 when empty).
struct TWordList {
    static constexpr int kWords = 1024;
    static constexpr std::int16_t kEmpty = 4;

    void MakeEmpty() { words[0] = kEmpty; }

    std::array<std::int16_t, kWords> words{};
};

struct TSymbolWorkBuffers {
    // The fret-diagram list's header: word 0 the length (104 when empty), words 4 .. 4 + staves one per stave.
    static constexpr std::int16_t kFretHeader = 104;

    void Allocate(int staves, int largerSide)
    {
        for (TWordList& list : spans)
            list.MakeEmpty();
        projections[0].assign(static_cast<std::size_t>(largerSide) * 4, 0);
        projections[1].assign(static_cast<std::size_t>(largerSide) * 4, 0);
        fretList.assign(static_cast<std::size_t>(kFretHeader + TWordList::kWords), 0);
        fretList[0] = kFretHeader;
        further.MakeEmpty();
        staveLists.assign(static_cast<std::size_t>(staves), TWordList{});
        gapLists.assign(static_cast<std::size_t>(staves) + 1, TWordList{});
        for (TWordList& list : staveLists)
            list.MakeEmpty();
        for (TWordList& list : gapLists)
            list.MakeEmpty();
    }

    std::array<TWordList, 4> spans{};
    std::array<std::vector<std::int16_t>, 2> projections;
    std::vector<std::int16_t> fretList;
    TWordList further;
    std::vector<TWordList> staveLists;  // one per stave of the page
    std::vector<TWordList> gapLists;    // one per stave of the page and one more
};
