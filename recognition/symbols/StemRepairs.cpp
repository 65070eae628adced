// The repairs of one or two stem records that the page's consolidation passes ask for: splitting a stroke that
// carries two voices, the three rules for a pair of neighbouring stems (a stroke through an accidental, open heads
// on a flag, heads claimed by both), accidentals claimed twice, the take-over of a chord shared by two staves,
// dots running into a rest, accidentals that belong to a key signature, and the last check of a stem.
//
// Choices where the rules are silent, and mended faults:
// - A note index error met inside a repair (an index outside the notes) is an exception of its own root; the
//   passes that call these catch it per stem or pair as they catch the localizer exceptions.
// - The dots that fit in a shrunk dots rectangle are none when the rectangle has no rows (the count divides by
//   half its height).
// - The loop of clipping two crossing strokes at their gaps stops as soon as a round clips nothing, and after 16
//   rounds at most.
// - "Notes beyond the cut" of a stroke cut at an accidental are those whose middle row lies outside the stroke.
// - The upper part of a split keeps its bounds grown by its heads; the lower part's bounds start from its stroke.
// - The staff codes of a chord that two staves share are each of its head's own stave after the take-over, so the
//   chord rules walk such a chord by its heads' rows and never take heads of different staves for neighbours;
//   the last check measures its highest and lowest head by their rows too.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "recognition/LocExc.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemPixels.h"

