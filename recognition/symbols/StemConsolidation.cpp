// The page-level clean-up of the stem tables: stems reaching into a neighbouring stave copied there before their
// ends are traced; after the heads, empty stems removed, two-voice strokes split, neighbouring stems compared in
// pairs, the two copies of a cross-staff stem reduced to one, and stems that are no note stems removed; while the
// page mask is built, accidentals claimed by two stems given to one; and after the second zone pass, dots that
// run into rests, key signatures lying on a chord's accidentals, and marks lying on other symbols or claimed by
// two stems. The tests on one or two stems are the stem record's (StemRepairs.cpp).
//
// A stem table runs right to left, so a walk from a stem to the following records moves left and stops at the
// first record too far left. Removing a stem unlinks it from the beams first; the walk then goes on at the same
// index.
//
// Choices where the rules are silent, and mended faults:
// - A note or stem index error inside a pass ends the stem, pair or stave at hand like the localizer exceptions
//   do, not the page.
// - A stave's geometry comes from the record its stem table's measures point at; a stave without one takes part
//   in no cross-staff test.
// - The walk over the stems of the stave below for a mark claimed across staves ends, as soon as the mark lies
//   more than twice the stave's second size value right of a stem's middle (or of its mark's, when it has one).
#include <algorithm>
#include <cstdlib>

#include "recognition/LocExc.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/SymbolStages.h"

namespace {

constexpr int kLinkUp = 0x01;       // the stave continues a system part whose last stave is further down
constexpr int kLinkLast = 0x04;     // the last stave of such a part
constexpr int kLinkRightFirst = 0x20;  // the first stave of the right part of a split system
constexpr int kMarkBits = 0xFFF;
constexpr int kTenutos = CLocStem::kAttachmentA | CLocStem::kAttachmentB;

using locexc::Guarded;

int MiddleX(const TLocRect& r)
{
    return (r.left + r.right) / 2;
}

int MiddleY(const TLocRect& r)
{
    return (r.top + r.bottom) / 2;
}

// Rows of a stave's top and bottom line at column x, from its first control point and its slope.
int TopLineAt(const CStaveMeasures& measures, int x)
{
    const TStaveRecord* stave = measures.GetStave();
    if (!stave)
        return 0;
    return stave->points[0].y[0] + static_cast<int>((x - stave->xStart) * measures.GetSlope());
}

int BottomLineAt(const CStaveMeasures& measures, int x)
{
    return TopLineAt(measures, x) + measures.GetStaveHeight();
}

int BitIndex(int bit)
{
    int c = 0;
    while (c < 12 && (bit >> c) != 1)
        ++c;
    return c;
}

void ClearTenutosOnLedgers(CLocStem& a, CLocStem& b, const CStaveMeasures& measures)
{
    if ((a.flags & kTenutos) != 0 && b.ledger > 0)
        a.ClearAttachmentFlags(b.ledgerRect, measures);
    if ((b.flags & kTenutos) != 0 && a.ledger > 0)
        b.ClearAttachmentFlags(a.ledgerRect, measures);
}

// Which copy of a stem shared by stave k (Q) and the stave above (A) keeps the chord: true for Q.
bool LowerCopyStays(const CLocStem& Q, const CLocStem& A, const CStaveMeasures& mk, const CStaveMeasures& mu)
{
    const int m = MiddleX(Q.bounds);
    const int upperBottom = BottomLineAt(mu, m), lowerTop = TopLineAt(mk, m);
    if (Q.bounds.top < upperBottom || Q.bounds.bottom > lowerTop)
        return upperBottom - Q.bounds.top < Q.bounds.bottom - lowerTop;
    const int X = BottomLineAt(mu, Q.stemLine.left), w = TopLineAt(mk, Q.stemLine.left);
    const int g = w - X, v = MiddleY(Q.headRect), t = mk.GetStaveHeight();
    const int centre = (w + X + 1) / 2;
    if (v < X + g / 4)
        return false;
    if (v >= w - g / 4)
        return true;
    if (Q.ledger > 0 && A.ledger <= 0)
        return true;
    if (A.ledger > 0 && Q.ledger <= 0)
        return false;
    if (Q.ledger <= 0 && A.ledger <= 0)
        return v > centre;
    const TLocRect L = LocRectUnion(Q.ledgerRect, A.ledgerRect);
    const TLocRect& ql = Q.ledgerRect;
    const TLocRect& al = A.ledgerRect;
    if (L.bottom < w - t / 2)
        return false;
    if (L.top > X + t / 2)
        return true;
    if (al.top - t / 4 - X >= w - ql.bottom)
        return true;
    if (w - t / 4 - ql.bottom < al.top - X && Q.stemLine.bottom >= X + (g + 1) / 2) {
        if (w - (g + 1) / 2 < Q.stemLine.top || (al.bottom + t / 8 < ql.bottom && v > centre))
            return true;
        if (al.top >= ql.top - t / 8 || v >= centre) {
            if (Q.ledger == 1 && A.ledger == 1)
                return Q.headRect.top - X >= w - Q.headRect.bottom;
            if (Q.ledger == 1)
                return false;
            if (A.ledger == 1)
                return true;
            // Mean ledger spacing, compared without dividing: a/(n-1) < b/(m-1).
            return static_cast<long long>(ql.Height()) * (A.ledger - 1) <
                   static_cast<long long>(al.Height()) * (Q.ledger - 1);
        }
    }
    return false;
}

// Every stem of every stave for which `goes` answers true is removed; a failure while one stem is looked at leaves
// that stem in place. The stems are judged first and removed together: one at a time, each removal moved every
// later record of the table (hundreds of them on a crowded page).
template <class F>
void RemoveStemsWhere(CLocContext& set, F goes)
{
    std::vector<char> gone;
    for (int k = 0; k < set.GetStaveCount(); ++k) {
        CLocStemTable& table = set.GetStave(k);
        gone.assign(static_cast<std::size_t>(table.GetCount()), 0);
        for (int j = 0; j < table.GetCount(); ++j)
            Guarded([&] { gone[static_cast<std::size_t>(j)] = goes(table.GetAt(j), table.GetMeasures()) ? 1 : 0; });
        set.RemoveStems(k, gone);
    }
}

}  // namespace

