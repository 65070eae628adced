/*
 * Lays out and draws one row of a score page, a grid of systems side by side as columns and staves
 * as lines. AddSystem gathers the columns, SetWidth shares the row width among them, and
 * BuildStaves creates the staff objects for the staves to be shown. Relayout then computes the
 * column offsets and lets the staves build their layout from them, PlaceOnPainter positions the
 * staves, and Draw paints them. The row owns its staff objects and its indexes into the shared
 * slot pool, but not the systems. A height cache of 0 means that the height must be summed again.
 */
#include "render/PageSystem.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "notation/BarlineChunk.h"
#include "notation/StemChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageEditor.h"
#include "render/PageStaff.h"
#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/PropertiesOwner.h"

namespace {
// Begin barlines with a repeat sign after the row's begin area enlarge it.
bool HasRepeatBegin(const CSystem* system)
{
    const CBarlineChunk* barline = system ? system->GetBeginBarline() : nullptr;
    if (!barline)
        return false;
    const std::int32_t kind = barline->GetKind();
    return kind == CBarlineChunk::kLeftRepeat || kind == CBarlineChunk::kDoubleRepeat ||
           kind == CBarlineChunk::kDoubleThenLeftRepeat || kind == CBarlineChunk::kFinalThenLeftRepeat;
}

// How far the accidentals of the measure's chords reach left of the content start: the column grid sets them left
// of their event's x (their offsets in quarters of a head width), so an event near the start needs room before
// it, or its accidentals stand on the signatures or the barline. `usable` is the width the event positions
// spread over.
std::int32_t AccidentalLead(const CMeasure& measure, std::int32_t spacing, std::int32_t usable)
{
    // A head is taken as 9/8 of a line space wide, so a spacing of 16 gives 18.
    const std::int32_t headWidth = spacing * 9 / 8;
    std::int32_t lead = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const CVerticalEventChunk* event = chunk->AsVerticalEvent();
        if (!event)
            continue;
        std::int32_t extent = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (const CStemChunk* stem = voice ? voice->AsStem() : nullptr)
                extent = std::max(extent, stem->GetAccidentalExtent());
        }
        if (extent == 0)
            continue;
        // Scales the event's position from measure units to the usable width. The product is
        // formed in 64 bits so that it can't overflow before the division, and a position left of
        // the measure start counts as 0.
        const auto at = static_cast<std::int32_t>(std::int64_t{usable} * std::max(0, event->GetPosition()) /
                                                  CMeasureChunk::kMeasureWidth);
        // A quarter head width to spare between the accidental and what stands before it.
        lead = std::max(lead, (extent + 1) * headWidth / 4 - at);
    }
    // With a spacing of 16, an extent of 4 quarters needs (4 + 1) * 18 / 4 = 22. An event already
    // 10 from the start leaves 12 to add, and one at 22 or beyond adds nothing.
    return lead;
}
}  // namespace

std::int32_t DocumentOption(const CPart* part, std::int32_t id, std::int32_t fallback)
{
    const CScore* score = part ? part->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    // The fallback covers a break anywhere in the chain: no part, no score, no settings or no
    // option set.
    return settings && settings->GetOptionSet() ? settings->GetOptionInt(id) : fallback;
}

CPageSystem::CPageSystem(CStaffSlotPool* slotPool) : m_slotPool(slotPool)
{
    m_staves.reserve(10);
    m_columns.reserve(10);
}

CPageSystem::~CPageSystem()
{
    // The slots go back first, while the staff objects that their row pointers name still exist.
    ReleaseSlots();
    DeleteStaves();
}

void CPageSystem::DeleteStaves()
{
    for (CPageStaff* staff : m_staves)
        delete staff;
    m_staves.clear();
}

void CPageSystem::ReleaseSlots()
{
    // Without a pool there is nothing to hand back, so the indexes are just dropped.
    if (!m_slotPool) {
        m_slots.clear();
        return;
    }
    // A slot is reset before its index is freed, since after Free the pool may give that index to
    // another row.
    for (std::int32_t index : m_slots) {
        (*m_slotPool)[index].Release();
        m_slotPool->Free(index);
    }
    m_slots.clear();
}

