/*
 * Steps down a score from part to page to page system to visible staff, then turns the chosen
 * staff into a flat list of items with their geometry. Each selection clears its own level and, by
 * calling the next one with -1, every level below it, so a caller has to select part, page, system
 * and staff in that order, and again after a change higher up. Selecting a system refreshes its
 * layout, and selecting a staff walks its measures to fill the list. Positions are summed in page
 * units and become absolute units only when stored or returned.
 */
#include "exchange/FinLayoutWalker.h"

#include <algorithm>
#include <limits>

#include "notation/ArcChunkData.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {

// The step code of the top line of a five-line staff: the bottom line is 32768, one more per half space upward.
constexpr std::int32_t kTopLineStep = 32776;

} // namespace

// Drops the old selection before it checks `index`, so a failed call leaves nothing selected
// instead of a stale part. Passing -1 deselects: it fails the range check after the resets and
// answers false.
bool CFinLayoutWalker::SelectPart(int index)
{
    m_part = nullptr;
    SelectPage(-1);
    if (!m_score || index < 0 || index >= m_score->GetPartCount())
        return false;
    m_part = m_score->GetPart(index);
    // SelectPage checks its index against the part's page count, so a part without pages must be
    // laid out first or every page index would be refused.
    if (m_part && m_part->GetPageCount() == 0)
        m_part->LayoutSystems();
    return m_part != nullptr;
}

bool CFinLayoutWalker::SelectPage(int index)
{
    m_page = nullptr;
    SelectSystem(-1);
    if (!m_part || index < 0 || index >= m_part->GetPageCount())
        return false;
    m_page = m_part->GetPage(index);
    return m_page != nullptr;
}

bool CFinLayoutWalker::SelectSystem(int index)
{
    m_system = nullptr;
    SelectStaff(-1);
    if (!m_page || index < 0 || index >= m_page->GetRowCount())
        return false;
    m_system = m_page->GetRow(index);
    // RectOf reads the rectangles that this relayout rebuilds, so it has to run before SelectStaff
    // collects the items.
    if (m_system)
        m_system->Relayout(false);
    return m_system != nullptr;
}

// A failed call leaves the staff index at -1 and the list empty. Each call clears and refills the
// list, so pointers to items of the previous staff must not be kept across it.
bool CFinLayoutWalker::SelectStaff(int index)
{
    m_staff = nullptr;
    m_staffIndex = -1;
    m_items.clear();
    if (!m_system || index < 0 || index >= m_system->CountVisibleStaves())
        return false;
    m_staff = m_system->GetVisibleStaff(index);
    if (!m_staff)
        return false;
    // The staff and its index are set before the items are collected: CollectItems takes its
    // measures from m_staff, and RectOf keeps only rectangles that lie on it.
    m_staffIndex = index;
    CollectItems();
    return true;
}

int CFinLayoutWalker::GetPageCount() const
{
    return m_part ? m_part->GetPageCount() : 0;
}

int CFinLayoutWalker::GetSystemCount() const
{
    return m_page ? m_page->GetRowCount() : 0;
}

int CFinLayoutWalker::GetVisibleStaffCount() const
{
    return m_system ? m_system->CountVisibleStaves() : 0;
}

int CFinLayoutWalker::GetStaffNumber(int n) const
{
    const CPageStaff* staff = m_system ? m_system->GetVisibleStaff(n) : nullptr;
    return staff ? staff->GetStaffNumber() : -1;
}

TFinRect CFinLayoutWalker::GetStaffRect(int n) const
{
    TFinRect rect;
    const CPageStaff* staff = m_system ? m_system->GetVisibleStaff(n) : nullptr;
    if (!staff || !m_page)
        return rect;
    const std::int32_t left = m_page->GetLayout().leftMargin + m_system->GetLeftIndent();
    const std::int32_t top = m_system->GetStaffTop(staff);
    rect.left = ToAbs(left);
    // The right edge is converted as a position, not as the left edge plus a converted width, so
    // it is rounded once. With left 20 and width 20 page units, 40 * 300 / 9144 gives 1, while two
    // separate conversions would give 0 + 0.
    rect.right = ToAbs(static_cast<std::int64_t>(left) + m_system->GetContentWidth());
    rect.top = ToAbs(top);
    rect.bottom = ToAbs(static_cast<std::int64_t>(top) + staff->GetLinesHeight());
    return rect;
}

