/*
 * Turns the staves found on a page into the systems, measures and barlines of a page score.
 * CreatePart comes first, since the grid of staves and columns belongs to the part; each page then
 * runs from BeginPage through BuildAllSystems and the cursor-based edits to EndPage, which moves
 * shared indents and outer spaces into the page margins. m_groups and m_systems run in parallel:
 * group g holds the pixel rectangles of page system g, and m_systems[g] is its first grid column,
 * after which barlines may split off more. Cursors pick a system and a staff in m_groups, and the
 * measure lookups carry that choice over to the grid.
 */
#include "recogbuild/RecogBuilder.h"

#include <algorithm>
#include <limits>

#include "core/TypeTags.h"
#include "notation/BarlineChunk.h"
#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "recognition/StaveTable.h"
#include "score/ChunkRef.h"
#include "score/EnfLegacyImporter.h"
#include "score/Measure.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

const TStavePoint& FirstPoint(const TStaveRecord& stave)
{
    return stave.points[0];
}

const TStavePoint& LastPoint(const TStaveRecord& stave)
{
    // The clamp keeps the index inside the array for any point count. A count of 0 gives point 0,
    // so the stave's rectangle then has no width.
    return stave.points[static_cast<std::size_t>(std::clamp(stave.pointCount - 1, 0, kStaveMaxPoints - 1))];
}

// The stave's rectangle on the page: its control points' x extent, its top and bottom lines at the first point.
TShortRect StaveRect(const TStaveRecord& stave)
{
    TShortRect rect;
    ShortRectSet(rect, FirstPoint(stave).x, FirstPoint(stave).y[0], LastPoint(stave).x, FirstPoint(stave).y[4]);
    return rect;
}

}  // namespace

// Bits 4 and 8 of the three stave words decide the result. With flags 0x6, systemWork1 4 and
// braceLinkFlags 12, the first step clears 0x4 and leaves 0x2, and the brace step adds only 0x10
// because both sides are set, giving 0x12.
std::uint32_t RecogStaffConnectionFlags(std::uint32_t flags, const TStaveRecord& stave)
{
    const auto bits = [](std::int32_t word) { return std::pair<bool, bool>{(word & 4) != 0, (word & 8) != 0}; };
    const auto [right4, right8] = bits(stave.systemWork1);
    // A single set bit clears one flag and leaves the other as it came in; only a stave with
    // neither bit sets both again.
    if (right4 && right8)
        flags &= ~0x6u;
    else if (right4)
        flags &= ~0x4u;
    else if (right8)
        flags &= ~0x2u;
    else
        flags |= 0x6u;
    // The brace links and the brace curves set their group bit and the bit of the side they reach.
    const auto brace = [&flags, &bits](std::int32_t word, std::uint32_t any, std::uint32_t down, std::uint32_t up) {
        const auto [b4, b8] = bits(word);
        if (b4 || b8)
            flags |= any;
        if (b4 && !b8)
            flags |= down;
        if (b8 && !b4)
            flags |= up;
    };
    // The brace steps set bits and never clear them, so brace bits gained from one system stay on
    // the staff when BuildSystem passes the flags through here again for a later system.
    brace(stave.braceLinkFlags, 0x10, 0x20, 0x40);
    brace(stave.braceCurveFlags, 0x100, 0x200, 0x400);
    return flags;
}

CRecogBuilder::CRecogBuilder(std::unique_ptr<CScore> pageScore, bool partLinking)
    : m_score(std::move(pageScore)), m_partLinking(partLinking)
{
    // Every object the page makes goes through one open step without an undo stack: the edit routines then
    // change the page score at once, and new ids come from the score's counter. The step names no document, so
    // that a worker's edits never reach the document's MIDI twin; the page score is its explicit target.
    m_transaction = std::make_unique<COperationTransaction>(nullptr, nullptr, &m_score->GetIdCounter());
    m_transaction->SetExplicitScore(m_score.get());
    m_transaction->Begin(0);
}

CRecogBuilder::~CRecogBuilder()
{
    // The step opened by the constructor is closed here, in the destructor's body, while the page
    // score and its id counter still exist.
    m_transaction->End();
}

// The part is dereferenced without a test, so callers must know that m_part is set.
CSystemManager& CRecogBuilder::Grid() const
{
    return *m_part->GetSystemManager();
}