void CPageSystem::AddSystem(CSystem* system)
{
    if (!system)
        return;
    // The first system added sets the margins, indents and name offset for the whole row. Those of
    // later systems are not read.
    if (m_columns.empty()) {
        m_spaceAround = system->GetParam(CSystem::kLineMargin);
        m_leftIndent = system->GetParam(CSystem::kLeftIndent);
        m_rightIndent = system->GetParam(CSystem::kRightIndent);
        m_nameOffset = system->GetParam(CSystem::kNameOffset);
        m_extraSpaceAbove = system->GetParam(CSystem::kSpaceAbove);
    }
    CRowColumn column;
    column.system = system;
    m_columns.push_back(column);
    system->GetStaffVisibility(m_shownStaves);
    // A new column can change how far a staff's content reaches, so the measured reaches are
    // dropped and BuildStaves takes them again.
    m_reachKnown.clear();
    m_heightCache = 0;
    m_totalWidth += system->GetWidth();
}

void CPageSystem::SetWidth(std::int32_t rowWidth)
{
    // The indents come from the first system, so AddSystem has to run before this.
    m_contentWidth = rowWidth - m_rightIndent - m_leftIndent;
    // The sum is taken afresh because a system's own width may have changed since it was added.
    m_totalWidth = 0;
    for (const CRowColumn& column : m_columns)
        m_totalWidth += column.system->GetWidth();
    // A row without columns or width stops here, which also keeps the division below from dividing
    // by zero.
    if (m_totalWidth <= 0)
        return;
    // Widths of 300 and 100 in a content width of 900 become 675 and 225. The product is 64 bits
    // wide, and the division rounds down, so the columns together may fall a few units short of
    // the content width.
    for (const CRowColumn& column : m_columns)
        column.system->SetLaidOutWidth(static_cast<std::int32_t>(static_cast<std::int64_t>(column.system->GetWidth()) *
                                                                 m_contentWidth / m_totalWidth));
}

void CPageSystem::BuildStaves(CScoreRecordPools& pools)
{
    // Old staff objects die here, so a CPageStaff pointer taken earlier must not be used
    // afterwards. That includes the row pointers in the slots, which ComputeStaffSlots sets again.
    DeleteStaves();
    if (m_columns.empty())
        return;
    // The staff order is read from the first column's manager and used for the measures of the
    // other columns too.
    CSystemManager* grid = m_columns.front().system->GetSystemManager();
    if (!grid)
        return;
    const int staffCount = grid->GetStaffCount();
    // Staves that the visibility list doesn't reach count as hidden, and the loops below can index
    // it up to staffCount.
    if (static_cast<int>(m_shownStaves.size()) < staffCount)
        m_shownStaves.resize(static_cast<std::size_t>(staffCount), false);
    const bool anyShown = std::any_of(m_shownStaves.begin(), m_shownStaves.begin() + staffCount, [](bool b) { return b; });
    // With every staff hidden the row would have no lines at all, so the first staff that is not
    // an ossia is shown instead.
    if (!anyShown) {
        int index = -1;
        if (grid->GetNonOssiaStaff(0, &index) && index >= 0)
            m_shownStaves[static_cast<std::size_t>(index)] = true;
    }
    for (int n = 0; n < staffCount; ++n) {
        if (!m_shownStaves[static_cast<std::size_t>(n)]) {
            // The measures are told that they are hidden, because an earlier build may have marked
            // them as shown.
            for (const CRowColumn& column : m_columns) {
                if (CMeasure* measure = column.system->GetMeasure(n))
                    measure->SetShownInLayout(false);
            }
            continue;
        }
        auto* row = new CPageStaff(grid->GetStaff(n), this, &pools.rects, &pools.handles, &pools.velocityBars,
                                   &pools.tempoPoints);
        for (const CRowColumn& column : m_columns) {
            if (CMeasure* measure = column.system->GetMeasure(n)) {
                row->AddMeasure(measure);
                measure->SetShownInLayout(true);
            }
        }
        // The reach cache is indexed by the staff's number in the grid, not by its place among the
        // shown staves, so it stays valid when other staves are hidden or shown. It outlives a
        // rebuild until AddSystem clears it.
        if (m_reachKnown.size() < static_cast<std::size_t>(staffCount)) {
            m_reachKnown.assign(static_cast<std::size_t>(staffCount), false);
            m_reach.assign(static_cast<std::size_t>(staffCount), {});
        }
        // Measuring comes after the measures have been added, as the reach depends on them. A
        // staff already measured skips this and goes straight to fitting its spaces.
        if (!m_reachKnown[static_cast<std::size_t>(n)]) {
            m_reach[static_cast<std::size_t>(n)] = row->MeasureContentReach();
            m_reachKnown[static_cast<std::size_t>(n)] = true;
        }
        row->FitSpacesToContent(m_reach[static_cast<std::size_t>(n)]);
        m_staves.push_back(row);
    }
    // The group flags depend on the neighbours above and below, so they wait until the list is
    // complete. The outermost staves get null on their open side.
    for (std::size_t i = 0; i < m_staves.size(); ++i)
        m_staves[i]->UpdateGroupFlags(i > 0 ? m_staves[i - 1] : nullptr,
                                      i + 1 < m_staves.size() ? m_staves[i + 1] : nullptr);
    m_heightCache = 0;
}

