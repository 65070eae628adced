// The geometry, drawing and palette answers of a chord: where its stem and heads stand, its rectangles, and what
// it hands the score painter.
#include <algorithm>
#include <set>

#include "notation/BeamChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/StepMath.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePainter.h"

namespace {
constexpr std::uint32_t kAccidentalRect = CNoteChunk::kAccidentalRect;

// Calls `draw` for every rectangle of `chunk` on the same staff row as `rect`.
template <class Draw>
void ForRectsOnRow(const CChunk& chunk, const CLayoutRect& rect, Draw draw)
{
    CLayoutRectPool* pool = chunk.GetLayoutRectPool();
    if (!pool)
        return;
    // Stored indices are checked against the pool's capacity before use, so an index outside the
    // pool is skipped instead of read.
    for (std::int32_t index : chunk.GetLayoutRects()) {
        if (index >= 0 && index < pool->Capacity() && (*pool)[index].staff == rect.staff)
            draw((*pool)[index]);
    }
}
}  // namespace

std::int32_t CStemChunk::HeadWidth(std::int32_t spacing) const
{
    // Widths are integers: a spacing of 16 gives a normal head of 18 and a grace head of 9.
    return IsGrace() ? spacing * 9 / 16 : spacing * 9 / 8;
}

// Vertical words count 256 to a staff step, computed in 64 bits so that an extreme position
// saturates in ClampWord instead of wrapping. Only a positive length raises the top: highest step
// 4 with length 1792 gives 1024 + 1792 = 2816, while a stem pointing down leaves it at 1024.
// Duration codes below 3 ignore the length. `stored` chooses m_length over the computed
// GetStemLength().
std::int32_t CStemChunk::GetTopWord(bool stored) const
{
    const std::int64_t head = std::int64_t{m_highest} * 256;
    if (GetDurationCode() < 3)
        return ClampWord(head);
    const std::int32_t length = stored ? m_length : GetStemLength();
    return ClampWord(length > 0 ? head + length : head);
}

std::int32_t CStemChunk::GetBottomWord(bool stored) const
{
    const std::int32_t length = stored ? m_length : GetStemLength();
    const std::int64_t head = std::int64_t{m_lowest} * 256;
    // The mirror of the top: only a negative length moves the bottom, so lowest step 2 with length
    // -1792 gives 512 - 1792 = -1280.
    if (GetDurationCode() <= 2 || length > 0)
        return ClampWord(head);
    return ClampWord(head + length);
}

void CStemChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t w = HeadWidth(context.staffSpacing);
    const std::int32_t eventX = context.x;
    // The reference x moves right by one head when there is a left column, so that this column
    // does not start before the event, and then by the offset in quarter heads. With w = 18, left
    // heads and an offset of 2, x is eventX + 18 + 9.
    const std::int32_t x = eventX + (HasLeftHeads() ? w : 0) + w * GetXOffset() / 4;
    // An unbeamed flag needs a head's width to the right even when no head stands there.
    const bool flag = GetDurationCode() > 4 && !IsBeamed();
    const std::int32_t left = HasLeftHeads() ? x - w : x;
    const std::int32_t right = HasRightHeads() || flag ? x + w : x;
    // A copy, because the flags change from rectangle to rectangle while the caller's context is
    // const.
    CLayoutContext own = context;
    own.flags = 0;
    // The main rectangle carries flags 0; AddHandles and the staff-change lines recognise it by
    // that.
    own.AddRect(this, left, GetTopWord(false), right, GetBottomWord(true), x);
    for (const auto& note : m_notes) {
        // A head reaches one step (256) either way from its position.
        const std::int32_t word = note->GetPosition() * 256;
        own.flags = 0;
        if (note->IsLeftColumn())
            own.AddRect(note.get(), x - w, word - 256, x, word + 256, x);
        else
            own.AddRect(note.get(), x, word - 256, x + w, word + 256, x);
        if (note->GetAccidental()) {
            own.flags = kAccidentalRect;
            // The accidental is placed from the event's x, not from the shifted stem x. Its offset
            // is in quarter heads and gives the right edge; the box is one head wide and reaches
            // three steps up and down.
            const std::int32_t end = eventX + w * note->GetAccidentalOffset() / 4;
            own.AddRect(note.get(), end - w, word - 768, end, word + 768, x);
        }
    }
    // A negative fermata value stands above, a positive one below, zero means none. The marks'
    // rectangle spans two to six steps over the top.
    if (GetFermata() < 0 || m_marks.HasMarksAbove()) {
        own.flags = kMarksAbove;
        own.AddRect(this, left, GetTopWord(false) + 512, right, GetTopWord(false) + 1536, x);
    }
    if (GetFermata() > 0 || m_marks.HasMarksBelow()) {
        own.flags = kMarksBelow;
        own.AddRect(this, left, GetBottomWord(true) - 1280, right, GetBottomWord(true) - 256, x);
    }
}

void CStemChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra)
{
    // The marks are drawn together with the main rectangle, so drawing them for their own
    // rectangles too would paint them twice. This return comes before PushColour, which must stay
    // paired with the PopAll at the end.
    if (rect.flags & (kMarksAbove | kMarksBelow))
        return;
    painter.PushColour(OwnDrawState(flags), GetVoice(), 0);
    // A staff space in page units: the marks and dots are placed from the stem's page x.
    const std::int32_t s = rect.GetLineSpacingOr(painter.GetStaffSpacing());
    const std::int32_t length = GetStemLength();
    // A stem of a beam of two or more draws no flags.
    const std::int32_t code = m_beam && m_beam->GetStemCount() > 1 ? 4 : GetDurationCode();
    painter.DrawStem(rect.refX, code, m_lowest, m_highest, length, IsGrace(), m_marks.bytes[7]);

    TArticulations record{};
    std::copy(m_marks.bytes.begin(), m_marks.bytes.end(), record.begin());
    // Half a normal head from the stem, which centres the marks on the left column if there is one
    // and otherwise on the right: 9 units at a spacing of 16.
    const std::int32_t marksX = rect.refX + (HasLeftHeads() ? -(s * 9 / 16) : s * 9 / 16);
    // The length counts only on the side the stem points to. With heads from step 2 to 4 and
    // length 1792, the marks above go to 4 + 7 + 3 = 14 and those below to 2 - 3 = -1.
    const std::int32_t up = m_highest + std::max(length, 0) / 256 + 3;
    const std::int32_t down = m_lowest - std::max(-length, 0) / 256 - 3;
    painter.DrawArticulations(marksX, up, down, record, GetFermata());

    // With `extra` at zero only the stem's own parts are drawn, and the heads are left to calls on
    // the notes themselves.
    if (extra != 0) {
        for (const auto& note : m_notes) {
            ForRectsOnRow(*note, rect, [&](CLayoutRect& own) { note->Draw(painter, own, flags, extra); });
        }
    }
    if (GetDots() > 0 && !m_notes.empty()) {
        // One dot row per distinct space: a head on a line puts its dots in the space above.
        std::vector<std::int32_t> rows;
        for (const auto& note : m_notes) {
            std::int32_t row = note->GetPosition();
            if ((row & 1) == 0)
                row += 1;
            // Only the last row is compared, so duplicates merge only when equal rows follow each
            // other in m_notes. Heads on steps 4 and 5 both give row 5 and share one row of dots.
            if (rows.empty() || rows.back() != row)
                rows.push_back(row);
        }
        const std::int32_t dotsX = rect.refX + s * 3 / 4 + (HasRightHeads() ? s : 0);
        painter.DrawDurationDots(dotsX, GetDots(), static_cast<int>(rows.size()), rows.data());
    }
    DrawStaffChangeLines(painter, rect, flags);
    painter.PopAll(1);
}

namespace {
// The length handle's sub-index (its role in a drag): apart from the heads' role, so that dragging the selected
// notes leaves the stems' lengths alone.
constexpr std::int32_t kLengthRole = 5;
}  // namespace

void CStemChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    // Only a stem that is unbeamed and has a duration code of at least 3 gets a length handle, and
    // only on its main rectangle, so the marks' rectangles add no second one.
    if (IsBeamed() || GetDurationCode() < 3 || rect.flags != 0)
        return;
    const std::int32_t index = pool.Allocate();
    // The handle sits at the stem's tip: the stored length measured from the lowest head for a
    // stem down, from the highest otherwise. MoveHandle reverses this sum.
    pool[index].Bind(rect.refX, m_length + (IsStemDown() ? m_lowest : m_highest) * 256, CEditHandle::kVertical, this,
                     kLengthRole);
    pool[index].flags |= 2;
    list.push_back(index);
}

void CStemChunk::MoveHandle(CEditHandle& handle, std::int32_t, std::int32_t y, COperationTransaction* transaction)
{
    if (handle.subIndex != kLengthRole || !transaction)
        return;
    // The new length is measured from the head nearest the drag, so dragging past the other end of
    // the chord changes the sign and turns the stem. With heads from step 2 to 6, y = -1024 gives
    // -1536 and y = 2560 gives 1024; a y between 512 and 1536 changes nothing.
    if (y < m_lowest * 256)
        SetStemLengthWithUndo(*transaction, y - m_lowest * 256);
    else if (y > m_highest * 256)
        SetStemLengthWithUndo(*transaction, y - m_highest * 256);
}

void CStemChunk::DrawLedgerLines(CScorePainter& painter, int staffOffset)
{
    const CLayoutRect* main = GetFirstLayoutRect();
    if (m_notes.empty() || !main)
        return;
    const std::int32_t part = staffOffset < 0 ? kStaffPartAbove : staffOffset > 0 ? kStaffPartBelow : kStaffPartOwn;
    constexpr std::int32_t kNone = 2147483647;
    // A column without heads on the requested staff part reaches the painter as low kNone and high
    // 0, a range that holds no step.
    std::int32_t low[2] = {kNone, kNone};  // left, right column
    std::int32_t high[2] = {0, 0};
    for (const auto& note : m_notes) {
        if (note->GetStaffPart() != part)
            continue;
        const int side = note->IsLeftColumn() ? 0 : 1;
        low[side] = std::min(low[side], note->GetStepCode());
        high[side] = std::max(high[side], note->GetStepCode());
    }
    const int headKind = IsGrace() ? 1 : GetDurationCode() <= 2 ? 2 : 0;
    painter.DrawLedgerLines(main->refX, low[0], high[0], low[1], high[1], headKind);
}

std::int32_t CStemChunk::GetToolId(const CLayoutRect* rect) const
{
    const auto& b = m_marks.bytes;
    if (rect && (rect->flags & (kMarksAbove | kMarksBelow))) {
        const bool above = (rect->flags & kMarksAbove) != 0;
        // The sign of a mark's value tells its side, negative above and positive below, so the
        // same bytes answer for both rectangles.
        auto on = [above](std::int8_t value) { return above ? value < 0 : value > 0; };
        if (on(b[0]))
            return 16434;
        // The order is the priority when several marks share a side: with bytes 4 and 1 both
        // negative, the rectangle above answers 16435.
        const std::pair<int, std::int32_t> order[] = {{4, 16435}, {1, 16437}, {2, 16438}, {5, 16441}, {6, 16442},
                                                      {3, 16548}};
        for (const auto& [byte, tool] : order) {
            if (on(b[static_cast<std::size_t>(byte)]))
                return tool;
        }
        if (above) {
            if (b[8] == -1)
                return 16549;
            if (b[8] == -2)
                return 16550;
        }
        if (on(GetFermata()))
            return 16439;
        if (above && b[9] == 1)
            return 16516;
        if (above && b[9] == 2)
            return 16517;
        return 0;
    }
    switch (GetDurationCode()) {
    case 1: return 16400;
    case 2: return 16401;
    case 3: return 16402;
    // Codes 5 to 9 map onto 16404 to 16408; code 4 falls to the default, 16403.
    case 5: case 6: case 7: case 8: case 9: return 16399 + GetDurationCode();
    default: return 16403;
    }
}