std::int32_t CRecogBuilder::ToUnits(int pixels) const
{
    // The product is formed in 64 bits so that a large pixel value cannot overflow before the
    // division. The division cuts fractions off, so sums of converted parts can fall a unit short
    // of the converted whole.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * kUnitsPerInch / std::max(m_dpi, 1));
}

void CRecogBuilder::CreatePart()
{
    // fetch_add returns the old counter value, so the added 1 makes the id equal to the counter's
    // new value.
    auto part = std::make_unique<CPart>(m_score->GetIdCounter().fetch_add(1) + 1);
    part->InitForRecognition(m_score.get());
    // The part lays its pages out in the formats recognised from them.
    CPageTemplates templates = part->GetPageTemplates();
    templates.SetMode(CPageTemplates::kFromRecognition);
    part->SetPageTemplates(templates);
    m_part = m_score->AddPart(std::move(part));
    m_state = kPartCreated;
    // BeginPage increments the index before using it, so the part's first page gets index 0.
    m_pageIndex = -1;
}

void CRecogBuilder::ForgetPart()
{
    // Methods that test m_part turn into no-ops from here until CreatePart sets a new part.
    m_part = nullptr;
    m_state = kDone;
}

void CRecogBuilder::BeginPage(const std::string& path, int page, int widthPixels, int heightPixels, int dpi)
{
    m_state = kPageBegun;
    m_systems.clear();
    ++m_pageCounter;
    ++m_pageIndex;
    m_groups.RemoveAll();
    m_leads.clear();
    m_currentStem = nullptr;
    for (int k = 0; k < kCursorCount; ++k)
        ResetCursor(k);
    // The resolution must be set before the layout is sized and before any ToUnits call of the
    // page. An unknown resolution, 0 or less, counts as 300.
    m_dpi = dpi > 0 ? dpi : 300;
    m_layout = CPageLayout();
    m_layout.SetSizeFromPixels(widthPixels, heightPixels, m_dpi);
    // Page numbers count from 1 and image pages from 0: page 3 is stored as 2, and both 0 and 1 as
    // 0.
    if (!path.empty() && m_part)
        m_part->SetPageImage(m_pageIndex, path, static_cast<std::uint16_t>(std::max(page - 1, 0)));
}

void CRecogBuilder::BuildAllSystems(const TStaveTable& table)
{
    if (!m_part)
        return;
    const int count = std::clamp(table.count, 0, kRecogMaxStaves);
    // BuildSystem returns the index of the first stave after its system. It takes at least one
    // stave each time, so the loop always ends.
    for (int s = 0; s < count;)
        s = BuildSystem(table, s);
    SetVerticalSpacing();
    m_state = kSystemsBuilt;
}