std::int32_t CPageSystem::GetHeight()
{
    // A sum that really is 0 is simply computed again on the next call.
    if (m_heightCache != 0)
        return m_heightCache;
    // The margin counts twice, above and below the staves, while the extra space stands above
    // only. PlaceOnPainter advances by the same amounts.
    std::int32_t height = 2 * m_spaceAround + m_extraSpaceAbove;
    for (const CPageStaff* staff : m_staves)
        height += staff->GetSpaceAbove() + staff->GetLinesHeight() + staff->GetSpaceBelow();
    m_heightCache = height;
    return height;
}

// Takes the excess height out of the spaces above and below the staves and leaves the line heights
// and the row margins alone.
void CPageSystem::ShrinkStaffSpacing(std::int32_t excess)
{
    if (m_staves.empty() || excess <= 0)
        return;
    std::int64_t sum = 0;
    for (const CPageStaff* staff : m_staves)
        sum += staff->GetSpaceAbove() + staff->GetSpaceBelow();
    // If the spaces together are smaller than the excess, nothing changes, and the caller has to
    // find the room elsewhere. An excess equal to the sum brings them all to 0.
    if (sum < excess || sum <= 0)
        return;
    // Every space keeps the share (sum - excess) / sum of itself, computed on the product so that the spaces
    // shrink in proportion (a truncated factor would keep them all or drop them all).
    const std::int64_t keep = sum - excess;
    // With a sum of 100 and an excess of 25, keep is 75 and a space of 40 becomes 30. Rounding
    // down can make positive spaces shrink by slightly more than was asked.
    for (CPageStaff* staff : m_staves)
        staff->SetSpaces(static_cast<std::int32_t>(staff->GetSpaceAbove() * keep / sum),
                         static_cast<std::int32_t>(staff->GetSpaceBelow() * keep / sum));
    m_heightCache = 0;
}

std::int32_t CPageSystem::LargestLineSpacing() const
{
    std::int32_t s = 0;
    for (const CPageStaff* staff : m_staves)
        s = std::max(s, staff->GetLineSpacing());
    // The default covers a row without staves, so that the column offsets still get a usable unit.
    return s > 0 ? s : CMeasure::kDefaultStaffSpacing;
}

// Sets the offsets at the left of each column, every one starting from the one before: barline,
// clef, key, time, content. They are shared by all staves of the row, so the widest staff decides
// and the notes stay aligned vertically.
void CPageSystem::LayoutColumnBegins()
{
    const std::int32_t s = LargestLineSpacing();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        CRowColumn& column = m_columns[i];
        const int k = static_cast<int>(i);
        const bool repeat = HasRepeatBegin(column.system);
        column.barEnd = s / 2;
        // The first column makes room for the staves' own left indents, while a later one widens
        // this area just for a repeat sign. With s = 16, barEnd is 8 and clefEnd is 8 + 8 + 16 =
        // 32 with a repeat, or 8 without.
        if (i == 0) {
            column.clefEnd = column.barEnd;
            for (const CPageStaff* staff : m_staves)
                column.clefEnd = std::max(column.clefEnd, column.barEnd + staff->GetMeasureLeftIndent(k));
        } else {
            column.clefEnd = repeat ? column.barEnd + s / 2 + s : column.barEnd;
        }
        column.keyEnd = column.clefEnd;
        for (const CPageStaff* staff : m_staves)
            column.keyEnd = std::max(column.keyEnd, column.clefEnd + staff->GetMeasureBeginWidth(k));
        const CTimeSignatureChunk* time = column.system->GetTimeSignature();
        // Room is reserved just where the time signature starts, not in later systems that it
        // still governs.
        const bool timeHere = time && time->StartsIn(column.system);
        column.timeEnd = timeHere ? column.keyEnd + 2 * s : column.keyEnd;
        column.contentStart = column.timeEnd;
        // In the first column the repeat's room comes after the signatures instead of before them.
        // With s = 16, a keyEnd of 60 and a time signature, timeEnd goes from 92 to 108 and
        // contentStart to 140, then to 148 with the half space below.
        if (i == 0 && repeat) {
            column.timeEnd += s;
            column.contentStart = column.timeEnd + 2 * s;
        }
        // A time signature is almost two spaces wide: half a space more keeps the first note off it.
        if (timeHere)
            column.contentStart += s / 2;
        // Reads the laid-out width, so SetWidth must have run. The width is clamped at 0 for a
        // column narrower than its signatures.
        const std::int32_t usable =
            std::max(0, column.system->GetLaidOutWidth() - column.contentStart - column.system->GetColumnRightIndent());
        std::int32_t lead = 0;
        for (const CPageStaff* staff : m_staves) {
            if (const CMeasure* measure = staff->GetMeasures().size() > i ? staff->GetMeasures()[i] : nullptr)
                lead = std::max(lead, AccidentalLead(*measure, staff->GetLineSpacing(), usable));
        }
        // The largest lead of any staff moves the content of the whole column, which keeps
        // simultaneous notes under each other.
        column.contentStart += lead;
        // The right indent is passed back as it was. LayoutColumnEnd does the reverse, replacing
        // the right indent and keeping this left one.
        column.system->SetColumnIndents(column.contentStart, column.system->GetColumnRightIndent());
    }
}