// ---------------------------------------------------------------- stage entries

void CSymbolStages::ShareCrossStaffStems(CLocContext& set)
{
    const int n = set.GetStaveCount();
    const auto record = [&](int k) { return set.GetStave(k).GetMeasures().GetStave(); };
    const auto ossia = [&](int k) { return record(k) && record(k)->ossia != 0; };
    const auto links = [&](int k) { return record(k) ? record(k)->splitFlags : 0; };
    const auto height = [&](int k) { return set.GetStave(k).GetMeasures().GetStaveHeight(); };
    const auto linkWalk = [&](int s) {
        if ((links(s) & kLinkLast) == 0)
            return s;
        while (s >= 0 && (links(s) & kLinkUp) != 0)
            --s;
        return s;
    };
    const auto within = [&](int s, const TLocRect& stem) {
        const TStaveRecord* r = record(s);
        return r && stem.left >= r->xStart && r->xEnd >= stem.right;
    };
    for (int k = 0; k < n; ++k) {
        CLocStemTable& table = set.GetStave(k);
        const CStaveMeasures& mk = table.GetMeasures();
        if (!mk.GetStave())
            continue;
        const int hk = mk.GetStaveHeight();
        for (int j = 0; j < table.GetCount(); ++j) {
            CLocStem& stem = table.GetAt(j);
            if (stem.shared != 0)
                continue;
            const TLocRect s = stem.stemLine;
            const int x = s.left;
            const auto copyUpTest = [&](int U) {
                const int u = TopLineAt(mk, x), v = BottomLineAt(set.GetStave(U).GetMeasures(), x);
                if (s.top < (u + v + 1) / 2 && (s.bottom < u + hk / 2 || s.top < v + height(U) / 2))
                    set.GetStave(U).InsertSorted(stem);
            };
            const auto copyDownTest = [&](int D, bool checkRightPart) {
                const int t = BottomLineAt(mk, x), o = TopLineAt(set.GetStave(D).GetMeasures(), x);
                if (t + ((o - t) * 3 + 5) / 10 < s.bottom && (t - hk / 2 < s.top || o - height(D) / 2 < s.bottom) &&
                    !(checkRightPart && (links(D) & kLinkRightFirst) != 0))
                    set.GetStave(D).InsertSorted(stem);
            };
            if (!ossia(k) && k > 0) {
                int U = k - 1 > 0 ? linkWalk(k - 1) : k - 1;
                while (U >= 0 && record(U)) {
                    if (!ossia(U) || within(U, s))
                        copyUpTest(U);
                    if (!ossia(U))
                        break;
                    --U;
                }
            }
            if (ossia(k)) {
                int U = k - 1;
                while (U >= 0 && ossia(U))
                    --U;
                if (U >= 0)
                    U = linkWalk(U);
                if (U >= 0 && record(U))
                    copyUpTest(U);
            }
            if (!ossia(k) && k < n - 1) {
                int D = set.StaveBelow(k);
                while (D >= 0 && record(D)) {
                    if (!ossia(D) || within(D, s))
                        copyDownTest(D, true);
                    if (!ossia(D) || D + 1 > n - 1)
                        break;
                    ++D;
                }
            }
            if (ossia(k) && k < n - 1) {
                int D = k + 1;
                while (D < n - 1 && ossia(D))
                    ++D;
                const bool excepted = D == n - 1 && (links(D) & (kLinkLast | kLinkUp)) == (kLinkLast | kLinkUp);
                if (!excepted && record(D) && !ossia(D))
                    copyDownTest(D, false);
            }
        }
    }
}

