// The staff-start sign stages: time signatures at the start of every measure column, read stave by stave and
// settled by a vote over each system; key changes with the naturals that cancel the previous key, and the time
// signature behind them, at the start of later measures.
//
// Choices where the rules are silent, and mended faults:
// - The naturals of a key change are looked for among the symbol spans of the measure that begins at the barline
//   (its measure zone analysed for the stage).
// - A key count above 7 in a slot reads as no key (rectangle 0), never past the slot's seven accidentals.
// - Every projection window is clipped to the page by the readers; none depends on a shared buffer's size.
// - Two numbers read on one stave alone of a system of three or more staves are no time signature of the system
//   (the vote took them when a quarter of the staves kept a reading): on noisy pages a chord's heads and stems on
//   one stave read as 5/4 or 1/4 and gave every later measure that time.
// - A system with fewer measure columns than the page's widest reads nothing in the columns past its last
//   measure: its slots there were never filled, and the reader, sent to the page's left edge, read the clef and
//   brace there as 4/4.
// - A time signature read at a later column exactly where the column before read it (a slot carried over
//   unchanged) is no new time signature: it would be exported twice.
#include "recognition/symbols/StartSigns.h"

#include <algorithm>
#include <array>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/SymbolWork.h"

namespace {

constexpr int kTallies = 20;
constexpr int kMaxAccidentals = 7;
constexpr int kKindBits = 0x300;

// The accidental count of a key result as a slot index: 0 for none or for a count past the slot's seven.
int KeyRectIndex(int key)
{
    const int n = key & 0xFF;
    return n > kMaxAccidentals ? 0 : n;
}

}  // namespace

TTimeVote VoteTimeSignature(std::span<const int> results)
{
    std::array<int, kTallies> upper{}, lower{}, single{};
    for (int t : results) {
        if (t > 255) {
            if ((t >> 8) < kTallies)
                ++upper[static_cast<std::size_t>(t >> 8)];
            if ((t & 0xFF) < kTallies)
                ++lower[static_cast<std::size_t>(t & 0xFF)];
        } else if (t >= 0 && t < kTallies) {
            ++single[static_cast<std::size_t>(t)];
        }
    }
    const auto winner = [](const std::array<int, kTallies>& tally) {
        int best = 1;
        for (int i = 1; i < kTallies; ++i)
            if (tally[static_cast<std::size_t>(i)] >= tally[static_cast<std::size_t>(best)])
                best = i;
        return best;
    };
    const auto tally = [](const std::array<int, kTallies>& t, int i) { return t[static_cast<std::size_t>(i)]; };
    int U = winner(upper), L = winner(lower);
    const int C = winner(single);
    if ((U == 8 || U == 9) && tally(upper, U) == tally(upper, 3))
        U = 3;
    if ((L == 8 || L == 9) && tally(lower, L) == tally(lower, 3))
        L = 3;
    const int staves = static_cast<int>(results.size());
    TTimeVote vote;
    if (tally(single, C) > tally(upper, U) || tally(single, C) > tally(lower, L)) {
        if (tally(single, C) >= 1 && tally(single, C) >= (staves + 1) / 2) {
            vote.found = true;
            vote.single = true;
            vote.sign = C;
        }
        return vote;
    }
    if (tally(upper, U) == 0 || tally(lower, L) == 0)
        return vote;
    if (U == 8 && tally(upper, U) + tally(lower, L) <= std::min(std::max(staves, 1), 2))
        return vote;
    // Two numbers read on one stave alone of a system of three or more are a misreading of that stave (a chord's
    // heads and stems on a noisy page read as 5/4 or 1/4); a real change is printed on every stave.
    if (staves >= 3 && tally(upper, U) + tally(lower, L) <= 2)
        return vote;
    vote.found = true;
    vote.upper = U;
    vote.lower = L;
    return vote;
}

EKeyChange DecideKeyChange(int previous, int key, int cancelled)
{
    const int oldKind = previous & kKindBits, oldCount = previous & 0xFF;
    const int newKind = key & kKindBits, newCount = key & 0xFF;
    if (cancelled > 0) {
        if (newKind == oldKind)
            return cancelled <= oldCount ? EKeyChange::kAccept : EKeyChange::kReject;
        return cancelled == oldCount ? EKeyChange::kAccept : EKeyChange::kReject;
    }
    if (key == 0)
        return EKeyChange::kReject;
    if (oldKind != 0 && oldKind != newKind)
        return EKeyChange::kReject;
    if (newCount > oldCount)
        return EKeyChange::kAccept;
    if (newCount == oldCount)
        return EKeyChange::kReject;
    return EKeyChange::kLookForNaturals;
}

namespace {

// The key whose accidentals are read into rects from rects[0] on, or none when a time signature is read where the
// key would start (the stroke and bowl of the cut-time sign pass for a flat): rects[0] is then left as it was.
int ReadKeyBeforeTime(CRecogPage& page, int mode, int clef, TShortRect* rects, const TStaveRecord& stave)
{
    const TShortRect keyStart = rects[0];
    const int key = page.RecognizeKeySignature(mode, clef, rects, stave);
    TShortRect time = keyStart;
    if (key != 0 && page.ReadStartTimeSignature(time, stave) != 0 && time.left <= rects[0].right &&
        time.right >= rects[0].left) {
        rects[0] = keyStart;
        return 0;
    }
    return key;
}

}  // namespace