std::int32_t CStemChunk::GetFirstPartToolId(const CLayoutRect* rect) const
{
    if ((rect && (rect->flags & kMarksAbove)) || !m_beam)
        return 0;
    // "Right Beam" at the beam's first stem, "Left Beam" at its last, "Middle Beam" between.
    if (m_beam->GetFirstStem() == this)
        return 16410;
    return m_beam->GetLastStem() == this ? 16412 : 16411;
}

std::int32_t CStemChunk::GetSecondPartToolId(const CLayoutRect* rect) const
{
    return rect && (rect->flags & kMarksAbove) ? 0 : (IsGrace() ? 16413 : 0);
}

std::int32_t CStemChunk::GetThirdPartToolId(const CLayoutRect* rect) const
{
    if ((rect && (rect->flags & kMarksAbove)) || GetDots() == 0)
        return 0;
    return GetDots() == 2 ? 16433 : 16432;
}

bool CStemChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    if ((extra & 1) || ((modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0))
        return true;
    const bool dotTool = toolId == 16432 || toolId == 16433;
    const bool tremoloTool = toolId >= 16564 && toolId <= 16567;
    // Under 0x10 the question is whether the tool can be applied, under 0x40 whether what it
    // stands for is already present. Each branch returns, so 0x10 wins when both bits are set.
    if (modeFlags & 0x10) {
        if ((toolId >= 16400 && toolId <= 16409) || (toolId >= 16434 && toolId <= 16446) ||
            (toolId >= 16498 && toolId <= 16507) || toolId == 16516 || toolId == 16517 ||
            (toolId >= 16546 && toolId <= 16550) || toolId == 16561)
            return true;
        if (toolId == 16415)
            return HasTieCandidate();
        if (dotTool)
            return GetDots() < kMaxDots;
        if (tremoloTool)
            return IsInTremolo() || GetTremoloPartnerCandidate();
        return false;
    }
    if (modeFlags & 0x40) {
        const auto& b = m_marks.bytes;
        switch (toolId) {
        case 0: return true;
        case 16415: return HasTie();
        case 16434: return b[0] != 0;
        case 16435: return b[4] != 0;
        case 16437: return b[1] != 0;
        case 16438: return b[2] != 0;
        case 16439: return GetFermata() != 0;
        case 16441: return b[5] != 0;
        case 16442: return b[6] != 0;
        case 16548: return b[3] != 0;
        case 16549: return b[8] == -1;
        case 16550: return b[8] == -2;
        default: break;
        }
        if (toolId >= 16400 && toolId <= 16408)
            return true;
        // The tool must match the stored value exactly: 16443 stands for 1 and 16446 for 4.
        if (toolId >= 16443 && toolId <= 16446)
            return b[7] == toolId - 16442;
        if (dotTool)
            return GetDots() > 0;
        if (tremoloTool)
            return IsInTremolo();
        return false;
    }
    if (modeFlags & 0x100)
        return true;
    return (modeFlags & 0x400) != 0;
}

void CNoteChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    // An accidental's rectangle draws nothing itself; the head's rectangle paints both, so the
    // pair appears once.
    if ((rect.flags & kAccidentalRect) || !m_stem)
        return;
    painter.PushColour(OwnDrawState(flags), GetVoice(), 0);
    // Fallback for a note without an accidental rectangle on this row; otherwise the right edge of
    // that rectangle is used.
    std::int32_t accidentalX = rect.refX;
    ForRectsOnRow(*this, rect, [&](CLayoutRect& own) {
        if (own.flags & kAccidentalRect)
            accidentalX = own.x2;
    });
    // The painter's side flag says which edge of the head stands at the stem: its right edge for a head in the
    // left column, so the head itself lies left of the stem.
    if (m_stem->IsGrace()) {
        painter.DrawSmallNoteHead(rect.refX, m_word, IsLeftColumn());
        if (m_accidental)
            painter.DrawSmallAccidental(accidentalX, m_word, m_accidental);
    } else {
        painter.DrawNoteHead(rect.refX, m_stem->GetDurationCode(), m_word, IsLeftColumn(), m_shape);
        if (m_accidental)
            painter.DrawAccidental(accidentalX, m_word, m_accidental);
    }
    painter.PopAll(1);
}