// Builds one system from the run of staves that starts at s and returns the index after it. Flag 4
// on a stave joins it to the next one: with the flag on records 0 and 1 but not on 2, the system
// has n = 3 staves and the next one starts at 3.
int CRecogBuilder::BuildSystem(const TStaveTable& table, int s)
{
    const int count = std::clamp(table.count, 0, kRecogMaxStaves);
    int n = 1;
    while (s + n < count && (table.records[static_cast<std::size_t>(s + n - 1)].flags & 4))
        ++n;
    const TStaveRecord& last = table.records[static_cast<std::size_t>(s + n - 1)];
    const std::int32_t width = ToUnits(LastPoint(last).x - FirstPoint(last).x);

    CSystemManager& grid = Grid();
    // Staves are added until the widest system so far fits and are not taken away for smaller
    // ones; FlagStaves hides the surplus instead.
    while (grid.GetNonOssiaStaffCount() < n)
        AddStaff();
    CSystem* column = nullptr;
    if (s > 0 || grid.GetSystemCount() != 1)
        column = grid.CreateSystem(grid.GetSystemCount(), std::max(width, 1), CBarlineChunk::kSingle);
    else
        column = grid.GetSystem(0);
    m_systems.push_back(column);
    FlagStaves(column, n);
    // The width comes from the system's last stave. At least 1 is kept because InsertBarlineAt
    // divides by the column width.
    column->SetWidth(std::max(width, 1));

    CStaveGroup& group = m_groups.AddGroup();
    int left = std::numeric_limits<int>::max();
    for (int i = 0; i < n; ++i) {
        const TShortRect rect = StaveRect(table.records[static_cast<std::size_t>(s + i)]);
        group.AddEntry(rect, s + i, false);
        // The leftmost stave sets the system's left edge. Both indents are measured from the page
        // edges here; EndPage later reduces them to what lies beyond the page's margins.
        left = std::min<int>(left, rect.left);
    }
    CountSystem(n);
    column->SetParam(CSystem::kLeftIndent, ToUnits(left));
    column->SetParam(CSystem::kRightIndent, m_layout.width - ToUnits(left) - width - 1);

    // Staff flags, recognition rectangles and staff spacing: every main measure takes the stave record it stands
    // for; a hidden measure takes the record of the next visible one.
    int record = s;
    // The bound on record stops the loop when hidden staves remain after the table's last record,
    // which would otherwise be read past its end.
    for (int staff = 0; staff < grid.GetStaffCount() && record < count; ++staff) {
        CStaff* scoreStaff = grid.GetStaff(staff);
        CMeasure* measure = column->GetMeasure(staff);
        if (!scoreStaff->IsMainStaff() || !measure)
            continue;
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(record)];
        scoreStaff->SetConnectionFlags(RecogStaffConnectionFlags(scoreStaff->GetConnectionFlags(), stave));
        const TShortRect rect = StaveRect(stave);
        CChunkRef ref;
        // The reference carries the page index as its tag and the stave's rectangle in pixels, the
        // same index under which BeginPage stored the page image.
        ref.CopyWithTag(static_cast<std::int16_t>(m_pageIndex), rect.left, rect.top, rect.right, rect.bottom);
        measure->SetChunkRef(ref);
        // Five lines enclose four spaces. The division is done in whole pixels before the
        // conversion: a stave 42 pixels high gives a spacing of 10 pixels.
        measure->SetParam(CMeasure::kStaffSpacing, ToUnits((rect.bottom - rect.top) / 4));
        if (measure->IsVisible())
            ++record;
    }
    return s + n;
}

// Adds a main staff below the others when parts are linked, else above them, matching the end at
// which FlagStaves hides surplus staves. Every existing column gets a hidden measure for it, so
// systems already built keep the staves they show.
void CRecogBuilder::AddStaff()
{
    CSystemManager& grid = Grid();
    CStaff* staff = grid.InsertStaff(0, CStaff::kMainStaff, m_partLinking ? grid.GetStaffCount() : 0);
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), staff)->SetVisible(false);
}

void CRecogBuilder::FlagStaves(CSystem* column, int n)
{
    CSystemManager& grid = Grid();
    std::vector<CMeasure*> main;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CMeasure* measure = column->GetMeasure(s);
        if (!measure)
            continue;
        if (grid.GetStaff(s)->IsMainStaff())
            main.push_back(measure);
        else
            measure->SetVisible(false);
    }
    const int total = static_cast<int>(main.size());
    for (int i = 0; i < total; ++i) {
        // With 4 main staves and a system of 2, linked parts show staves 0 and 1, otherwise 2 and
        // 3. Exactly n measures must be visible, since GetVisibleMeasure pairs the i-th visible
        // one with entry i of the stave group.
        const bool shown = m_partLinking ? i < n : i >= total - n;
        main[static_cast<std::size_t>(i)]->SetVisible(shown);
    }
}

void CRecogBuilder::CountSystem(int staves)
{
    TRecogStatistics& st = m_statistics;
    ++st.totalSystems;
    // EndPage raises totalPages only when a page is finished, so the page being built is one more.
    const int page = st.totalPages + 1;
    // A new extreme restarts its count at 1 and an equal size adds to it. Systems of 3, 3 and 2
    // staves leave the largest at 3 with count 2 and the smallest at 2 with count 1. The recorded
    // page is the one where the size first appeared.
    if (staves < st.smallestSize) {
        st.smallestSize = staves;
        st.smallestCount = 1;
        st.smallestPage = page;
    } else if (staves == st.smallestSize) {
        ++st.smallestCount;
    }
    if (staves > st.largestSize) {
        st.largestSize = staves;
        st.largestCount = 1;
        st.largestPage = page;
    } else if (staves == st.largestSize) {
        ++st.largestCount;
    }
}