int CSymbolStages::RecognizeKeySignature(CRecogPage& page, TStaveTable& table, int, int mode, int clef,
                                         TShortRect* rects)
{
    const TStaveRecord* stave = table.CurrentRecord();
    return stave ? ReadKeyBeforeTime(page, mode, clef, rects, *stave) : 0;
}

int CSymbolStages::RecognizeStaffStartSigns(CRecogPage& page, TStaveTable& table, int s, int block,
                                            TSignsBuffer& signs)
{
    const TStaveRecord* record = table.CurrentRecord();
    if (!record)
        return 0;
    const TStaveRecord& stave = *record;
    TSignsSlot& slot = signs.Slot(block, s);
    auto& rects = slot.rects;
    const int u = page.GetUnit();
    const int o = slot.key;
    const int x = rects[0].left;
    // 1. The measure start.
    const TStavePoint lines = CStaveLines::RowsAt(stave, x);
    ShortRectSet(rects[0], x, lines.y[0], x, lines.y[4]);
    rects[1] = rects[0];
    // The symbol spans of the measure that starts here.
    TSymbolWorkBuffers zoneWork;
    for (TWordList& list : zoneWork.spans)
        list.MakeEmpty();
    TMeasureZone zone;
    if (GetMeasureZones(page, table, block + 1, rects[0], zone) != 0)
        AnalyseMeasureZone(page, table, zone, zoneWork);
    const std::span<const std::int16_t> spans(zoneWork.spans[0].words);
    // 2. Naturals.
    TShortRect cancelRegion{};
    const TShortRect start = rects[1];
    int e = page.RecognizeKeyCancellation(slot.clef, o, rects[1], stave, spans);
    if (e == 0) {
        // Naturals the measure zone gave no spans for (a zone of tall beamed groups lifts its threshold over
        // them) are walked along the old key's pattern.
        TShortRect walked = start;
        e = page.ReadCancellingNaturals(slot.clef, o, walked, stave);
        if (e > 0)
            rects[1] = walked;
    }
    const TShortRect naturals = rects[1], opening = rects[0];
    if (e > 0) {
        cancelRegion = rects[1];
        cancelRegion.top = static_cast<std::int16_t>(lines.y[0]);
        cancelRegion.bottom = static_cast<std::int16_t>(lines.y[4]);
        rects[0] = rects[1];
        rects[0].right = rects[1].right = static_cast<std::int16_t>(rects[1].right + u);
    }
    // 3. The new key (none where a time signature is read).
    const auto readKey = [&]() { return ReadKeyBeforeTime(page, 0, slot.clef, &rects[1], stave); };
    int f = readKey();
    // Naturals with no key after them whose last one stands tight before a note head at its height are the
    // note's own.
    if (e > 0 && f == 0 && page.StandsBeforeAHead(naturals, stave)) {
        e = 0;
        cancelRegion = {};
        rects[0] = opening;
        rects[1] = start;
        f = readKey();
    }
    const int n = KeyRectIndex(f);
    // 4. The decision.
    EKeyChange change = DecideKeyChange(o, f, e);
    if (change == EKeyChange::kLookForNaturals) {
        TShortRect after = rects[static_cast<std::size_t>(n)];
        const int more = page.RecognizeKeyCancellation(slot.clef, o, after, stave, spans);
        change = EKeyChange::kReject;
        if (more > 0) {
            e = more;
            cancelRegion = after;
            cancelRegion.top = static_cast<std::int16_t>(lines.y[0]);
            cancelRegion.bottom = static_cast<std::int16_t>(lines.y[4]);
            change = DecideKeyChange(o, f, e);
        }
    }
    const bool accepted = change == EKeyChange::kAccept;
    const std::size_t keyRect = f == 0 ? 0 : static_cast<std::size_t>(n);
    CLocContext& set = page.GetLocalizers();
    if (accepted) {
        slot.key = static_cast<std::int16_t>(f != 0 ? f : -e);
        rects[8] = rects[keyRect];
        set.KeySign().AddKeySignature(s, (f & 0x200) != 0 ? 1 : 0, n, &rects[1]);
        if (e > 0)
            set.AddKeyCancellation(s, TLocRect::From(cancelRegion));
    } else {
        slot.key = 0;
        rects[8] = rects[0];
    }
    // 5. The time signature behind it.
    const int t = page.ReadStartTimeSignature(rects[8], stave);
    slot.third = static_cast<std::int16_t>(t);
    if (t == 0)
        rects[8] = accepted ? rects[keyRect] : rects[0];
    if (e > 0)
        rects[1].left = rects[0].left;
    return accepted || t != 0 ? 1 : 0;
}

