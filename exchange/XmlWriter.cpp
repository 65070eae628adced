/*
 * Assembles an XML document in one growing memory block and hands it whole to the file writer.
 * Output passes through AppendBytes or AppendChar, which make room first. The stack of open
 * elements supplies the indentation, the name for the end tag and whether that tag needs its own
 * line. Text and attribute values are decoded and escaped on the way, whereas element names,
 * attribute names and the document type text go out unchanged.
 */
#include "exchange/XmlWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/DataFiles.h"
#include "platform/Codec1252.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Numbers are formatted by std::to_chars, which never consults the process locale: the decimal separator is
// always a point.
std::string FormatInt(std::int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room. to_chars adds no terminating zero, hence the string built up to result.ptr.
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    return std::string(digits, result.ptr);
}

std::string FormatTwoDecimals(double value)
{
    // Room for a sign, 60 digits, the point and two decimals.
    char digits[64];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return "0.00"; // beyond 1e60: no value the exporter writes
    return std::string(digits, result.ptr);
}

bool IsXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

CXmlWriter::CXmlWriter()
    : m_buffer(new char[kBlockSize]())
    , m_capacity(kBlockSize)
{
}

CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::Reserve(std::size_t n)
{
    // The strict comparison keeps the spare byte: an empty 10240-byte block takes 10239 bytes, and
    // an append of 10240 makes it grow to 20480. An append of 30000 to it gives 40240.
    if (m_length + n < m_capacity)
        return;
    // At least one block (or the append's size) more, and at least twice the old size, so that a large document
    // is not copied over and over again as it grows.
    const std::size_t capacity = std::max(m_capacity + std::max(n, kBlockSize), 2 * m_capacity);
    // The deleter carries this flag with the block, because the two kinds of memory are released
    // differently.
    const bool huge = capacity >= kHugePageBytes;
    std::unique_ptr<char[], THugePageAwareDelete> block(
        huge ? reinterpret_cast<char*>(NewHugePageMemory(capacity)) : new char[capacity], THugePageAwareDelete{huge});
    // The old block is still owned here and is freed by the assignment that follows, so a failed
    // allocation leaves the document intact.
    std::memcpy(block.get(), m_buffer.get(), m_length);
    m_buffer = std::move(block);
    m_capacity = capacity;
}

void CXmlWriter::AppendBytes(std::string_view bytes)
{
    // Growing may free the old block, so `bytes` must not point into the document itself.
    Reserve(bytes.size());
    std::memcpy(m_buffer.get() + m_length, bytes.data(), bytes.size());
    m_length += bytes.size();
}

void CXmlWriter::AppendChar(char c)
{
    Reserve(1);
    m_buffer[m_length++] = c;
}

void CXmlWriter::NewLineIndent()
{
    // The break comes before the tag, not after it. A root element after the declaration therefore
    // follows an empty line, and the document ends without a line end.
    AppendBytes(kLineEnd);
    for (std::size_t i = 0; i < m_open.size(); ++i)
        AppendChar('\t');
}

void CXmlWriter::WriteXmlDeclaration(bool standalone)
{
    AppendBytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"");
    AppendBytes(standalone ? "yes" : "no");
    AppendBytes("\"?>");
    AppendBytes(kLineEnd);
}

void CXmlWriter::WriteDoctype(std::string_view text)
{
    AppendBytes("<!DOCTYPE ");
    AppendBytes(text);
    AppendChar('>');
    AppendBytes(kLineEnd);
}

void CXmlWriter::WriteSeparatorComment()
{
    AppendBytes("<!--");
    AppendBytes(kLineEnd);
    AppendBytes(std::string(59, '='));
    AppendBytes(kLineEnd);
    AppendBytes("-->");
    AppendBytes(kLineEnd);
}

void CXmlWriter::OpenElement(std::string_view name, bool empty, bool keepOpen)
{
    // The parent has to know of the child by the time it ends, so that its end tag moves to a new
    // line.
    if (!m_open.empty())
        m_open.back().hasChildren = true;
    // The new element is not on the stack yet, so only its ancestors count as tabs.
    NewLineIndent();
    AppendChar('<');
    AppendBytes(name);
    m_open.push_back({ std::string(name), false, empty, false });
    if (!keepOpen)
        CloseStartTag();
}

void CXmlWriter::WriteAttribute(std::string_view name, std::string_view value)
{
    AppendChar(' ');
    AppendBytes(name);
    AppendBytes("=\"");
    WriteText(value);
    AppendChar('"');
}

void CXmlWriter::WriteIntAttribute(std::string_view name, std::int32_t value)
{
    WriteAttribute(name, FormatInt(value));
}

void CXmlWriter::CloseStartTag()
{
    // After an empty element has left the stack, a repeated call finds its parent, whose start tag
    // is already closed, and does nothing.
    if (m_open.empty() || m_open.back().startTagClosed)
        return;
    ElementRecord& record = m_open.back();
    record.startTagClosed = true;
    if (!record.empty) {
        AppendChar('>');
        return;
    }
    AppendBytes("/>");
    // An empty element leaves the stack here; a later EndElement would end its parent instead.
    m_open.pop_back();
}

void CXmlWriter::WriteText(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The decoder moves `pos` past what it read, which is what ends the loop. A malformed
        // sequence shows up as U+FFFD instead of stopping the text.
        const char32_t c = platform::DecodeUtf8(text, pos);
        WriteEscapedCodePoint(c == platform::kInvalidCodePoint ? char32_t(0xFFFD) : c);
    }
}

void CXmlWriter::WriteEscapedCodePoint(char32_t c)
{
    // Text and attribute values share these rules, so quotes become entities in plain text as
    // well: a<"b" is written as a&lt;&quot;b&quot;.
    switch (c) {
    case U'"':
        AppendBytes("&quot;");
        return;
    case U'&':
        AppendBytes("&amp;");
        return;
    case U'\'':
        AppendBytes("&apos;");
        return;
    case U'<':
        AppendBytes("&lt;");
        return;
    case U'>':
        AppendBytes("&gt;");
        return;
    default:
        break;
    }
    if (!IsXmlChar(c))
        return;
    std::string bytes;
    platform::AppendUtf8(bytes, c);
    AppendBytes(bytes);
}

void CXmlWriter::WriteInt(std::int32_t value)
{
    WriteText(FormatInt(value));
}

void CXmlWriter::EndElement()
{
    if (m_open.empty())
        return;
    // The name is copied out before the record that holds it is removed.
    const std::string endTag = "</" + m_open.back().name + ">";
    const bool hadChildren = m_open.back().hasChildren;
    m_open.pop_back();
    // With the record gone, the tabs match those of the start tag. An element holding only text
    // stays on one line, as in <a>x</a>.
    if (hadChildren)
        NewLineIndent();
    AppendBytes(endTag);
}

void CXmlWriter::WriteTextElement(std::string_view name, std::string_view text)
{
    OpenElement(name, false, false);
    WriteText(text);
    EndElement();
}

void CXmlWriter::WriteIntElement(std::string_view name, std::int32_t value)
{
    WriteTextElement(name, FormatInt(value));
}

void CXmlWriter::WriteDoubleElement(std::string_view name, double value)
{
    WriteTextElement(name, FormatTwoDecimals(value));
}

bool CXmlWriter::Save(const std::string& path, std::string* error) const
{
    // The text is saved as it stands: elements still open get no end tag, and the writer can be
    // filled further afterwards.
    return datafiles::WriteWholeFile(path, GetText(), error);
}
