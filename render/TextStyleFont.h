#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QFont>
#include <QString>

#include "render/PaintDevice.h"

class CETextStyleArray;
struct tagETextStyle;

// The lines of a text and the index of its text style: what the text drawers need of a text block or of a
// lyric syllable (a one-line block). Lines are UTF-8.
struct TTextLines {
    std::vector<std::string> lines;
    std::int32_t style = 0;
};

// A font made from one text style of the document, scaled to a zoom and bound to a paint device and to a block
// of text lines: it measures the lines, finds the character under a point and draws the lines, the caret and
// the selection of in-place text editing. Built on the stack for one drawing or measuring step; it keeps
// pointers to the device, the lines and the style table (none owned), which must outlive it. Each character's
// width is measured once, on first use, and every later measurement is a table sum.
class CTextStyleFont {
public:
    // The style is the lines' style index in `styles`; an index outside the table throws std::invalid_argument,
    // and the caller's drawing is abandoned.
    CTextStyleFont(IPaintDevice& device, const TTextLines& lines, const CETextStyleArray& styles, double zoom,
                   bool centred);

    // A style's font height at a zoom: trunc(height × 127 × zoom × 0.0075) (a style height is in pixels at 96 per
    // inch; this gives page units times the zoom), negative for a character height.
    static std::int32_t ScaleHeight(const tagETextStyle& style, double zoom);
    // The style's height scaled: trunc(height × 127 × zoom × 0.0075), negative for a character height.
    std::int32_t GetScaledHeight() const { return m_scaledHeight; }
    // The height of one line, H = |scaled height|.
    std::int32_t GetLineHeight() const;
    const QFont& GetFont() const { return m_font; }
    const tagETextStyle& GetStyle() const { return *m_style; }

    std::int32_t GetBlockHeight() const;
    // Writes the lines in the device's text colour with the block's top at y: line i ends on y + H × (i + 1);
    // centred on x or starting at x.
    void DrawLines(int x, int y);
    std::int32_t GetLineWidth(int line) const;
    std::int32_t GetMaxLineWidth() const;
    void LoadCharWidths();
    // The summed widths of the first min(count, length) characters of the line (clamped to the last line).
    std::int32_t GetPrefixWidth(int line, int count);
    std::int32_t GetLineWidthAbc(int line);
    std::int32_t GetMaxLineWidthAbc();
    // The line and the character under (x, y), relative to the block's top left: -1 for x <= 0, the line's
    // length beyond its end.
    void HitTest(int x, int y, int& index, int& line);
    // The caret before `column` of `line`: two one-unit lines from the baseline band's bottom up; drawn in black
    // as part of the editor's overlay, which is repainted instead of drawn twice.
    void DrawCaret(int x, int y, int line, int column);
    // The selection from (startColumn, startLine) to (endColumn, endLine) as bands of rectangles in the device's
    // pen and brush.
    void DrawSelection(IPaintDevice& device, int x, int y, int startColumn, int startLine, int endColumn,
                       int endLine);

private:
    static std::array<std::int32_t, 256> MakeUnmeasuredWidths()
    {
        std::array<std::int32_t, 256> widths;
        widths.fill(-1);
        return widths;
    }
    const QString& Line(int line) const;
    std::int32_t CharWidth(char32_t character);
    // The bottom of the band of a line: y + H / 10 + H × (line + 1).
    int BandBottom(int y, int line) const;

    IPaintDevice& m_device;                // not owned
    const tagETextStyle* m_style;          // not owned
    std::vector<QString> m_lines;
    QFont m_font;
    std::int32_t m_scaledHeight = 0;
    bool m_centred = false;
    bool m_widthsLoaded = false;
    std::array<std::int32_t, 256> m_widths = MakeUnmeasuredWidths();  // -1: not measured yet
    std::map<char32_t, std::int32_t> m_otherWidths;
};
