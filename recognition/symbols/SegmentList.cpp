// The vertical segment list: broken pieces of one tall stroke merged, the staves each segment reaches, and the
// search for the segment standing left of a chord.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPageBuilder.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"

namespace {

// An index off either end gives null, so a caller may ask for the stave before the first or after
// the last and just test the result.
const TStaveRecord* StaveOf(const CLocContext& context, int k)
{
    if (k < 0 || k >= context.GetStaveCount())
        return nullptr;
    return const_cast<CLocContext&>(context).GetStave(k).GetMeasures().GetStave();
}

}  // namespace

bool CLocSegmentList::Add(int stave, const TLocRect& rect, const CLocContext& context)
{
    const int n = m_count;
    // A running mean of doubled widths: a first segment 4 wide gives 8, a second 6 wide gives (12
    // + 8) / 2 = 10. It is updated before the tests below, so the new piece already counts in its
    // own tolerance, and a piece that is merged or turned away at capacity shifts it too.
    m_widthMean = (2.0 * (rect.right - rect.left) + n * m_widthMean) / (n + 1);
    for (int i = 0; i < n; ++i) {
        TLocRect& segment = m_rects[static_cast<std::size_t>(i)];
        const bool aligned = std::abs(segment.left - rect.left) < m_widthMean;
        // The new piece ends about where this segment begins, so only the top moves up; left and
        // right stay those of the first piece, and later pieces are aligned against that left
        // edge.
        if (aligned && std::abs(segment.top - rect.bottom) < m_widthMean) {
            segment.top = rect.top;
            UpdateStaveRange(stave, i, context);
            return true;
        }
        if (aligned && std::abs(segment.bottom - rect.top) < m_widthMean) {
            segment.bottom = rect.bottom;
            UpdateStaveRange(stave, i, context);
            return true;
        }
    }
    // Capacity is tested after the merge loop, so a full list can still lengthen the segments it
    // holds.
    if (n >= kCapacity)
        return false;
    m_rects[static_cast<std::size_t>(n)] = rect;
    m_used[static_cast<std::size_t>(n)] = false;
    m_arpeggios[static_cast<std::size_t>(n)] = nullptr;
    ++m_count;
    UpdateStaveRange(stave, n, context);
    return true;
}

// The range reaches at most one stave either way from the stave given, which after a merge is that
// of the newest piece. Line rows are taken at the segment's own column. With the upper neighbour's
// bottom line at row 300, a top at 299 reaches it and one at 300 does not.
void CLocSegmentList::UpdateStaveRange(int stave, int i, const CLocContext& context)
{
    const TLocRect& segment = m_rects[static_cast<std::size_t>(i)];
    int top = stave, bottom = stave;
    if (const TStaveRecord* above = stave >= 1 ? StaveOf(context, stave - 1) : nullptr)
        if (CStaveLines::RowsAt(*above, segment.left).y[4] > segment.top)
            top = stave - 1;
    if (const TStaveRecord* below = StaveOf(context, stave + 1))
        if (CStaveLines::RowsAt(*below, segment.left).y[0] < segment.bottom)
            bottom = stave + 1;
    m_topStaves[static_cast<std::size_t>(i)] = top;
    m_bottomStaves[static_cast<std::size_t>(i)] = bottom;
}

bool CLocSegmentList::FindSegment(int staff, const TLocRect& object, TLocRect& segment, int& index) const
{
    // The first fitting segment in list order wins, not the nearest; the outputs are written only
    // on success.
    for (int i = 0; i < m_count; ++i) {
        const TLocRect& s = m_rects[static_cast<std::size_t>(i)];
        if (m_used[static_cast<std::size_t>(i)] || (GetTopStave(i) != staff && GetBottomStave(i) != staff))
            continue;
        // With a mean of 8 the object's left edge must lie less than 12 columns from the segment's
        // right edge, on either side of it. Rows that merely touch count as overlapping.
        if (std::abs(object.left - s.right) < 1.5 * m_widthMean && object.right > s.right && object.top <= s.bottom &&
            object.bottom >= s.top) {
            segment = s;
            index = i;
            return true;
        }
    }
    return false;
}

bool CLocSegmentList::MatchScoreObjects(IRecogPageBuilder& builder, int k)
{
    int staff = 0;  // counts the staves of the page across its systems
    for (int i = 0; i < builder.GetPageSystemCount(); ++i) {
        if (builder.NextSystem(k, i) == 0)
            return false;
        const int staves = builder.GetSystemStaffCount(k);
        if (staves <= 0)
            return false;
        for (int j = 0; j < staves; ++j, ++staff) {
            if (builder.NextStaff(k, j) == 0)
                return false;
            // The stave the staff was read from; an ossia staff added above a stave shifts the running count,
            // not the stave's number.
            const int stave = builder.GetCurrentStaffValue(k) >= 0 ? builder.GetCurrentStaffValue(k) : staff;
            std::vector<CScoreObject*> objects;
            builder.CollectStaffObjects(objects, k);
            for (CScoreObject* object : objects) {
                TShortRect notes;
                CVerticalEventChunk* event = builder.GetEventNotesRect(object, notes);
                TLocRect segment;
                int h = 0;
                if (!event || !FindSegment(stave, TLocRect::From(notes), segment, h))
                    continue;
                const auto at = static_cast<std::size_t>(h);
                // A segment already matched on an earlier staff hands its arpeggio back in, so
                // both staves' chords go through the same entry.
                m_arpeggios[at] = builder.CreateArpeggio(k, event, segment.ToShort(), m_arpeggios[at]);
                m_used[at] = true;
            }
            // Marks hold for one staff only: a segment serves one chord there, yet stays open to
            // the next staff it reaches.
            m_used.fill(false);
        }
    }
    // Only a complete pass empties the list; with the count at 0 the next Add also starts the
    // width mean afresh.
    m_count = 0;
    return true;
}
