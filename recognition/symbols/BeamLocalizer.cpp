// The beam search of a page: records started from the line pieces traced at stem ends and grown by the pieces
// that join them, then seven passes: stems found under each beam, overlapping records merged, lines trimmed to
// their stems, weak records dropped and the inner lines of stacked beams absorbed into the outer one, the beam
// thickness shared between staves of one size, the stacked lines at linked ends recounted, and each beam's line
// fitted through its stems' end records.
//
// Choices where the rules are silent:
// - A gap row of a stem's approach to a beam that lies outside the page counts as a row without ink.
// - The index errors of the stem tables are caught where the localizer exceptions are.
#include <algorithm>
#include <cstdlib>

#include "recognition/LocExc.h"
#include "recognition/RunImage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocMgrBeam.h"
#include "recognition/symbols/StemEnds.h"
#include "recognition/symbols/StemPixels.h"

namespace {

using locexc::Guarded;

// Gives 0 when there is no context or image; TraceFromStem then leaves its reach unclipped.
int PageWidthOf(const CLocContext* set)
{
    const CRunImage* image = set ? set->GetRunImage() : nullptr;
    return image ? stempixels::PageWidth(*image) : 0;
}

}  // namespace

// ---------------------------------------------------------------- CLocBeamPage

void CLocBeamPage::InitLinks()
{
    linkCount = 0;
    tracedCount = 0;
    links.fill(TBeamLink{});
    stavePair = {1, 1};
}

// Link throws before anything is written, so a bad index leaves the three outputs as they were.
void CLocBeamPage::GetLink(int i, int& stave, int& stem, int& end) const
{
    const TBeamLink& link = Link(i);
    stave = link.stave;
    stem = link.stem;
    end = link.end;
}

const TBeamLink& CLocBeamPage::Link(int i) const
{
    if (i < 0 || i >= linkCount)
        throw CLocExc_BadNumStem(i);
    return links[static_cast<std::size_t>(i)];
}

// Overwrites a slot already in use; it cannot append, and it does not look for duplicates.
void CLocBeamPage::SetLink(int i, int stave, int stem, int end)
{
    if (i < 0 || i >= linkCount)
        throw CLocExc_BadNumStem(i);
    links[static_cast<std::size_t>(i)] = {stave, stem, end};
}

// Returns 0 when all kMaxLinks slots are taken. Duplicates are not checked here, so callers ask
// LinksStem first where they matter.
int CLocBeamPage::AddLink(int stave, int stem, int end)
{
    if (linkCount >= kMaxLinks)
        return 0;
    links[static_cast<std::size_t>(linkCount++)] = {stave, stem, end};
    return 1;
}

// Matches stave, stem and end together, unlike LinksStem, which ignores the end. When nothing
// matches, index is left equal to linkCount and must not be used as a slot.
bool CLocBeamPage::FindLink(int stave, int stem, int end, int& index) const
{
    for (index = 0; index < linkCount; ++index)
        if (links[static_cast<std::size_t>(index)] == TBeamLink{stave, stem, end})
            return true;
    return false;
}

bool CLocBeamPage::LinksStem(int stave, int stem) const
{
    for (int i = 0; i < linkCount; ++i) {
        const TBeamLink& link = links[static_cast<std::size_t>(i)];
        if (link.stave == stave && link.stem == stem)
            return true;
    }
    return false;
}

// Closes the hole and keeps the order of the rest. Link i is now the former i + 1, so loops that
// remove must not advance. The freed slot is reset so that no stale link stays past linkCount.
void CLocBeamPage::RemoveLink(int i)
{
    if (i < 0 || i >= linkCount)
        throw CLocExc_BadNumStem(i);
    std::copy(links.begin() + i + 1, links.begin() + linkCount, links.begin() + i);
    --linkCount;
    links[static_cast<std::size_t>(linkCount)] = TBeamLink{};
}