namespace {

constexpr int kMaxClipRounds = 16;

int MiddleRow(const TLocRect& r)
{
    return (r.top + r.bottom) / 2;
}

// A quarter of the stave height, rounded: a height of 82 gives 21. Unlike stempixels::Spacing it
// does not look at the line distance of the stave record.
int SpacingOf(const CStaveMeasures& measures)
{
    return (measures.GetStaveHeight() + 2) / 4;
}

// Width and height of the common part of two rectangles (zero or less when they do not overlap).
void OverlapOf(const TLocRect& a, const TLocRect& b, int& width, int& height)
{
    // A negative value is the distance between the rectangles on that axis, so callers have to
    // test both values: one positive side alone is no overlap.
    width = std::min(a.right, b.right) - std::max(a.left, b.left);
    height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

void ClearAccidental(CLocNoteSlot& slot)
{
    // The value -1 is what the rules below test for "no accidental", so the rectangle is cleared
    // along with it.
    slot.accidentalRect = {};
    slot.accidental = -1;
    slot.accidentalPass = 0;
}

int FilledCount(const CLocStem& stem)
{
    int n = 0;
    for (int i = 0; i < stem.headCount; ++i)
        n += stem.notes[static_cast<std::size_t>(i)].filled != 0 ? 1 : 0;
    return n;
}

// The slots in descending order, so that removing one leaves the indices of the others valid.
void RemoveNotes(CLocStem& stem, std::vector<int> slots)
{
    std::sort(slots.begin(), slots.end(), std::greater<int>());
    // A slot listed twice would take a second, unrelated note with it, because the notes behind a
    // removed one move up.
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    for (int i : slots)
        stem.RemoveNote(i);
}

// The bottom end of `from` (its end record and traced segment) moved to `to`.
void MoveBottomEnd(CLocStem& from, CLocStem& to)
{
    to.endRecords[1] = from.endRecords[1];
    to.endSegments[1] = from.endSegments[1];
    from.endRecords[1] = CLocStemEnd();
    // The fresh segment would lose its pointer to the context, so that is carried over from the
    // old one.
    const CLocContext* set = from.endSegments[1].set;
    from.endSegments[1] = CLocLineSegment();
    from.endSegments[1].set = set;
}

// newStem made the lower part of `stem` from row `top` down; the moved notes follow with MoveNote.
void StartLowerPart(CLocStem& stem, CLocStem& newStem, int top)
{
    newStem.Reset();
    newStem.located = 1;
    newStem.stemLine = stem.stemLine;
    newStem.candidate = stem.candidate;
    // Only the new stem's top is set here. The caller shortens the upper stroke afterwards,
    // because the copy above needs the old bottom row.
    newStem.stemLine.top = top;
    newStem.bounds = newStem.stemLine;
    MoveBottomEnd(stem, newStem);
}

void MoveNote(CLocStem& stem, int i, CLocStem& newStem)
{
    // The check comes before either stem is touched, so a full target leaves the note where it
    // was.
    if (newStem.headCount < 0 || newStem.headCount >= CLocStem::kMaxHeads)
        throw CLocExc_NoEmptyNote();
    newStem.notes[static_cast<std::size_t>(newStem.headCount++)] = stem.notes[static_cast<std::size_t>(i)];
    stem.RemoveNote(i);
}

// Ends both ways of splitting. The upper part becomes a stem up (direction 0) and the lower one a
// stem down (1), so each part has its tip at an outer end of the old stroke.
void FinishSplit(CLocStem& stem, CLocStem& newStem)
{
    stem.UpdateHeadRects();
    newStem.UpdateHeadRects();
    stem.direction = 0;
    newStem.direction = 1;
    stem.OrderNotes();
    newStem.OrderNotes();
}

}  // namespace

// ---------------------------------------------------------------- splitting

bool CLocStem::NeedsSplit(const CStaveMeasures& measures) const
{
    if (headCount <= 1)
        return false;
    // Lines at both ends of one stroke are enough for two voices, whatever the heads look like.
    if (endRecords[0].HasLines() && endRecords[1].HasLines())
        return true;
    int left = 0, right = 0;
    for (int i = 0; i < headCount; ++i)
        ++(notes[static_cast<std::size_t>(i)].leftSide ? left : right);
    // Without such lines the stroke must have heads on both sides and run on past them at both
    // ends by three eighths of the stave height, 30 rows for a height of 80.
    const int reach = measures.GetStaveHeight() * 3 / 8;
    return left > 0 && right > 0 && headRect.top - stemLine.top >= reach && stemLine.bottom - headRect.bottom >= reach;
}

// Cuts the stroke at one row and hands the heads below it to newStem. A chord of both filled and
// open heads is split by fill instead; otherwise the row comes from the first of the three rules
// below that applies. StartLowerPart, MoveNote and FinishSplit then do the work for either way of
// splitting.
void CLocStem::SplitInto(CLocStem& newStem)
{
    const int filledHeads = FilledCount(*this);
    if (filledHeads > 0 && filledHeads < headCount) {
        SplitByFill(newStem);
        return;
    }
    const auto middle = [&](int i) { return MiddleRow(notes[static_cast<std::size_t>(i)].head); };
    // The row between the two parts: a code held twice (one head on each voice's side), else a gap in the stroke
    // between the heads, else the narrowest step between the heads.
    int row = 0, sharedCode = -1;
    for (int i = 1; i < headCount && sharedCode < 0; ++i)
        for (int j = 0; j < i; ++j)
            if (notes[static_cast<std::size_t>(j)].staffCode == notes[static_cast<std::size_t>(i)].staffCode) {
                sharedCode = notes[static_cast<std::size_t>(i)].staffCode;
                // The rounded mean of the two middles: 100 and 103 give row 102.
                row = (middle(j) + middle(i) + 1) / 2;
                break;
            }
    if (sharedCode < 0) {
        std::vector<int> middles;
        for (int i = 0; i < headCount; ++i)
            middles.push_back(middle(i));
        std::sort(middles.begin(), middles.end());
        int gapFirst = 0, gapLast = 0;
        if (FindTipGap(1, headRect.top, headRect.bottom, stemLine.left, stemLine.right, gapFirst, gapLast)) {
            row = (gapFirst + gapLast) / 2;
            // A gap above or below all heads is moved so that both parts get one. With middles 120
            // and 140, a gap at row 110 becomes 121 and leaves the head at 120 in the upper part;
            // a gap at row 150 becomes 139 and sends the head at 140 down.
            if (middles.front() > row)
                row = middles.front() + 1;
            else if (middles.back() <= row)
                row = middles.back() - 1;
        } else if (headCount == 2) {
            row = (middle(1) + middle(0) + 1) / 2;
        } else {
            std::size_t best = 1;
            // Of equal steps the topmost wins. Middles 100, 120 and 130 have steps of 20 and 10,
            // so the cut falls at row 125.
            for (std::size_t k = 2; k < middles.size(); ++k)
                if (middles[k] - middles[k - 1] < middles[best] - middles[best - 1])
                    best = k;
            row = (middles[best] + middles[best - 1]) / 2;
        }
    }

    // This has to come before the stroke is cut, since the lower part takes over the old bottom
    // row and the bottom end record.
    StartLowerPart(*this, newStem, row + 1);
    stemLine.bottom = row;
    // MoveNote removes the slot, so the walk runs backwards to keep the indices still to come
    // valid.
    for (int i = headCount - 1; i >= 0; --i) {
        const CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
        // Of a code held twice, the head right of the stroke goes to the lower part wherever its
        // middle lies, as a stem down has its heads on the right.
        if (middle(i) > row || (!slot.leftSide && slot.staffCode == sharedCode))
            MoveNote(*this, i, newStem);
    }
    FinishSplit(*this, newStem);
}

// Gives the filled heads to one voice and the open ones to the other. The sides decide which kind
// belongs to the upper stem, whose heads are expected on the left; the rows decide only when the
// sides do not. SplitInto calls it when the chord has both kinds.
void CLocStem::SplitByFill(CLocStem& newStem)
{
    TLocRect openUnion, filledUnion;
    int heights = 0, leftFilled = 0, rightFilled = 0, left = 0, right = 0;
    for (int i = 0; i < headCount; ++i) {
        const CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
        (slot.filled ? filledUnion : openUnion) = LocRectUnion(slot.filled ? filledUnion : openUnion, slot.head);
        heights += slot.head.Height();
        ++(slot.leftSide ? left : right);
        if (slot.filled)
            ++(slot.leftSide ? leftFilled : rightFilled);
    }
    // Nothing has been changed yet at this point, so newStem stays as the caller passed it. The
    // check also keeps the division below from meeting a zero count.
    if (headCount <= 0 || openUnion.IsEmpty() || filledUnion.IsEmpty())
        return;
    const int n = (heights + headCount / 2) / headCount;
    bool filledMove;
    // The filled heads stay above when none is on the right or every left head is filled, and move
    // down in the mirrored case. With mixed sides they move down unless their lowest row lies
    // above that of the open heads.
    if (rightFilled == 0 || leftFilled == left)
        filledMove = false;
    else if (leftFilled == 0 || rightFilled == right)
        filledMove = true;
    else
        filledMove = !(filledUnion.bottom < openUnion.bottom);
    const TLocRect& staying = filledMove ? openUnion : filledUnion;
    const TLocRect& moving = filledMove ? filledUnion : openUnion;
    // Each stroke ends about half a mean head height inside its outermost head: with heads 20
    // high, a moving group from row 140 starts its stroke at 150, and a staying group down to row
    // 130 ends its stroke at 120. The two strokes may overlap or leave a gap.
    StartLowerPart(*this, newStem, moving.top + n / 2);
    stemLine.bottom = staying.bottom - n / 2;
    for (int i = headCount - 1; i >= 0; --i)
        if ((notes[static_cast<std::size_t>(i)].filled != 0) == filledMove)
            MoveNote(*this, i, newStem);
    FinishSplit(*this, newStem);
}

// ---------------------------------------------------------------- the pair rules

bool CLocStem::ResolveAccidentalStroke(CLocStem& other, int& removeThis, const CStaveMeasures& measures)
{
    // Strokes that share columns are not a pair of neighbours for this rule.
    if (stemLine.left < other.stemLine.right && other.stemLine.left < stemLine.right)
        return false;
    const bool thisLeft = stemLine.left < other.stemLine.left;
    // Only the left stem L can be the false stroke, since the accidentals of R's heads are looked
    // for on its side. removeThis names L from the start; the return value says whether it has to
    // go.
    CLocStem& L = thisLeft ? *this : other;
    const CLocStem& R = thisLeft ? other : *this;
    removeThis = thisLeft ? 1 : 0;
    const int h = measures.GetStaveHeight();
    const int overlapNeeded = (h + 4) / 8;
    try {
        for (int i = 0; i < R.headCount; ++i) {
            const CLocNoteSlot& note = R.notes[static_cast<std::size_t>(i)];
            if (note.accidental == -1)
                continue;
            const TLocRect& acc = note.accidentalRect;
            bool changed = false;
            if (LocRectsIntersect(L.stemLine, acc)) {
                // A stroke that starts above the accidental keeps its upper part, any other its
                // lower part.
                if (L.stemLine.top < acc.top)
                    L.stemLine.bottom = acc.top;
                else
                    L.stemLine.top = acc.bottom;
                // With a stave height of 80 at least 60 rows must remain: a stroke from 100 to 200
                // cut at an accidental from 150 to 170 keeps 50 rows, so the whole stem goes.
                if (L.stemLine.Height() < (3 * h + 2) / 4)
                    return true;
                std::vector<int> beyond;
                for (int j = 0; j < L.headCount; ++j) {
                    const int m = MiddleRow(L.notes[static_cast<std::size_t>(j)].head);
                    if (m < L.stemLine.top || m >= L.stemLine.bottom)
                        beyond.push_back(j);
                }
                RemoveNotes(L, beyond);
                changed = true;
            }
            std::vector<int> covered;
            for (int j = 0; j < L.headCount; ++j) {
                int w = 0, v = 0;
                OverlapOf(L.notes[static_cast<std::size_t>(j)].head, acc, w, v);
                // A head of L that shares an eighth of the stave height with the accidental both
                // ways (10 by 10 for a height of 80) is taken for a piece of the accidental.
                if (w >= overlapNeeded && v >= overlapNeeded)
                    covered.push_back(j);
            }
            RemoveNotes(L, covered);
            if (L.headCount == 0)
                return true;
            if (changed || !covered.empty())
                L.UpdateBounds(true);
        }
    } catch (const CLocExc&) {
        // The walk ends with what was done.
    }
    return false;
}

// Looks at the pair both ways round: A is the stem with a flag, B the one whose heads may have
// been read on it, and removeThis names B in each round. True means that B has to go; otherwise B
// may have lost single heads.
bool CLocStem::ResolveFlagHeads(CLocStem& other, int& removeThis, const CStaveMeasures& measures)
{
    const int third = measures.GetStaveHeight() / 3;
    for (int round = 0; round < 2; ++round) {
        CLocStem& A = round == 0 ? *this : other;
        CLocStem& B = round == 0 ? other : *this;
        removeThis = round == 0 ? 0 : 1;
        if (A.flagCount <= 0 || !LocRectsIntersect(B.headRect, A.stemLine))
            continue;
        int bRight = 0;
        for (int i = 0; i < B.headCount; ++i)
            bRight += B.notes[static_cast<std::size_t>(i)].leftSide ? 0 : 1;
        // A stem just right of A, less than a third of the stave height away, with the same
        // direction and no head on its right, is given up whole.
        if (A.direction == B.direction && A.stemLine.right < B.stemLine.left &&
            B.stemLine.left < A.stemLine.right + third && bRight == 0)
            return true;
        std::vector<int> onFlag;
        for (int i = 0; i < B.headCount; ++i) {
            const CLocNoteSlot& slot = B.notes[static_cast<std::size_t>(i)];
            // Filled heads on the flag stay; only open ones are taken for loops of the flag.
            if (!slot.filled && LocRectsIntersect(slot.head, A.flagRegion))
                onFlag.push_back(i);
        }
        RemoveNotes(B, onFlag);
        if (B.headCount == 0)
            return true;
        if (!onFlag.empty())
            B.UpdateBounds(true);
    }
    return false;
}

// Scores a stem from 0 to 2 so that ResolveOverlap can choose between two claims: one point for
// length, at most one for the place of the heads. The other stem matters only for the flag rule at
// the end.
int CLocStem::StemPlausibility(const CStaveMeasures& measures, const CLocStem& other) const
{
    const int h = measures.GetStaveHeight(), sp = SpacingOf(measures);
    // For a stave height of 80 the stroke must be longer than 46 rows.
    int score = stemLine.Height() > (4 * h + 6) / 7 ? 1 : 0;
    int left = 0, right = 0;
    for (int i = 0; i < headCount; ++i)
        ++(notes[static_cast<std::size_t>(i)].leftSide ? left : right);
    const int belowTop = headRect.top - stemLine.top, aboveBottom = stemLine.bottom - headRect.bottom;
    // The heads must sit near one end of the stroke and mostly on the side that fits: left for a
    // tip above, right for a tip below. A stem up that runs on below its heads still scores when
    // it crosses the flag of a stem down, which explains the extra length.
    if ((belowTop > sp && aboveBottom < sp && left >= right) || (belowTop < sp && aboveBottom > sp && left <= right))
        ++score;
    else if (direction == 0 && other.direction == 1 && other.flagCount > 0 &&
             LocRectsIntersect(other.flagRegion, stemLine) && aboveBottom > sp)
        ++score;
    return score;
}

// Compares the heads of both stems and marks them by slot: 1 for a head that the other stem holds
// with the same code, 2 for one that overlaps a head of another code, 0 for the rest. The marks
// are good only until a note is removed from either stem. Only heads of this stem that touch r are
// compared.
bool CLocStem::MatchHeads(CLocStem& other, const TLocRect& r, TMatchMarks& mine, TMatchMarks& theirs, int& shared,
                          int& conflicts, int& minCode, int& maxCode)
{
    mine.fill(0);
    theirs.fill(0);
    shared = conflicts = 0;
    // With no shared head these starting values stay, so the codes are usable only when shared is
    // above zero.
    minCode = 255;
    maxCode = 0;
    for (int i = 0; i < headCount; ++i) {
        CLocNoteSlot& a = notes[static_cast<std::size_t>(i)];
        if (!LocRectsIntersect(a.head, r))
            continue;
        bool conflicted = false;
        for (int j = 0; j < other.headCount; ++j) {
            CLocNoteSlot& b = other.notes[static_cast<std::size_t>(j)];
            int w = 0, v = 0;
            OverlapOf(a.head, b.head, w, v);
            // The overlap must reach a fifth of the head's width and a sixth of its height. Zero
            // is tested apart, because the fractions of a very small head round down to it.
            if (w <= 0 || v <= 0 || w < a.head.Width() / 5 || v < a.head.Height() / 6)
                continue;
            if (a.staffCode == b.staffCode) {
                // A match overwrites an earlier 2, while the conflict branch below never
                // overwrites a 1.
                mine[static_cast<std::size_t>(i)] = theirs[static_cast<std::size_t>(j)] = 1;
                ++shared;
                minCode = std::min(minCode, a.staffCode);
                maxCode = std::max(maxCode, a.staffCode);
                // The accidental read beside one copy of the head belongs to both.
                if ((a.accidental == -1) != (b.accidental == -1)) {
                    CLocNoteSlot& from = a.accidental != -1 ? a : b;
                    CLocNoteSlot& to = a.accidental != -1 ? b : a;
                    to.accidental = from.accidental;
                    to.accidentalRect = from.accidentalRect;
                    (a.accidental != -1 ? other : *this).UpdateHeadRects();
                }
                break;
            }
            if (mine[static_cast<std::size_t>(i)] == 0)
                mine[static_cast<std::size_t>(i)] = 2;
            if (theirs[static_cast<std::size_t>(j)] == 0)
                theirs[static_cast<std::size_t>(j)] = 2;
            // One head of this stem counts as one conflict, however many heads of the other it
            // overlaps.
            if (!conflicted) {
                ++conflicts;
                conflicted = true;
            }
        }
    }
    return shared > 0 || conflicts > 0;
}

// Removes heads that do not fit the stem's direction, walking the chord from its far end towards
// the tip. With marks only heads claimed by both stems may go; a null pointer lets every head go.
// It may empty the stem, so callers check headCount afterwards.
bool CLocStem::PruneDetachedHeads(const TMatchMarks* marks)
{
    if (headCount <= 0)
        return false;
    OrderNotes();
    const bool expectLeft = direction == 0;
    const auto mayGo = [&](int slot) { return !marks || (*marks)[static_cast<std::size_t>(slot)] != 0; };
    std::vector<int> gone;
    if (headCount == 1) {
        if ((notes[0].leftSide != 0) != expectLeft && mayGo(0))
            gone.push_back(0);
    } else {
        // From the end away from the tip: the lowest head first on a stem up, the highest on a stem down. The
        // codes of a chord that two staves share belong to the heads' own staves: such a chord is walked by its
        // heads' rows, and heads of different staves are never neighbours.
        const int n = headCount;
        std::array<std::int8_t, kNoteSlots> walk = order;
        if (std::any_of(notes.begin(), notes.begin() + n, [](const CLocNoteSlot& s) { return s.staffShift != 0; }))
            std::stable_sort(walk.begin(), walk.begin() + n, [&](std::int8_t a, std::int8_t b) {
                return MiddleRow(notes[static_cast<std::size_t>(a)].head) <
                       MiddleRow(notes[static_cast<std::size_t>(b)].head);
            });
        int lastKept = -1;
        for (int step = 0; step < n; ++step) {
            const int slot = walk[static_cast<std::size_t>(direction == 0 ? n - 1 - step : step)];
            const CLocNoteSlot& note = notes[static_cast<std::size_t>(slot)];
            const bool expected = (note.leftSide != 0) == expectLeft;
            bool remove;
            if (lastKept < 0) {
                remove = !expected;
            } else {
                const CLocNoteSlot& kept = notes[static_cast<std::size_t>(lastKept)];
                // Heads of different staves count as two steps apart, which puts them under the
                // rule for separate heads.
                const int d = kept.staffShift == note.staffShift ? std::abs(note.staffCode - kept.staffCode) : 2;
                // On a stem up with code 130 on the left, 131 on the right may stay as its
                // neighbour; 132 on the right goes because it is one step from 131 on the same
                // side, and 134 on the right goes because a separate head belongs on the left.
                remove = d == 0 || (d == 1 && note.leftSide == kept.leftSide) || (d > 1 && !expected);
            }
            if (remove && mayGo(slot)) {
                gone.push_back(slot);
                continue;
            }
            // A head that should go but is not marked serves as the neighbour for the next one,
            // except before the first fitting head: there it must not start the chain.
            if (lastKept >= 0 || expected)
                lastKept = slot;
        }
    }
    if (gone.empty())
        return false;
    RemoveNotes(*this, gone);
    UpdateBounds(true);
    DecideDirection();
    return true;
}

// Side 0 drops the heads left of the stroke, any other value those on the right.
void CLocStem::DropSide(int side)
{
    std::vector<int> gone;
    for (int i = 0; i < headCount; ++i)
        if ((notes[static_cast<std::size_t>(i)].leftSide != 0) == (side == 0))
            gone.push_back(i);
    if (gone.empty())
        return;
    RemoveNotes(*this, gone);
    OrderNotes();
    UpdateBounds(true);
}

// Shortens the stroke, never lengthens it, and drops the heads that are left off it. It also
// returns true when no head remains, so the caller has to look at headCount.
bool CLocStem::ClipStem(int top, int bottom)
{
    bool changed = false;
    if (top > stemLine.top) {
        stemLine.top = top;
        changed = true;
    }
    if (bottom < stemLine.bottom) {
        stemLine.bottom = bottom;
        changed = true;
    }
    if (!changed || headCount <= 0)
        return false;
    std::vector<int> gone;
    for (int i = 0; i < headCount; ++i) {
        const TLocRect& head = notes[static_cast<std::size_t>(i)].head;
        // A head may hang on by a small margin, a sixth of its height rounded: with a height of 20
        // it goes when it reaches no more than 3 rows into the stroke.
        const int d = (head.Height() + 3) / 6;
        if (head.top >= stemLine.bottom - d || head.bottom <= stemLine.top + d)
            gone.push_back(i);
    }
    RemoveNotes(*this, gone);
    UpdateBounds(true);
    return true;
}

// Settles which of two stems owns the heads that both claim. True means that one stem has to go,
// named by removeThis; false means that both stay, perhaps with fewer heads or shorter strokes.
// Equal directions leave the heads to one stem, unequal scores favour the better stem, and only
// equal scores with opposite directions lead to clipping and sharing out.
bool CLocStem::ResolveOverlap(CLocStem& other, int& removeThis, const CStaveMeasures& measures)
{
    TLocRect r;
    if (!LocRectsIntersect(headRect, other.headRect, &r))
        return false;
    TMatchMarks mine{}, theirs{};
    int shared = 0, conflicts = 0, minCode = 0, maxCode = 0;
    // Matches and prunes until neither stem loses a head; false when no head is claimed by both.
    const auto matchAndPrune = [&](bool& deleted) {
        deleted = false;
        // A removal shifts slots and makes the marks stale, so the heads are matched again. The
        // loop ends because each repeat follows the loss of at least one head.
        for (;;) {
            if (!MatchHeads(other, r, mine, theirs, shared, conflicts, minCode, maxCode))
                return false;
            const bool a = PruneDetachedHeads(&mine);
            if (headCount == 0) {
                removeThis = 1;
                deleted = true;
                return true;
            }
            const bool b = other.PruneDetachedHeads(&theirs);
            if (other.headCount == 0) {
                removeThis = 0;
                deleted = true;
                return true;
            }
            if (!a && !b)
                return true;
        }
    };
    bool deleted = false;
    if (!matchAndPrune(deleted))
        return false;
    if (deleted)
        return true;

    const int c = StemPlausibility(measures, other), d = other.StemPlausibility(measures, *this);
    // On equal scores the right one of two stems up wins and the left one of two stems down, the
    // stroke on the side of the heads where such a stem stands.
    if (direction == other.direction) {
        CLocStem* loser;
        if (c != d)
            loser = c < d ? this : &other;
        else if (direction == 0)
            loser = other.stemLine.left < stemLine.left ? &other : this;
        else
            loser = stemLine.left < other.stemLine.left ? &other : this;
        removeThis = loser == this ? 1 : 0;
        const int foreignSide = direction == 0 ? 1 : 0;
        int foreign = 0;
        for (int i = 0; i < loser->headCount; ++i)
            foreign += (loser->notes[static_cast<std::size_t>(i)].leftSide != 0) == (foreignSide == 0) ? 1 : 0;
        // The loser goes whole when its heads are all on one side. With heads on both sides it
        // loses those on the side that does not fit its direction and stays.
        if (foreign == loser->headCount || foreign == 0)
            return true;
        loser->DropSide(foreignSide);
        return false;
    }
    if (c != d) {
        removeThis = c < d ? 1 : 0;
        CLocStem& lower = c < d ? *this : other;
        const TMatchMarks& marks = c < d ? mine : theirs;
        // The marks still fit the slots here, since the last round of matchAndPrune removed
        // nothing.
        std::vector<int> gone;
        for (int i = 0; i < lower.headCount; ++i)
            if (marks[static_cast<std::size_t>(i)] != 0)
                gone.push_back(i);
        RemoveNotes(lower, gone);
        if (lower.headCount == 0)
            return true;
        lower.UpdateBounds(true);
        return false;
    }

    // Different directions, equal scores.
    const auto singleNotes = [&]() {
        // Two single notes of the same code are one head with a stem up and a stem down, and both
        // stay. Otherwise the shorter stroke goes, and on equal height the other stem.
        if (shared > 0)
            return false;
        removeThis = stemLine.Height() < other.stemLine.Height() ? 1 : 0;
        return true;
    };
    if (headCount == 1 && other.headCount == 1)
        return singleNotes();
    if (shared == 0)
        return false;
    CLocStem& up = direction == 0 ? *this : other;
    CLocStem& down = direction == 0 ? other : *this;
    // The strokes overlap in rows, so one may have run on into the other. A gap cuts them: the
    // stem up keeps only what lies below it, the stem down only what lies above it.
    if (down.stemLine.top < up.stemLine.bottom) {
        const int sp = SpacingOf(measures);
        const CRunImage* image = set ? set->GetRunImage() : nullptr;
        const int pageBottom = image ? stempixels::PageHeight(*image) - 1 : up.stemLine.bottom + sp;
        for (int round = 0; round < kMaxClipRounds; ++round) {
            bool clipped = false;
            int first = 0, last = 0;
            if (up.FindTipGap(0, up.stemLine.bottom, std::max(0, down.stemLine.top - sp), up.stemLine.left,
                              up.stemLine.right, first, last) &&
                up.ClipStem(first + 1, up.stemLine.bottom)) {
                clipped = true;
                if (up.headCount == 0) {
                    removeThis = &up == this ? 1 : 0;
                    return true;
                }
            }
            if (down.FindTipGap(0, down.stemLine.top, std::min(pageBottom, up.stemLine.bottom + sp),
                                down.stemLine.left, down.stemLine.right, first, last) &&
                down.ClipStem(down.stemLine.top, first)) {
                clipped = true;
                if (down.headCount == 0) {
                    removeThis = &down == this ? 1 : 0;
                    return true;
                }
            }
            if (!clipped)
                break;
            // Clipping may have dropped heads, so the claims are matched and pruned again before
            // the next round.
            if (!matchAndPrune(deleted))
                return false;
            if (deleted)
                return true;
            if (headCount == 1 && other.headCount == 1)
                return singleNotes();
        }
    }
    if (!MatchHeads(other, r, mine, theirs, shared, conflicts, minCode, maxCode) || shared == 0)
        return false;
    // Pairs of single notes were settled above, so at least one stem has more than one head. The
    // choice makes that one the giving stem, which therefore is not emptied by losing one head.
    const bool keepOther = (other.direction == 1 && headCount > 1) || other.headCount == 1;
    CLocStem& keeping = keepOther ? other : *this;
    CLocStem& giving = keepOther ? *this : other;
    const TMatchMarks& keepMarks = keepOther ? theirs : mine;
    const TMatchMarks& giveMarks = keepOther ? mine : theirs;
    // With shared codes 130 and 134 and a keeping stem down, o is 134: the keeping stem holds on
    // to 134 and loses its other claimed heads, while the giving stem loses 134 and keeps 130.
    const int o = keeping.direction == 1 ? maxCode : minCode;
    for (int i = giving.headCount - 1; i >= 0; --i)
        if (giveMarks[static_cast<std::size_t>(i)] != 0 && giving.notes[static_cast<std::size_t>(i)].staffCode == o) {
            giving.RemoveNote(i);
            break;
        }
    std::vector<int> gone;
    for (int i = 0; i < keeping.headCount; ++i)
        if (keepMarks[static_cast<std::size_t>(i)] != 0 && keeping.notes[static_cast<std::size_t>(i)].staffCode != o)
            gone.push_back(i);
    RemoveNotes(keeping, gone);
    keeping.UpdateBounds(true);
    giving.UpdateBounds(true);
    return false;
}

// Clears accidentals of this stem that lie on one of the other's; the other stem is left as it is,
// so the order of the two decides who keeps the sign. An overlap needs an eighth of the stave
// height across and a quarter down, 10 by 20 for a height of 80.
bool CLocStem::DropSharedAccidentals(const CLocStem& other, const CStaveMeasures& measures)
{
    const int h = measures.GetStaveHeight();
    bool changed = false;
    for (int j = 0; j < other.headCount; ++j) {
        const CLocNoteSlot& theirs = other.notes[static_cast<std::size_t>(j)];
        if (theirs.accidental == -1)
            continue;
        for (int i = 0; i < headCount; ++i) {
            CLocNoteSlot& mine = notes[static_cast<std::size_t>(i)];
            if (mine.accidental == -1)
                continue;
            int w = 0, v = 0;
            OverlapOf(mine.accidentalRect, theirs.accidentalRect, w, v);
            if (w > 0 && v > 0 && w >= h / 8 && v >= h / 4) {
                ClearAccidental(mine);
                changed = true;
            }
        }
    }
    if (changed)
        UpdateBounds(true);
    return changed;
}

// ---------------------------------------------------------------- a chord shared by two staves

void CLocStem::TakeOverFrom(const CStaveMeasures&, const CLocStem& other, const CStaveMeasures& otherMeasures,
                            int otherAbove)
{
    const TStaveRecord* stave = otherMeasures.GetStave();
    if (!stave || headCount <= 0)
        return;
    const int h = otherMeasures.GetStaveHeight();
    // The other stave's top line at the column of this stem, carried along the slope from the
    // stave's first point.
    const int topLine =
        stave->points[0].y[0] + static_cast<int>((stemLine.left - stave->xStart) * otherMeasures.GetSlope());
    const int bottomLine = topLine + h;
    // One staff step, half a line space: 10 rows for a stave height of 80. The lower limit of 1
    // protects the division below.
    const int t = std::max(1, (h + 4) / 8);
    OrderNotes();
    CLocStem theirs = other;  // ordered without touching the record of the other stave
    theirs.OrderNotes();
    const int shift = otherAbove ? -1 : 1;
    const auto walkIndex = [&](int n, int step) { return otherAbove ? step : n - 1 - step; };
    // The walk starts at the head nearest to the other stave and stops before the last one, so at
    // least one head stays with the stem's own stave.
    for (int step = 0; step + 1 < headCount; ++step) {
        CLocNoteSlot& note = Ordered(walkIndex(headCount, step));
        const int middle = MiddleRow(note.head), half = note.head.Height() / 2;
        if (middle < topLine - half || middle > bottomLine + half)
            continue;
        note.staffShift = shift;
        int best = -1, bestSize = 0;
        for (int q = 0; q + 1 < theirs.headCount; ++q) {
            const CLocNoteSlot& candidate = theirs.Ordered(walkIndex(theirs.headCount, q));
            int w = 0, v = 0;
            OverlapOf(note.head, candidate.head, w, v);
            // Among overlapping heads of the other stave's stem, the one with the largest sum of
            // common width and height lends its code.
            if (w > 0 && v > 0 && w + v > bestSize) {
                bestSize = w + v;
                best = candidate.staffCode;
            }
        }
        // Without such a head the code comes from the row, counted in steps from the bottom line,
        // which is 128: with t = 10 a middle 30 rows above that line gives (5 + 30) / 10 = 3, so
        // 131.
        note.staffCode = best >= 0 ? best : (t / 2 + bottomLine - middle) / t + 128;
    }
}

// ---------------------------------------------------------------- dots, key signatures, the last check

int CLocStem::DotsThatFit(const TLocRect& dotsRect)
{
    const int width = dotsRect.Width(), height = dotsRect.Height();
    const int half = (height + 1) / 2;
    if (half <= 0 || width <= 0)
        return 0;
    // Each further dot needs about three half heights more: a rectangle 8 high has half = 4, so a
    // width of 20 gives (5 + 2) / 3 = 2 dots and a width of 8 gives (2 + 2) / 3 = 1.
    return ((height / 4 + width) / half + 2) / 3;
}

bool CLocStem::ClipToRest(const TLocRect& rect)
{
    if (dots <= 0)
        return false;
    bool changed = false;
    for (int i = 0; i < headCount; ++i) {
        CLocNoteSlot& note = notes[static_cast<std::size_t>(i)];
        TLocRect overlap;
        if (note.dotCount <= 0 || !LocRectsIntersect(note.dotsRect, rect, &overlap))
            continue;
        // A single dot touched by the rest is dropped, as are several when the rest covers more
        // than three quarters of their width.
        if (note.dotCount == 1 || 4 * overlap.Width() > 3 * note.dotsRect.Width()) {
            note.dotCount = 0;
            note.dotsRect = {};
            changed = true;
            continue;
        }
        // The part not covered by the rest is kept: dots from 100 to 140 with a rest starting at
        // 120 keep 100 to 120. When the rest covers the left edge, the part right of it remains.
        if (overlap.left > note.dotsRect.left)
            note.dotsRect.right = overlap.left;
        else
            note.dotsRect.left = overlap.right;
        const int fit = DotsThatFit(note.dotsRect);
        if (fit < note.dotCount) {
            note.dotCount = fit;
            if (fit == 0)
                note.dotsRect = {};
        }
        changed = true;
    }
    if (changed)
        DecideDots();
    return changed;
}

// Lets the heads vote on the dots of the whole stem, with counts above 3 taken as 3. On a tie the
// smaller count wins, so two heads without dots and two with one give none.
void CLocStem::DecideDots()
{
    int counts[4] = {};
    for (int i = 0; i < headCount; ++i)
        ++counts[std::clamp(notes[static_cast<std::size_t>(i)].dotCount, 0, 3)];
    int best = 0;
    for (int c = 1; c < 4; ++c)
        if (counts[c] > counts[best])
            best = c;
    dots = best;
    // Without dots, dotsRight and the bounds keep their old values.
    if (best <= 0)
        return;
    dotsRight = headRect.right;
    for (int i = 0; i < headCount; ++i) {
        const CLocNoteSlot& note = notes[static_cast<std::size_t>(i)];
        if (std::clamp(note.dotCount, 0, 3) == best)
            dotsRight = std::max(dotsRight, note.dotsRect.right);
    }
    bounds.right = std::max(bounds.right, dotsRight);
}

// Sorts out accidentals that lie wholly inside rect. True can mean two things: with onNote set,
// one of them belongs to a note of this stem and the walk stopped there; without it, accidentals
// were cleared from the stem.
bool CLocStem::HasAccidentalsIn(const TLocRect& rect, int& onNote)
{
    onNote = 0;
    bool cleared = false;
    for (int i = 0; i < headCount; ++i) {
        CLocNoteSlot& note = notes[static_cast<std::size_t>(i)];
        const TLocRect& acc = note.accidentalRect;
        if (note.accidental == -1 || acc.IsEmpty() || acc.left < rect.left || acc.top < rect.top ||
            acc.right > rect.right || acc.bottom > rect.bottom)
            continue;
        // Less than a head's width between the sign and its head ties it to the note: with a head
        // 20 wide from column 200, a sign ending at 190 is the note's own.
        if (note.head.left - acc.right < note.head.Width()) {
            onNote = 1;
            return true;
        }
        ClearAccidental(note);
        cleared = true;
    }
    if (cleared)
        UpdateBounds(true);
    return cleared;
}

// The last check also tidies the stem, so a result of 0 leaves it changed. Direction comes first,
// because the pruning depends on it, and the head rectangles are renewed before anything is
// measured against them.
int CLocStem::IsInvalid(CStaveMeasures& measures)
{
    const int h = measures.GetStaveHeight(), sp = SpacingOf(measures);
    DecideDirection();
    PruneDetachedHeads(nullptr);
    if (headCount <= 0)
        return 1;
    const int filledHeads = FilledCount(*this);
    if (filledHeads > 0 && filledHeads < headCount)
        KeepNotesOfFill(true);
    OrderNotes();
    UpdateHeadRects();
    if (stemLine.Height() < (3 * h + 2) / 4) {
        // The highest head's top and the lowest head's bottom (by rows: a shared chord's codes are of two staves).
        const int toTop = headRect.top - stemLine.top, toBottom = stemLine.bottom - headRect.bottom;
        // A stroke shorter than three quarters of the stave height must at least be longer on the
        // side of its tip than on the other.
        if ((direction == 0 && toTop < toBottom) || (direction == 1 && toBottom < toTop))
            return 1;
    }
    if (headCount == 1) {
        const TLocRect& head = notes[0].head;
        // A single head needs a full line space between itself and the tip.
        if ((direction == 0 && head.top - stemLine.top < sp) || (direction == 1 && stemLine.bottom - head.bottom < sp))
            return 1;
    }
    hasFilled = filledHeads > 0 ? 1 : 0;
    // The lower limit for any stem: with a stave height of 80, a stroke of 30 rows or fewer is
    // rejected.
    if (stemLine.Height() <= (3 * h + 4) / 8)
        return 1;
    DecideDots();
    if (FilledCount(*this) > 1 && flagCount > 0) {
        for (int i = headCount - 1; i >= 0 && FilledCount(*this) > 1; --i) {
            const CLocNoteSlot& note = notes[static_cast<std::size_t>(i)];
            TLocRect common;
            if (!note.filled || !LocRectsIntersect(note.head, flagRegion, &common) ||
                2 * common.Height() <= note.head.Height())
                continue;
            // A filled head that lies by more than half its height in the flag, and less than one
            // and a half head heights from the tip, is taken for part of the flag. The loop always
            // leaves one filled head.
            const int fromTip = direction == 0 ? note.head.top - stemLine.top : stemLine.bottom - note.head.bottom;
            if (2 * fromTip < 3 * note.head.Height())
                RemoveNote(i);
        }
        UpdateHeadRects();
    }
    // The stroke is cut back to the outer edge of the heads at the end away from the tip, and the
    // bounds follow from the new stroke.
    if (direction == 0)
        stemLine.bottom = headRect.bottom;
    else
        stemLine.top = headRect.top;
    UpdateBounds(true);
    FindArticulations(measures);
    if ((flags & (kAttachmentA | kAttachmentB)) != 0 && ledger > 0)
        ClearAttachmentFlags(ledgerRect, measures);
    return 0;
}
