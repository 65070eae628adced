/*
 * Holds a text block as UTF-8 lines with a style number, and deletes characters, splits and joins
 * lines in it. Positions are byte offsets, not character counts. A line index out of range or a
 * negative position leaves the block unchanged. Read and Write share the order style, line count,
 * lines.
 */
#include "notation/TextLines.h"

#include <algorithm>
#include <utility>

#include "core/EnfStream.h"

CTextLines::CTextLines()
{
    lines.emplace_back();
}

CTextLines::CTextLines(std::string text, std::int32_t style)
{
    lines.push_back(std::move(text));
    this->style = style;
}

void CTextLines::DeleteChar(int position, int line)
{
    if (line < 0 || line >= GetLineCount() || position < 0)
        return;
    std::string& text = lines[static_cast<std::size_t>(line)];
    const auto at = static_cast<std::size_t>(position);
    if (at >= text.size())
        return;
    // The whole character: its lead byte and the continuation bytes of its UTF-8 form.
    std::size_t end = at + 1;
    // Continuation bytes have 10 as their top bits. For the bytes C3 A9, A9 & C0 is 80, so both go
    // together.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    text.erase(at, end - at);
}

void CTextLines::SplitLine(int position, int line)
{
    if (line < 0 || line >= GetLineCount() || position < 0)
        return;
    std::string& text = lines[static_cast<std::size_t>(line)];
    // A position past the end counts as the end and gives an empty new line.
    const std::size_t at = std::min(static_cast<std::size_t>(position), text.size());
    std::string rest = text.substr(at);
    text.resize(at);
    // Inserting may move the strings, so the reference text must not be used after this.
    lines.insert(lines.begin() + line + 1, std::move(rest));
}

void CTextLines::JoinWithNextLine(int line)
{
    if (line < 0 || line + 1 >= GetLineCount())
        return;
    lines[static_cast<std::size_t>(line)] += lines[static_cast<std::size_t>(line) + 1];
    lines.erase(lines.begin() + line + 1);
}

bool CTextLines::IsEmpty() const
{
    for (const std::string& line : lines) {
        if (!line.empty())
            return false;
    }
    return true;
}

void CTextLines::Read(CEnfReader& reader)
{
    style = reader.ReadU16();
    const int count = reader.ReadU16();
    lines.clear();
    // Stops at a failed read, so fewer lines than stated may result. A count of 0 leaves no line
    // at all, unlike the constructors.
    for (int i = 0; i < count && !reader.HasFailed(); ++i)
        lines.push_back(reader.ReadStdString());
}

void CTextLines::Write(CEnfWriter& writer) const
{
    writer.WriteU16(static_cast<std::uint16_t>(style));
    writer.WriteU16(static_cast<std::uint16_t>(lines.size()));
    for (const std::string& line : lines)
        writer.WriteStdString(line);
}
