#pragma once

#include <cstdint>
#include <string>

#include "render/TextStyleFont.h"

class CEnfReader;
class CEnfWriter;

// The lines of a text block and the index of its text style, with the line edits of in-place typing and the
// form in which a score file stores them. Lyrics and text measuring use it as a one-line block.
class CTextLines : public TTextLines {
public:
    // One empty line in style 0.
    CTextLines();
    // One line with the text in the given style.
    CTextLines(std::string text, std::int32_t style);

    int GetLineCount() const { return static_cast<int>(lines.size()); }
    // Deletes the character whose UTF-8 form starts at byte `position` of line `line`; nothing outside the text.
    void DeleteChar(int position, int line);
    // Line `line` keeps its first `position` bytes and a new line after it takes the rest.
    void SplitLine(int position, int line);
    // Appends the line after `line` to it; nothing for the last line.
    void JoinWithNextLine(int line);
    // True when every line is empty, and when there is no line.
    bool IsEmpty() const;

    // Style (2 bytes), line count (2 bytes), the lines as strings. Read stops at a damaged record.
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const;

    bool operator==(const CTextLines& other) const { return lines == other.lines && style == other.style; }
};