// Walks the page's staves from top to bottom and shares each gap between its two neighbours. The
// first stave takes the whole distance from the page's top and the last one the rest down to the
// bottom. It sets the values afresh, so it can run again after ossia staves are added, but it must
// run before EndPage takes the margins off.
void CRecogBuilder::SetVerticalSpacing()
{
    const TStaveEntry* previous = nullptr;
    CMeasure* previousMeasure = nullptr;
    int previousSystem = -1;
    for (int g = 0; g < m_groups.GetCount(); ++g) {
        const CStaveGroup& group = *m_groups.GetGroup(g);
        CSystem* column = m_systems[static_cast<std::size_t>(g)];
        for (int i = 0; i < group.GetCount(); ++i) {
            const TStaveEntry& entry = *group.GetEntry(i);
            CMeasure* measure = GetVisibleMeasure(column, i);
            const int gap = entry.rect.top - (previous ? previous->rect.bottom : 0);
            std::int32_t e = ToUnits(gap);
            if (e < 0) {
                // Overlapping staves: the overlap is kept with the system, the space is none.
                column->SetParam(CSystem::kSpaceAbove, e);
                e = 0;
            } else if (g != previousSystem) {
                // Only the system's first stave resets the value; a later stave without overlap
                // must not wipe an overlap recorded earlier in the same system.
                column->SetParam(CSystem::kSpaceAbove, 0);
            }
            if (previous) {
                // A gap of 101 units gives 50 to each side; the odd unit is dropped.
                e /= 2;
                if (previousMeasure)
                    previousMeasure->SetParam(CMeasure::kSpaceBelow, e);
            }
            if (measure)
                measure->SetParam(CMeasure::kSpaceAbove, e);
            previous = &entry;
            previousMeasure = measure;
            previousSystem = g;
        }
    }
    if (previous && previousMeasure)
        previousMeasure->SetParam(CMeasure::kSpaceBelow, m_layout.height - ToUnits(previous->rect.bottom));
}

namespace {

// An event of notes: a stem in one of its voices (grace events count too).
bool HoldsNotes(const CVerticalEventChunk& event)
{
    // The tag is compared because a voice slot can hold a duration chunk that is not a stem, and
    // such a chunk does not count as notes.
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
        if (const CDurationChunk* chunk = event.GetVoiceChunk(slot); chunk && chunk->GetTag() == MakeTag("stem"))
            return true;
    return false;
}

}  // namespace

void CRecogBuilder::DropCountsOfColumnsWithNotes()
{
    if (!m_part || m_systems.empty())
        return;
    CSystemManager& grid = Grid();
    const int last = PageSystemEnd(static_cast<int>(m_systems.size()) - 1);
    // The range runs from the page's first system to the end of its last one, so it includes
    // columns split off at barlines.
    for (int c = std::max(0, grid.IndexOfSystem(m_systems.front())); c < last; ++c) {
        CSystem* column = grid.GetSystem(c);
        if (!column || column->GetMeasureCount() < 2)
            continue;
        bool notes = false;
        // Hidden measures are searched as well. The loop condition ends the walk over the slots
        // once a stem is found, as the break leaves only the chunk loop.
        for (int s = 0; s < column->GetSlotCount() && !notes; ++s)
            if (const CMeasure* measure = column->GetMeasure(s))
                for (const CMeasureChunk* chunk : measure->GetChunks())
                    if (chunk->GetTag() == MakeTag("vert") && HoldsNotes(static_cast<const CVerticalEventChunk&>(*chunk))) {
                        notes = true;
                        break;
                    }
        // What looked like the bar of a multi-measure rest stands among notes: it was something else (two stems
        // joined by beams, say), and the column is one measure.
        if (notes)
            column->SetMeasureCount(0);
    }
}