// Reserves room at the end of the row to announce a time or key change that takes effect in the
// system after it.
void CPageSystem::LayoutColumnEnd()
{
    // Just the last column can get an end area, so the values of an earlier pass are cleared in
    // all of them first.
    for (CRowColumn& column : m_columns)
        column.courtesyTimeEnd = column.courtesyKeyEnd = column.endArea = column.rightIndent = 0;
    if (m_columns.empty())
        return;
    CRowColumn& last = m_columns.back();
    const CSystem* next = last.system->GetNext();
    if (!next)
        return;
    const std::int32_t s = LargestLineSpacing();
    const CTimeSignatureChunk* nextTime = next->GetTimeSignature();
    // The signatures are compared as objects: sharing the same one means that nothing changes. A
    // hidden change gets no room either.
    if (nextTime && nextTime != last.system->GetTimeSignature() && nextTime->StartsIn(next) && !nextTime->IsHidden())
        last.courtesyTimeEnd = 2 * s;
    last.courtesyKeyEnd = last.courtesyTimeEnd;
    const std::size_t lastIndex = m_columns.size() - 1;
    // Each staff may change to a different key, so the widest new signature sets the room for all.
    for (const CPageStaff* staff : m_staves) {
        const CMeasure* own = staff->GetMeasures().size() > lastIndex ? staff->GetMeasures()[lastIndex] : nullptr;
        const CMeasure* following = own ? own->GetNextMeasure() : nullptr;
        const CKeySignatureChunk* key = following ? following->GetKeySignature() : nullptr;
        if (key && key != own->GetKeySignature() && !key->IsHidden())
            last.courtesyKeyEnd =
                std::max(last.courtesyKeyEnd, last.courtesyTimeEnd + key->GetWidth(staff->GetLineSpacing(), true));
    }
    // The half space is added after a key signature only. With s = 16, a time change alone gives
    // 32, and with a key 30 wide it gives 32 + 30 + 8 = 70.
    last.endArea = last.courtesyKeyEnd == last.courtesyTimeEnd ? last.courtesyKeyEnd : last.courtesyKeyEnd + s / 2;
    last.rightIndent = last.endArea;
    for (CRowColumn& column : m_columns)
        column.system->SetColumnIndents(column.system->GetColumnLeftIndent(), column.rightIndent);
}

void CPageSystem::UpdateGeometry()
{
    LayoutColumnBegins();
    LayoutColumnEnd();
}

void CPageSystem::ResetLayout()
{
    UpdateGeometry();
    for (CPageStaff* staff : m_staves) {
        staff->ClearRects(false);
        staff->ClearHandles();
    }
}

void CPageSystem::Relayout(bool lyricsOnly)
{
    // The offsets must be current before the staves build their layout, since BuildLayout is
    // handed the columns.
    UpdateGeometry();
    for (CPageStaff* staff : m_staves) {
        staff->BuildLayout(m_columns, lyricsOnly);
        staff->BuildHandles();
    }
}

bool CPageSystem::IsPageBreak() const
{
    return !m_columns.empty() && m_columns.front().system->HasPageBreakBefore();
}

