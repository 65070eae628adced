#include "notation/LongChunk.h"

#include "notation/LongChunkData.h"

CLongChunk::CLongChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data) : CMeasureChunk(tag, id), m_data(data)
{
    SetPosition(kNewPiecePosition);
}

CLongChunk::~CLongChunk()
{
    if (m_data)
        m_data->ForgetSegment(this);
}

std::uint32_t CLongChunk::GetDataId() const
{
    return m_data ? m_data->GetId() : CScoreObject::GetId();
}

bool CLongChunk::IsHidden() const
{
    return m_data ? m_data->IsHidden() : CMeasureChunk::IsHidden();
}

void CLongChunk::SetHidden(bool hidden)
{
    if (m_data)
        m_data->SetHidden(hidden);
    else
        CMeasureChunk::SetHidden(hidden);
}

int CLongChunk::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

bool CLongChunk::IsFirstSegment() const
{
    return m_data && !m_data->GetSegments().empty() && m_data->GetSegments().front() == this;
}

bool CLongChunk::IsLastSegment() const
{
    return m_data && !m_data->GetSegments().empty() && m_data->GetSegments().back() == this;
}