// Orders by rising stave and, within a stave, by falling stem index: (0,2), (1,0), (0,5) becomes
// (0,5), (0,2), (1,0).
void CLocBeamPage::SortLinks()
{
    const auto before = [](const TBeamLink& a, const TBeamLink& b) {
        return a.stave < b.stave || (a.stave == b.stave && a.stem > b.stem);
    };
    for (int i = 0; i + 1 < linkCount; ++i) {
        int best = i;
        for (int j = i + 1; j < linkCount; ++j)
            if (before(links[static_cast<std::size_t>(j)], links[static_cast<std::size_t>(best)]))
                best = j;
        std::swap(links[static_cast<std::size_t>(i)], links[static_cast<std::size_t>(best)]);
    }
}

// A stem already linked here keeps its own end, even if the other record links it at the opposite
// one. Links beyond kMaxLinks are dropped without notice.
void CLocBeamPage::MergeLinks(const CLocBeamPage& other)
{
    for (int i = 0; i < other.linkCount; ++i) {
        const TBeamLink& link = other.links[static_cast<std::size_t>(i)];
        if (!LinksStem(link.stave, link.stem))
            AddLink(link.stave, link.stem, link.end);
    }
}

// Finds the stave with the most links and the end that most links use. Throws on a record without
// links, so callers either check linkCount or run it inside Guarded.
void CLocBeamPage::GetMajority(int& stave, int& end) const
{
    if (linkCount <= 0)
        throw CLocExc_NoStemsInBeam();
    const auto countOf = [&](int s) {
        int n = 0;
        for (int i = 0; i < linkCount; ++i)
            n += links[static_cast<std::size_t>(i)].stave == s ? 1 : 0;
        return n;
    };
    stave = links[0].stave;
    int best = countOf(stave), atTop = 0;
    for (int i = 0; i < linkCount; ++i) {
        const TBeamLink& link = links[static_cast<std::size_t>(i)];
        atTop += link.end == 0 ? 1 : 0;
        if (link.stave != stave) {
            const int n = countOf(link.stave);
            // The strict comparison lets the stave that appears first win a tie.
            if (n > best) {
                best = n;
                stave = link.stave;
            }
        }
    }
    // An even split counts as the bottom end: two of four links at the top give end 1.
    end = atTop <= linkCount - atTop ? 1 : 0;
}