void CRecogBuilder::EndPage()
{
    // Runs while m_systems still describes this page and after recognition has entered the page's
    // notes and measure counts.
    DropCountsOfColumnsWithNotes();
    m_state = kPartCreated;
    m_groups.RemoveAll();
    for (int k = 0; k < kCursorCount; ++k)
        ResetCursor(k);
    if (!m_systems.empty()) {
        std::int32_t a = std::numeric_limits<std::int32_t>::max();
        std::int32_t b = std::numeric_limits<std::int32_t>::max();
        for (const CSystem* column : m_systems) {
            // The smallest indent on each side becomes the page margin and each system keeps the
            // difference. Left indents of 900 and 700 give a margin of 700 and leave 200 and 0.
            a = std::min(a, column->GetParam(CSystem::kLeftIndent));
            b = std::min(b, column->GetParam(CSystem::kRightIndent));
        }
        m_layout.leftMargin = a;
        m_layout.rightMargin = b;
        for (CSystem* column : m_systems) {
            column->SetParam(CSystem::kLeftIndent, column->GetParam(CSystem::kLeftIndent) - a);
            column->SetParam(CSystem::kNameOffset, kNameOffset - a);
            column->SetParam(CSystem::kRightIndent, column->GetParam(CSystem::kRightIndent) - b);
        }
        // The margins come off every measure column of the first (last) page system: the columns split off at
        // barlines carry the same space as the system's first column.
        CSystemManager& grid = Grid();
        const int firstEnd = PageSystemEnd(0);
        if (CMeasure* first = m_systems.front()->GetFirstVisibleMeasure()) {
            // A margin is capped at kMarginLimit and any space beyond it stays with the measures,
            // so margin and remaining space still add up to the distance found on the page.
            const std::int32_t top = std::min(first->GetParam(CMeasure::kSpaceAbove), kMarginLimit);
            m_layout.topMargin = top;
            for (int k = grid.IndexOfSystem(m_systems.front()); k >= 0 && k < firstEnd; ++k)
                if (CMeasure* measure = grid.GetSystem(k)->GetFirstVisibleMeasure())
                    measure->SetParam(CMeasure::kSpaceAbove, measure->GetParam(CMeasure::kSpaceAbove) - top);
        }
        const int lastBegin = grid.IndexOfSystem(m_systems.back());
        // The lowest measure is looked up in the last column of the last system, while the space
        // is taken off all columns of that system, which hold the same value.
        const int lastColumn = PageSystemEnd(static_cast<int>(m_systems.size()) - 1) - 1;
        if (CMeasure* last = grid.GetSystem(lastColumn) ? grid.GetSystem(lastColumn)->GetLastVisibleMeasure()
                                                         : nullptr) {
            const std::int32_t bottom = std::min(last->GetParam(CMeasure::kSpaceBelow), kMarginLimit);
            m_layout.bottomMargin = bottom;
            for (int k = std::max(lastBegin, 0); k <= lastColumn; ++k)
                if (CMeasure* measure = grid.GetSystem(k)->GetLastVisibleMeasure())
                    measure->SetParam(CMeasure::kSpaceBelow, measure->GetParam(CMeasure::kSpaceBelow) - bottom);
        }
    }
    if (m_part) {
        CPageTemplates templates = m_part->GetPageTemplates();
        // The layout is added even for a page without systems, so the part gets one format per
        // page.
        templates.AddPage(m_layout);
        m_part->SetPageTemplates(templates);
    }
    // Raised last, because CountSystem takes the page in progress as totalPages + 1.
    ++m_statistics.totalPages;
}

// Cursors ------------------------------------------------------------------------------------------------------

void CRecogBuilder::ResetCursor(int k)
{
    Cursor(k) = TCursor();
}

void CRecogBuilder::ResetStaffCursor(int k)
{
    Cursor(k).staff = -1;
}

void CRecogBuilder::CopyCursor(int from, int to)
{
    Cursor(to) = Cursor(from);
}

// Moves to the next system or to a given one. The staff is set to -1, before the first, so that
// NextStaff with kNext then lands on staff 0. Running off the page resets the whole cursor and
// returns 0.
int CRecogBuilder::NextSystem(int k, int index)
{
    TCursor& cursor = Cursor(k);
    cursor.system = index == kNext ? cursor.system + 1 : index;
    cursor.staff = -1;
    if (cursor.system >= 0 && cursor.system < m_groups.GetCount())
        return 1;
    cursor = TCursor();
    return 0;
}

// Running off either end returns 0 and sets the staff to -1 but keeps the system, so a further
// kNext starts again at its first staff.
int CRecogBuilder::NextStaff(int k, int index)
{
    TCursor& cursor = Cursor(k);
    if (index == kNext)
        cursor.staff += 1;
    else if (index == kPrevious)
        cursor.staff -= 1;
    else
        cursor.staff = index;
    const CStaveGroup* group = m_groups.GetGroup(cursor.system);
    if (group && cursor.staff >= 0 && cursor.staff < group->GetCount())
        return 1;
    cursor.staff = -1;
    return 0;
}