void CSymbolStages::ConsolidateStems(CLocContext& set)
{
    set.RemoveEmptyStems();
    set.SplitStems();
    set.ResolveOverlappingStems();
    if (set.GetStaveCount() > 1)
        set.ResolveCrossStaffStems();
    set.GetBeamLinks().ExtendMinorityEnds();
    set.RemoveInvalidStems();
}

void CSymbolStages::ResolveSharedAccidentals(CLocContext& set)
{
    set.ResolveSharedAccidentals();
}

void CSymbolStages::CleanUpAfterSecondPass(CLocContext& set)
{
    set.ResolveRestNoteOverlaps();
    set.DropKeySignaturesOnNotes();
    set.ValidateStemAttachments();
    set.ShareAttachmentsAcrossStaves();
}

// ---------------------------------------------------------------- records and neighbours

void CLocContext::RemoveStem(int k, int j)
{
    m_beamLinks->UnlinkStem(k, j);
    GetStave(k).RemoveAt(j);
}

void CLocContext::RemoveStems(int k, std::vector<char>& gone)
{
    // The beams let go of the stems in order, each by its index once those before it are gone, as one removal
    // after another would; a stem whose beams fail to let it go stays.
    std::size_t j = 0;
    int removed = 0;
    try {
        for (; j < gone.size(); ++j)
            if (gone[j]) {
                if (Guarded([&] { m_beamLinks->UnlinkStem(k, static_cast<int>(j) - removed); }))
                    ++removed;
                else
                    gone[j] = 0;
            }
    } catch (...) {
        // What is no localizer failure ends the page, the stems let go so far removed.
        std::fill(gone.begin() + static_cast<std::ptrdiff_t>(j), gone.end(), 0);
        GetStave(k).RemoveMarked(gone);
        throw;
    }
    GetStave(k).RemoveMarked(gone);
}

int CLocContext::InsertSplitStem(int k, int j, const CLocStem& stem)
{
    return Guarded([&] {
               GetStave(k).InsertAt(j + 1, stem);
               m_beamLinks->ShiftStemIndices(k, j, 1);
           })
               ? 1
               : 0;
}

int CLocContext::StaveAbove(int k) const
{
    const int n = GetStaveCount();
    const auto record = [&](int s) { return m_staves[static_cast<std::size_t>(s)]->GetMeasures().GetStave(); };
    const auto ossia = [&](int s) { return record(s) && record(s)->ossia != 0; };
    const auto links = [&](int s) { return record(s) ? record(s)->splitFlags : 0; };
    if (k <= 0 || k >= n)
        return -1;
    int s = k - 1;
    if (ossia(k))
        while (s >= 0 && ossia(s))
            --s;
    if (s >= 0 && (links(s) & kLinkLast) != 0)
        while (s >= 0 && (links(s) & kLinkUp) != 0)
            --s;
    return s;
}