// Decides whether a stem belongs to this beam and at which end. The tests run from the columns,
// through the ink between a distant stem and the line, to the rows; last, the end has to agree
// with the links already held. The value in end means something only when the result is true.
bool CLocBeamPage::StemTouches(const TLocRect& r, int c, int& end, const CStaveMeasures& measures) const
{
    const CLocLineSegment& l = line;
    if (r.left > l.x1 + c || r.right < l.x0 - c)
        return false;
    const int S = measures.GetStaveHeight();
    const int h = l.thickness;
    // The line's height at the stem's middle column, extrapolated when the stem stands beyond the
    // line.
    const int ys = l.YAt((r.left + r.right + 1) / 2);
    // A stem up to g columns off the line's end needs no ink test. For a stave height of 100 that
    // is 5 columns, and it is never under 4.
    const int g = std::max(4, (S + 10) / 20);

    // A stem beyond the line's end: the gap between them must be mostly ink.
    std::array<std::int32_t, 4> gap{};
    bool beyond = false;
    if (r.left > l.x1 + g) {
        gap = {l.x1 + 1, std::min(l.y1, ys), r.left - 1, std::max(l.y1, ys) + h};
        beyond = true;
    } else if (r.right < l.x0 - g) {
        gap = {r.right + 1, std::min(l.y0, ys), l.x0 - 1, std::max(l.y0, ys) + h};
        beyond = true;
    }
    if (beyond) {
        if (gap[0] > gap[2])
            std::swap(gap[0], gap[2]);
        if (gap[1] > gap[3])
            std::swap(gap[1], gap[3]);
        // An extrapolated line can run off the page, so the rectangle is clamped before its ink is
        // examined.
        gap = measures.ClampRectToPage(gap);
        if (!l.CoversGap({gap[0], gap[1], gap[2], gap[3]}))
            return false;
    }

    const int half = (h + 1) / 2;
    // A stem shorter than the stave height gets twice the slack on the side where it falls short
    // of the line. With h = 9, half is 5 and far is 10 for a short stem or 5 for a long one.
    const int far = r.bottom - r.top < S ? 2 * half : half;
    // With ys = 200, h = 9 and far = 10, a stem top from row 195 to 219 counts as the top end.
    // This is tested before the bottom, so a very short stem that fits both gets end 0.
    if (ys - half <= r.top && r.top <= ys + h + far) {
        end = 0;
    } else if (ys - far <= r.bottom && r.bottom <= ys + h + half) {
        end = 1;
    } else if (r.top < ys && r.top < ys + h && r.bottom > ys && r.bottom > ys + h) {
        // The line crosses the stem's inside, so the longer part decides. For a stem from 100 to
        // 200 with ys = 150 and h = 10, 55 rows lie above the line's middle and 45 below, which
        // makes it the bottom end. Equal parts also give 1.
        end = ys + h / 2 - r.top >= r.bottom - ys - h / 2 ? 1 : 0;
    } else {
        // The stem stops short of the line: the rows between may hold only a few without ink. On a turned page
        // the stroke may step a column either way where its found part ends, so the columns beside it count.
        if (r.top > ys + S || r.bottom < ys - S)
            return false;
        int first, last;
        if (ys < r.top) {
            end = 0;
            first = ys;
            last = r.top - 1;
        } else {
            end = 1;
            first = r.bottom;
            last = ys - 1;
        }
        const CRunImage* image = l.set ? l.set->GetRunImage() : nullptr;
        int empty = 0;
        for (int y = first; y <= last; ++y)
            if (!image || stempixels::RowInk(*image, y, r.left - 1, r.right + 1) == 0)
                ++empty;
        // Up to a third of the rows, rounded up, may be empty, or far rows if that is more: a gap
        // of 30 rows allows 10. Without an image each row counts as empty.
        if (empty > std::max(far, (last - first + 1 + 2) / 3))
            return false;
    }

    // A stem through the line's rows on its columns or touching either end (the stem's columns are [left, right),
    // the line's x0 .. x1): on a turned page the line traced from one stem's end may stop a column short of the
    // next stem's edge.
    if (r.top <= std::max(ys, ys + h) && r.bottom >= std::min(ys, ys + h) && r.right >= l.x0 && r.left <= l.x1 + 1)
        return true;
    int atTop = 0;
    for (int i = 0; i < linkCount; ++i)
        atTop += links[static_cast<std::size_t>(i)].end == 0 ? 1 : 0;
    // A stem that doesn't pass through the line has weaker evidence, so it must agree with the
    // beam: if all links are at one end, it has to come in at that end too. A beam with mixed ends
    // takes either.
    if (linkCount > 0 && atTop == linkCount)
        return end == 0;
    if (atTop == 0)
        return end == 1;
    return true;
}

// ---------------------------------------------------------------- CLocMgrBeam: records

void CLocMgrBeam::RemoveAll()
{
    CLocMgr::RemoveAll();
    m_beams.clear();
}

// Hands out a changeable stem from a const method, so const passes such as RefitLinkedEnds can
// still alter stems. The link's indices must match the current stem table, which is why UnlinkStem
// and ShiftStemIndices exist.
CLocStem& CLocMgrBeam::StemOf(const TBeamLink& link) const
{
    return m_set->GetStem(link.stave, link.stem);
}

CStaveMeasures& CLocMgrBeam::MeasuresOf(int stave) const
{
    return m_set->GetStave(stave).GetMeasures();
}

// Goes by the first link's stave, not the majority; a record without links falls back to stave 0.
CStaveMeasures& CLocMgrBeam::GetBeamMeasures(int i) const
{
    const CLocBeamPage& p = m_beams.at(static_cast<std::size_t>(i));
    return MeasuresOf(p.linkCount > 0 ? p.links[0].stave : 0);
}

