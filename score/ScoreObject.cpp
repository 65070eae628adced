#include "score/ScoreObject.h"

#include <algorithm>

CScoreObject::CScoreObject(std::uint32_t tag, std::uint32_t id) : m_tag(tag), m_id(id) {}

CScoreObject::~CScoreObject() = default;

bool CScoreObject::CopySelectionState()
{
    SetCopySelected(IsSelected());
    return IsCopySelected();
}

void CScoreObject::Read(CEnfReader&) {}

void CScoreObject::Link(CScoreObject*) {}

bool CScoreObject::IsObsolete(bool)
{
    return false;
}

void CScoreObject::Collect(CScoreObjectList& list)
{
    list.push_back(this);
}

void CScoreObject::LinkReferences(const CEnfIdMap& idMap)
{
    for (const auto& row : m_pendingLinks) {
        for (const std::uint32_t id : row) {
            const auto found = idMap.find(id);
            if (found != idMap.end() && found->second)
                Link(found->second);
        }
    }
}

bool CScoreObject::IsLinkIdInRow(std::size_t row, std::uint32_t id) const
{
    return row < m_pendingLinks.size() &&
           std::find(m_pendingLinks[row].begin(), m_pendingLinks[row].end(), id) != m_pendingLinks[row].end();
}

void CScoreObject::AddPendingLink(std::size_t row, std::uint32_t id)
{
    if (m_pendingLinks.size() <= row)
        m_pendingLinks.resize(row + 1);
    m_pendingLinks[row].push_back(id);
}

void CScoreObject::EnsurePendingRows(std::size_t rows)
{
    if (m_pendingLinks.size() < rows)
        m_pendingLinks.resize(rows);
}