std::int32_t CFinLayoutWalker::GetStaffGap(int n) const
{
    const CPageStaff* staff = m_system ? m_system->GetVisibleStaff(n) : nullptr;
    if (!staff)
        return 0;
    std::int64_t gap = staff->GetSpaceBelow();
    const CPageStaff* next = m_system->GetVisibleStaff(n + 1);
    // Without a next visible staff, `n` is taken as the last one of its system, and the gap runs
    // on to the first visible staff of the following system. In the page's last system only the
    // staff's own space below counts.
    if (!next && m_page && !m_page->IsLastSystem(m_system)) {
        const CPageSystem* following = m_page->GetNextSystem(m_system, false);
        next = following ? following->GetFirstVisibleStaff() : nullptr;
    }
    if (next)
        gap += next->GetSpaceAbove();
    // Both spaces are added in page units and converted together, so the sum loses a fraction only
    // once.
    return ToAbs(gap);
}

// The top comes from the first staff alone, as staves are taken to run down the page. A system
// without visible staves gives an all-zero rectangle.
TFinRect CFinLayoutWalker::GetSystemRect() const
{
    const int count = GetVisibleStaffCount();
    if (count == 0)
        return {};
    TFinRect first = GetStaffRect(0);
    const TFinRect last = GetStaffRect(count - 1);
    first.left = std::min(first.left, last.left);
    first.right = std::max(first.right, last.right);
    first.bottom = std::max(first.bottom, last.bottom);
    return first;
}

// The search starts after `index`, so the item at `index` itself is not found. For the types vert,
// stem, vert, a search for vert from 0 gives 2 and from 2 gives -1. Test for -1 before passing the
// result back in: as an unsigned index it wraps round and the search starts again at item 0.
int CFinLayoutWalker::FindNext(std::uint32_t type, std::size_t index) const
{
    for (std::size_t i = index + 1; i < m_items.size(); ++i)
        if (m_items[i].type == type)
            return static_cast<int>(i);
    return -1;
}

// An object can stand in the list more than once, and the first entry wins. A beamed stem has a
// "stem" item directly followed by a "bea~" item, and its index is that of the "stem" item.
int CFinLayoutWalker::IndexOf(const CChunk* object) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].object == object)
            return static_cast<int>(i);
    return -1;
}

// Turns a position word into page units below the staff's top line; places above that line come
// out negative. With a line spacing of 100, step 32768 and fraction 0 give 8 * 100 / 2 = 400, the
// bottom line. Fraction 255 lifts that by a whole half space, to 350.
std::int32_t CFinLayoutWalker::WordToY(std::int32_t word) const
{
    const std::int64_t spacing = m_staff ? m_staff->GetLineSpacing() : 0;
    // The mask keeps the 16 step bits and drops the flag bits above them, which would otherwise
    // distort the height.
    const std::int64_t step = (word >> 8) & 0xFFFF;
    return static_cast<std::int32_t>((kTopLineStep - step) * spacing / 2 - (word & 0xFF) * (spacing / 2) / 255);
}

// The four results are written only when a rectangle is found. AddItem relies on this: it fills
// them with defaults first and keeps those when the answer is false.
bool CFinLayoutWalker::RectOf(const CChunk* object, std::int32_t& left, std::int32_t& top, std::int32_t& right,
                              std::int32_t& bottom) const
{
    const CLayoutRectPool* pool = object ? object->GetLayoutRectPool() : nullptr;
    if (!pool)
        return false;
    bool found = false;
    // The main rectangles (no kind flags) describe the object itself; the others only when it has no main one.
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (std::int32_t index : object->GetLayoutRects()) {
            if (index < 0 || index >= pool->Capacity())
                continue;
            const CLayoutRect& rect = (*pool)[index];
            // An object may have rectangles on several staves; only those on the current one are
            // joined.
            if (rect.staff != m_staff || (pass == 0 && rect.flags != 0))
                continue;
            const std::int32_t ya = WordToY(rect.y1);
            const std::int32_t yb = WordToY(rect.y2);
            if (!found) {
                left = rect.x1;
                right = rect.x2;
                // Words grow upward while y grows downward, so the two ends are sorted here
                // instead of taking y1 or y2 for the top.
                top = std::min(ya, yb);
                bottom = std::max(ya, yb);
                found = true;
            } else {
                left = std::min(left, rect.x1);
                right = std::max(right, rect.x2);
                top = std::min({ top, ya, yb });
                bottom = std::max({ bottom, ya, yb });
            }
        }
    }
    return found;
}

