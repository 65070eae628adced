/*
 * Implements a rest as a duration object with one extra value, the position word, from which its
 * rectangles, handle, dots and fermata are placed. BuildLayout makes one rectangle for the rest
 * and, if there is a fermata, a second one marked by its flags. Drawing, handles, deletion and
 * tool lookup read these flags to tell which of the two was meant. Edits go through the
 * transaction, while SetVerticalPosition changes the word directly and has the owner event lay out
 * its columns.
 */
#include "notation/RestChunk.h"

#include <algorithm>

#include "notation/DurationChunkFactory.h"
#include "notation/PaletteAnswers.h"
#include "notation/SelectionDrag.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/DurationOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StemOperations.h"

namespace {
constexpr std::int32_t kDeleteRestStep = 44047;
constexpr std::int32_t kDeleteArticulationStep = 44042;
constexpr std::int32_t kFirstRestTool = 16422;
constexpr std::int32_t kLastRestTool = 16430;
constexpr std::int32_t kDotTool = 16432;
constexpr std::int32_t kDoubleDotTool = 16433;
constexpr std::int32_t kFermataTool = 16439;
// The handle's sub-index (its role in a drag), shared with the note heads: the row drags selected rests and notes
// together.
constexpr std::int32_t kHandleRole = 6;
constexpr std::int32_t kStaffFlags = 0x002F0000;  // staff flags of a position word (own, above, below)

// Width in quarters of a head width, top and bottom in steps from the position, for codes 1..9.
struct TRestSize {
    std::int32_t width;
    std::int32_t top;
    std::int32_t bottom;
};
// Indexed by code - 1, so entry order is code order and there must be an entry for every valid
// code.
constexpr TRestSize kSizes[] = {{6, 2, -2}, {8, 2, 0}, {8, 2, 0}, {4, 3, -2}, {4, 2, -2},
                                {4, 2, -3}, {6, 4, -3}, {6, 4, -3}, {6, 4, -5}};
constexpr TRestSize kOtherSize = {2, 2, -2};

// Codes outside the table get kOtherSize, which keeps the index in range.
const TRestSize& SizeOf(std::int32_t code)
{
    return CDurationChunk::IsValidCode(code) ? kSizes[code - 1] : kOtherSize;
}
}  // namespace

CRestChunk::CRestChunk(std::uint32_t id, std::int32_t code, std::int32_t dots)
    : CDurationChunk(MakeTag("rest"), id, code, dots)
{
}

void CRestChunk::SetVerticalPosition(std::int32_t word)
{
    // The word is stored first because the event's column layout may depend on it. A rest without
    // an event is only given the word.
    m_position = word;
    if (CVerticalEventChunk* event = GetOwnerEvent())
        event->LayoutColumns();
}

void CRestChunk::SetVerticalPositionWithUndo(COperationTransaction& transaction, std::int32_t word)
{
    transaction.Add(std::make_unique<COpRestBasePitch>(this, word));
}

std::int32_t CRestChunk::GetWidthByCode() const
{
    return SizeOf(GetDurationCode()).width;
}

std::int32_t CRestChunk::GetTopWord() const
{
    // Steps are added before scaling to a word with 256 units per step: code 4 at 0x88004 has its
    // top at 0x88007, giving 0x8800700.
    return (m_position + SizeOf(GetDurationCode()).top) * 256;
}

std::int32_t CRestChunk::GetBottomWord() const
{
    return (m_position + SizeOf(GetDurationCode()).bottom) * 256;
}

std::int32_t CRestChunk::GetDotStep() const
{
    // Code 4 at 0x88004 has its dots at 0x88005, code 7 at 0x88007.
    return m_position + (GetDurationCode() <= 6 ? 1 : 3);
}

std::int32_t CRestChunk::DotOffset(std::int32_t code, std::int32_t spacing)
{
    // With a spacing of 100 the offset is 75 for codes 1 to 3, 50 for 4 to 6, 0 for 7 and 25 above
    // that.
    if (code <= 3)
        return spacing * 3 / 4;
    if (code <= 6)
        return spacing * 2 / 4;
    return code == 7 ? 0 : spacing / 4;
}

void CRestChunk::ShiftWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t)
{
    SetVerticalPositionWithUndo(transaction, m_position + steps);
}

