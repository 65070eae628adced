// What follows the beam search: each beam with its stems to the page's builder, the beams erased in the page
// mask, the links kept up while the stem clean-up removes and splits stems, the stacked lines recounted at the
// stem ends that disagree with their beam, and the queries of the other localizers.
//
// Mended: a beam whose majority stave the builder cannot seek is skipped alone; the beams after it still go out.
// A stem already exported (linked by two beams) is not exported a second time.
#include <algorithm>

#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocMgrBeam.h"

using locexc::Guarded;

// Goes through the beams by index because weak ones are erased on the way. A beam goes out only if
// at least two of its links still have end lines; otherwise its remaining end records are cleared
// and the beam is erased. When the staff seek fails or Guarded catches an error, removed stays
// false, so the record stays and the loop moves on.
void CLocMgrBeam::Export(IRecogPageBuilder& builder, int cursor)
{
    for (int a = 0; a < GetBeamCount();) {
        bool removed = false;
        Guarded([&] {
            CLocBeamPage& record = m_beams[static_cast<std::size_t>(a)];
            // The majority is taken before links are filtered, so a link dropped below still has
            // its vote.
            int majority = 0, end = 0;
            record.GetMajority(majority, end);
            if (builder.SeekStaff(cursor, majority) == 0)
                return;
            // RemoveLink moves the following links down one slot, so i advances only when the link
            // is kept.
            for (int i = 0; i < record.linkCount;) {
                if (StemOf(record.links[static_cast<std::size_t>(i)]).HasEndLines())
                    ++i;
                else
                    record.RemoveLink(i);
            }
            if (record.linkCount >= 2) {
                CBeamChunkData* beam = builder.CreateBeam(cursor, record.line.y0, record.line.y1);
                record.line.beamData = beam;
                for (int i = 0; i < record.linkCount; ++i) {
                    const TBeamLink& link = record.links[static_cast<std::size_t>(i)];
                    CLocStem& stem = StemOf(link);
                    // A stem shared by two beams goes out with the first beam that reaches it. The
                    // stave is passed relative to the majority stave sought above: with majority
                    // 2, a link on stave 1 gives -1.
                    if (stem.exported == 0)
                        stem.Export(builder, cursor, link.stave - majority, link.end, beam);
                }
                return;
            }
            for (int i = 0; i < record.linkCount; ++i) {
                const TBeamLink& link = record.links[static_cast<std::size_t>(i)];
                StemOf(link).ClearEndRecord(link.end);
            }
            // The record reference is dead after this erase, so the end records have to be cleared
            // first.
            m_beams.erase(m_beams.begin() + a);
            removed = true;
        });
        if (!removed)
            ++a;
    }
}

// Erases one band between each pair of neighbouring stems, so three links give two bands and a
// single link gives none. The links are sorted in a copy, which leaves the record's own order
// alone.
void CLocMgrBeam::MarkAreas(CPageMask& mask) const
{
    for (const CLocBeamPage& record : m_beams) {
        if (record.linkCount <= 0)
            continue;
        Guarded([&] {
            // The links in the order of their stems' left edges (the first of equal edges stays first).
            std::vector<TBeamLink> order(record.links.begin(), record.links.begin() + record.linkCount);
            std::vector<int> lefts;
            for (const TBeamLink& link : order)
                lefts.push_back(StemOf(link).stemLine.left);
            for (std::size_t i = 0; i + 1 < order.size(); ++i) {
                std::size_t best = i;
                for (std::size_t j = i + 1; j < order.size(); ++j)
                    if (lefts[j] < lefts[best])
                        best = j;
                std::swap(order[i], order[best]);
                std::swap(lefts[i], lefts[best]);
            }
            // The margin comes from the stave of the second stem from the right, or of the only
            // stem. A beam thickness of 12 widens the band by 4 rows above and below.
            const TBeamLink& widthLink = order[order.size() >= 2 ? order.size() - 2 : 0];
            const int d = MeasuresOf(widthLink.stave).GetBeamThickness() / 3;
            for (std::size_t j = 0; j + 1 < order.size(); ++j) {
                int xa = 0, ya1 = 0, ya2 = 0, xb = 0, yb1 = 0, yb2 = 0;
                if (StemOf(order[j]).GetEndLineSpan(order[j].end, 1, xa, ya1, ya2) &&
                    StemOf(order[j + 1]).GetEndLineSpan(order[j + 1].end, 0, xb, yb1, yb2))
                    mask.EraseBand(xa, ya1 - d, ya2 + d, xb, yb1 - d, yb2 + d);
            }
        });
    }
}