// Looks for geometry in steps: the object's own rectangles, then for a spanning marker those of
// its segments, then the chunk's x in its measure. A null object still gets an item, with no width
// at `measureX` and the height of the staff lines.
void CFinLayoutWalker::AddItem(std::uint32_t type, CChunk* object, CMeasure* measure, std::int32_t measureX)
{
    CFinItem item;
    item.type = type;
    item.object = object;
    item.measure = measure;
    std::int32_t left = measureX;
    std::int32_t right = measureX;
    std::int32_t top = 0;
    std::int32_t bottom = m_staff ? m_staff->GetLinesHeight() : 0;
    item.hasRect = RectOf(object, left, top, right, bottom);
    if (!item.hasRect) {
        // A marker of a spanning object takes the pieces that draw the object on this staff.
        if (const auto* marker = dynamic_cast<const CLongChunkEnd*>(object); marker && marker->GetData()) {
            for (const CLongChunk* segment : marker->GetData()->GetSegments()) {
                std::int32_t l = 0, t = 0, r = 0, b = 0;
                if (!RectOf(segment, l, t, r, b))
                    continue;
                if (!item.hasRect) {
                    // The first segment replaces the defaults instead of being joined with them;
                    // otherwise the box would stretch back to `measureX`.
                    left = l, top = t, right = r, bottom = b;
                } else {
                    left = std::min(left, l), top = std::min(top, t);
                    right = std::max(right, r), bottom = std::max(bottom, b);
                }
                item.hasRect = true;
            }
        }
    }
    if (!item.hasRect) {
        if (const auto* placed = dynamic_cast<const CMeasureChunk*>(object)) {
            // A chunk's x counts from its measure, so the measure's offset is added. Rectangles
            // already count from the row's origin and go without it.
            left = right = measureX + static_cast<std::int32_t>(placed->GetX());
        }
    }
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(object)) {
        // An event's own rectangle spans the whole height; its left is where its notes are placed.
        left = measureX + static_cast<std::int32_t>(event->GetX());
        // The left edge was just moved to the event's x, which may lie past the rectangle's right
        // edge; this keeps the width from turning negative.
        right = std::max(right, left);
        top = 0;
        bottom = m_staff ? m_staff->GetLinesHeight() : 0;
    }
    item.x = ToAbs(left);
    item.left = ToAbs(left);
    item.right = ToAbs(right);
    item.top = ToAbs(top);
    item.bottom = ToAbs(bottom);
    if (type == MakeTag("slu[") || type == MakeTag("slu]"))
        SetCurvePoints(item, measureX);
    m_items.push_back(item);
}

// Leaves the points at zero when the item is not a marker with arc data.
void CFinLayoutWalker::SetCurvePoints(CFinItem& item, std::int32_t measureX) const
{
    const auto* marker = dynamic_cast<const CLongChunkEnd*>(item.object);
    const auto* arc = marker ? dynamic_cast<const CArcChunkData*>(marker->GetData()) : nullptr;
    if (!arc)
        return;
    // P0 and P3 are the ends (x from the start, y position words); P1 and P2 lie a distance inside the ends and a
    // height over them, 256 word units to a staff step.
    const std::int64_t spacing = m_staff ? m_staff->GetLineSpacing() : 0;
    const TArcPoint p0 = arc->GetPoint(0);
    const TArcPoint p1 = arc->GetPoint(1);
    const TArcPoint p2 = arc->GetPoint(2);
    const TArcPoint p3 = arc->GetPoint(3);
    const std::int64_t here = measureX + static_cast<std::int64_t>(marker->GetX());
    // Both markers of a slur yield the same curve, since an end marker steps back by the slur's
    // length. With p3.x at 400, a begin marker at 1000 and an end marker at 1400 both start the
    // curve at 1000.
    const std::int64_t startX = marker->IsBeginMarker() ? here : here - p3.x;
    const std::int64_t endX = startX + p3.x;
    const std::int64_t y0 = WordToY(p0.y);
    const std::int64_t y3 = WordToY(p3.y);
    // Heights are subtracted because y grows downward. A staff step is half a line spacing, hence
    // 512: with a spacing of 100, a height of 512 lifts a control point by 100, one full space.
    const std::int64_t points[4][2] = {
        { startX, y0 },
        { startX + p1.x, y0 - p1.y * spacing / 512 },
        { endX - p2.x, y3 - p2.y * spacing / 512 },
        { endX, y3 },
    };
    for (int i = 0; i < 4; ++i)
        item.points[i] = { ToAbs(points[i][0]), ToAbs(points[i][1]) };
}

