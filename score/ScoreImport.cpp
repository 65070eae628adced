// Scores assembled from the page scores of a recognition job.

#include <memory>
#include <vector>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/StaffAlignment.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

// A main staff at `index` of `grid` with a hidden measure in every column: a staff a page did not show.
void InsertHiddenStaff(CSystemManager& grid, int index)
{
    CStaff* staff = grid.InsertStaff(0, CStaff::kMainStaff, index);
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), staff)->SetVisible(false);
}

// Adds main staves at the bottom of `grid` until it has `staves`.
void PadWithHiddenStaves(CSystemManager& grid, int staves)
{
    while (grid.GetStaffCount() < staves)
        InsertHiddenStaff(grid, grid.GetStaffCount());
}

bool HasOssiaStaff(const CSystemManager& grid)
{
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        if (!grid.GetStaff(s)->IsMainStaff())
            return true;
    }
    return false;
}

// Every staff's signs for the alignment: the clef that opens its first (`fromEnd`: last) visible measure that
// opens with one, and the joins its connection flags record (a cleared 0x4 or 0x2 is a barline through the gap
// below or above; 0x20, 0x40 a bracket down or up; 0x200, 0x400 a brace).
std::vector<TStaffSigns> GridSigns(const CSystemManager& grid, bool fromEnd)
{
    std::vector<TStaffSigns> signs;
    const int columns = grid.GetSystemCount();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        TStaffSigns& out = signs.emplace_back();
        for (int i = 0; i < columns && out.clef == 0; ++i) {
            const CMeasure* measure = staff.GetMeasure(fromEnd ? columns - 1 - i : i);
            const CClefChunk* clef = measure && measure->IsVisible() ? measure->FindClefAtStart() : nullptr;
            if (clef)
                out.clef = clef->GetType();
        }
        const std::uint32_t flags = staff.GetConnectionFlags();
        if (!(flags & 0x4))
            out.links |= TStaffSigns::kBarlineDown;
        if (!(flags & 0x2))
            out.links |= TStaffSigns::kBarlineUp;
        if (flags & 0x20)
            out.links |= TStaffSigns::kBracketDown;
        if (flags & 0x40)
            out.links |= TStaffSigns::kBracketUp;
        if (flags & 0x200)
            out.links |= TStaffSigns::kBraceDown;
        if (flags & 0x400)
            out.links |= TStaffSigns::kBraceUp;
    }
    return signs;
}

// Joins a page of fewer (or more) staves to the part before it when its staves match some of the part's, in
// order and without a clef of another family: the side with fewer staves gains hidden staves where the other has
// staves it does not show. `bottomFirst` prefers, among placements as good, the bottom staves (else the top
// ones). False, changing nothing, when no placement matches.
bool JoinByStaffSigns(CSystemManager& last, CSystemManager& moved, bool bottomFirst)
{
    if (HasOssiaStaff(last) || HasOssiaStaff(moved))
        return false;
    const bool movedFewer = moved.GetStaffCount() < last.GetStaffCount();
    CSystemManager& fewer = movedFewer ? moved : last;
    CSystemManager& more = movedFewer ? last : moved;
    // The part before the page is read at its end, the page at its start.
    const std::vector<TStaffSigns> shown = GridSigns(fewer, !movedFewer);
    const std::vector<TStaffSigns> full = GridSigns(more, movedFewer);
    const int n = static_cast<int>(shown.size());
    const int m = static_cast<int>(full.size());
    std::vector<int> preferred(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        preferred[static_cast<std::size_t>(i)] = bottomFirst ? m - n + i : i;
    const std::vector<int> placement = AlignStaves(shown, full, preferred);
    if (placement.empty())
        return false;
    int known = 0;
    for (int i = 0; i < n; ++i) {
        const TStaffSigns& a = shown[static_cast<std::size_t>(i)];
        const TStaffSigns& b = full[static_cast<std::size_t>(placement[static_cast<std::size_t>(i)])];
        if (ClefFamiliesDiffer(a.clef, b.clef))
            return false;
        known += a.clef != 0 && b.clef != 0 ? 1 : 0;
    }
    // Without clefs to compare, the staves are not known to be the same.
    if (2 * known < n)
        return false;
    for (int j = 0, i = 0; j < m; ++j) {
        if (i < n && placement[static_cast<std::size_t>(i)] == j)
            ++i;
        else
            InsertHiddenStaff(fewer, j);
    }
    return true;
}

}  // namespace

std::vector<int> CScore::AppendPageScore(CScore& page, bool newPart, bool linkParts)
{
    const CETextStyleMgr& pageStyles = page.GetTextStyles();
    std::vector<int> styleMap(static_cast<std::size_t>(pageStyles.GetSize()));
    for (int i = 0; i < pageStyles.GetSize(); ++i) {
        if (i < CETextStyleMgr::kBuiltInCount) {
            styleMap[static_cast<std::size_t>(i)] = i;
            continue;
        }
        const tagETextStyle& style = pageStyles.GetAt(i);
        const int size = -style.font.height;
        const bool italic = style.font.italic != 0;
        int found = m_textStyles.FindRecognitionStyle(size, italic);
        if (found < 0)
            found = m_textStyles.AddRecognitionStyle(size, italic);
        styleMap[static_cast<std::size_t>(i)] = found;
    }
    if (page.m_parts.empty())
        return styleMap;

    std::unique_ptr<CPart> moved = std::move(page.m_parts.front());
    page.m_parts.clear();
    page.m_currentPart = nullptr;
    CPart* last = m_parts.empty() ? nullptr : m_parts.back().get();
    CSystemManager* lastGrid = last ? last->GetSystemManager() : nullptr;
    CSystemManager* movedGrid = moved->GetSystemManager();
    bool joins = !newPart && lastGrid && movedGrid && lastGrid->GetSystemCount() > 0 &&
                 movedGrid->GetSystemCount() > 0;
    if (joins && lastGrid->GetStaffCount() != movedGrid->GetStaffCount()) {
        // A page of another staff count whose staves match some of the part's (a score that leaves out the staves
        // resting through a page) continues the part, its staves where they match. Otherwise linked pages still
        // make one part: the side with fewer staves gains hidden bottom staves.
        movedGrid->SetIdCounter(&GetIdCounter());
        if (!JoinByStaffSigns(*lastGrid, *movedGrid, !linkParts)) {
            joins = linkParts;
            if (joins) {
                PadWithHiddenStaves(*lastGrid, movedGrid->GetStaffCount());
                PadWithHiddenStaves(*movedGrid, lastGrid->GetStaffCount());
            }
        }
    }
    if (joins) {
        // The moved columns, page images and page formats follow the last part's; the columns' image references
        // move on by the images already there. The page's first column begins a new page, as on paper.
        CSystem* first = movedGrid->GetFirstSystem();
        last->MergeFrom(*moved, false);
        if (first && first->GetBeginBarline())
            first->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    } else {
        if (movedGrid)
            movedGrid->SetIdCounter(&GetIdCounter());
        moved->SetScore(this);
        m_parts.push_back(std::move(moved));
        RenumberParts();
    }
    BumpChangeCounter();
    return styleMap;
}
