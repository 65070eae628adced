/*
 * Maintains the stem record: its heads sit packed at the front of the slot array, and the side
 * counts, the ordered index list and the enclosing rectangles are derived from them. Adding or
 * removing a head changes the slots and counts, but a valid order needs OrderNotes afterwards.
 * Rectangles are built up from the heads, then their accidentals, then stroke, dots, marks and
 * flags. The same rectangles later tell MaskAreas what to erase from the page mask.
 */
#include "recognition/symbols/LocStem.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveMeasures.h"

void CLocNoteSlot::Set(int code, const TLocRect& rect)
{
    const CLocContext* context = set;
    // Clears whatever an earlier head left in the slot, so side, fill, accidental and dots start
    // from their defaults.
    Init(context);
    inUse = 1;
    head = rect;
    staffCode = code;
}

void CLocStem::Init(const CLocContext* owner)
{
    *this = CLocStem();
    // Must follow the assignment above, which nulls the set pointers of the slots and end segments
    // as well.
    LinkToSet(owner);
}

void CLocStem::Reset()
{
    const CLocContext* owner = set;
    Init(owner);
}

void CLocStem::LinkToSet(const CLocContext* owner)
{
    set = owner;
    for (CLocNoteSlot& slot : notes)
        slot.set = owner;
    for (CLocLineSegment& segment : endSegments)
        segment.set = owner;
}

bool CLocStem::HasEndZonePoints(int x1, int y1, int x2, int y2) const
{
    const std::int32_t zoneFlags[2] = {kTopEndZone, kBottomEndZone};
    for (int i = 0; i < 2; ++i) {
        if ((flags & zoneFlags[i]) == 0)
            continue;
        // The two zone flags are bits 2 and 3, and the mark rectangles are stored by bit number,
        // hence 2 + i.
        const TLocRect& zone = markRects[static_cast<std::size_t>(2 + i)];
        const int dx = zone.Width() / 2, dy = zone.Height() / 2;
        // A zone over columns 10 to 30 is tested as 0 to 40. Both points must fall in the same
        // grown zone; one in each does not count.
        const TLocRect grown{zone.left - dx, zone.top - dy, zone.right + dx, zone.bottom + dy};
        if (grown.Contains(x1, y1) && grown.Contains(x2, y2))
            return true;
    }
    return false;
}

CLocNoteSlot& CLocStem::GetNoteSlot(int i)
{
    if (i < 0 || i >= kNoteSlots)
        throw CLocExc_BadNumNote(i);
    return notes[static_cast<std::size_t>(i)];
}

const CLocNoteSlot& CLocStem::GetNoteSlot(int i) const
{
    return const_cast<CLocStem*>(this)->GetNoteSlot(i);
}

void CLocStem::AddNote(int code, const TLocRect& rect)
{
    // The head search never fills more than 15 slots; a record built from candidates keeps the same limit.
    if (headCount < 0 || headCount >= kMaxHeads)
        throw CLocExc_NoEmptyNote();
    notes[static_cast<std::size_t>(headCount)].Set(code, rect);
    // The first head replaces the bounds instead of joining them, so nothing of an earlier extent
    // remains.
    bounds = headCount == 0 ? rect : LocRectUnion(bounds, rect);
    ++headCount;
    ++rightHeads;  // a slot set from a rectangle lies on the right
    fromCandidates = 1;
    headRect = bounds;
    stemLine = bounds;
    located = 1;
}

void CLocStem::RemoveNote(int i)
{
    if (i < 0 || i >= headCount)
        throw CLocExc_BadNumNote(i);
    // The ordered list loses the entry; entries of the slots that move down follow them.
    int k = 0;
    // Removing slot 1 from the order 2, 0, 1 gives 1, 0: entry 1 is dropped and entry 2 follows
    // its slot down. Unused entries of -1 pass through unchanged.
    for (int j = 0; j < kNoteSlots; ++j) {
        const int entry = order[static_cast<std::size_t>(j)];
        if (entry == i)
            continue;
        order[static_cast<std::size_t>(k++)] = static_cast<std::int8_t>(entry > i ? entry - 1 : entry);
    }
    while (k < kNoteSlots)
        order[static_cast<std::size_t>(k++)] = -1;

    CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
    // The side has to be read before the shift below overwrites this slot.
    std::int32_t& sideCount = slot.leftSide ? leftHeads : rightHeads;
    sideCount = std::max(0, sideCount - 1);
    for (int j = i; j + 1 < headCount; ++j)
        notes[static_cast<std::size_t>(j)] = notes[static_cast<std::size_t>(j + 1)];
    --headCount;
    // After the shift the last slot still holds a duplicate of its neighbour, or the removed head
    // itself; it is cleared but stays bound to the set.
    notes[static_cast<std::size_t>(headCount)].Init(set);
}

void CLocStem::KeepNotesOfFill(bool filledHeads)
{
    bool removed = false;
    // Runs backwards, because RemoveNote moves later slots down and a forward loop would skip the
    // one that takes the freed place.
    for (int i = headCount - 1; i >= 0; --i) {
        if ((notes[static_cast<std::size_t>(i)].filled != 0) != filledHeads) {
            RemoveNote(i);
            removed = true;
        }
    }
    if (removed)
        UpdateBounds(true);
}