// Places the cursor on the n-th stave of the page, counted from 0 across systems. With systems of
// 3 and 2 staves, n = 4 becomes 1 after the first system and gives system 1, staff 1. When n is
// out of range the cursor keeps its place.
int CRecogBuilder::SeekStaff(int k, int n)
{
    TCursor& cursor = Cursor(k);
    for (int g = 0; g < m_groups.GetCount() && n >= 0; ++g) {
        const int count = m_groups.GetGroup(g)->GetCount();
        if (n < count) {
            cursor = TCursor{g, n};
            return 1;
        }
        n -= count;
    }
    return 0;
}

int CRecogBuilder::GetSystemIndex(int k) const
{
    return Cursor(k).system;
}

int CRecogBuilder::GetStaffIndex(int k) const
{
    return Cursor(k).staff;
}

CStaveGroup* CRecogBuilder::GetCurrentSystem(int k) const
{
    return m_groups.GetGroup(Cursor(k).system);
}

TStaveEntry* CRecogBuilder::GetCurrentStaff(int k) const
{
    CStaveGroup* group = GetCurrentSystem(k);
    return group ? group->GetEntry(Cursor(k).staff) : nullptr;
}

// The stave's index in the stave table, or -1 when the cursor stands on no staff. BuildOssiaStaves
// renumbers these for the table that includes the ossia staves.
int CRecogBuilder::GetCurrentStaffValue(int k) const
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    return entry ? entry->staveNumber : -1;
}

int CRecogBuilder::GetSystemStaffCount(int k) const
{
    const CStaveGroup* group = GetCurrentSystem(k);
    return group ? group->GetCount() : 0;
}

int CRecogBuilder::GetPageSystemCount() const
{
    return m_groups.GetCount();
}

bool CRecogBuilder::GetStaffRect(int k, TShortRect& rect) const
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    if (!entry)
        return false;
    rect = entry->rect;
    return true;
}

// Here x counts in pixels from the system's left edge, unlike the page coordinates taken by
// MarkBarlineSides and SetMeasureAttribute.
int CRecogBuilder::InsertBarline(int k, int x, int code)
{
    // The column count before the insertion tells a real split from a hit on an existing barline;
    // only a split gets the join mark.
    const int columns = m_part ? Grid().GetSystemCount() : 0;
    CBarlineChunk* barline = InsertBarlineAt(k, x);
    if (!barline)
        return 0;
    // A measure split off a recognised system stays in the system's row.
    if (Grid().GetSystemCount() > columns)
        barline->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakJoin);
    // A single barline writes nothing, so a kind already set on a barline that was hit again is
    // kept.
    const std::int32_t type = CEnfLegacyImporter::OldBarlineType(code);
    if (type != CBarlineChunk::kSingle)
        barline->SetParam(CBarlineChunk::kParamKind, type);
    return 1;
}

int CRecogBuilder::GetStaffCount() const
{
    return m_part && m_part->GetSystemManager() ? m_part->GetSystemManager()->GetNonOssiaStaffCount() : 0;
}

// Measures -----------------------------------------------------------------------------------------------------

int CRecogBuilder::PageSystemEnd(int g) const
{
    // Column index just past system g. The last system runs to the end of the grid, which holds
    // only while the page's columns are the last ones there.
    CSystemManager& grid = Grid();
    if (g + 1 < static_cast<int>(m_systems.size()))
        return grid.IndexOfSystem(m_systems[static_cast<std::size_t>(g + 1)]);
    return grid.GetSystemCount();
}

