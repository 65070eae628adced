#include "notation/KeySignatureChunk.h"

#include <algorithm>

#include "score/Measure.h"
#include "score/TypeTags.h"

CKeySignatureChunk::CKeySignatureChunk(std::uint32_t id) : CMeasureChunk(MakeTag("kysg"), id) {}

CKeySignatureChunk::~CKeySignatureChunk()
{
    const auto measures = std::move(m_measures);
    m_measures.clear();
    for (CMeasure* measure : measures)
        measure->ForgetKeySignature(this);
}

void CKeySignatureChunk::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    measure->SetKeySignature(this);
    if (std::find(m_measures.begin(), m_measures.end(), measure) == m_measures.end())
        m_measures.push_back(measure);
}

bool CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, CScoreObjectList* removed)
{
    ForgetMeasure(measure);
    if (measure)
        measure->ForgetKeySignature(this);
    if (!deleteWhenEmpty || !m_measures.empty())
        return false;
    if (removed)
        removed->push_back(this);
    else
        delete this;
    return true;
}

void CKeySignatureChunk::ForgetMeasure(const CMeasure* measure)
{
    std::erase(m_measures, measure);
}

void CKeySignatureChunk::SetValues(std::uint8_t count, std::uint8_t mode, std::uint8_t flag)
{
    m_count = count;
    m_mode = mode;
    m_flag = flag;
}