// Moves one record to its place by the line's left end and returns its new index. The other
// records must already be in order. References into m_beams stay valid but may then name another
// record. The early breaks in the search loops rely on this order.
int CLocMgrBeam::ReSort(int i)
{
    while (i > 0 && m_beams[static_cast<std::size_t>(i)].line.x0 < m_beams[static_cast<std::size_t>(i - 1)].line.x0) {
        std::swap(m_beams[static_cast<std::size_t>(i)], m_beams[static_cast<std::size_t>(i - 1)]);
        --i;
    }
    while (i + 1 < GetBeamCount() &&
           m_beams[static_cast<std::size_t>(i + 1)].line.x0 < m_beams[static_cast<std::size_t>(i)].line.x0) {
        std::swap(m_beams[static_cast<std::size_t>(i)], m_beams[static_cast<std::size_t>(i + 1)]);
        ++i;
    }
    return i;
}

// The push may move the whole vector, so references to records taken before this call must not be
// used after it.
void CLocMgrBeam::StartBeam(const CLocLineSegment& segment, int stave, int j, int end)
{
    CLocBeamPage record;
    record.InitLinks();
    record.line = segment;
    record.line.beamData = nullptr;
    record.stavePair = m_set->GetStaveBeamPair(stave);
    record.AddLink(stave, j, end);
    m_beams.push_back(record);
    ReSort(GetBeamCount() - 1);
}

// Offers each end segment of a stem to the existing beams from left to right. The first that can
// join it and has room for the link takes it; otherwise the segment starts a beam of its own.
void CLocMgrBeam::TraceFromStem(CLocStem& stem, CStaveMeasures& measures, int stave, int j)
{
    Guarded([&] {
        const int S = measures.GetStaveHeight();
        for (int end = 0; end < 2; ++end) {
            const CLocLineSegment& segment = stem.endSegments[static_cast<std::size_t>(end)];
            if (!segment.present)
                continue;
            // Looks a sixth of the stave height past the segment or the stem, whichever reaches
            // further right: 16 columns for a height of 96.
            int reach = std::max(segment.x1, stem.stemLine.right) + S / 6;
            const int width = PageWidthOf(m_set);
            if (width > 0)
                reach = std::min(reach, width - 1);
            bool taken = false;
            for (int i = 0; i < GetBeamCount(); ++i) {
                CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
                // Records are sorted by x0, so once one starts beyond the reach, all later ones do
                // too.
                if (record.line.x0 > reach)
                    break;
                if (record.LinksStem(stave, j))
                    break;  // a beam never holds both ends of one stem
                if (record.line.Join(segment, S / 6, measures) && record.AddLink(stave, j, end)) {
                    // Joining can move the line's left end, so the record is put back in order
                    // before the next search.
                    ReSort(i);
                    taken = true;
                    break;
                }
            }
            if (!taken)
                StartBeam(segment, stave, j, end);
        }
    });
}

// The passes depend on their order. Stems are linked before weak beams are judged by link count,
// and the thickness is shared before the refit and the final fit read the stave measures. The list
// is not emptied here, so beams already in it take part as well.
void CLocMgrBeam::FindBeams()
{
    for (int k = 0; k < m_set->GetStaveCount(); ++k) {
        CLocStemTable& table = m_set->GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j) {
            CLocStem& stem = table.GetAt(j);
            if (stem.endSegments[0].present || stem.endSegments[1].present)
                TraceFromStem(stem, table.GetMeasures(), k, j);
        }
    }
    if (m_beams.empty())
        return;
    LinkStemsUnderBeams();
    MergeOverlapping();
    TrimToStems();
    DropWeakBeams();
    ShareBeamThickness();
    RefitLinkedEnds();
    FitBeamLines();
}

// ---------------------------------------------------------------- the passes

