#include "notation/TimeSignatureChunk.h"

#include <algorithm>

#include "score/System.h"
#include "score/TypeTags.h"
#include "shell/EnfStream.h"

CTimeSignatureChunk::CTimeSignatureChunk(std::uint32_t id) : CChunk(MakeTag("tmsg"), id) {}

CTimeSignatureChunk::~CTimeSignatureChunk()
{
    // Columns that still point here must not keep a dangling signature.
    for (CSystem* system : m_systems) {
        if (system->GetTimeSignature() == this)
            system->StoreTimeSignature(nullptr);
    }
}

void CTimeSignatureChunk::AddSystem(CSystem* system, bool sort)
{
    if (!system)
        return;
    system->SetTimeSignature(this);
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end())
        m_systems.push_back(system);
    if (sort)
        SortSystems();
}

void CTimeSignatureChunk::RemoveSystem(CSystem* system)
{
    if (system && system->GetTimeSignature() == this)
        system->StoreTimeSignature(nullptr);
    ForgetSystem(system);
}

void CTimeSignatureChunk::ForgetSystem(const CSystem* system)
{
    std::erase(m_systems, system);
}

void CTimeSignatureChunk::SortSystems()
{
    std::stable_sort(m_systems.begin(), m_systems.end(),
                     [](const CSystem* a, const CSystem* b) { return a->GetIndex() < b->GetIndex(); });
}

void CTimeSignatureChunk::GetValues(std::int32_t& numerator, std::int32_t& denominator) const
{
    numerator = m_numerator;
    denominator = m_denominator ? m_denominator : m_numerator;
}

void CTimeSignatureChunk::SetValues(std::int32_t numerator, std::int32_t denominator, bool courtesy)
{
    m_numerator = numerator;
    m_denominator = denominator;
    m_courtesy = courtesy;
}

std::int32_t CTimeSignatureChunk::GetMeasureTicks() const
{
    if (m_denominator == 0)
        return kWholeNote;
    return static_cast<std::int32_t>(std::int64_t(m_numerator) * kWholeNote / m_denominator);
}

bool CTimeSignatureChunk::SaveRecord(CEnfWriter& writer, int) const
{
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(static_cast<std::uint32_t>(m_numerator));
    writer.WriteU32(static_cast<std::uint32_t>(m_denominator));
    writer.WriteBool(m_courtesy);
    writer.WriteBool(m_hidden);
    return writer.EndRecord();
}

void CTimeSignatureChunk::Read(CEnfReader& reader)
{
    m_numerator = static_cast<std::int32_t>(reader.ReadU32());
    m_denominator = static_cast<std::int32_t>(reader.ReadU32());
    m_courtesy = reader.ReadBool();
    m_hidden = reader.ReadBool();
}