int CLocContext::StaveBelow(int k) const
{
    const int n = GetStaveCount();
    if (k < 0 || k + 1 >= n)
        return -1;
    const TStaveRecord* r = m_staves[static_cast<std::size_t>(k + 1)]->GetMeasures().GetStave();
    if (k + 1 == n - 1 && r && (r->splitFlags & (kLinkLast | kLinkUp)) == (kLinkLast | kLinkUp))
        return -1;
    return k + 1;
}

// ---------------------------------------------------------------- the passes after the heads

void CLocContext::RemoveEmptyStems()
{
    RemoveStemsWhere(*this, [](CLocStem& stem, CStaveMeasures&) { return stem.headCount <= 0; });
}

void CLocContext::SplitStems()
{
    for (int k = 0; k < GetStaveCount(); ++k) {
        CLocStemTable& table = GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j) {
            bool inserted = false;
            Guarded([&] {
                CLocStem& stem = table.GetAt(j);
                if (!stem.NeedsSplit(table.GetMeasures()))
                    return;
                CLocStem lower;
                lower.Init(this);
                stem.SplitInto(lower);
                inserted = InsertSplitStem(k, j, lower) != 0;
            });
            if (inserted)
                ++j;  // the new record is not split again
        }
    }
}

void CLocContext::ResolveOverlappingStems()
{
    for (int k = 0; k < GetStaveCount(); ++k) {
        CLocStemTable& table = GetStave(k);
        const CStaveMeasures& measures = table.GetMeasures();
        const int h = measures.GetStaveHeight();
        for (int q = 0; q < table.GetCount(); ++q) {
            bool qRemoved = false;
            Guarded([&] {
                for (int r = q + 1; r < table.GetCount();) {
                    CLocStem& Q = table.GetAt(q);
                    CLocStem& R = table.GetAt(r);
                    if (R.bounds.right < Q.bounds.left - h)
                        break;
                    ClearTenutosOnLedgers(Q, R, measures);
                    if (LocRectsIntersect(Q.bounds, R.bounds)) {
                        int removeThis = 0;
                        if (Q.ResolveAccidentalStroke(R, removeThis, measures) ||
                            Q.ResolveFlagHeads(R, removeThis, measures) || Q.ResolveOverlap(R, removeThis, measures)) {
                            if (removeThis != 0) {
                                RemoveStem(k, q);
                                qRemoved = true;
                                return;
                            }
                            RemoveStem(k, r);
                            continue;
                        }
                        Q.DropSharedAccidentals(R, measures);
                    }
                    ++r;
                }
            });
            if (qRemoved)
                --q;  // the record that took q's index is compared next
        }
    }
}

void CLocContext::ResolveCrossStaffStems()
{
    for (int k = 1; k < GetStaveCount(); ++k) {
        const int U = StaveAbove(k);
        if (U < 0)
            continue;
        Guarded([&] {
            CLocStemTable& tk = GetStave(k);
            CLocStemTable& tu = GetStave(U);
            const CStaveMeasures& mk = tk.GetMeasures();
            const CStaveMeasures& mu = tu.GetMeasures();
            if (!mk.GetStave() || !mu.GetStave())
                return;
            // Walk 1: the two copies of a shared stem.
            int ended = 0;
            for (int q = 0; q < tk.GetCount(); ++q) {
                CLocStem& Q = tk.GetAt(q);
                if (Q.shared == 0)
                    continue;
                bool qRemoved = false;
                int a = std::max(0, ended - 1);
                for (; a < tu.GetCount(); ++a) {
                    CLocStem& A = tu.GetAt(a);
                    if (A.stemLine.right < Q.stemLine.left)
                        break;
                    if (A.shared == 0 || !LocRectsIntersect(A.stemLine, Q.stemLine))
                        continue;
                    ClearTenutosOnLedgers(Q, A, mk);
                    if (LowerCopyStays(Q, A, mk, mu)) {
                        Q.TakeOverFrom(mk, A, mu, 1);
                        RemoveStem(U, a);
                    } else {
                        A.TakeOverFrom(mu, Q, mk, 0);
                        RemoveStem(k, q);
                        qRemoved = true;
                    }
                    break;
                }
                ended = a;
                if (qRemoved)
                    --q;
            }
            // Walk 2: what is left of the stave above that the stems of stave k run into.
            ended = 0;
            for (int q = 0; q < tk.GetCount(); ++q) {
                bool qRemoved = false;
                int p = std::max(0, ended - 2);
                while (p < tu.GetCount()) {
                    CLocStem& Q = tk.GetAt(q);
                    CLocStem& P = tu.GetAt(p);
                    if (P.bounds.right < Q.bounds.left)
                        break;
                    int removeThis = 0;
                    if (Q.ResolveAccidentalStroke(P, removeThis, mk)) {
                        if (removeThis != 0) {
                            RemoveStem(k, q);
                            qRemoved = true;
                            break;
                        }
                        RemoveStem(U, p);
                        continue;
                    }
                    if (LocRectsIntersect(Q.headRect, P.headRect) || LocRectsIntersect(Q.stemLine, P.headRect) ||
                        LocRectsIntersect(Q.headRect, P.stemLine)) {
                        RemoveStem(k, q);
                        qRemoved = true;
                        break;
                    }
                    ++p;
                }
                ended = p;
                if (qRemoved)
                    --q;
            }
        });
    }
}