// Keeps the links in step with the stem table when stem j of stave k goes: links to it are dropped
// at either end, and higher indices on that stave move down. With stem 5 removed, a link to stem 7
// becomes one to stem 6.
void CLocMgrBeam::UnlinkStem(int k, int j)
{
    for (int r = 0; r < GetBeamCount();) {
        CLocBeamPage& record = m_beams[static_cast<std::size_t>(r)];
        bool lost = false;
        for (int i = 0; i < record.linkCount;) {
            TBeamLink& link = record.links[static_cast<std::size_t>(i)];
            if (link.stave == k && link.stem == j) {
                record.RemoveLink(i);
                lost = true;
                continue;
            }
            if (link.stave == k && link.stem > j)
                --link.stem;
            ++i;
        }
        // Only a beam emptied by this call is erased; one that had no links before stays.
        if (lost && record.linkCount == 0)
            m_beams.erase(m_beams.begin() + r);
        else
            ++r;
    }
}

// The counterpart of UnlinkStem for an added stem: links past j on stave k move up by one. Links
// to j itself move at both ends when split is 0, only at the bottom end (end 1) when split is 1,
// and not at all for other values.
void CLocMgrBeam::ShiftStemIndices(int k, int j, int split)
{
    for (CLocBeamPage& record : m_beams)
        for (int i = 0; i < record.linkCount; ++i) {
            TBeamLink& link = record.links[static_cast<std::size_t>(i)];
            if (link.stave != k)
                continue;
            if (link.stem > j || (link.stem == j && (split == 0 || (split == 1 && link.end == 1))))
                ++link.stem;
        }
}

// Lengthens the stacked lines at link ends that differ from the beam's majority end. With ends 1,
// 1 and 0 the majority is 1, so only the third link is extended. An error abandons the rest of
// that beam's links, not the other beams.
void CLocMgrBeam::ExtendMinorityEnds()
{
    for (const CLocBeamPage& record : m_beams)
        Guarded([&] {
            int majority = 0, end = 0;
            record.GetMajority(majority, end);
            for (int i = 0; i < record.linkCount; ++i) {
                const TBeamLink& link = record.links[static_cast<std::size_t>(i)];
                if (link.end != end)
                    StemOf(link).ExtendEndLines(link.end, MeasuresOf(link.stave));
            }
        });
}

// ---------------------------------------------------------------- queries

int CLocMgrBeam::GetLinkCount(int i) const
{
    // -1 means no such beam, while 0 is a beam without links.
    return i >= 0 && i < GetBeamCount() ? m_beams[static_cast<std::size_t>(i)].linkCount : -1;
}

int CLocMgrBeam::GetBeamMajority(int i, int* end) const
{
    if (i < 0 || i >= GetBeamCount())
        return -1;
    const CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
    // GetMajority throws on a beam without links, so that case is answered here, and end is left
    // unwritten.
    if (record.linkCount <= 0)
        return -1;
    int stave = 0, e = 0;
    record.GetMajority(stave, e);
    if (end)
        *end = e;
    return stave;
}

// Returns 0 on success and -1 for a bad index, in which case point is left untouched.
int CLocMgrBeam::GetLeftPoint(int i, int point[2]) const
{
    if (i < 0 || i >= GetBeamCount())
        return -1;
    const CLocLineSegment& l = m_beams[static_cast<std::size_t>(i)].line;
    point[0] = l.x0;
    point[1] = l.y0;
    return 0;
}

int CLocMgrBeam::GetRightPoint(int i, int point[2]) const
{
    if (i < 0 || i >= GetBeamCount())
        return -1;
    const CLocLineSegment& l = m_beams[static_cast<std::size_t>(i)].line;
    point[0] = l.x1;
    point[1] = l.y1;
    return 0;
}

std::vector<int> CLocMgrBeam::GetStemXs(int i) const
{
    std::vector<int> xs;
    if (i < 0 || i >= GetBeamCount())
        return xs;
    const CLocBeamPage& record = m_beams[static_cast<std::size_t>(i)];
    const bool read = Guarded([&] {
        for (int k = 0; k < record.linkCount; ++k) {
            const TLocRect& line = StemOf(record.links[static_cast<std::size_t>(k)]).stemLine;
            xs.push_back((line.left + line.right) / 2);
        }
    });
    // An error partway through would leave a partial list, so the caller gets an empty one
    // instead.
    if (!read)
        xs.clear();
    std::sort(xs.begin(), xs.end());
    return xs;
}

// Replaces rect with the box of the first beam it touches in list order, not the nearest one. The
// box spans the line's two end points and leaves out the thickness.
bool CLocMgrBeam::SnapToBeam(TLocRect& rect) const
{
    for (const CLocBeamPage& record : m_beams) {
        const CLocLineSegment& l = record.line;
        // A sloping line can have either end higher, so the y values need min and max.
        const TLocRect box{std::min(l.x0, l.x1), std::min(l.y0, l.y1), std::max(l.x0, l.x1), std::max(l.y0, l.y1)};
        if (LocRectsTouch(box, rect)) {
            rect = box;
            return true;
        }
    }
    return false;
}
