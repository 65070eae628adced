/*
 * Builds a NIFF file in memory as a tree of chunks and turns the finished tree into big-endian
 * bytes. Lists own their member chunks and fixed-form chunks own their tags; adding either raises
 * the sizes of the enclosing chunks too, so a header can be written before its content without
 * measuring it. Failures climb the same parent links to the root.
 */
#include "exchange/NiffChunk.h"

#include "exchange/Rational.h"

tag* chunk::AddTag(std::unique_ptr<tag>)
{
    return nullptr;
}

void chunk::Grow(std::int32_t n)
{
    for (chunk* c = this; c != nullptr; c = c->m_parent)
        c->m_size += n;
}

void chunk::NoteFailure(unsigned messageId)
{
    if (m_parent != nullptr)
        m_parent->NoteFailure(messageId);
}

void chunk::WriteHeader(std::string& out) const
{
    niff::PutLong(out, m_id);
    niff::PutLong(out, static_cast<std::uint32_t>(m_size));
}

void chunk::WritePad(std::string& out) const
{
    if (m_size & 1)
        niff::PutByte(out, 0);
}

finlist::finlist(std::uint32_t listType, std::uint32_t id)
    : chunk(id, 4)
    , m_listType(listType)
{
}

chunk* finlist::Add(std::unique_ptr<chunk> member)
{
    // A member may arrive with content, which its total length already counts; what it gains later
    // reaches this list through the link set here.
    member->m_parent = this;
    const std::int32_t length = member->GetTotalLength();
    m_members.push_back(std::move(member));
    Grow(length);
    return m_members.back().get();
}

void finlist::Write(std::string& out) const
{
    WriteHeader(out);
    niff::PutLong(out, m_listType);
    for (const auto& member : m_members)
        member->Write(out);
    WritePad(out);
}

void CNiffFields::SetByte(std::size_t pos, std::uint8_t value)
{
    m_bytes.at(pos) = value;
}

void CNiffFields::SetShort(std::size_t pos, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    // The last byte goes first because at() checks it: a field that runs over the end throws
    // before a byte is changed.
    m_bytes.at(pos + 1) = static_cast<std::uint8_t>(bits & 0xFF);
    m_bytes[pos] = static_cast<std::uint8_t>(bits >> 8);
}

void CNiffFields::SetLong(std::size_t pos, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Low half first, for the same check: 0x00012345 at 0 stores 23 45 in bytes 2 and 3, then 00
    // 01 in bytes 0 and 1.
    SetShort(pos + 2, static_cast<std::int16_t>(bits & 0xFFFF));
    SetShort(pos, static_cast<std::int16_t>(bits >> 16));
}

bool CNiffFields::SetRational(std::size_t pos, const CRational& value)
{
    (void)m_bytes.at(pos + 3); // the whole field lies inside the block
    if (!value.FitsInShort()) {
        ReportFailure(niff::kMsgFractionTooLarge);
        return false;
    }
    const CRational reduced = value.Reduced();
    SetShort(pos, static_cast<std::int16_t>(reduced.GetNumerator()));
    SetShort(pos + 2, static_cast<std::int16_t>(reduced.GetDenominator()));
    return true;
}

void tag::Write(std::string& out) const
{
    niff::PutByte(out, m_id);
    niff::PutByte(out, GetSize());
    out.append(GetBytes().begin(), GetBytes().end());
    if (GetSize() & 1)
        niff::PutByte(out, 0);
}

void tag::ReportFailure(unsigned messageId)
{
    // Without an owner the first failure waits here until SetOwner hands it on.
    if (m_owner != nullptr)
        m_owner->NoteFailure(messageId);
    else if (m_pendingFailure == 0)
        m_pendingFailure = messageId;
}

void tag::SetOwner(chunk* owner)
{
    m_owner = owner;
    if (m_pendingFailure != 0)
        m_owner->NoteFailure(m_pendingFailure);
}

fixedchunk::fixedchunk(std::uint32_t id, std::size_t fixedLength)
    : chunk(id, static_cast<std::int32_t>(fixedLength))
    , CNiffFields(fixedLength)
{
}

tag* fixedchunk::AddTag(std::unique_ptr<tag> t)
{
    t->SetOwner(this);
    // One data byte adds 2 + 1 + 1 = 4; the sum is even, so the chunk's own padding does not
    // change.
    const std::int32_t length = t->GetTotalLength();
    m_tags.push_back(std::move(t));
    Grow(length);
    return m_tags.back().get();
}

void fixedchunk::Write(std::string& out) const
{
    WriteHeader(out);
    out.append(GetBytes().begin(), GetBytes().end());
    for (const auto& t : m_tags)
        t->Write(out);
    WritePad(out);
}