void CLocStem::OrderNotes()
{
    // Recounted from the slots, so the result does not depend on what the counters held before.
    leftHeads = rightHeads = 0;
    for (int i = 0; i < headCount; ++i)
        ++(notes[static_cast<std::size_t>(i)].leftSide ? leftHeads : rightHeads);
    // Two runs, the slots of the left-side heads and those of the right-side ones, each from the highest code
    // (the head search stores them so; heads added one by one may come in any order), merged: a left head goes
    // first only when its code is strictly higher.
    std::array<std::int8_t, kNoteSlots> left{}, right{};
    int nl = 0, nr = 0;
    for (int i = 0; i < headCount; ++i)
        (notes[static_cast<std::size_t>(i)].leftSide ? left[static_cast<std::size_t>(nl++)]
                                                     : right[static_cast<std::size_t>(nr++)]) = static_cast<std::int8_t>(i);
    const auto higher = [&](std::int8_t a, std::int8_t b) {
        return notes[static_cast<std::size_t>(a)].staffCode > notes[static_cast<std::size_t>(b)].staffCode;
    };
    // The stable sort keeps heads of equal code on one side in slot order.
    std::stable_sort(left.begin(), left.begin() + nl, higher);
    std::stable_sort(right.begin(), right.begin() + nr, higher);
    int a = 0, b = 0, k = 0;
    while (a < nl || b < nr) {
        // The bounds are tested first, so neither run is read past its end. Left codes 134, 130
        // and right codes 134, 128 give right 134, left 134, left 130, right 128.
        const bool takeLeft = b >= nr || (a < nl && higher(left[static_cast<std::size_t>(a)], right[static_cast<std::size_t>(b)]));
        order[static_cast<std::size_t>(k++)] = takeLeft ? left[static_cast<std::size_t>(a++)] : right[static_cast<std::size_t>(b++)];
    }
    while (k < kNoteSlots)
        order[static_cast<std::size_t>(k++)] = -1;
}

void CLocStem::UpdateHeadRects()
{
    // Starts from an empty rectangle, which the union ignores, so the first head sets the extent.
    headRect = {};
    for (int i = 0; i < headCount; ++i)
        headRect = LocRectUnion(headRect, notes[static_cast<std::size_t>(i)].head);
    notesRect = headRect;
    for (int i = 0; i < headCount; ++i) {
        const CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
        if (slot.accidental != -1)
            notesRect = LocRectUnion(notesRect, slot.accidentalRect);
    }
    // This can only enlarge the bounds; shrinking them takes UpdateBounds, which starts again from
    // the stroke.
    bounds = LocRectUnion(bounds, notesRect);
}

void CLocStem::UpdateBounds(bool recompute)
{
    if (recompute && headCount > 0)
        UpdateHeadRects();
    bounds = LocRectUnion(stemLine, notesRect);
    if (dots > 0)
        bounds.right = std::max(bounds.right, dotsRight);
    // No flag is checked here: while this rectangle is empty, the union leaves the bounds as they
    // are.
    bounds = LocRectUnion(bounds, markRects[0]);
    if (flagCount > 0)
        bounds = LocRectUnion(bounds, flagRegion);
}

int CLocStem::MaskAreas(CPageMask& mask, bool accidentalsOnly, const CStaveMeasures& measures) const
{
    const int spacing = measures.GetStaveHeight() / 4;
    if (!accidentalsOnly) {
        // A stroke one column wide is widened by 2 on each side, so 5 columns go; one of 3 columns
        // is widened by 3, so 9 go.
        const int widen = std::max(2, stemLine.Width()), lengthen = spacing / 4;
        mask.EraseRect({stemLine.left - widen, stemLine.top - lengthen, stemLine.right + widen,
                        stemLine.bottom + lengthen});
        if (flagCount > 0)
            mask.EraseRect(flagRegion);
    }
    int visited = 0;
    // Counts heads without an accidental too, so the result equals the head count in both modes.
    for (int i = 0; i < headCount; ++i, ++visited) {
        const CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
        const bool hasAccidental = slot.accidental != -1;
        if (accidentalsOnly) {
            if (hasAccidental && slot.accidentalPass != 0)
                mask.EraseRect(slot.accidentalRect);
            continue;
        }
        TLocRect r = slot.head;
        const int grow = r.Height() / 4;
        r.top -= grow;
        r.bottom += grow;
        // Without a stave there are no line rows to respect, and the grown rectangle is erased as
        // it is.
        if (const TStaveRecord* stave = measures.GetStave()) {
            // An edge that crossed a staff line by less than a quarter spacing goes back onto the line, so that
            // the line is not erased with the head.
            const TStavePoint lines = CStaveLines::RowsAt(*stave, (r.left + r.right) / 2);
            for (int y : lines.y) {
                // With a spacing of 24, a head 20 high ending at row 100 grows to 105. A line at
                // row 102 is crossed by 3, less than 6, so the bottom returns to 102, and being
                // exclusive it spares that row.
                if (slot.head.bottom <= y && y < r.bottom && r.bottom - y < spacing / 4) {
                    r.bottom = y;
                    break;
                }
            }
            for (int y : lines.y) {
                if (r.top < y && y <= slot.head.top && y - r.top < spacing / 4) {
                    r.top = y;
                    break;
                }
            }
        }
        mask.EraseRect(r);
        if (hasAccidental)
            mask.EraseRect(slot.accidentalRect);
    }
    return visited;
}

CLocLineSegment& CLocStem::GetEndSegment(int end)
{
    // The range is tested before the array is read, so a bad index and an absent segment raise the
    // same exception.
    if (end < 0 || end > 1 || !endSegments[static_cast<std::size_t>(end)].present)
        throw CLocExc_NotRecognizedBeam();
    return endSegments[static_cast<std::size_t>(end)];
}