void CPageSystem::PlaceOnPainter(CScorePainter& painter)
{
    painter.AdvanceStaffCursor(m_extraSpaceAbove + m_spaceAround);
    for (CPageStaff* staff : m_staves)
        staff->Place(painter);
    painter.AdvanceStaffCursor(m_spaceAround);
    // Runs after the staves are placed and replaces the slots of any earlier placement.
    ComputeStaffSlots();
}

// Gives the staves of the grid a vertical position, including those hidden in this row, so that
// they can still be pointed at. Shown staves take their real position, and hidden ones are then
// interpolated between them.
void CPageSystem::ComputeStaffSlots()
{
    ReleaseSlots();
    if (!m_slotPool || m_columns.empty())
        return;
    const CSystemManager* grid = m_columns.front().system->GetSystemManager();
    if (!grid)
        return;
    const int count = grid->GetStaffCount();
    // One slot is made per staff of the grid, ossias included, so that until the end of this
    // method m_slots[n] belongs to staff number n.
    for (int n = 0; n < count; ++n) {
        const std::int32_t index = m_slotPool->Allocate();
        CStaffSlot& slot = (*m_slotPool)[index];
        slot.staff = grid->GetStaff(n);
        slot.system = this;
        m_slots.push_back(index);
    }
    // Positions count from the first shown staff at 0, which is why its space above is left out.
    // With 32 of lines, 20 below and 24 above the next staff, the second one stands at 76.
    std::int32_t y = 0;
    for (std::size_t i = 0; i < m_staves.size(); ++i) {
        CPageStaff* staff = m_staves[i];
        if (i > 0)
            y += staff->GetSpaceAbove();
        const int n = staff->GetStaffNumber();
        if (n >= 0 && n < count) {
            CStaffSlot& slot = (*m_slotPool)[m_slots[static_cast<std::size_t>(n)]];
            slot.y = y;
            slot.row = staff;
        }
        y += staff->GetLinesHeight() + staff->GetSpaceBelow();
    }
    const std::int32_t endY = y;
    // Slots of staves hidden in this row: y between the shown neighbours, in proportion to the index.
    for (int i = 0; i < count; ++i) {
        CStaffSlot& slot = (*m_slotPool)[m_slots[static_cast<std::size_t>(i)]];
        // A set row pointer marks a shown staff. Slots therefore have to come from the pool with a
        // null row, or hidden staves would be skipped here.
        if (slot.row)
            continue;
        // Without a shown staff above, the start is a point over the first one. With 24 above it
        // and 32 of lines that is -24 - 16 = -40, which a hidden staff 0 takes as its position.
        int iPrev = 0;
        std::int32_t yPrev = 0;
        if (!m_staves.empty())
            yPrev = -m_staves.front()->GetSpaceAbove() - m_staves.front()->GetLinesHeight() / 2;
        for (int p = i - 1; p >= 0; --p) {
            const CStaffSlot& before = (*m_slotPool)[m_slots[static_cast<std::size_t>(p)]];
            // Interpolated slots have no row, so just the real positions of shown staves serve as
            // anchors.
            if (before.row) {
                iPrev = p;
                yPrev = before.y;
                break;
            }
        }
        // Without a shown staff below, the end of the last staff's lower space stands in as the
        // position of index count.
        int iNext = count;
        std::int32_t yNext = endY;
        for (int q = i + 1; q < count; ++q) {
            const CStaffSlot& after = (*m_slotPool)[m_slots[static_cast<std::size_t>(q)]];
            if (after.row) {
                iNext = q;
                yNext = after.y;
                break;
            }
        }
        // A hidden staff 1 between staves at 0 and 76 gets 38. With just staff 0 of three shown
        // and an end of 52, the step is 52 / 3 = 17, giving 17 and 34.
        slot.y = iNext > iPrev ? yPrev + ((yNext - yPrev) / (iNext - iPrev)) * (i - iPrev) : yPrev;
    }
    // Ossia staves get no slot.
    std::vector<std::int32_t> kept;
    // Ossias are dropped this late because the passes above look slots up by staff number.
    for (std::int32_t index : m_slots) {
        CStaffSlot& slot = (*m_slotPool)[index];
        if (slot.staff && !slot.staff->IsMainStaff()) {
            slot.Release();
            m_slotPool->Free(index);
        } else {
            kept.push_back(index);
        }
    }
    // From here on a place in m_slots no longer equals a staff number, so other code must go by
    // slot.staff.
    m_slots = std::move(kept);
}