// Barlines get no width, the height of the staff lines and no layout rectangle. The jump signs a
// barline carries follow it directly, at the same x.
void CFinLayoutWalker::AddBarline(CChunk* barline, CMeasure* measure, std::int32_t x, bool begin)
{
    CFinItem item;
    item.type = MakeTag("brln");
    item.object = barline;
    item.measure = measure;
    item.x = item.left = item.right = ToAbs(x);
    item.bottom = ToAbs(m_staff ? m_staff->GetLinesHeight() : 0);
    item.begin = begin;
    m_items.push_back(item);
    if (const auto* bar = dynamic_cast<const CBarlineChunk*>(barline)) {
        for (int n = 0; n < bar->GetJumpCount(); ++n) {
            CJumpChunk* jump = bar->GetJump(n);
            if (!jump)
                continue;
            CFinItem sign = item;
            sign.type = MakeTag("repe");
            sign.object = jump;
            // The copy would otherwise inherit the mark of the begin barline, which belongs to the
            // "brln" item alone.
            sign.begin = false;
            sign.top = 0;
            m_items.push_back(sign);
        }
    }
}

// Must be called only for a chunk tagged "vert", as the cast is unchecked. A voice that is a stem
// gives the stem, its beam entry if beamed, then its notes; any other voice counts as a rest.
void CFinLayoutWalker::AddVoices(CChunk* event, CMeasure* measure, std::int32_t measureX)
{
    const auto* vertical = static_cast<const CVerticalEventChunk*>(event);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* voice = vertical->GetVoiceChunk(slot);
        if (!voice)
            continue;
        if (auto* stem = dynamic_cast<CStemChunk*>(voice)) {
            AddItem(MakeTag("stem"), stem, measure, measureX);
            if (stem->IsBeamed())
                AddItem(MakeTag("bea~"), stem, measure, measureX);
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                AddItem(MakeTag("note"), stem->GetNote(n), measure, measureX);
        } else {
            AddItem(MakeTag("rest"), voice, measure, measureX);
        }
    }
}

// Within a measure the order is clef, key, time signature, the chunks in list order, then the end
// barline. Each event is followed at once by its voices.
void CFinLayoutWalker::CollectItems()
{
    m_items.clear();
    m_items.reserve(1000);
    if (!m_staff)
        return;
    const std::vector<CMeasure*>& measures = m_staff->GetMeasures();
    std::int32_t x = 0;
    for (std::size_t n = 0; n < measures.size(); ++n) {
        CMeasure* measure = measures[n];
        CSystem* system = measure->GetSystem();
        if (n == 0 && system && system->GetBeginBarline())
            AddBarline(system->GetBeginBarline(), measure, 0, true);
        CClefChunk* clef = measure->GetStartClef();
        // The start clef may belong to an earlier measure. It is repeated at the start of the row,
        // and elsewhere listed only by the measure that owns it.
        const bool clefHere = clef && (n == 0 || clef->GetMeasure() == measure);
        if (clefHere)
            AddItem(MakeTag("clef"), clef, measure, x);
        CKeySignatureChunk* key = measure->GetKeySignature();
        if (key && (n == 0 || key->StartsIn(measure)))
            AddItem(MakeTag("kysg"), key, measure, x);
        CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
        // Unlike clef and key, a time signature is not repeated at the start of a row; it appears
        // only where it starts.
        if (time && time->StartsIn(system))
            AddItem(MakeTag("tmsg"), time, measure, x);
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            const std::uint32_t tag = chunk->GetTag();
            if (chunk == clef && clefHere)
                continue;
            if (tag == MakeTag("clef") && chunk->GetPosition() == 0)
                continue;  // a measure's own clef is written with the measure
            // Signatures are written with the measure; beam pieces with the stems they join.
            if (tag == MakeTag("kysg") || tag == MakeTag("tmsg") || tag == MakeTag("bea~"))
                continue;
            AddItem(tag, chunk, measure, x);
            if (tag == MakeTag("vert"))
                AddVoices(chunk, measure, x);
        }
        // Widths add up in page units. Three measures of 1000 end at 3000, which converts to 98;
        // adding converted widths of 32 would give 96. The end barline needs the new x, so it
        // comes after this step.
        x += system ? system->GetLaidOutWidth() : 0;
        if (system && system->GetEndBarline())
            AddBarline(system->GetEndBarline(), measure, x, false);
    }
}
