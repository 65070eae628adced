#include "render/EventColumnGrid.h"

#include <algorithm>
#include <limits>

#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/StemPlacementChanges.h"
#include "notation/VerticalEventChunk.h"
#include "core/StableSort.h"

namespace {
// Whether the head already in a cell is the very head `note` would draw, and the two chords may show it once.
bool SharesHead(const CNoteChunk* placed, const CNoteChunk& note)
{
    return placed && placed->GetStem() && note.GetStem() && placed->IsSameHead(note) &&
           note.GetStem()->CanShareHeads(*placed->GetStem());
}

// Whether any head of the chord shows an accidental.
bool HasAccidentals(const CStemChunk* stem)
{
    if (!stem)
        return false;
    for (int i = 0; i < stem->GetNoteCount(); ++i) {
        if (stem->GetNote(i)->GetAccidental() != 0)
            return true;
    }
    return false;
}

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
// The grid reaches at most 256 steps either side of the own staff's bottom line.
constexpr std::int32_t kLowestStep = 0x87F00;
constexpr std::int32_t kHighestStep = 0x88100;
constexpr std::int32_t kMargin = 5;
}  // namespace

static_assert(CEventColumnGrid::kMaxItems == static_cast<std::size_t>(CVerticalEventChunk::kVoiceSlots));
static_assert(CEventColumnGrid::kMaxCells == static_cast<std::size_t>(kHighestStep - kLowestStep));

CEventColumnGrid::CEventColumnGrid(CVerticalEventChunk& event) : m_event(event) {}

CEventColumnGrid::~CEventColumnGrid() = default;

void CEventColumnGrid::Run()
{
    CStemPlacementChanges::Add();
    if (!Collect() || !MakeGrid())
        return;
    for (Item& item : Items()) {
        if (item.stem)
            PlaceStem(item);
        else if (item.rest)
            PlaceRest(item);
    }
    CollectAccidentals();
    if (m_accidentals.empty())
        return;
    OrderAccidentals();
    PlaceAccidentals();
    StoreAccidentalOffsets();
}

bool CEventColumnGrid::Collect()
{
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* chunk = m_event.GetVoiceChunk(slot);
        if (!chunk)
            continue;
        chunk->SetXOffset(0);
        CStemChunk* stem = chunk->AsStem();
        m_items[m_itemCount++] = {chunk, stem, stem ? nullptr : dynamic_cast<CRestChunk*>(chunk), 0, 0};
    }
    if (m_itemCount == 0)
        return false;
    // A lone voice without accidentals has nothing to keep clear of: it stays at the event's x, where it was just
    // put, and the grid would find no more (most events of a score are such).
    if (m_itemCount == 1 && !HasAccidentals(m_items[0].stem))
        return false;
    const std::span<Item> items = Items();
    StableSortShort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.chunk->GetColumnOrder() < b.chunk->GetColumnOrder();
    });
    // An up stem that shares heads with a stemmed chord pointing down lets that chord go first: the shared heads
    // then stand right of the down stem and left of the up stem.
    for (std::size_t r = 0; r < items.size(); ++r) {
        const CStemChunk* stem = items[r].stem;
        if (!stem || stem->GetStemLength() <= 0)
            continue;
        for (std::size_t p = r; p < items.size(); ++p) {
            const CStemChunk* other = items[p].stem;
            if (other && other != stem && other->GetDurationCode() >= 3 && stem->CanShareHeads(*other)) {
                std::swap(items[r], items[p]);
                break;
            }
        }
    }
    return true;
}

bool CEventColumnGrid::MakeGrid()
{
    std::int32_t high = 0;
    std::int32_t low = kNone;
    for (const Item& item : Items()) {
        if (item.stem && item.stem->GetNoteCount() == 0)
            return false;
        high = std::max(high, item.chunk->GetHighestWord());
        low = std::min(low, item.chunk->GetLowestWord());
    }
    // Notes all on one step still get a grid (it is widened below): two voices in unison that cannot share their
    // head must stand side by side rather than on top of each other.
    if (high == 0 || low == kNone)
        return false;
    m_high = std::clamp(high + kMargin, kLowestStep, kHighestStep);
    m_low = std::clamp(low - kMargin, kLowestStep, kHighestStep);
    if (m_low == m_high)
        return false;
    std::fill_n(m_cells.begin(), m_high - m_low, CGridCell{});
    return true;
}

CGridCell* CEventColumnGrid::Cell(std::int32_t step)
{
    if (step < m_low || step >= m_high)
        return nullptr;
    return &m_cells[static_cast<std::size_t>(step - m_low)];
}

std::int32_t CEventColumnGrid::ClampToRange(std::int32_t step) const
{
    return std::clamp(step, m_low + 2, m_high - 2);
}

