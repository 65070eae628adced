#include "notation/ClefChunk.h"

#include <algorithm>

#include "score/Measure.h"
#include "score/TypeTags.h"

CClefChunk::CClefChunk(std::uint32_t id, std::uint8_t type) : CMeasureChunk(MakeTag("clef"), id), m_type(type) {}

CClefChunk::~CClefChunk()
{
    const auto registered = std::move(m_registered);
    m_registered.clear();
    for (const auto& [measure, role] : registered)
        measure->ForgetClef(this);
}

void CClefChunk::RegisterMeasure(CMeasure* measure, int role)
{
    if (measure && std::find(m_registered.begin(), m_registered.end(), std::pair{measure, role}) == m_registered.end())
        m_registered.emplace_back(measure, role);
}

void CClefChunk::UnregisterMeasure(CMeasure* measure, int role)
{
    std::erase(m_registered, std::pair{measure, role});
}
