// The barline on the page: its layout rectangles and those of its jumps, its drag handle, its drawing with the
// measure number and the ending bracket, and its answers to the palette tools.

#include "notation/BarlineChunk.h"

#include <algorithm>

#include "notation/LongChunkEnd.h"
#include "notation/SlurChunk.h"
#include "notation/SlurChunkData.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "core/PropertiesOwner.h"
#include "undo/OperationTransaction.h"
#include "undo/SystemOperations.h"

namespace {
// Document options of measure numbering: the mode (0 none, 1 at row starts, other values at every barline) and
// whether the first measure of a part is numbered.
constexpr std::int32_t kNumberingModeOption = 8243;
constexpr std::int32_t kNumberFirstMeasureOption = 8241;
// Own staff, top and bottom line of a five-line staff.
constexpr std::int32_t kTopLineWord = 0x8800800;
constexpr std::int32_t kBottomLineWord = 0x8800000;
constexpr std::int32_t kHandleWord = 0x800800;
// Palette tools: barline kinds, ending start and end, and the jump signs the barline takes.
constexpr std::int32_t kSingleTool = 16456;
constexpr std::int32_t kDoubleRepeatTool = 16461;
constexpr std::int32_t kEndingStartTool = 16468;
constexpr std::int32_t kEndingEndTool = 16469;
constexpr std::int32_t kLastSignTool = 16472;
constexpr std::int32_t kDaCapoTool = 16559;
constexpr std::int32_t kDalSegnoTool = 16560;
constexpr std::int32_t kLeftRepeatTool = 16459;
}  // namespace

void CBarlineChunk::BuildLayout(const CLayoutContext& context, std::int32_t x, bool rowStart, bool rowEnd,
                                std::int32_t repeatX)
{
    CLayoutContext own = context;
    const std::int32_t half = std::max(1, context.staffSpacing / 2);
    own.flags = kRectOverlay | (rowStart ? kRectRowStart : 0u) | (rowEnd ? kRectRowEnd : 0u);
    own.AddRect(this, x - half, kBottomLineWord, x + half, kTopLineWord, x);
    if (rowStart && IsRepeatStart()) {
        // The repeat sign of a repeat that starts the row stands after the row's clef and key.
        own.flags = kRectRepeatSign | kRectOverlay;
        own.AddRect(this, repeatX - half, kBottomLineWord, repeatX + half, kTopLineWord, repeatX);
    }
}

void CBarlineChunk::BuildJumpLayouts(const CLayoutContext& context, std::int32_t x, std::int32_t unit, bool rowStart,
                                     bool rowEnd)
{
    for (auto& jump : m_jumps)
        jump->BuildLayout(context, x, unit, rowStart, rowEnd);
}

void CBarlineChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    if (rect.flags & (kRectRowStart | kRectRepeatSign))
        return;  // the row start and the repeat sign are not dragged
    const std::int32_t index = pool.Allocate();
    const std::int32_t owner = (rect.flags & kRectRowEnd) ? kHandleAtRowEnd : kHandleInRow;
    pool[index].Bind(rect.refX, kHandleWord, kHandleKind, this, owner);
    // The handle stands at row x; a free drag hands the new x in the same frame, so that the drag is their
    // difference (the barline and the jump have no measure of their own to measure it in).
    pool[index].flags |= 2 | CEditHandle::kFreeDrag;
    list.push_back(index);
}

void CBarlineChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t, COperationTransaction* transaction)
{
    if (!transaction)
        return;
    std::int32_t d = x - handle.x;
    if (handle.staff)
        handle.staff->CopyParamsToLaterColumnsWithUndo(*transaction);
    if (m_left && m_right) {
        // Each column keeps a width of at least 1.
        d = std::min(d, m_right->GetWidth() - 1);
        d = std::max(d, 1 - m_left->GetWidth());
    }
    if (handle.subIndex == kHandleAtRowEnd && handle.staff)
        handle.staff->ResizeColumnsWithUndo(*transaction, d);
    if (handle.subIndex == kHandleInRow && m_left)
        transaction->Add(std::make_unique<COpSystemResize>(m_left, m_left->GetWidth() + d));
    if ((handle.subIndex == 3 || handle.subIndex == kHandleInRow) && m_right)
        transaction->Add(std::make_unique<COpSystemResize>(m_right, m_right->GetWidth() - d));
    // A drag ends the layout that recognition made.
    if (CScore* score = m_part ? m_part->GetScore() : nullptr; score && score->GetParam(0))
        score->SetParamWithUndo(*transaction, 0, false);
}

