/*
 * Lays out and draws one measure's piece of a tie. BuildLayout gives the piece a rectangle from
 * the points stored in the shared tie data, and Draw later works out the arc from that rectangle
 * and those of the sibling pieces on the same row. The rectangles of a whole row must therefore be
 * current before a piece on it is drawn.
 */
#include "notation/TieChunk.h"

#include <algorithm>
#include <cmath>

#include "notation/TieChunkData.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

namespace {
// The first rectangle of a piece when it lies on `row`, else null.
const CLayoutRect* FirstRectOnRow(const CLongChunk& piece, const ILayoutRow* row)
{
    const CLayoutRect* rect = piece.GetFirstLayoutRect();
    return rect && rect->staff == row ? rect : nullptr;
}

// The summed widths of the first rectangles on `row` of the pieces in [begin, end).
template <class It>
std::int32_t SumOnRow(It begin, It end, const ILayoutRow* row)
{
    std::int32_t sum = 0;
    for (It it = begin; it != end; ++it) {
        if (const CLayoutRect* rect = FirstRectOnRow(**it, row))
            sum += rect->x2 - rect->x1;
    }
    return sum;
}
}  // namespace

CTieChunk::CTieChunk(std::uint32_t id, CTieChunkData* data) : CArcChunk(MakeTag("tie~"), id, data) {}

CTieChunkData* CTieChunk::GetTie() const
{
    return static_cast<CTieChunkData*>(GetData());
}

std::int32_t CTieChunk::RowWidthBefore(const CLayoutRect& rect) const
{
    if (!GetTie())
        return 0;
    const auto& pieces = GetTie()->GetSegments();
    const auto self = std::find(pieces.begin(), pieces.end(), this);
    return SumOnRow(pieces.begin(), self, rect.staff);
}

std::int32_t CTieChunk::RowWidthAfter(const CLayoutRect& rect) const
{
    if (!GetTie())
        return 0;
    const auto& pieces = GetTie()->GetSegments();
    const auto self = std::find(pieces.begin(), pieces.end(), this);
    // The test keeps self + 1 from stepping past the end when the tie does not list this piece.
    return self == pieces.end() ? 0 : SumOnRow(self + 1, pieces.end(), rect.staff);
}

std::array<TCurvePoint, 4> CTieChunk::ComputeCurve(const CLayoutRect& rect, std::int32_t spacing) const
{
    const CTieChunkData* tie = GetTie();
    if (!tie)
        return {};
    const std::int32_t before = RowWidthBefore(rect);
    const std::int32_t after = RowWidthAfter(rect);
    std::int32_t lead = before;
    std::int32_t x0 = 0;
    if (before == 0 && !IsFirstSegment()) {
        // Continued from the previous row: the arc comes in from before the row's start, without a gap.
        const CMeasure* measure = GetMeasure();
        lead = measure ? measure->GetParam(CMeasure::kStaffSpacing) / 2 - measure->GetSystemLeftIndent() : 0;
        x0 = rect.x1 - lead;
    } else {
        // Steps back over the earlier pieces to where the arc starts on this row, then leaves the
        // gap beside the begin note.
        x0 = rect.x1 - before + static_cast<std::int32_t>(std::lround(spacing * tie->GetBeginGap()));
    }
    std::int32_t x3 = rect.x2;
    if (after != 0 || IsLastSegment())
        x3 = rect.x2 + after - static_cast<std::int32_t>(std::lround(spacing * tie->GetEndGap()));
    const std::int32_t width = rect.x2 - rect.x1 + lead + after;
    std::int32_t x1 = x0 + width / 3;
    std::int32_t x2 = x3 - width / 3;
    // Wide gaps on a short tie would cross the inner points. With a rectangle from 0 to 30 and
    // gaps of 4 and 24, x0 is 4 and x3 is 6, the thirds give 14 and -4, and both inner points move
    // to 5.
    if (x2 < x1)
        x1 = x2 = (x0 + x3) / 2;
    // The bend follows the width on this row, so the two arcs of a broken tie can bend
    // differently.
    const std::int32_t k = tie->GetCurvature(spacing, width);
    const auto& p = tie->GetPoints();
    return {{{x0, p[0].y}, {x1, p[0].y + k}, {x2, p[3].y + k}, {x3, p[3].y}}};
}

void CTieChunk::BuildLayout(const CLayoutContext& context)
{
    const CTieChunkData* tie = GetTie();
    if (!tie)
        return;
    const auto& p = tie->GetPoints();
    // Points 1 and 2 hold their heights as offsets from the ends, so the end heights are added
    // before the extremes are taken.
    const std::int32_t heights[] = {p[0].y, p[0].y + p[1].y, p[3].y, p[3].y + p[2].y};
    const auto [low, high] = std::minmax_element(std::begin(heights), std::end(heights));
    const std::int32_t left = context.x + GetBeginX();
    context.AddRect(this, left, *low, context.x + GetEndX(), *high, left);
}

void CTieChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CTieChunkData* tie = GetTie();
    if (!tie || !tie->IsInUse())
        return;
    const std::array<TCurvePoint, 4> curve = ComputeCurve(rect, rect.GetLineSpacingOr(painter.GetStaffSpacing()));
    painter.PushColour(OwnDrawState(flags), GetVoice(), 0);
    painter.DrawThickCurve(curve, rect.x1, rect.x2);
    painter.PopAll(1);
}