// Finds the column of the cursor's system that holds position a, in units from the system's left
// edge. With widths 1000 and 800, a = 1200 gives the second column and offset 200, and a = 1000
// its offset 0. Positions outside the system stay in its first or last column, so the offset can
// be negative or exceed the width.
CSystem* CRecogBuilder::GetSystemAt(int k, std::int32_t a, std::int32_t& offset) const
{
    const int g = Cursor(k).system;
    if (!m_part || g < 0 || g >= static_cast<int>(m_systems.size()))
        return nullptr;
    CSystemManager& grid = Grid();
    int index = grid.IndexOfSystem(m_systems[static_cast<std::size_t>(g)]);
    const int end = PageSystemEnd(g);
    std::int32_t passed = 0;
    while (index + 1 < end && a >= passed + grid.GetSystem(index)->GetWidth()) {
        passed += grid.GetSystem(index)->GetWidth();
        ++index;
    }
    offset = a - passed;
    return grid.GetSystem(index);
}

CMeasure* CRecogBuilder::GetVisibleMeasure(const CSystem* column, int index) const
{
    if (!column || index < 0)
        return nullptr;
    for (int s = 0; s < column->GetSlotCount(); ++s) {
        CMeasure* measure = column->GetMeasure(s);
        // The index is counted down on visible measures only, because the test for visibility
        // comes first: with slots hidden, shown, shown, index 1 finds slot 2.
        if (measure && measure->IsVisible() && index-- == 0)
            return measure;
    }
    return nullptr;
}

CBarlineChunk* CRecogBuilder::InsertBarlineAt(int k, int x)
{
    std::int32_t offset = 0;
    CSystem* column = GetSystemAt(k, ToUnits(x), offset);
    const CStaveGroup* group = GetCurrentSystem(k);
    if (!column || !group || group->GetCount() == 0)
        return nullptr;
    const TShortRect& first = group->GetEntry(0)->rect;
    // Within half a stave height of a column's edge, the existing barline is returned instead of
    // splitting off a sliver. With a height of 400 and a width of 3000, offset 150 gives the begin
    // barline, 2900 the end barline, and 1200 splits the column into 1200 and 1800.
    const std::int32_t half = ToUnits(first.bottom - first.top) / 2;
    const std::int32_t width = column->GetWidth();
    if (offset < half)
        return column->GetBeginBarline();
    if (width - offset < half)
        return column->GetEndBarline();

    CSystemManager& grid = Grid();
    CSystem* added = grid.CreateSystem(grid.IndexOfSystem(column) + 1, width - offset, CBarlineChunk::kSingle);
    for (int s = 0; s < column->GetSlotCount(); ++s) {
        CMeasure* old = column->GetMeasure(s);
        CMeasure* made = added->GetMeasure(s);
        if (!old || !made)
            continue;
        // The new measures need the same spacing as the old ones, since EndPage subtracts one
        // common margin from every column of the first and last system.
        for (int kind : {CMeasure::kSpaceAbove, CMeasure::kSpaceBelow, CMeasure::kStaffSpacing})
            made->SetParam(kind, old->GetParam(kind));
        CChunkRef ref = old->GetChunkRef();
        if (!ref.IsEmpty()) {
            // The pixel rectangle is divided in the proportion of the widths: left 100, right 1100
            // and offset 1200 of 3000 give a split at 500. The width was read before the columns
            // are resized below, so the proportion refers to the whole measure.
            const std::int32_t split =
                ref.left + static_cast<std::int32_t>(static_cast<std::int64_t>(ref.right - ref.left) * offset / width);
            CChunkRef right = ref;
            right.left = split;
            ref.right = split;
            old->SetChunkRef(ref);
            made->SetChunkRef(right);
        }
    }
    added->SetWidth(width - offset);
    column->SetWidth(offset);
    FlagStaves(added, group->GetCount());
    return added->GetBeginBarline();
}

std::int32_t CRecogBuilder::PageSystemLeft(int k) const
{
    const CStaveGroup* group = GetCurrentSystem(k);
    return group ? ToUnits(group->GetRect().left) : 0;
}

CSystem* CRecogBuilder::ColumnAtPixel(int k, int x, std::int32_t& offset) const
{
    const CStaveGroup* group = GetCurrentSystem(k);
    return group ? GetSystemAt(k, ToUnits(x - group->GetRect().left), offset) : nullptr;
}

// Takes a in units from the page's left edge and subtracts the system's left edge before the
// search. Without a staff under the cursor the result is null and offset is left untouched.
CMeasure* CRecogBuilder::GetMeasureAt(int k, std::int32_t a, std::int32_t& offset) const
{
    if (!GetCurrentStaff(k))
        return nullptr;
    CSystem* column = GetSystemAt(k, a - PageSystemLeft(k), offset);
    return GetVisibleMeasure(column, Cursor(k).staff);
}

