/*
 * Turns one text style and its lines into a scaled font, then measures, draws and hit-tests the
 * block with it. The constructor fixes the font and the scaled height, and the later methods take
 * their vertical steps from that height. Widths come in two forms: a whole line measured at once,
 * or a sum of rounded single-character widths cached on demand. Caret, selection and hit test
 * share the summed form, so their columns agree with each other.
 */
#include "render/TextStyleFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/textstyles/TextStyles.h"
#include "render/ScorePainter.h"
#include "core/DesktopUtils.h"

// Keeps a pointer into the style array, so the array must outlive this object and not move its
// elements.
CTextStyleFont::CTextStyleFont(IPaintDevice& device, const TTextLines& lines, const CETextStyleArray& styles,
                               double zoom, bool centred)
    : m_device(device), m_style(&styles.GetAt(lines.style)), m_centred(centred)
{
    for (const std::string& line : lines.lines)
        m_lines.push_back(QString::fromStdString(line));
    const TLogFont& record = m_style->font;
    m_scaledHeight = ScaleHeight(*m_style, zoom);
    m_font.setFamily(QString::fromStdString(ResolveFontFamily(record.faceName)));
    m_font.setWeight(record.weight >= 700 ? QFont::Bold : QFont::Normal);
    m_font.setItalic(record.italic != 0);
    // Family, weight and slant must be set before this point, because the cell-height conversion
    // is given the font.
    m_font.setUnderline(record.underline != 0);
    // A negative height is the characters' height, the pixel size itself; a positive one the cell's.
    if (m_scaledHeight > 0)
        m_font.setPixelSize(PixelSizeForCellHeight(m_font, m_scaledHeight));
    else
        m_font.setPixelSize(std::max(1, GetLineHeight()));
    m_font.setKerning(false);
}

// The sign survives scaling, since the constructor chooses between cell and character height by
// it. Height -100 at zoom 1 gives -95.25, which the cast cuts to -95.
std::int32_t CTextStyleFont::ScaleHeight(const tagETextStyle& style, double zoom)
{
    // In floating point: a height times 127 leaves 32 bits from 16.9 million on. Readers hold a style's height
    // far below that; the zoom could still carry the result past the 32 bits it is kept in.
    const double scaled = style.font.height * 127.0 * zoom * 0.0075;
    return static_cast<std::int32_t>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

std::int32_t CTextStyleFont::GetLineHeight() const
{
    return std::abs(m_scaledHeight);
}

// An index out of range yields the nearest line; the static empty string keeps the returned
// reference valid when there are no lines.
const QString& CTextStyleFont::Line(int line) const
{
    static const QString kEmpty;
    if (m_lines.empty())
        return kEmpty;
    return m_lines[static_cast<std::size_t>(std::clamp(line, 0, static_cast<int>(m_lines.size()) - 1))];
}

int CTextStyleFont::BandBottom(int y, int line) const
{
    const int h = GetLineHeight();
    return y + h / 10 + h * (line + 1);
}

std::int32_t CTextStyleFont::GetBlockHeight() const
{
    return static_cast<std::int32_t>(m_lines.size()) * GetLineHeight();
}

void CTextStyleFont::DrawLines(int x, int y)
{
    const int h = GetLineHeight();
    const int descent = static_cast<int>(std::lround(m_device.FontDescent(m_font)));
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int bottom = y + h * static_cast<int>(i + 1);
        // When centred, x is the middle of each line rather than its left edge.
        int left = x;
        if (m_centred)
            left = x - static_cast<int>(std::lround(m_device.TextAdvance(m_font, m_lines[i]) / 2));
        // The text is placed by its baseline, so the descent is taken off the cell's bottom.
        m_device.DrawText(left, bottom - descent, m_font, m_lines[i]);
    }
}

std::int32_t CTextStyleFont::GetLineWidth(int line) const
{
    if (m_lines.empty())
        return 0;
    return static_cast<std::int32_t>(std::lround(m_device.TextAdvance(m_font, Line(line))));
}

std::int32_t CTextStyleFont::GetMaxLineWidth() const
{
    std::int32_t widest = 0;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        widest = std::max(widest, GetLineWidth(i));
    return widest;
}

// Fills the table in one pass; afterwards CharWidth returns its entries without measuring.
void CTextStyleFont::LoadCharWidths()
{
    for (int c = 0; c < 256; ++c)
        m_widths[static_cast<std::size_t>(c)] =
            static_cast<std::int32_t>(std::lround(m_device.TextAdvance(m_font, QString(QChar(c)))));
    m_widthsLoaded = true;
}