// The pointers lead into the shared pool. ComputeStaffSlots releases these slots when it runs
// again, so they must not be kept beyond that.
std::vector<const CStaffSlot*> CPageSystem::GetStaffSlots() const
{
    std::vector<const CStaffSlot*> list;
    if (m_slotPool)
        for (std::int32_t index : m_slots)
            list.push_back(&(*m_slotPool)[index]);
    return list;
}

std::vector<CSystem*> CPageSystem::GetSystems() const
{
    std::vector<CSystem*> systems;
    for (const CRowColumn& column : m_columns)
        systems.push_back(column.system);
    return systems;
}

// Here n counts the staves built for this row, not the staff numbers of the grid, and anything out
// of range gives null.
CPageStaff* CPageSystem::GetStaff(int n) const
{
    return n >= 0 && n < GetStaffCount() ? m_staves[static_cast<std::size_t>(n)] : nullptr;
}

std::int32_t CPageSystem::GetTop() const
{
    return m_page ? m_page->GetSystemTop(this) : 0;
}

std::int32_t CPageSystem::GetContentTop() const
{
    return GetTop() + m_extraSpaceAbove;
}

std::int32_t CPageSystem::GetStaffTop(const CPageStaff* staff) const
{
    // Walks down the same spaces that GetHeight sums and stops at the top of the staff's lines.
    // For a staff not in this row the result is the end of the last staff's lower space.
    std::int32_t y = GetTop() + m_extraSpaceAbove + m_spaceAround;
    for (const CPageStaff* each : m_staves) {
        if (each == staff)
            return y + each->GetSpaceAbove();
        y += each->GetSpaceAbove() + each->GetLinesHeight() + each->GetSpaceBelow();
    }
    return y;
}

CSystem* CPageSystem::GetFirstSystem() const
{
    return m_columns.empty() ? nullptr : m_columns.front().system;
}

CSystem* CPageSystem::GetLastSystem() const
{
    return m_columns.empty() ? nullptr : m_columns.back().system;
}

CPageStaff* CPageSystem::GetFirstStaff() const
{
    return m_staves.empty() ? nullptr : m_staves.front();
}

CPageStaff* CPageSystem::GetLastStaff() const
{
    return m_staves.empty() ? nullptr : m_staves.back();
}

int CPageSystem::IndexOfStaff(const CPageStaff* staff) const
{
    const auto at = std::find(m_staves.begin(), m_staves.end(), staff);
    return at == m_staves.end() ? -1 : static_cast<int>(at - m_staves.begin());
}

CPageStaff* CPageSystem::FindStaff(const CStaff* staff) const
{
    for (CPageStaff* each : m_staves)
        if (each->GetStaff() == staff)
            return each;
    return nullptr;
}

int CPageSystem::CountVisibleStaves() const
{
    return static_cast<int>(std::count_if(m_staves.begin(), m_staves.end(), [](const CPageStaff* s) { return !s->IsHidden(); }));
}

// Counts just the staves that are not hidden. A negative n or one past the last visible staff
// gives null.
CPageStaff* CPageSystem::GetVisibleStaff(int n) const
{
    for (CPageStaff* staff : m_staves) {
        if (staff->IsHidden())
            continue;
        if (n-- == 0)
            return staff;
    }
    return nullptr;
}

CPageStaff* CPageSystem::GetFirstVisibleStaff() const
{
    return GetVisibleStaff(0);
}

bool CPageSystem::IsFirstOnPage() const
{
    return m_page && m_page->IsFirstSystem(this);
}

bool CPageSystem::IsLastOnPage() const
{
    return m_page && m_page->IsLastSystem(this);
}

bool CPageSystem::IsFirstOnFirstPage() const
{
    // Index 0 is the first page, so this holds for a single row of the part, the one that shows
    // full names.
    return m_page && m_page->GetIndex() == 0 && m_page->IsFirstSystem(this);
}

CPageSystem* CPageSystem::GetPrevOnPage() const
{
    return m_page ? m_page->GetPrevSystem(this, true) : nullptr;
}

void CPageSystem::DrawHighlight(CScorePainter& painter)
{
    if (!m_staves.empty())
        painter.DrawSystemHighlight(m_staves.front(), m_staves.back());
}

void CPageSystem::DrawSpacingMarks(CScorePainter& painter)
{
    if (!m_staves.empty())
        painter.DrawStaffBandMarks(m_staves.front(), m_staves.back());
}

void CPageSystem::UpdateStaffGeometry(CScorePainter& painter)
{
    for (CPageStaff* staff : m_staves)
        staff->Place2(painter);
}