void CLocContext::RemoveInvalidStems()
{
    RemoveStemsWhere(*this, [](CLocStem& stem, CStaveMeasures& measures) { return stem.IsInvalid(measures) == 1; });
}

void CLocContext::ResolveSharedAccidentals()
{
    for (int k = 0; k < GetStaveCount(); ++k) {
        CLocStemTable& table = GetStave(k);
        const CStaveMeasures& measures = table.GetMeasures();
        const int h = measures.GetStaveHeight();
        for (int q = 0; q < table.GetCount(); ++q) {
            Guarded([&] {
                CLocStem& Q = table.GetAt(q);
                for (int r = q + 1; r < table.GetCount(); ++r) {
                    CLocStem& R = table.GetAt(r);
                    if (R.bounds.right < Q.bounds.left - h)
                        break;
                    if (LocRectsIntersect(Q.bounds, R.bounds))
                        Q.DropSharedAccidentals(R, measures);
                }
            });
        }
    }
}

// ---------------------------------------------------------------- the passes after the second zone pass

void CLocContext::ResolveRestNoteOverlaps()
{
    Guarded([&] {
        int stave = -1, j = 0;
        for (int i = 0; i < m_rest.GetCount(); ++i) {
            const auto& rest = static_cast<const TLocRestItem&>(m_rest.GetAt(i));
            const int kind = rest.code & 0x0F;
            if ((kind != 5 && kind != 6) || rest.stave < 0 || rest.stave >= GetStaveCount())
                continue;
            if (rest.stave != stave) {
                stave = rest.stave;
                j = 0;
            }
            CLocStemTable& table = GetStave(stave);
            const int half = table.GetMeasures().GetStaveHeight() / 2;
            for (; j < table.GetCount(); ++j) {
                CLocStem& stem = table.GetAt(j);
                const int gap = rest.rect.left - stem.headRect.right;
                if (gap > half)
                    break;
                if (gap >= 0)
                    stem.ClipToRest(rest.rect);
            }
        }
    });
}

void CLocContext::DropKeySignaturesOnNotes()
{
    Guarded([&] {
        int stave = -1, j = 0;
        for (int i = 0; i < m_keySign.GetCount();) {
            const TLocMgrData& key = m_keySign.GetAt(i);
            if (key.stave < 0 || key.stave >= GetStaveCount()) {
                ++i;
                continue;
            }
            if (key.stave != stave) {
                stave = key.stave;
                j = 0;
            }
            CLocStemTable& table = GetStave(stave);
            bool removed = false;
            for (; j < table.GetCount(); ++j) {
                CLocStem& stem = table.GetAt(j);
                if (stem.bounds.right < key.rect.right)
                    break;
                int onNote = 0;
                if (stem.bounds.left < key.rect.right && stem.HasAccidentalsIn(key.rect, onNote) && onNote != 0) {
                    m_keySign.RemoveAt(i);
                    removed = true;
                    break;
                }
            }
            if (!removed)
                ++i;
        }
    });
}

