#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CDurationChunk;
class CNoteChunk;
class CRestChunk;
class CStemChunk;
class CVerticalEventChunk;

// One staff step of the grid: the note head standing there (if any) and how far to the right, in quarters of a
// head width from the event's x, the step is used. Without member initializers, so that the grid's room for cells
// is not filled when the grid is made: a run clears the cells it uses (CGridCell{} is a free step).
struct CGridCell {
    const CNoteChunk* note;
    std::int32_t extent;
};

// The accidentals of one staff step, merged over the voices of the event.
struct CAccidentalSlot {
    std::int32_t step = 0;
    bool marked = false;  // ordered while ordering, placed while placing
    std::int32_t x = 0;   // the accidental's right edge
    std::int32_t order = 0;
    std::int32_t headOffset = 0;
    std::int32_t upper = 0;
    std::int32_t lower = 0;
    std::int32_t width = 0;
    bool rightColumn = false;
};

// Places the stems and rests of a vertical event side by side so that they do not collide, and the accidentals
// of their notes left of them. Every placed voice marks, on a grid of one cell per staff step, how far to the
// right it reaches; the next voice starts past that. The results are the voices' x offsets and the notes'
// accidental offsets, both in quarters of a head width from the event's x. The grid lives for one run.
class CEventColumnGrid {
public:
    explicit CEventColumnGrid(CVerticalEventChunk& event);
    ~CEventColumnGrid();

    void Run();

    // One item a voice slot of the event, one cell a step of the grid's reach (256 steps either side of the
    // staff's bottom line).
    static constexpr std::size_t kMaxItems = 4;
    static constexpr std::size_t kMaxCells = 512;

private:
    struct Item {
        CDurationChunk* chunk = nullptr;
        CStemChunk* stem = nullptr;
        CRestChunk* rest = nullptr;
        std::int32_t from = 0;  // step range the item covers, [from, to)
        std::int32_t to = 0;
    };

    bool Collect();
    bool MakeGrid();
    void PlaceStem(Item& item);
    void PlaceRest(Item& item);
    void CollectAccidentals();
    void OrderAccidentals();
    void PlaceAccidentals();
    // Fills m_voiceSpace: for each step of the grid, how far left the placed voices leave room there.
    void MeasureVoiceSpace();
    void StoreAccidentalOffsets();
    std::int32_t FreeSpaceOfSlot(const CAccidentalSlot& slot) const;
    std::int32_t FreeSpaceAtStep(std::int32_t step) const;

    CGridCell* Cell(std::int32_t step);
    std::int32_t ClampToRange(std::int32_t step) const;
    // Sets the extent of the cells from `first` to `last` (inclusive) and clears their notes.
    void Mark(std::int32_t first, std::int32_t last, std::int32_t extent);

    std::span<Item> Items() { return {m_items.data(), m_itemCount}; }
    std::span<const Item> Items() const { return {m_items.data(), m_itemCount}; }

    // A grid is made for every event laid out (an opened score lays out all of them), so its voices and cells
    // live in the grid itself rather than on the heap (see kMaxItems and kMaxCells).
    std::array<Item, kMaxItems> m_items;
    std::size_t m_itemCount = 0;
    std::array<CGridCell, kMaxCells> m_cells;  // the first m_high - m_low in use, cleared by MakeGrid
    // Per step of the grid, the leftmost x of the voices that cover it (kNone where none does), set once the voices
    // are placed: an accidental stands left of it. The first m_high - m_low in use, filled by MeasureVoiceSpace.
    std::array<std::int32_t, kMaxCells> m_voiceSpace;
    // Per step of the grid, the leftmost edge of the accidentals placed so far that reach over it (kNone where none
    // does), kept by PlaceAccidentals.
    std::array<std::int32_t, kMaxCells> m_accidentalSpace;
    std::vector<CAccidentalSlot> m_accidentals;
    CVerticalEventChunk& m_event;
    std::int32_t m_low = 0;
    std::int32_t m_high = 0;
};