void CLocMgrBeam::LinkStemsUnderBeams()
{
    // Saved before any link is added below, so that DropWeakBeams can tell traced links from ones
    // found later.
    for (CLocBeamPage& record : m_beams)
        record.tracedCount = record.linkCount;
    for (int k = 0; k < m_set->GetStaveCount(); ++k) {
        CLocStemTable& table = m_set->GetStave(k);
        const CStaveMeasures& measures = table.GetMeasures();
        const int c = measures.GetStaveHeight() / 4;
        for (int j = 0; j < table.GetCount(); ++j) {
            const TLocRect& r = table.GetAt(j).stemLine;
            for (CLocBeamPage& record : m_beams) {
                // The same column limit as in StemTouches; the sorted x0 values let it end the
                // scan. The lines themselves don't move in this pass.
                if (record.line.x0 - c > r.right)
                    break;
                if (record.LinksStem(k, j))
                    continue;
                int end = 0;
                if (record.StemTouches(r, c, end, measures))
                    record.AddLink(k, j, end);
            }
        }
    }
}

// Catches a short piece that Join refuses: q must lie within p's columns, close to p's line at
// both of its ends, and beside one of p's stems. The test is one-sided, so p has to be the longer
// line.
bool CLocMgrBeam::LiesAlongStem(const CLocBeamPage& p, const CLocBeamPage& q) const
{
    const CLocLineSegment &a = p.line, &b = q.line;
    const int hs = a.thickness + b.thickness;
    if (b.x0 < a.x0 || b.x1 > a.x1)
        return false;
    if (std::min(a.y0, a.y1) > std::max(b.y0, b.y1) + hs || std::min(b.y0, b.y1) > std::max(a.y0, a.y1) + hs)
        return false;
    if (LineDistance(b.x0, b.y0, a.x0, a.y0, a.slope) > hs || LineDistance(b.x1, b.y1, a.x0, a.y0, a.slope) > hs)
        return false;
    if (q.linkCount <= 0)
        return false;
    // The allowed distance from the stem is about a quarter of the stave height, 24 columns for
    // 96.
    const int w = (MeasuresOf(q.links[0].stave).GetStaveHeight() + 2) / 4;
    for (int i = 0; i < p.linkCount; ++i) {
        const TLocRect& r = StemOf(p.links[static_cast<std::size_t>(i)]).stemLine;
        if (r.left < b.x1 + w && r.right > b.x0 - w)
            return true;
    }
    return false;
}

// Each beam takes in later ones it overlaps. After a merge the scan starts again from i + 1,
// because the changed line may now reach records it missed before.
void CLocMgrBeam::MergeOverlapping()
{
    for (int i = 0; i + 1 < GetBeamCount(); ++i) {
        for (bool again = true; again;) {
            again = false;
            CLocBeamPage& p = m_beams[static_cast<std::size_t>(i)];
            int tol = 0;
            CStaveMeasures* measures = nullptr;
            if (!Guarded([&] { measures = &GetBeamMeasures(i); }))
                break;
            // One and a half times the line thickness, rounded: 14 for a thickness of 9. It is
            // worked out anew after each merge.
            tol = (3 * p.line.thickness + 1) / 2;
            for (int q = i + 1; q < GetBeamCount(); ++q) {
                CLocBeamPage& other = m_beams[static_cast<std::size_t>(q)];
                if (p.line.x1 + tol <= other.line.x0)
                    break;
                bool merge = false;
                Guarded([&] { merge = p.line.Join(other.line, tol, *measures) || LiesAlongStem(p, other); });
                if (merge) {
                    p.MergeLinks(other);
                    // Erasing behind p leaves the reference p valid, as q is always greater than
                    // i.
                    m_beams.erase(m_beams.begin() + q);
                    again = true;
                    break;
                }
            }
        }
    }
}

void CLocMgrBeam::TrimToStems()
{
    for (CLocBeamPage& record : m_beams) {
        if (record.linkCount <= 0)
            continue;
        Guarded([&] {
            CLocLineSegment& l = record.line;
            int lo = l.x1, hi = l.x0;
            for (int i = 0; i < record.linkCount; ++i) {
                const TLocRect& r = StemOf(record.links[static_cast<std::size_t>(i)]).stemLine;
                lo = std::min(lo, r.left);
                hi = std::max(hi, r.right);
            }
            lo = std::max(lo, l.x0);
            hi = std::min(hi, l.x1);
            if (lo != l.x0 || hi != l.x1)
                l.MoveEnds(lo, hi);
        });
    }
}

