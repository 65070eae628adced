/*
 * Builds and writes the table chunks and the single-text chunks. Texts pass through FileText
 * first, so lookups, offsets and sizes all count file bytes rather than UTF-8 bytes. Storing a
 * text ends in Resize, which brings the chunk and its parent up to date at once. Sizes must be
 * right by the time Write runs, because it puts the header out ahead of the content.
 */
#include "exchange/NiffTableChunks.h"

#include <limits>
#include <new>

#include "platform/Codec1252.h"

namespace {

// Size change of a chunk from `before` to `after` content bytes, with the pad byte of its list: the chunk and its
// ancestors take the content, the list and its ancestors the change of the pad byte.
void Resize(chunk& c, std::int32_t before, std::int32_t after)
{
    c.Grow(after - before);
    // Going from 3 to 6 content bytes gives the chunk 3 more, and the parent a further -1 because
    // the pad byte is no longer needed.
    if (c.GetParent() != nullptr)
        c.GetParent()->Grow((after & 1) - (before & 1));
}

} // namespace

chk_LengthTableBase::chk_LengthTableBase(bool longForms)
    : chunk(niff::FourCC("clt "), niff::kChunkLengthTableSize)
    , m_longForms(longForms)
{
}

void chk_LengthTableBase::Write(std::string& out) const
{
    WriteHeader(out);
    for (const niff::ChunkLength& entry : niff::kChunkLengths) {
        niff::PutLong(out, entry.id);
        niff::PutLong(out, static_cast<std::uint32_t>(m_longForms ? entry.longForm : entry.shortForm));
    }
}

std::string chk_StringTbl::FileText(std::string_view text)
{
    return platform::ToWindows1252(text.substr(0, text.find('\0')));
}

std::int32_t chk_StringTbl::FindFileText(std::string_view bytes) const
{
    const auto found = m_offsets.find(std::string(bytes));
    return found == m_offsets.end() ? -1 : found->second;
}

std::int32_t chk_StringTbl::FindString(std::string_view text) const
{
    return FindFileText(FileText(text));
}

std::int32_t chk_StringTbl::AddString(std::string_view text, bool longForms)
{
    constexpr std::int32_t kLastShortOffset = std::numeric_limits<std::int16_t>::max();
    std::string bytes = FileText(text);
    const std::int32_t found = FindFileText(bytes);
    if (found >= 0)
        return found;
    // The content so far is the stored texts with their zero bytes, so its size is where the next
    // text begins.
    const std::int32_t offset = GetSize();
    const auto length = static_cast<std::int64_t>(bytes.size()) + 1;
    // Only the start of a text has to fit the short form: offset 32767 is accepted however long
    // the text is, 32768 is refused.
    if ((!longForms && offset > kLastShortOffset) || offset + length > std::numeric_limits<std::int32_t>::max()) {
        NoteFailure(niff::kMsgStringTableFull);
        return niff::kNoText;
    }
    try {
        m_texts.push_back(bytes);
        m_offsets.emplace(std::move(bytes), offset);
    } catch (const std::bad_alloc&) {
        // If the map insertion throws, the vector already holds the text; removing it keeps both
        // containers in step. If push_back itself threw, the counts are equal and nothing is
        // removed.
        if (m_texts.size() > m_offsets.size())
            m_texts.pop_back();
        NoteFailure(niff::kMsgOutOfMemory);
        return niff::kNoText;
    }
    // The size changes only after both containers hold the text, so a failed addition leaves it
    // alone. A first text of two bytes takes offset 0 and the next one starts at 3.
    Resize(*this, offset, offset + static_cast<std::int32_t>(length));
    return offset;
}

void chk_StringTbl::Write(std::string& out) const
{
    WriteHeader(out);
    for (const std::string& text : m_texts) {
        out += text;
        niff::PutByte(out, 0);
    }
    WritePad(out);
}

void chk_RiffInfoBase::SetText(std::string_view text)
{
    const std::int32_t before = GetSize();
    m_text = chk_StringTbl::FileText(text);
    Resize(*this, before, static_cast<std::int32_t>(m_text.size()) + 1);
}

void chk_RiffInfoBase::Write(std::string& out) const
{
    WriteHeader(out);
    out += m_text;
    niff::PutByte(out, 0);
    WritePad(out);
}