void CEventColumnGrid::Mark(std::int32_t first, std::int32_t last, std::int32_t extent)
{
    for (std::int32_t step = first; step <= last; ++step) {
        if (CGridCell* cell = Cell(step))
            *cell = {nullptr, extent};
    }
}

void CEventColumnGrid::PlaceStem(Item& item)
{
    CStemChunk& stem = *item.stem;
    item.from = ClampToRange(stem.GetLowestWord());
    item.to = ClampToRange(stem.GetHighestWord() + 1);
    const int count = stem.GetNoteCount();

    // Past whatever stands at the left-column heads' steps, unless the head there is the same one.
    std::int32_t e = 0;
    bool shared = false;
    bool foundUnshared = false;
    for (int i = 0; i < count; ++i) {
        const CNoteChunk* note = stem.GetNote(i);
        if (!note->IsLeftColumn())
            continue;
        const CGridCell* cell = Cell(note->GetPosition());
        if (!cell)
            continue;
        if (!foundUnshared && SharesHead(cell->note, *note)) {
            shared = true;
        } else {
            shared = false;
            foundUnshared = true;
            e = std::max(e, cell->extent);
        }
    }
    const std::int32_t f = stem.HasRightHeads() ? 4 : 0;
    auto noteAt = [&](std::int32_t step) -> const CNoteChunk* {
        for (int i = 0; i < count; ++i) {
            if (stem.GetNote(i)->GetPosition() == step)
                return stem.GetNote(i);
        }
        return nullptr;
    };
    for (std::int32_t step = item.from; step < item.to; ++step) {
        const CGridCell* cell = Cell(step);
        if (!cell || cell->extent <= e + f)
            continue;
        const CNoteChunk* own = noteAt(step);
        if (own && (!own->IsLeftColumn() || SharesHead(cell->note, *own)))
            continue;  // a right-column head, or the head drawn once for both chords
        e = std::max(e, cell->extent - f) + (shared ? 1 : 0);
        shared = false;
    }
    stem.SetXOffset(e);

    Mark(item.from, item.to - 1, e + f + 1);
    for (int i = 0; i < count; ++i) {
        const CNoteChunk* note = stem.GetNote(i);
        if (note->IsLeftColumn())
            continue;
        Mark(note->GetPosition() - 1, note->GetPosition() + 1, e + f + 4);
        if (CGridCell* cell = Cell(note->GetPosition()))
            cell->note = note;
    }
    if (stem.GetDurationCode() >= 5 && !stem.IsBeamed()) {
        // The flags hang beside the stem between its tip and the flag bottom (word / 256 gives the step).
        const std::int32_t top = stem.GetFlagTop() >> 8;
        const std::int32_t bottom = stem.GetFlagBottom() >> 8;
        const std::int32_t first = std::max(std::min(top, bottom) + 1, m_low + 1);
        const std::int32_t last = std::min(std::max(top, bottom) - 1, m_high - 1);
        Mark(first, last, e + f + 6);
    }
}

void CEventColumnGrid::PlaceRest(Item& item)
{
    CRestChunk& rest = *item.rest;
    item.from = ClampToRange(rest.GetLowestWord() - 1);
    item.to = ClampToRange(rest.GetHighestWord() + 1);
    std::int32_t g = 0;
    for (std::int32_t step = item.from; step < item.to; ++step) {
        if (const CGridCell* cell = Cell(step))
            g = std::max(g, cell->extent);
    }
    rest.SetXOffset(g);
    Mark(item.from, item.to - 1, g + rest.GetWidthByCode());
}

void CEventColumnGrid::CollectAccidentals()
{
    for (const Item& item : Items()) {
        if (!item.stem)
            continue;
        for (int i = 0; i < item.stem->GetNoteCount(); ++i) {
            const CNoteChunk* note = item.stem->GetNote(i);
            if (note->GetAccidental() == 0)
                continue;
            CAccidentalSlot slot;
            slot.step = note->GetPosition();
            slot.headOffset = note->GetColumnOffset();
            slot.rightColumn = !note->IsLeftColumn();
            CNoteChunk::GetAccidentalMetrics(note->GetAccidental(), slot.upper, slot.lower, slot.width);
            const auto same = std::find_if(m_accidentals.begin(), m_accidentals.end(),
                                           [&](const CAccidentalSlot& s) { return s.step == slot.step; });
            if (same == m_accidentals.end()) {
                m_accidentals.push_back(slot);
                continue;
            }
            same->headOffset = std::min(same->headOffset, slot.headOffset);
            same->upper = std::max(same->upper, slot.upper);
            same->lower = std::max(same->lower, slot.lower);
            same->width = std::max(same->width, slot.width);
        }
    }
}