void CSymbolStages::RecognizeSystemStartSigns(CRecogPage& page, TStaveTable& table, int, int block,
                                              TSignsBuffer& signs)
{
    if (block < 0 || block >= signs.blocks)
        return;
    const int u = page.GetUnit();
    const int saved = table.current;
    for (std::size_t a = 0; a < signs.refs.size();) {
        std::size_t b = a;
        while (b < signs.refs.size() && signs.refs[b].system == signs.refs[a].system)
            ++b;
        const int first = static_cast<int>(a), staves = static_cast<int>(b - a);
        const auto slotOf = [&](int k) -> TSignsSlot& { return signs.Slot(block, k); };
        // A system with fewer measures than this column has no measure start here (its slots were never
        // filled): nothing is read, at the page's left edge least of all.
        if (slotOf(first).rects[0] == TShortRect{}) {
            a = b;
            continue;
        }
        const auto recordOf = [&](int k) -> const TStaveRecord& {
            return table.records[static_cast<std::size_t>(signs.refs[static_cast<std::size_t>(k)].index)];
        };
        // 1. Every stave's reading.
        std::vector<int> results(static_cast<std::size_t>(staves), 0);
        std::vector<bool> reading(static_cast<std::size_t>(staves), false);
        for (int k = first; k < first + staves; ++k) {
            table.current = signs.refs[static_cast<std::size_t>(k)].index;
            TSignsSlot& slot = slotOf(k);
            const std::size_t n = static_cast<std::size_t>(KeyRectIndex(slot.key));
            slot.rects[8] = slot.rects[n];
            int t = page.ReadStartTimeSignature(slot.rects[8], recordOf(k));
            // A later column whose slot still holds the signs of the column before (the first measure after a
            // system's opening line) reads the same time signature at the same place: it is not read twice.
            if (t != 0 && block > 0 && slot.rects[8] == signs.Slot(block - 1, k).rects[8])
                t = 0;
            slot.third = static_cast<std::int16_t>(t);
            if (t == 0)
                slot.rects[8] = slot.rects[n];
            results[static_cast<std::size_t>(k - first)] = t;
            reading[static_cast<std::size_t>(k - first)] = t >= 1;
        }
        // 2. and 3. The vote.
        const TTimeVote vote = VoteTimeSignature(results);
        if (!vote.found)
            for (int k = first; k < first + staves; ++k)
                slotOf(k).third = 0;
        // 4. A single sign's shape checked on every stave.
        const bool anyReading = std::find(reading.begin(), reading.end(), true) != reading.end();
        if (vote.found && vote.single && anyReading && (vote.sign == 2 || vote.sign == 4)) {
            TShortRect all{};
            bool started = false;
            for (int k = first; k < first + staves; ++k) {
                if (!reading[static_cast<std::size_t>(k - first)])
                    continue;
                const TShortRect& r = slotOf(k).rects[8];
                if (!started)
                    all = r;
                else
                    UnionShortRect(all, all, r);
                started = true;
            }
            all.left = static_cast<std::int16_t>(all.left - 2 * u);
            all.right = static_cast<std::int16_t>(all.right + 2 * u);
            for (int k = first; k < first + staves; ++k) {
                const TStavePoint lines = CStaveLines::RowsAt(recordOf(k), all.left);
                TShortRect box;
                ShortRectSet(box, all.left, lines.y[0] - 2 * u, all.right, lines.y[4] + 2 * u);
                TShortRect clipped;
                const bool on = page.ClipRect(clipped, box);
                const bool ok = on && (vote.sign == 2 ? page.IsCutTimeSign(clipped, lines)
                                                      : page.IsCommonTimeSign(clipped, lines));
                if (!ok)
                    slotOf(k).third = 0;
            }
        }
        // 5. The export.
        int keeping = 0;
        for (int k = first; k < first + staves; ++k)
            keeping += slotOf(k).third != 0 ? 1 : 0;
        if (4 * keeping < staves) {
            for (int k = first; k < first + staves; ++k) {
                TSignsSlot& slot = slotOf(k);
                int edge = slot.rects[static_cast<std::size_t>(KeyRectIndex(slot.key))].right;
                if (slot.key == 0)
                    edge = -slot.rects[0].right;
                slot.rects[8].left = slot.rects[8].right = static_cast<std::int16_t>(edge);
            }
        } else {
            int firstReading = first;
            while (firstReading < first + staves && !reading[static_cast<std::size_t>(firstReading - first)])
                ++firstReading;
            const TShortRect model = slotOf(std::min(firstReading, first + staves - 1)).rects[8];
            CLocMgrTimeSign& times = page.GetLocalizers().TimeSign();
            for (int k = first; k < first + staves; ++k) {
                TSignsSlot& slot = slotOf(k);
                if (!reading[static_cast<std::size_t>(k - first)]) {
                    slot.rects[8].left = model.left;
                    slot.rects[8].right = model.right;
                }
                times.AddTimeSignature(k == first ? 1 : 0, k, TLocRect::From(slot.rects[8]),
                                       vote.single ? 0 : vote.upper, vote.single ? vote.sign : vote.lower);
            }
        }
        a = b;
    }
    table.current = saved;
}