// The opposite of TrimToStems: the line only grows, out to the outermost stem edges. With fewer
// than two links it is left alone.
void CLocMgrBeam::ExtendToStems(CLocBeamPage& r) const
{
    if (r.linkCount <= 1)
        return;
    int lo = 0, hi = 0;
    for (int i = 0; i < r.linkCount; ++i) {
        const TLocRect& s = StemOf(r.links[static_cast<std::size_t>(i)]).stemLine;
        lo = i == 0 ? s.left : std::min(lo, s.left);
        hi = i == 0 ? s.right : std::max(hi, s.right);
    }
    CLocLineSegment& l = r.line;
    if (l.x0 > lo) {
        // The height is read before x0 changes, while the line still has its old end point.
        l.y0 = l.YAt(lo);
        l.x0 = lo;
    }
    if (l.x1 < hi) {
        l.y1 = l.YAt(hi);
        l.x1 = hi;
    }
}

// Treats two beams as levels of one stack if they share at least one link with the same stave,
// stem and end. Returns true when one is to be erased, and pAbsorbed says which; the erasing is
// left to DropWeakBeams.
bool CLocMgrBeam::CombineLevels(CLocBeamPage& p, CLocBeamPage& q, bool& pAbsorbed) const
{
    int shared = 0, bottom = 0, index = 0;
    for (int i = 0; i < p.linkCount; ++i) {
        const TBeamLink& link = p.links[static_cast<std::size_t>(i)];
        shared += q.FindLink(link.stave, link.stem, link.end, index) ? 1 : 0;
        bottom += link.end == 1 ? 1 : 0;
    }
    for (int i = 0; i < q.linkCount; ++i)
        bottom += q.links[static_cast<std::size_t>(i)].end == 1 ? 1 : 0;
    if (shared == 0)
        return false;
    const int y = q.line.YAt(p.line.x0);
    // The outer line survives. With all links at stem tops that is the upper one: p at row 120
    // over q at 100 is absorbed. As soon as one link is at a bottom end, the lower line survives
    // instead.
    pAbsorbed = bottom == 0 ? p.line.y0 > y : p.line.y0 < y;
    // The survivor already has every link of the absorbed beam, so its line needs no change.
    if ((pAbsorbed && shared == p.linkCount) || (!pAbsorbed && shared == q.linkCount))
        return true;
    CLocBeamPage& survivor = pAbsorbed ? q : p;
    const CLocBeamPage& absorbed = pAbsorbed ? p : q;
    survivor.line.BlendSlope(absorbed.line);
    survivor.MergeLinks(absorbed);
    ExtendToStems(survivor);
    return true;
}

void CLocMgrBeam::DropWeakBeams()
{
    for (int i = 0; i < GetBeamCount();) {
        bool keep = true;
        Guarded([&] {
            const CLocBeamPage& r = m_beams[static_cast<std::size_t>(i)];
            const int S = GetBeamMeasures(i).GetStaveHeight();
            // A beam traced from several stem ends may be shorter: for a stave height of 96 it
            // must be longer than 32 columns, otherwise longer than 48. At least two links are
            // needed in both cases, and a record that raises an error is kept.
            const int least = r.tracedCount > 1 ? (S + 2) / 3 : (S + 1) / 2;
            keep = r.linkCount > 1 && r.line.x1 - r.line.x0 > least;
        });
        if (keep)
            ++i;
        else
            m_beams.erase(m_beams.begin() + i);
    }
    for (int a = 0; a + 1 < GetBeamCount();) {
        bool removedP = false;
        for (int b = a + 1; b < GetBeamCount();) {
            CLocBeamPage& p = m_beams[static_cast<std::size_t>(a)];
            CLocBeamPage& q = m_beams[static_cast<std::size_t>(b)];
            if (p.line.x1 <= q.line.x0 - 2 * q.line.thickness)
                break;
            bool pAbsorbed = false, combined = false;
            Guarded([&] { combined = CombineLevels(p, q, pAbsorbed); });
            if (combined && pAbsorbed) {
                // The next record slides into index a, so a is not advanced and the comparison
                // starts over with that record as p.
                m_beams.erase(m_beams.begin() + a);
                removedP = true;
                break;
            }
            if (combined)
                m_beams.erase(m_beams.begin() + b);
            else
                ++b;
        }
        if (!removedP)
            ++a;
    }
}