void CEventColumnGrid::OrderAccidentals()
{
    std::stable_sort(m_accidentals.begin(), m_accidentals.end(), [](const CAccidentalSlot& a, const CAccidentalSlot& b) {
        if (a.headOffset != b.headOffset)
            return a.headOffset > b.headOffset;
        if (a.rightColumn != b.rightColumn)
            return a.rightColumn;
        return a.step > b.step;
    });
    for (CAccidentalSlot& slot : m_accidentals)
        slot.marked = false;
    // Each pass takes, from the top down, every accidental whose top reaches at most one step into the bottom of
    // the one taken before it; the others wait for a later pass (a later column).
    std::int32_t count = 0;
    bool waiting = true;
    while (waiting) {
        waiting = false;
        std::int64_t a = kNone;
        std::int64_t b = 0;
        for (CAccidentalSlot& slot : m_accidentals) {
            if (slot.marked)
                continue;
            if (slot.step <= a - slot.upper - b + 1) {
                slot.order = count++;
                slot.marked = true;
                a = slot.step;
                b = slot.lower;
            } else {
                waiting = true;
            }
        }
    }
    std::stable_sort(m_accidentals.begin(), m_accidentals.end(),
                     [](const CAccidentalSlot& x, const CAccidentalSlot& y) { return x.order < y.order; });
}

void CEventColumnGrid::MeasureVoiceSpace()
{
    std::fill_n(m_voiceSpace.begin(), m_high - m_low, kNone);
    auto lower = [&](std::int32_t step, std::int32_t x) {
        std::int32_t& space = m_voiceSpace[static_cast<std::size_t>(step - m_low)];
        space = std::min(space, x);
    };
    for (const Item& item : Items()) {
        const std::int32_t offset = item.chunk->GetXOffset();
        const bool rightHeads = item.stem && item.stem->HasRightHeads();
        for (std::int32_t step = std::max(item.from, m_low); step < std::min(item.to, m_high); ++step)
            lower(step, rightHeads ? offset + 4 : offset);
        if (!rightHeads)
            continue;
        // A chord with heads right of its stem reaches as far left as its head at the step.
        for (int i = 0; i < item.stem->GetNoteCount(); ++i) {
            const CNoteChunk* note = item.stem->GetNote(i);
            const std::int32_t step = note->GetPosition();
            if (step >= item.from && step < item.to && step >= m_low && step < m_high)
                lower(step, note->GetColumnOffset());
        }
    }
}

void CEventColumnGrid::PlaceAccidentals()
{
    MeasureVoiceSpace();
    std::fill_n(m_accidentalSpace.begin(), m_high - m_low, kNone);
    for (CAccidentalSlot& slot : m_accidentals)
        slot.marked = false;
    for (CAccidentalSlot& slot : m_accidentals) {
        slot.x = FreeSpaceOfSlot(slot);
        slot.marked = true;
        // The steps strictly inside the accidental's reach are taken up to its left edge.
        const std::int32_t first = std::max(slot.step - slot.lower + 1, m_low);
        const std::int32_t last = std::min(slot.step + slot.upper, m_high);
        for (std::int32_t step = first; step < last; ++step) {
            std::int32_t& space = m_accidentalSpace[static_cast<std::size_t>(step - m_low)];
            space = std::min(space, slot.x - slot.width);
        }
    }
}

std::int32_t CEventColumnGrid::FreeSpaceOfSlot(const CAccidentalSlot& slot) const
{
    std::int32_t x = kNone;
    for (std::int32_t step = slot.step - slot.lower; step <= slot.step + slot.upper - 1; ++step)
        x = std::min(x, FreeSpaceAtStep(step));
    return x;
}

std::int32_t CEventColumnGrid::FreeSpaceAtStep(std::int32_t step) const
{
    if (step >= m_low && step < m_high) {
        const auto cell = static_cast<std::size_t>(step - m_low);
        return std::min(m_voiceSpace[cell], m_accidentalSpace[cell]);
    }
    // Off the grid no voice reaches (their ranges are clamped to it); only an accidental may.
    std::int32_t x = kNone;
    for (const CAccidentalSlot& slot : m_accidentals) {
        if (slot.marked && slot.step - slot.lower < step && step < slot.step + slot.upper)
            x = std::min(x, slot.x - slot.width);
    }
    return x;
}

void CEventColumnGrid::StoreAccidentalOffsets()
{
    for (const Item& item : Items()) {
        if (!item.stem)
            continue;
        for (int i = 0; i < item.stem->GetNoteCount(); ++i) {
            CNoteChunk* note = item.stem->GetNote(i);
            if (note->GetAccidental() == 0)
                continue;
            const auto slot = std::find_if(m_accidentals.begin(), m_accidentals.end(),
                                           [&](const CAccidentalSlot& s) { return s.step == note->GetPosition(); });
            if (slot == m_accidentals.end())
                continue;
            // An accidental that takes no space, or stands where no voice reaches, keeps to its own head.
            const std::int32_t x = slot->x == kNone ? slot->headOffset : slot->x;
            note->SetAccidentalOffset(x - 1);
        }
    }
}
