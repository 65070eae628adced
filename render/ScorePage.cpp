#include "render/ScorePage.h"

#include "score/Measure.h"
#include "score/System.h"

namespace {
// A staff is four staff spaces high.
constexpr std::int32_t kSpacesPerStaff = 4;
}  // namespace

void CPageSystem::AddSystem(CSystem* system)
{
    if (m_systems.empty()) {
        m_leftIndent = system->GetParam(CSystem::kLeftIndent);
        m_rightIndent = system->GetParam(CSystem::kRightIndent);
        m_spaceAbove = system->GetParam(CSystem::kSpaceAbove);
    }
    m_systems.push_back(system);
}

std::int32_t CPageSystem::GetUsedWidth() const
{
    std::int32_t width = m_leftIndent + m_rightIndent;
    for (const CSystem* system : m_systems)
        width += system->GetWidth();
    return width;
}

std::int32_t CPageSystem::GetHeight() const
{
    if (m_systems.empty())
        return 0;
    std::int32_t height = m_spaceAbove;
    const CSystem& first = *m_systems.front();
    for (int s = 0; s < first.GetSlotCount(); ++s) {
        if (const CMeasure* measure = first.GetMeasure(s))
            height += measure->GetParam(CMeasure::kSpaceAbove) +
                      kSpacesPerStaff * measure->GetParam(CMeasure::kStaffSpacing) +
                      measure->GetParam(CMeasure::kSpaceBelow);
    }
    return height;
}

bool CPageSystem::StartsWithPageBreak() const
{
    return !m_systems.empty() && m_systems.front()->HasPageBreakBefore();
}

void CPageSystem::UpdateGeometry()
{
    m_x.clear();
    std::int32_t x = m_leftIndent;
    for (const CSystem* system : m_systems) {
        m_x.push_back(x);
        x += system->GetWidth();
    }
}

std::int32_t CPageSystem::GetSystemX(int i) const
{
    return i >= 0 && i < static_cast<int>(m_x.size()) ? m_x[static_cast<std::size_t>(i)] : 0;
}

CScorePage::CScorePage(const CPageLayout& layout, int index, CPart* part) : m_layout(layout), m_index(index), m_part(part)
{
}

std::int32_t CScorePage::GetLineWidth() const
{
    return m_layout.width - m_layout.leftMargin - m_layout.rightMargin;
}

std::int32_t CScorePage::GetAvailableHeight() const
{
    return m_layout.height - m_layout.topMargin - m_layout.bottomMargin - m_titleBlock - m_composerBlock;
}

std::int32_t CScorePage::GetUsedHeight() const
{
    std::int32_t used = 0;
    for (const auto& row : m_rows)
        used += row->GetHeight();
    return used;
}

bool CScorePage::AddSystem(std::unique_ptr<CPageSystem>& row, bool force)
{
    if (!row)
        return false;
    if (!force && !m_rows.empty() &&
        (row->StartsWithPageBreak() || GetUsedHeight() + row->GetHeight() > GetAvailableHeight()))
        return false;
    row->SetTop(m_layout.topMargin + m_titleBlock + m_composerBlock + GetUsedHeight());
    m_rows.push_back(std::move(row));
    return true;
}

CPageSystem* CScorePage::GetRow(int i) const
{
    return i >= 0 && i < GetRowCount() ? m_rows[static_cast<std::size_t>(i)].get() : nullptr;
}

void CScorePage::UpdateFirstSystemHeight()
{
    std::int32_t top = m_layout.topMargin + m_titleBlock + m_composerBlock;
    for (auto& row : m_rows) {
        row->SetTop(top);
        top += row->GetHeight();
    }
}
