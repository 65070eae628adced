// Scores assembled from the page scores of a recognition job.

#include <memory>

#include "notation/BarlineChunk.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

// Adds main staves at the bottom of `grid` until it has `staves`, each with a hidden measure in every column: the
// staves a page did not show.
void PadWithHiddenStaves(CSystemManager& grid, int staves)
{
    while (grid.GetStaffCount() < staves) {
        CStaff* staff = grid.InsertStaff(0, CStaff::kMainStaff, grid.GetStaffCount());
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), staff)->SetVisible(false);
    }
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
        // Linked pages of other staff counts make one part: the side with fewer staves gains hidden bottom staves.
        joins = linkParts;
        if (joins) {
            movedGrid->SetIdCounter(&GetIdCounter());
            PadWithHiddenStaves(*lastGrid, movedGrid->GetStaffCount());
            PadWithHiddenStaves(*movedGrid, lastGrid->GetStaffCount());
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