void CLocContext::ValidateStemAttachments()
{
    static constexpr int kSharedOrder[] = {0x010, 0x020, 0x001, 0x002, 0x004, 0x008,
                                           0x040, 0x080, 0x100, 0x200, 0x400, 0x800};
    for (int k = 0; k < GetStaveCount(); ++k) {
        CLocStemTable& table = GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j) {
            CLocStem& stem = table.GetAt(j);
            if ((stem.flags & kMarkBits) == 0)
                continue;
            const auto lies = [&](int bit, auto test) {
                TLocRect r = stem.markRects[static_cast<std::size_t>(BitIndex(bit))];
                if ((stem.flags & bit) != 0 && test(r))
                    stem.flags &= ~bit;
            };
            lies(0x002, [&](TLocRect& r) {
                TLocRect copy = r;
                return SnapToGuitarRegion(r) || SnapToBeam(copy);
            });
            lies(0x004, [&](TLocRect& r) { return SnapToGuitarRegion(r); });
            lies(0x001, [&](TLocRect& r) { return SnapToEighthRest(r); });
            for (int bit : kSharedOrder)
                ResolveSharedAttachment(k, j, bit, BitIndex(bit));
            lies(0x080, [&](TLocRect& r) {
                TLocRect copy = r;
                return SnapToEighthRest(r) || HitsDynamicsOrPedal(copy);
            });
        }
    }
}

void CLocContext::ResolveSharedAttachment(int k, int i, int bit, int c)
{
    CLocStemTable& table = GetStave(k);
    CLocStem& first = table.GetAt(i);
    const bool above = c == 0 || c == 1 || c % 2 == 0;
    const auto distance = [&](const CLocStem& stem) {
        const TLocRect& mark = stem.markRects[static_cast<std::size_t>(c)];
        return above ? stem.bounds.top - mark.top : mark.bottom - stem.bounds.bottom;
    };
    for (int j = i + 1; j < table.GetCount() && (first.flags & bit) != 0; ++j) {
        CLocStem& next = table.GetAt(j);
        if (next.bounds.right <= first.bounds.left || next.bounds.left >= first.bounds.right)
            break;
        const std::size_t mark = static_cast<std::size_t>(c);
        if ((next.flags & bit) == 0 || !LocRectsIntersect(first.markRects[mark], next.markRects[mark]))
            continue;
        if (distance(next) < distance(first))
            first.flags &= ~bit;
        else
            next.flags &= ~bit;
    }
}

void CLocContext::ShareAttachmentsAcrossStaves()
{
    for (int k = 0; k + 1 < GetStaveCount(); ++k) {
        CLocStemTable& table = GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j) {
            CLocStem& stem = table.GetAt(j);
            if ((stem.flags & 0x020) != 0 && TestAttachmentAcrossStaves(stem.markRects[5], 0x010, 4, k + 1, stem))
                stem.flags &= ~0x020;
            if ((stem.flags & 0x080) != 0 && TestAttachmentAcrossStaves(stem.markRects[7], 0x001, 0, k + 1, stem))
                stem.flags &= ~0x080;
        }
    }
}

bool CLocContext::TestAttachmentAcrossStaves(const TLocRect& r, int bit, int c, int n, const CLocStem& s)
{
    CLocStemTable& table = GetStave(n);
    const int z = table.GetMeasures().GetMeasure2();
    const int mx = MiddleX(r);
    for (int j = 0; j < table.GetCount(); ++j) {
        CLocStem& t = table.GetAt(j);
        const TLocRect& mark = t.markRects[static_cast<std::size_t>(c)];
        const bool hasMark = (t.flags & bit) != 0;
        if (mx - (hasMark ? MiddleX(mark) : MiddleX(t.bounds)) > 2 * z)
            break;
        if (std::abs(MiddleX(t.bounds) - mx) >= z || !hasMark || !LocRectsTouch(mark, r))
            continue;
        if (std::abs(MiddleY(s.bounds) - MiddleY(r)) >= std::abs(MiddleY(t.bounds) - MiddleY(mark)))
            return true;
        t.flags &= ~bit;
    }
    return false;
}
