#include "notation/LongChunkEnd.h"

#include "notation/LongChunkData.h"
#include "shell/EnfStream.h"

CLongChunkEnd::CLongChunkEnd(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CLongChunkEnd::~CLongChunkEnd()
{
    if (m_data)
        m_data->DetachEnd(this);
}

bool CLongChunkEnd::IsMarkerTag(std::uint32_t tag)
{
    const char last = static_cast<char>(tag & 0xFFu);
    return last == '[' || last == ']';
}

bool CLongChunkEnd::IsBeginMarker() const
{
    return m_data && m_data->GetBeginMarker() == this;
}

bool CLongChunkEnd::IsEndMarker() const
{
    return m_data && m_data->GetEndMarker() == this;
}

int CLongChunkEnd::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

void CLongChunkEnd::SetCopySelected(bool copySelected)
{
    CMeasureChunk::SetCopySelected(copySelected);
    if (m_data && m_data->IsCopySelected() != copySelected)
        m_data->SetCopySelected(copySelected);
}

void CLongChunkEnd::WriteBody(CEnfWriter& writer, int mode) const
{
    if (!m_data)
        return;
    CMeasureChunk::WriteBody(writer, mode);
    writer.WriteU32(m_data->GetId());
}

void CLongChunkEnd::PrepareLinks()
{
    EnsurePendingRows(3);
}

void CLongChunkEnd::Read(CEnfReader& reader)
{
    if (reader.AtEnd()) {  // a marker saved without its data object
        PrepareLinks();
        return;
    }
    CMeasureChunk::Read(reader);
    AddPendingLink(1, reader.ReadU32());
}

void CLongChunkEnd::Link(CScoreObject* object)
{
    if (IsLinkIdInRow(1, object->GetId())) {
        // Only an object that names this marker too takes it, so that both sides always agree.
        auto* data = dynamic_cast<CLongChunkData*>(object);
        if (data && data->IsLinkIdInRow(1, GetId()))
            data->AttachEnd(this);
        return;
    }
    CMeasureChunk::Link(object);
}