void CPageSystem::DrawStaffNames(CScorePainter& painter)
{
    const CPart* part = m_page ? m_page->GetPart() : nullptr;
    // With no settings at hand option 1 applies: full names on the first row and nothing on later
    // ones.
    const std::int32_t option = DocumentOption(part, kStaffNamesOption, 1);
    const bool firstRow = IsFirstOnFirstPage();
    const std::int32_t x = (m_page ? m_page->GetLayout().leftMargin : 0) + m_nameOffset;
    for (CPageStaff* staff : m_staves) {
        if (staff->IsHidden())
            continue;
        std::string text;
        bool small = true;
        // On the first row options 0 to 2 give the full name. Later rows get the abbreviation for
        // 0 and a number such as "3." for 2, and for other values the staff is skipped.
        if (firstRow && option >= 0 && option <= 2) {
            text = staff->GetStaff()->GetName();
            small = false;
        } else if (!firstRow && option == 0) {
            text = staff->GetStaff()->GetAbbreviation();
        } else if (!firstRow && option == 2) {
            char number[16];
            // Ossias don't count in the number, and the + 1 makes it start at 1. Sixteen
            // characters hold any int with its dot.
            std::snprintf(number, sizeof number, "%i.", staff->GetNonOssiaIndex() + 1);
            text = number;
        } else {
            continue;
        }
        painter.DrawStaffName(staff, text, x, small);
    }
}

void CPageSystem::Draw(CScorePainter& painter, IPageEditor* editor, const QRect* clip)
{
    // Returns before anything is pushed, so the colour and origin stay balanced for the caller,
    // and back() below has a staff to return.
    if (m_staves.empty())
        return;
    painter.PushColour(0x08, -1, 0);
    const CPageStaff* bracketStart = nullptr;
    const CPageStaff* braceStart = nullptr;
    std::size_t braceStartIndex = 0;
    for (std::size_t i = 0; i < m_staves.size(); ++i) {
        const CPageStaff* staff = m_staves[i];
        const std::uint32_t flags = staff->GetGroupFlags();
        // The start is noted before the end is tested, so a staff with both flags gets a bracket
        // of its own.
        if (flags & CPageStaff::kBracketStart)
            bracketStart = staff;
        if ((flags & CPageStaff::kBracketEnd) && bracketStart)
            painter.DrawBracket(bracketStart, staff);
        if (flags & CPageStaff::kBraceStart) {
            braceStart = staff;
            braceStartIndex = i;
        }
        if ((flags & CPageStaff::kBraceEnd) && braceStart) {
            bool bracketInside = false;
            // Looks through the staves from the brace's start to its end, both included, for any
            // of the 0x70 flags and passes the result to the painter.
            for (std::size_t j = braceStartIndex; j <= i; ++j)
                bracketInside = bracketInside || (m_staves[j]->GetGroupFlags() & 0x70) != 0;
            painter.DrawBrace(braceStart, staff, bracketInside);
        }
    }
    // The names are drawn before the origin moves by the left indent, so they are placed from the
    // page margin and the name offset alone.
    DrawStaffNames(painter);
    painter.SaveOrigin();
    painter.SetOrigin(painter.GetOrigin() + m_leftIndent);
    for (CPageStaff* staff : m_staves)
        staff->Draw(painter, editor, m_columns, clip);
    const bool lyrics = DocumentOption(m_page ? m_page->GetPart() : nullptr, CPageStaff::kHideLyricsOption, 0) == 0;
    // A second pass, so that the rects come after the content of all staves and a neighbour drawn
    // later doesn't cover them.
    for (CPageStaff* staff : m_staves) {
        staff->DrawRects(painter, editor, clip);
        if (lyrics)
            staff->DrawConnectors(painter);
    }
    if (editor && editor->ShowsVelocityView())
        for (CPageStaff* staff : m_staves)
            staff->DrawVelocityBars(painter);
    // The tempo curve belongs to the row as a whole, so it is drawn once, on the first visible
    // staff that is not an ossia.
    if (editor && editor->ShowsTempoView())
        for (CPageStaff* staff : m_staves)
            if (!staff->IsHidden() && !staff->IsOssia()) {
                staff->DrawTempoCurve(painter, m_columns, GetFirstSystem());
                break;
            }
    m_staves.back()->DrawOverlayRects(painter, clip);
    // The editor's current staff may belong to another row, so it has to be found in this one
    // before its handles are drawn.
    if (editor && editor->IsNudgeMode() && editor->GetCurrentSystem() == this)
        if (CPageStaff* current = editor->GetCurrentStaff(); current && IndexOfStaff(current) >= 0)
            current->DrawHandles(painter);
    // This also records the pointer rectangles that SlotAtPoint tests, so hit testing depends on
    // this row having been drawn in this state.
    if (editor && editor->GetCurrentSystem() == this && (editor->GetToolWord() & 0x100000))
        MeasureStaffSlots(painter);
    painter.RestoreOrigin();
    painter.PopAll(1);
}