std::int32_t CTextStyleFont::CharWidth(char32_t character)
{
    if (character < 256) {
        // Measured on first use, each character alone: a syllable needs a few of the 256.
        std::int32_t& width = m_widths[character];
        // A negative entry means not yet measured.
        if (!m_widthsLoaded && width < 0)
            width = static_cast<std::int32_t>(std::lround(m_device.TextAdvance(m_font, QString(QChar(character)))));
        return width;
    }
    // Characters beyond the table are measured once each.
    const auto found = m_otherWidths.find(character);
    if (found != m_otherWidths.end())
        return found->second;
    const std::int32_t width = static_cast<std::int32_t>(
        std::lround(m_device.TextAdvance(m_font, QString::fromUcs4(&character, 1))));
    m_otherWidths.emplace(character, width);
    return width;
}

// Counts whole code points, not UTF-16 units. A count past the end gives the full line, zero or
// less gives 0. Rounding per character can differ from GetLineWidth: two advances of 5.4 sum to 10
// here, but 10.8 rounds to 11 there.
std::int32_t CTextStyleFont::GetPrefixWidth(int line, int count)
{
    const QString& text = Line(line);
    std::int32_t sum = 0;
    int n = 0;
    for (char32_t character : text.toUcs4()) {
        if (n++ >= count)
            break;
        sum += CharWidth(character);
    }
    return sum;
}

std::int32_t CTextStyleFont::GetLineWidthAbc(int line)
{
    return GetPrefixWidth(line, static_cast<int>(Line(line).toUcs4().size()));
}

std::int32_t CTextStyleFont::GetMaxLineWidthAbc()
{
    std::int32_t widest = 0;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        widest = std::max(widest, GetLineWidthAbc(i));
    return widest;
}

// Takes x and y relative to the block's top left corner. With widths 10 and 10, x 15 gives index
// 1; x of 0 or less gives -1, and x beyond the text gives its length. The line returned is not
// limited to the existing ones, although the text measured is.
void CTextStyleFont::HitTest(int x, int y, int& index, int& line)
{
    const int h = GetLineHeight();
    line = h > 0 ? y / h : 0;
    const QList<uint> text = Line(line).toUcs4();
    index = -1;
    std::int32_t sum = 0;
    while (sum < x) {
        ++index;
        if (index >= static_cast<int>(text.size()))
            break;
        sum += CharWidth(text[index]);
    }
}

// Draws two adjacent vertical strokes, at the column's edge and one pixel before it, then restores
// the device's pen.
void CTextStyleFont::DrawCaret(int x, int y, int line, int column)
{
    const int h = GetLineHeight();
    const int cx = x + GetPrefixWidth(line, column) - 1;
    const int cy = y + h / 10 + h * (line + 1);
    const TPen saved = m_device.GetPen();
    m_device.SetPen({0, 0, kPenSolid});
    m_device.DrawLine(QPoint(cx, cy), QPoint(cx, cy - h - h / 5));
    m_device.DrawLine(QPoint(cx + 1, cy), QPoint(cx + 1, cy - h - h / 5));
    m_device.SetPen(saved);
}

// Expects the start at or before the end. Widths still come from the font's own device, while the
// rectangles go to the one passed in.
void CTextStyleFont::DrawSelection(IPaintDevice& device, int x, int y, int startColumn, int startLine,
                                   int endColumn, int endLine)
{
    const int h = GetLineHeight();
    const int left = x - 1;
    const auto band = [&](int line, int from, int to) {
        const int bottom = BandBottom(y, line);
        device.DrawRectangle(left + from, bottom - h - h / 5, left + to, bottom);
    };
    // Larger than any line's length, so GetPrefixWidth runs to the end of the line.
    constexpr int kWholeLine = 0x7FFFFFFF;
    if (startLine == endLine) {
        band(startLine, GetPrefixWidth(startLine, startColumn), GetPrefixWidth(startLine, endColumn));
        return;
    }
    band(startLine, GetPrefixWidth(startLine, startColumn), GetPrefixWidth(startLine, kWholeLine));
    for (int line = startLine + 1; line < endLine; ++line)
        band(line, 0, GetPrefixWidth(line, kWholeLine));
    band(endLine, 0, GetPrefixWidth(endLine, endColumn));
}