CStaff* CRecogBuilder::GetCurrentScoreStaff(int k) const
{
    const int g = Cursor(k).system;
    if (g < 0 || g >= static_cast<int>(m_systems.size()))
        return nullptr;
    // The system's first column is enough here, as a staff runs through all columns of the grid.
    CMeasure* measure = GetVisibleMeasure(m_systems[static_cast<std::size_t>(g)], Cursor(k).staff);
    return measure ? measure->GetStaff() : nullptr;
}

void CRecogBuilder::MarkBarlineSides(int k, const TShortRect& rect, bool left, bool right, int number)
{
    const auto mark = [this, k, number](int x, bool side) {
        std::int32_t offset = 0;
        CSystem* column = ColumnAtPixel(k, x, offset);
        if (!column)
            return;
        // Each side goes to the nearer barline of the column it falls in, so a bracket end
        // slightly off the barline still finds it.
        CBarlineChunk* barline = offset < column->GetWidth() / 2 ? column->GetBeginBarline() : column->GetEndBarline();
        if (!barline)
            return;
        barline->SetSideMark(side);
        // The ending's number as the barline's mask of passes: bit n - 1 for ending n.
        if (side)
            barline->SetEndingNumber(static_cast<std::int32_t>(1u << (std::clamp(number, 1, 32) - 1)));
        else
            barline->SetEndingClosed(true);
    };
    if (left)
        mark(rect.left, true);
    if (right)
        mark(rect.right, false);
}

void CRecogBuilder::SetMeasureAttribute(int k, const TShortRect& rect, int value)
{
    std::int32_t offset = 0;
    // The middle of the rectangle picks the column, so edges that reach across a barline do not
    // matter. EndPage clears a count of 2 or more again if the column turns out to hold notes.
    if (CSystem* column = ColumnAtPixel(k, (rect.left + rect.right) / 2, offset))
        column->SetMeasureCount(value);
}

void CRecogBuilder::CollectStaffObjects(std::vector<CScoreObject*>& receiver, int k) const
{
    const int g = Cursor(k).system;
    if (!m_part || g < 0 || g >= static_cast<int>(m_systems.size()))
        return;
    CSystemManager& grid = Grid();
    for (int c = grid.IndexOfSystem(m_systems[static_cast<std::size_t>(g)]); c >= 0 && c < PageSystemEnd(g); ++c)
        if (CMeasure* measure = GetVisibleMeasure(grid.GetSystem(c), Cursor(k).staff))
            measure->Collect(receiver);
}

// Steps through the table and the page's stave entries together, adding an entry for each ossia
// record and renumbering the others. For main, ossia, main, the entries end up with stave numbers
// 0, 1 and 2. Cursor 3 is used for the walk and loses its earlier position.
void CRecogBuilder::BuildOssiaStaves(const TStaveTable& table)
{
    if (!m_part)
        return;
    const int count = std::clamp(table.count, 0, kRecogMaxStaves);
    constexpr int k = 3;
    ResetCursor(k);
    if (!NextSystem(k, 0) || !NextStaff(k, 0)) {
        SetVerticalSpacing();
        return;
    }
    bool more = true;
    for (int i = 0; i < count && more; ++i) {
        const TStaveRecord& record = table.records[static_cast<std::size_t>(i)];
        if (record.ossia && CreateOssiaStaff(record, k)) {
            // The new entry stands above the cursor's entry, which is now one further down.
            if (TStaveEntry* added = GetCurrentStaff(k))
                added->staveNumber = i;
            NextStaff(k, kNext);
            continue;
        }
        // An ossia record for which no staff was made uses up its table index but no entry, so the
        // cursor stays where it is.
        if (record.ossia)
            continue;
        if (TStaveEntry* entry = GetCurrentStaff(k))
            entry->staveNumber = i;
        // After a system's last staff the walk goes on at staff 0 of the next system; after the
        // last system it ends, even if records remain.
        more = NextStaff(k, kNext) || (NextSystem(k, kNext) && NextStaff(k, 0));
    }
    // The added entries change the gaps between neighbouring staves, so the spacing is worked out
    // again for the whole page.
    SetVerticalSpacing();
}