void CPageSystem::MeasureStaffSlots(CScorePainter& painter)
{
    if (!m_slotPool || m_staves.empty())
        return;
    // Slot positions count from the first staff, so that staff has to be selected before the
    // pointers are drawn.
    painter.SelectStaff(m_staves.front());
    for (std::int32_t index : m_slots) {
        CStaffSlot& slot = (*m_slotPool)[index];
        slot.pointer = painter.DrawStaffPointer(slot.x, slot.y);
    }
}

CPageStaff* CPageSystem::HitTestStaff(const CHitPoint& point, CScorePainter& painter)
{
    for (CPageStaff* staff : m_staves) {
        if (point.x < staff->GetOriginX() || point.x > staff->GetRight())
            continue;
        painter.SelectStaff(staff);
        const std::int32_t code = painter.PositionToStaffStep(point.zoomedY, false, 0);
        // Accepts the nine codes from 0x88000 to 0x88008, as both bounds are exclusive.
        if (code > 0x87FFF && code < 0x88009)
            return staff;
    }
    return nullptr;
}

std::int64_t CPageSystem::DistanceToNearestStaff(const CHitPoint& point, CScorePainter& painter, CPageStaff** nearest)
{
    // This is also the result for a row without staves, and *nearest then stays as the caller set
    // it.
    std::int64_t best = INT_MAX;
    for (CPageStaff* staff : m_staves) {
        std::int64_t dx = 0;
        if (point.x < staff->GetOriginX())
            dx = staff->GetOriginX() - point.x;
        else if (point.x > staff->GetRight())
            dx = point.x - staff->GetRight();
        // The bounds come from the painter's selected staff, so the selection must precede the
        // call.
        painter.SelectStaff(staff);
        const QRect band = painter.GetStaffBounds();
        double dy = 0;
        if (point.zoomedY < band.top())
            dy = (band.top() - point.zoomedY) / painter.GetZoom() * 100;
        else if (point.zoomedY > band.bottom())
            dy = (point.zoomedY - band.bottom()) / painter.GetZoom() * 100;
        // The distance is squared, so 30 across and 40 down give 2500, and a point inside the band
        // gives 0. Callers may compare such values but not use them as lengths.
        const auto distance = static_cast<std::int64_t>(static_cast<double>(dx * dx) + dy * dy);
        // On a tie the upper staff wins, because a later one must be strictly nearer.
        if (distance < best) {
            best = distance;
            if (nearest)
                *nearest = staff;
        }
    }
    return best;
}

const CStaffSlot* CPageSystem::SlotAtPoint(const CHitPoint& point) const
{
    if (!m_slotPool)
        return nullptr;
    for (std::int32_t index : m_slots) {
        const CStaffSlot& slot = (*m_slotPool)[index];
        const QRect& r = slot.pointer;
        // The right and bottom edges are excluded, so a point on the border between two adjoining
        // rectangles matches one of them.
        if (point.zoomedX >= r.left() && point.zoomedX < r.right() && point.zoomedY >= r.top() &&
            point.zoomedY < r.bottom())
            return &slot;
    }
    return nullptr;
}

CPageSystem* CPageSystemList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_rows[static_cast<std::size_t>(i)] : nullptr;
}

CPageSystem* CPageSystemList::FindBySystemIndex(int index) const
{
    for (CPageSystem* row : m_rows) {
        const CSystem* first = row->GetFirstSystem();
        const CSystem* last = row->GetLastSystem();
        // Tests just the two ends, which relies on a row holding consecutive systems in ascending
        // order. Rows without columns are passed over.
        if (first && last && first->GetIndex() <= index && last->GetIndex() >= index)
            return row;
    }
    return nullptr;
}

// Compares the system objects themselves and so doesn't depend on their indexes. A null system
// finds nothing, since AddSystem doesn't take one in.
CPageSystem* CPageSystemList::FindBySystem(const CSystem* system) const
{
    for (CPageSystem* row : m_rows)
        for (const CRowColumn& column : row->GetColumns())
            if (column.system == system)
                return row;
    return nullptr;
}
