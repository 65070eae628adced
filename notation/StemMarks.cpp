// The stem's side of the octave lines and trills it is a member of.

#include <algorithm>

#include "notation/All8ChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TrillChunkData.h"

int CStemChunk::GetOctaveShift() const
{
    // Lines add up: two of kind kAlta and one of another kind give 1, and opposite kinds cancel
    // out.
    int shift = 0;
    for (const CAll8ChunkData* line : m_octaveLines)
        shift += line->GetKind() == CAll8ChunkData::kAlta ? 1 : -1;
    return shift;
}

void CStemChunk::AddOctaveLine(CAll8ChunkData* line)
{
    if (!line)
        return;
    // Membership is kept on both sides, so the stem's list and the line's must change together.
    m_octaveLines.push_back(line);
    line->AddMember(this);
}

void CStemChunk::RemoveOctaveLine(CAll8ChunkData* line)
{
    m_octaveLines.EraseValue(line);
    if (line)
        line->RemoveMember(this);
}

void CStemChunk::AddTrill(CTrillChunkData* trill)
{
    if (!trill)
        return;
    m_trills.push_back(trill);
    trill->AddMember(this);
}

void CStemChunk::RemoveTrill(CTrillChunkData* trill)
{
    m_trills.EraseValue(trill);
    if (trill)
        trill->RemoveMember(this);
}

CTrillChunkData* CStemChunk::GetTrill(int n) const
{
    // An index outside the list gives null instead of reading past its end.
    return n >= 0 && n < GetTrillCount() ? m_trills[static_cast<std::size_t>(n)] : nullptr;
}

void CStemChunk::LeaveMarks()
{
    // The walk runs over a local vector, so it does not depend on the member list while each line
    // is told that the stem is leaving.
    const std::vector<CAll8ChunkData*> lines = m_octaveLines.Take();
    for (CAll8ChunkData* line : lines)
        line->RemoveMember(this);
    const std::vector<CTrillChunkData*> trills = m_trills.Take();
    for (CTrillChunkData* trill : trills)
        trill->RemoveMember(this);
}