// Averages the beam thickness over the staves with a beam weight of at least 2 and seeds every
// stave with it, including those that had too little evidence of their own. One stave of a
// different size calls the whole sharing off.
void CLocMgrBeam::ShareBeamThickness()
{
    const int n = m_set->GetStaveCount();
    if (n <= 0)
        return;
    const int a = MeasuresOf(0).GetStaveHeight();
    for (int k = 1; k < n; ++k) {
        const int b = MeasuresOf(k).GetStaveHeight();
        // Each height must be within about a sixth of the other, tested both ways. Against a = 60,
        // b = 51 passes the first pair (50 to 70) but fails the second, as 60 is not below 60.
        if (!((5 * a + 3) / 6 < b && b < (7 * a + 3) / 6 && (5 * b + 3) / 6 < a && a < (7 * b + 3) / 6))
            return;
    }
    int count = 0, sum = 0;
    for (int k = 0; k < n; ++k) {
        const CStaveMeasures& measures = MeasuresOf(k);
        if (measures.GetBeamWeight() >= 2) {
            ++count;
            sum += measures.GetBeamThickness();
        }
    }
    if (count == 0)
        return;
    // Integer mean rounded to nearest: 8 and 9 give (1 + 17) / 2 = 9.
    const int m = (count / 2 + sum) / count;
    for (int k = 0; k < n; ++k)
        MeasuresOf(k).SeedWeightedAverage(m);
}

void CLocMgrBeam::RefitLinkedEnds()
{
    for (const CLocBeamPage& record : m_beams)
        for (int i = 0; i < record.linkCount; ++i) {
            const TBeamLink& link = record.links[static_cast<std::size_t>(i)];
            // Guarded for each link, so one bad stem does not keep the beam's other ends from
            // being refitted.
            Guarded([&] { StemOf(link).RefitEndSegment(link.end, MeasuresOf(link.stave)); });
        }
}

// Attaches each linked stem end to the beam's line and drops the links that don't attach. Slope
// and thickness are read once per beam, so its links are measured against the same values. A beam
// left without links is erased; one left with a single link remains, and Export sorts it out
// later.
void CLocMgrBeam::FitBeamLines()
{
    for (int r = 0; r < GetBeamCount();) {
        CLocBeamPage& record = m_beams[static_cast<std::size_t>(r)];
        record.SortLinks();
        record.line.UpdateSlope();
        const double slope = record.line.slope;
        const int h = record.line.thickness;
        for (int i = 0; i < record.linkCount;) {
            // A copy, because RemoveLink shifts the slots.
            const TBeamLink link = record.links[static_cast<std::size_t>(i)];
            // Starts as true, so a link whose stem raises an error is kept.
            bool attached = true;
            Guarded([&] {
                // A rounded mean in which the stave's beam thickness counts twice: a line of 9 and
                // a stave value of 12 give (9 + 24 + 1) / 3 = 11.
                const int tol = (h + 2 * MeasuresOf(link.stave).GetBeamThickness() + 1) / 3;
                CLocStem& stem = StemOf(link);
                const int yb = record.line.YAt((stem.stemLine.left + stem.stemLine.right) / 2);
                attached = stem.AttachBeamEnd(yb, record.line.x0, record.line.x1, tol, slope, link.end);
            });
            if (attached)
                ++i;
            else
                record.RemoveLink(i);
        }
        if (record.linkCount == 0)
            m_beams.erase(m_beams.begin() + r);
        else
            ++r;
    }
}
