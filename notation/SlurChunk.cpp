/*
 * Draws and edits the part of a slur that falls in one measure. The shape is kept in the slur's
 * shared data, so selection and handle moves made on one piece act on the whole slur. BuildLayout
 * turns the stored points into a rectangle; Draw and AddHandles work back from that rectangle to
 * the ends of the full curve, and MoveHandle writes a drag to the slur through the transaction.
 * End points hold absolute heights, control points hold distances from their own end.
 */
#include "notation/SlurChunk.h"

#include <algorithm>

#include "notation/SlurChunkData.h"
#include "core/TypeTags.h"

namespace {
// A control height measured from its end point, kept at least one staff step away from it.
std::int32_t ControlHeight(std::int32_t y, std::int32_t end)
{
    // The result is relative to `end`, the form in which control heights are stored. A drag to
    // exactly the end's height gives -kStep, so the control never falls level with its end.
    const std::int32_t d = y - end;
    if (d > -CArcChunkData::kStep && d < CArcChunkData::kStep)
        return d > 0 ? CArcChunkData::kStep : -CArcChunkData::kStep;
    return d;
}
}  // namespace

CSlurChunk::CSlurChunk(std::uint32_t id, CSlurChunkData* data) : CArcChunk(MakeTag("slu~"), id, data) {}

CSlurChunkData* CSlurChunk::GetSlur() const
{
    return static_cast<CSlurChunkData*>(GetData());
}

bool CSlurChunk::IsSelected() const
{
    return GetSlur() ? GetSlur()->IsSelected() : CArcChunk::IsSelected();
}

void CSlurChunk::Select()
{
    if (GetSlur())
        GetSlur()->Select();
}

void CSlurChunk::Deselect()
{
    if (GetSlur())
        GetSlur()->Deselect();
}

std::array<TCurvePoint, 4> CSlurChunk::ComputeCurve(const CLayoutRect& rect, std::int32_t spacing) const
{
    const CSlurChunkData* slur = GetSlur();
    if (!slur)
        return {};
    const auto& p = slur->GetPoints();
    std::int32_t x0 = rect.x1 - GetLengthBefore();
    std::int32_t x3 = rect.x2 + GetLengthAfter();
    if (!IsFirstSegment())
        x0 -= slur->GetBeginExtension(spacing);
    if (!IsLastSegment())
        x3 += slur->GetEndExtension(spacing);
    std::int32_t x1 = x0 + p[1].x;
    std::int32_t x2 = x3 - p[2].x;
    // On a short slur the control points can cross, and both then meet halfway: with x0 = 0, x3 =
    // 1000 and distances of 600, 600 and 400 both become 500.
    if (x2 < x1)
        x1 = x2 = (x1 + x2) / 2;
    x1 = std::max(x1, x0);
    x2 = std::max(x2, x0);
    // Raised before the upper limits are applied, so that x1 and x2 end up between x0 and x3 even
    // when the slur has no width.
    x3 = std::max(x3, x0);
    x1 = std::min(x1, x3);
    x2 = std::min(x2, x3);
    return {{{x0, p[0].y}, {x1, p[0].y + p[1].y}, {x2, p[3].y + p[2].y}, {x3, p[3].y}}};
}

void CSlurChunk::BuildLayout(const CLayoutContext& context)
{
    const CSlurChunkData* slur = GetSlur();
    if (!slur)
        return;
    const auto& p = slur->GetPoints();
    const std::int32_t heights[] = {p[0].y, p[0].y + p[1].y, p[3].y, p[3].y + p[2].y};
    // A cubic curve stays within the span of its four control heights, so their extremes bound it
    // without tracing it.
    const auto [low, high] = std::minmax_element(std::begin(heights), std::end(heights));
    const std::int32_t begin = context.x + GetBeginX();
    std::int32_t left = begin - GetBeginAnchorOffset(context.staffSpacing);
    std::int32_t right = context.x + GetEndX() + GetAnchorOffset(context.staffSpacing);
    if (right < left)
        left = right = begin;
    context.AddRect(this, left, *low, right, *high, begin);
}

void CSlurChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    if (!GetSlur())
        return;
    const std::array<TCurvePoint, 4> curve = ComputeCurve(rect, rect.GetLineSpacingOr(painter.GetStaffSpacing()));
    if (IsSelected())
        flags |= 0x02 | 0x08;
    if (IsHidden())
        flags |= 0x10;
    painter.PushColour(flags, GetVoice(), 0);
    painter.DrawThickCurve(curve, rect.x1, rect.x2);
    painter.PopAll(1);
}

void CSlurChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const CSlurChunkData* slur = GetSlur();
    if (!slur)
        return;
    const auto& p = slur->GetPoints();
    const std::int32_t spacing = rect.GetLineSpacing();
    const std::int32_t measureX = rect.refX - GetBeginX();
    auto add = [&](std::int32_t x, std::int32_t y, std::int32_t sub, std::int32_t offset) {
        const std::int32_t index = pool.Allocate();
        CEditHandle& handle = pool[index];
        handle.Bind(x, y, CEditHandle::kFree, this, sub);
        handle.reserved[kOffsetSlot] = offset;
        handle.reserved[kMeasureXSlot] = measureX;
        handle.flags |= 2;
        list.push_back(index);
        return index;
    };
    // A piece that is both first and last gets all four handles; one in the middle gets none.
    if (IsFirstSegment()) {
        const std::int32_t x0 = rect.x1 - GetLengthBefore();
        const std::int32_t offset = GetBeginAnchorOffset(spacing);
        const std::int32_t begin = add(x0, p[0].y, kBeginPoint, offset);
        const std::int32_t control = add(x0 + p[1].x, p[0].y + p[1].y, kFirstControl, offset);
        pool[begin].PairWith(control);
    }
    if (IsLastSegment()) {
        const std::int32_t x3 = rect.x2 + GetLengthAfter();
        const std::int32_t offset = GetAnchorOffset(spacing);
        const std::int32_t control = add(x3 - p[2].x, p[3].y + p[2].y, kSecondControl, offset);
        const std::int32_t end = add(x3, p[3].y, kEndPoint, offset);
        pool[control].PairWith(end);
    }
}

void CSlurChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    CSlurChunkData* slur = GetSlur();
    if (!slur || !transaction)
        return;
    // The handle's x in the frame of `x`: the offset inside the piece's measure.
    const std::int32_t hx = handle.x - handle.reserved[kMeasureXSlot];
    const auto& p = slur->GetPoints();
    std::vector<CMeasure*> row;
    if (GetMeasure())
        row.push_back(GetMeasure());
    switch (handle.subIndex) {
    case kBeginPoint:
        slur->ChangePoint(*transaction, 0, p[0].x, y);
        // BuildLayout sets the left edge the anchor offset before the begin marker, so adding the
        // offset leads from handle to marker. The right edge lies after the end marker, so there
        // it is subtracted.
        MoveAnchors(kMovesBegin, x + handle.reserved[kOffsetSlot], y, row, *transaction);
        break;
    case kFirstControl:
        slur->ChangePoint(*transaction, 1, std::max(0, p[1].x + x - hx), ControlHeight(y, p[0].y));
        break;
    case kSecondControl:
        // This distance runs leftwards from the end, so the sign is turned: a stored 600 with hx =
        // 900 and x = 850 becomes 650.
        slur->ChangePoint(*transaction, 2, std::max(0, p[2].x + hx - x), ControlHeight(y, p[3].y));
        break;
    case kEndPoint:
        slur->ChangePoint(*transaction, 3, p[3].x, y);
        MoveAnchors(kMovesEnd, x - handle.reserved[kOffsetSlot], y, row, *transaction);
        break;
    default:
        break;
    }
}