std::uint32_t CRestChunk::PasteCopy(CVerticalEventChunk* event, int slot, COperationTransaction& transaction,
                                    CPasteMap& map)
{
    // The copy is created with the duration code only; the other values follow as separate
    // undoable changes.
    CDurationChunk* made = CreateDurationChunkWithUndo(transaction, event, slot, kKindRest, GetDurationCode());
    auto* rest = dynamic_cast<CRestChunk*>(made);
    // On failure the map stays without an entry for this rest, and 0 tells the caller that there
    // is no copy.
    if (!rest)
        return 0;
    map[GetId()] = rest->GetId();
    rest->SetDotsWithUndo(transaction, GetDots(), false);
    rest->SetParam1WithUndo(transaction, GetColumnOrder());
    rest->SetFermataWithUndo(transaction, GetFermata());
    rest->SetParamWithUndo(transaction, kParamSlowdown, GetFermataSlowdown());
    rest->SetVerticalPositionWithUndo(transaction, m_position);
    return rest->GetId();
}

void CRestChunk::BuildLayout(const CLayoutContext& context)
{
    // The head width is 9/8 of the staff spacing, and offsets and widths count in quarters of it.
    // With spacing 64 it is 72, so a rest of code 2 (8 quarters) is 144 wide.
    const std::int32_t b = context.staffSpacing * 9 / 8;
    std::int32_t left = context.x + b * GetXOffset() / 4;
    std::int32_t right = left + b * GetWidthByCode() / 4;
    const CVerticalEventChunk* event = GetOwnerEvent();
    if (GetDurationCode() == 2 && event && event->CountVoices(false) == 1) {
        left -= b;  // a whole rest alone in its event hangs one head width further left
        right -= b;
    }
    const std::int32_t top = GetTopWord();
    const std::int32_t bottom = GetBottomWord();
    CLayoutContext own = context;
    // Cleared on a copy of the context, so that the rest's own rectangle never carries a fermata
    // flag.
    own.flags = 0;
    own.AddRect(this, left, bottom, right, top, left);
    // The sign of the fermata chooses the side: negative above, positive below. Its rectangle lies
    // from two to six steps outside the rest's.
    if (GetFermata() < 0) {
        own.flags = kMarksAbove;
        own.AddRect(this, left, top + 512, right, top + 1536, left);
    } else if (GetFermata() > 0) {
        own.flags = kMarksBelow;
        own.AddRect(this, left, bottom - 1536, right, bottom - 512, left);
    }
}

void CRestChunk::Read(CEnfReader& reader)
{
    CDurationChunk::Read(reader);
    // The word follows the base record, in the same order as in WriteBody. It is stored directly,
    // without asking the event for a layout.
    m_position = static_cast<std::int32_t>(reader.ReadU32());
}

void CRestChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CDurationChunk::WriteBody(writer, mode);
    writer.WriteU32(static_cast<std::uint32_t>(m_position));
}

void CRestChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    // The fermata's rectangle gets no handle; otherwise one rest would offer two for the same
    // position.
    if (rect.flags & (kMarksAbove | kMarksBelow))
        return;
    const std::int32_t index = pool.Allocate();
    // The handle's y is the position word times 256, which MoveHandle reverses with its shift by
    // 8.
    pool[index].Bind((rect.x1 + rect.x2) / 2, m_position * 256, CEditHandle::kVertical, this, kHandleRole);
    list.push_back(index);
}

void CRestChunk::MoveHandle(CEditHandle& handle, std::int32_t, std::int32_t y, COperationTransaction* transaction)
{
    if (handle.subIndex != kHandleRole || !transaction)
        return;
    const std::int32_t word = y >> 8;
    if (!IsSelected()) {
        SetVerticalPositionWithUndo(*transaction, word);
        // An unselected rest takes the dragged word whole, staff flags included; a selected one
        // uses only the difference in steps below.
        return;
    }
    // A selected rest drags the selection with it, as a selected note does: its handle and theirs move together,
    // and whichever of them the row moves first shifts everything once.
    ShiftSelectionWithUndo(*transaction, handle, GetMeasure(), (word & ~kStaffFlags) - (m_position & ~kStaffFlags),
                           0);
}

void CRestChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    // The pass for the main rectangle draws the fermata as well, so going on here would draw
    // everything twice.
    if (rect.flags & (kMarksAbove | kMarksBelow))
        return;
    painter.PushColour(OwnDrawState(flags), GetVoice(), 0);
    const std::int32_t code = GetDurationCode();
    painter.DrawRest(rect.x1, code, m_position);
    if (GetDots() > 0) {
        const std::int32_t step = GetDotStep();
        painter.DrawDurationDots(rect.x2 + DotOffset(code, rect.GetLineSpacingOr(painter.GetStaffSpacing())), GetDots(), 1, &step);
    }
    if (GetFermata() != 0) {
        const TArticulations none{};
        painter.DrawArticulations((rect.x1 + rect.x2) / 2, (GetTopWord() >> 8) + 2, (GetBottomWord() >> 8) - 4, none,
                                  GetFermata());
    }
    painter.PopAll(1);
}

bool CRestChunk::DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect)
{
    // Deleting by the fermata's rectangle removes just the fermata and keeps the rest.
    if (rect && (rect->flags & (kMarksAbove | kMarksBelow))) {
        transaction.Begin(kDeleteArticulationStep);
        SetFermataWithUndo(transaction, 0);
        transaction.End();
        return true;
    }
    transaction.Begin(kDeleteRestStep);
    bool done = true;
    if (transaction.RecordsUndo()) {
        // The values are reset before the removal, while the rest is still in its event. Undo runs
        // backwards, so it brings the rest back first and then its dots, fermata, visibility and
        // position.
        SetDotsWithUndo(transaction, 0, false);
        SetParam1WithUndo(transaction, 0);
        SetFermataWithUndo(transaction, 0);
        SetParamWithUndo(transaction, kParamSlowdown, 50);
        HideWithUndo(transaction, false);
        SetVerticalPositionWithUndo(transaction, kDefaultPosition);
        done = transaction.Add(std::make_unique<COpStemDel>(this));
    } else {
        // Without undo there is nothing to restore, so the rest is detached directly and the
        // result stays true.
        DetachFromEvent(true);
    }
    transaction.End();
    return done;
}

bool CRestChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    const bool restTool = toolId >= kFirstRestTool && toolId <= kLastRestTool;
    const bool dotTool = toolId == kDotTool || toolId == kDoubleDotTool;
    if (extra & 1)
        return true;
    if (modeFlags & 0x10) {
        // A rest tool is taken only if it would change the duration: tool 16425 means code 4 and
        // is refused by a rest of code 4.
        if (restTool)
            return toolId - kFirstRestTool + 1 != GetDurationCode();
        if (dotTool)
            return GetDots() < kMaxDots;
        // Other tools fall through to the general mode checks below, whereas delete mode answers
        // finally within its own branch.
        if (toolId == kFermataTool || (toolId >= 16498 && toolId <= 16503) || toolId == 16561)
            return true;
    } else if (modeFlags & 0x40) {
        if (restTool || toolId == 0)
            return true;
        if (dotTool)
            return GetDots() > 0;
        if (toolId == kFermataTool)
            return GetFermata() != 0;
        return false;
    }
    // Reached in insert mode for unmatched tools, and whenever neither insert nor delete mode is
    // on.
    if (modeFlags & (0x100 | 0x400 | 0x100000))
        return true;
    return (modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0;
}

std::int32_t CRestChunk::GetToolId(const CLayoutRect* rect) const
{
    // The flag alone is not enough: the fermata must still be on that side, else the answer is 0.
    if (rect && (rect->flags & kMarksAbove))
        return GetFermata() < 0 ? kFermataTool : 0;
    if (rect && (rect->flags & kMarksBelow))
        return GetFermata() > 0 ? kFermataTool : 0;
    const std::int32_t code = GetDurationCode();
    // The reverse of the mapping in AcceptsTool: code 1 gives 16422, code 9 gives 16430.
    return IsValidCode(code) ? kFirstRestTool + code - 1 : 0;
}

std::int32_t CRestChunk::GetFirstPartToolId(const CLayoutRect*) const
{
    if (GetDots() == 0)
        return 0;
    return GetDots() == 2 ? kDoubleDotTool : kDotTool;
}
