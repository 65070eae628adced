/*
 * Fills page references and moves them to and from the file, page word first, so an empty one
 * takes just two bytes. The rare form keeps a heap copy only while its value differs from the
 * absent one, and reads through a temporary plain reference that it hands to Set.
 */
#include "score/ChunkRef.h"

#include "core/EnfStream.h"

void CChunkRef::CopyWithTag(std::int16_t tag, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    page = tag;
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void CChunkRef::Read(CEnfReader& reader)
{
    page = static_cast<std::int16_t>(reader.ReadU16());
    if (page == kNone)
        return;
    left = static_cast<std::int32_t>(reader.ReadU32());
    // Right comes before top in the record, unlike the argument order of CopyWithTag.
    right = static_cast<std::int32_t>(reader.ReadU32());
    top = static_cast<std::int32_t>(reader.ReadU32());
    bottom = static_cast<std::int32_t>(reader.ReadU32());
}

void CChunkRef::Write(CEnfWriter& writer) const
{
    writer.WriteU16(static_cast<std::uint16_t>(page));
    if (page == kNone)
        return;
    writer.WriteU32(static_cast<std::uint32_t>(left));
    writer.WriteU32(static_cast<std::uint32_t>(right));
    writer.WriteU32(static_cast<std::uint32_t>(top));
    writer.WriteU32(static_cast<std::uint32_t>(bottom));
}

const CChunkRef CRareChunkRef::kAbsent;

void CRareChunkRef::Set(const CChunkRef& ref)
{
    // Equality covers the rectangle too: page -1 with a leftover rectangle differs from kAbsent
    // and stays stored.
    if (ref == kAbsent)
        m_ref.reset();
    else if (m_ref)
        *m_ref = ref;
    else
        m_ref = std::make_unique<CChunkRef>(ref);
}

void CRareChunkRef::Read(CEnfReader& reader)
{
    // Nearly every object has none and reads page -1, which leaves it absent: no copy to make and compare.
    if (!m_ref) {
        const std::size_t at = reader.GetCursor();
        if (static_cast<std::int16_t>(reader.ReadU16()) == CChunkRef::kNone)
            return;
        // Back over the page word, which the full read below takes again.
        reader.SetCursor(at);
    }
    // Page -1 leaves the rectangle as it was, as the plain reference does.
    CChunkRef ref = Get();
    ref.Read(reader);
    Set(ref);
}
