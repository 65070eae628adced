// Scores assembled from the page scores of a recognition job.

#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"

std::vector<int> CScore::AppendPageScore(CScore& page, bool newPart)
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
    const bool appended = !newPart && last && last->GetSystemManager() && moved->GetSystemManager() &&
                          last->GetSystemManager()->AppendColumnsFrom(*moved->GetSystemManager());
    if (!appended) {
        if (CSystemManager* manager = moved->GetSystemManager())
            manager->SetIdCounter(&GetIdCounter());
        moved->SetScore(this);
        m_parts.push_back(std::move(moved));
        RenumberParts();
    }
    BumpChangeCounter();
    return styleMap;
}