std::int32_t CBarlineChunk::HighestSlurOverBarline() const
{
    // The number stands over the column's first shown staff: the slurs of that measure that run on past it.
    const CMeasure* measure = nullptr;
    for (int slot = 0; m_left && slot < m_left->GetSlotCount() && !measure; ++slot) {
        const CMeasure* candidate = m_left->GetMeasure(slot);
        if (candidate && candidate->IsVisible())
            measure = candidate;
    }
    if (!measure)
        return 0;
    std::int32_t highest = 0;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* piece = dynamic_cast<const CSlurChunk*>(chunk);
        const CSlurChunkData* slur = piece ? piece->GetSlur() : nullptr;
        const CLongChunkEnd* end = slur ? slur->GetEndMarker() : nullptr;
        if (!end || end->GetMeasure() == measure)
            continue;
        // The curve lies within its end points and control heights.
        const auto& p = slur->GetPoints();
        for (const std::int32_t word : {p[0].y, p[0].y + p[1].y, p[3].y, p[3].y + p[2].y})
            highest = highest == 0 ? word : std::max(highest, word);
    }
    return highest;
}

void CBarlineChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra)
{
    const bool drawJumps = extra != 0;
    // The barline spans the staves of its row: it is drawn once, from the last staff row.
    if (!drawJumps && rect.staff && !rect.staff->IsLastRowOfPageRow())
        return;
    painter.PushColour(flags | 0x08u, -1, 0);
    if (rect.staff)
        painter.SelectStaff(rect.staff->GetFirstVisibleRowKey());
    const bool repeatSign = (rect.flags & kRectRepeatSign) != 0;
    const bool rowStart = (rect.flags & kRectRowStart) && !repeatSign;
    const bool rowEnd = (rect.flags & kRectRowEnd) != 0;

    painter.SaveOrigin();
    painter.SetOrigin(painter.GetOrigin() + rect.refX);
    painter.DrawBarline(repeatSign ? kLeftRepeat : m_kind, rowStart, rowEnd);

    std::int32_t mode = 0;
    bool numberFirst = false;
    if (const IPropertiesOwner* settings = m_part && m_part->GetScore() ? m_part->GetScore()->GetDocumentSettings()
                                                                           : nullptr) {
        mode = settings->GetOptionInt(kNumberingModeOption);
        numberFirst = settings->GetOptionBool(kNumberFirstMeasureOption);
    }
    const bool numberHere = mode != 0 && (mode != 1 || rowStart) && !rowEnd && m_endingNumber == 0 && !repeatSign &&
                            m_measureNumber > 0 && (m_left || numberFirst);
    if (numberHere)
        painter.DrawMeasureNumber(m_measureNumber, HighestSlurOverBarline());

    const std::int32_t endings = rowStart && IsRepeatStart() ? 0 : m_endingNumber;
    painter.DrawEndings(rowStart, rowEnd, static_cast<std::uint32_t>(endings), m_endingCloses && !repeatSign);
    painter.RestoreOrigin();
    painter.PopAll(1);

    if (!drawJumps)
        return;
    for (auto& jump : m_jumps) {
        CLayoutRectPool* pool = jump->GetLayoutRectPool();
        for (std::int32_t index : jump->GetLayoutRects()) {
            if (pool && (*pool)[index].staff == rect.staff)
                jump->Draw(painter, (*pool)[index], flags, 0);
        }
    }
}

bool CBarlineChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                const CLayoutRect&) const
{
    if (extra & 1)
        return true;
    if (modeFlags & 0x40) {
        if ((toolId == 0 || (toolId >= kSingleTool && toolId <= kDoubleRepeatTool)) && m_left && m_right)
            return true;
        if (toolId == kEndingStartTool && m_endingNumber != 0)
            return true;
        if (toolId == kEndingEndTool && m_endingCloses)
            return true;
    }
    if ((modeFlags & 0x10) &&
        ((toolId >= kSingleTool && toolId <= kLastSignTool) || toolId == kDaCapoTool || toolId == kDalSegnoTool))
        return true;
    if (modeFlags & (0x1000 | 0x2000 | 0x100000))
        return true;
    return (modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0;
}

std::int32_t CBarlineChunk::GetToolId() const
{
    switch (m_kind) {
    case kSingle:
    case kDouble:
    case kFinal:
    case kLeftRepeat:
    case kRightRepeat:
    case kDoubleRepeat:
        return kSingleTool + (m_kind - kSingle);
    case kDoubleThenLeftRepeat:
    case kFinalThenLeftRepeat:
        return kLeftRepeatTool;
    default:
        return kSingleTool;
    }
}
