// The score painter's texts in the document's text styles: text blocks, lyrics and their fillers, page titles
// and headers, staff names; and the guitar-chord entry point.
#include <algorithm>
#include <cmath>

#include "core/textstyles/TextStyles.h"
#include "render/GuitarChordDrawer.h"
#include "render/ScorePainter.h"

namespace {

// Text styles the painter uses by index.
constexpr int kStyleLyric = 1;
constexpr int kStyleTitle = 2;
constexpr int kStyleHeader = 3;
constexpr int kStyleStaffName = 4;

const CETextStyleArray& Styles(const CETextStyleMgr* styles)
{
    static const CETextStyleArray kNone;
    return styles ? *styles : kNone;  // no table: every style index is outside it and throws
}

TTextLines OneLine(const std::string& text, int style)
{
    return TTextLines{{text}, style};
}

}  // namespace

void CScorePainter::DrawStyledLines(int style, const TTextLines& lines, int x, int y, bool centred, double scale,
                                    bool blackWhenPrinting)
{
    TTextLines styled = lines;
    styled.style = style;
    CTextStyleFont font(*m_device, styled, Styles(m_textStyles), scale, centred);
    PushTextColor(m_printMode && blackWhenPrinting ? 0 : font.GetStyle().colour);
    font.DrawLines(x, y);
    PopTextColor(1);
}

void CScorePainter::DrawTextBlock(std::int32_t x, std::int32_t word, const TTextLines& lines)
{
    if (!m_device)
        return;
    // In the colour the calling text block pushed.
    CTextStyleFont font(*m_device, lines, Styles(m_textStyles), m_zoom, false);
    font.DrawLines(DeviceX(x), PosWordToY(word));
}

std::int32_t CScorePainter::GetLyricLineY(std::int32_t word, int line, int raise)
{
    // The height of one lyric line: a one-line empty text in the lyric style.
    const double d = std::abs(CTextStyleFont::ScaleHeight(Styles(m_textStyles).GetAt(kStyleLyric), m_zoom));
    return static_cast<std::int32_t>(PosWordToYExact(word) - (raise * d) / 8 + line * d);
}

void CScorePainter::DrawLyric(std::int32_t x, std::int32_t word, int line, int raise, const std::string& text)
{
    if (!m_device)
        return;
    DrawStyledLines(kStyleLyric, OneLine(text, kStyleLyric), DeviceX(x), GetLyricLineY(word, line, raise), true,
                    m_zoom, true);
}

std::int32_t CScorePainter::MeasureLyric(const std::string& text)
{
    if (!m_device || m_zoom <= 0)
        return 0;
    CTextStyleFont measure(*m_device, OneLine(text, kStyleLyric), Styles(m_textStyles), m_zoom, true);
    return static_cast<std::int32_t>(measure.GetLineWidthAbc(0) * 100.0 / m_zoom);
}

void CScorePainter::DrawLyricFiller(std::int32_t x1, std::int32_t x2, std::int32_t word, int line, int raise,
                                    const std::string& filler, bool onGrid)
{
    if (!m_device)
        return;
    const int y = GetLyricLineY(word, line, raise);
    int a = DeviceX(x1);
    CTextStyleFont measure(*m_device, OneLine(filler, kStyleLyric), Styles(m_textStyles), m_zoom, true);
    const int w = measure.GetLineWidthAbc(0);
    if (w <= 0)
        return;  // an empty filler repeats to nothing
    int b = DeviceX(x2);
    if (onGrid) {
        a += w - a % w;
        b -= b % w;
    }
    const int n = (b - a) / w;
    if (b < a || n < 0)
        return;
    std::string text;
    for (int i = 0; i <= n; ++i)
        text += filler;
    DrawStyledLines(kStyleLyric, OneLine(text, kStyleLyric), a, y, false, m_zoom, true);
}

void CScorePainter::DrawPageTitle(std::int32_t dy, const std::string& text)
{
    const CPainterPage* page = CurrentPagePtr();
    if (!m_device || !page)
        return;
    const std::int32_t cx = (page->left + page->right) / 2;
    const std::int32_t ty = page->top + page->topMargin + dy;
    const TTextLines lines = OneLine(text, kStyleTitle);
    CTextStyleFont font(*m_device, lines, Styles(m_textStyles), m_zoom, false);
    const int x = Scale(cx) - font.GetLineWidth(0) / 2;
    const int y = Scale(ty) - font.GetBlockHeight();  // the block ends at the title's line
    DrawStyledLines(kStyleTitle, lines, x, y, false, m_zoom, false);
}

void CScorePainter::DrawPageHeader(std::int32_t dy, const std::string& text)
{
    const CPainterPage* page = CurrentPagePtr();
    if (!m_device || !page)
        return;
    const std::int32_t ty = page->top + page->topMargin + dy;
    const TTextLines lines = OneLine(text, kStyleHeader);
    CTextStyleFont font(*m_device, lines, Styles(m_textStyles), m_zoom, false);
    const int x = Scale(page->right - page->rightMargin) - font.GetLineWidth(0);  // right-aligned on the margin
    const int y = Scale(ty) - font.GetBlockHeight();
    DrawStyledLines(kStyleHeader, lines, x, y, false, m_zoom, false);
}

void CScorePainter::DrawStaffName(const CPageStaff* staff, const std::string& text, std::int32_t dx, bool small)
{
    if (!m_device)
        return;
    SelectStaff(staff);
    const CPainterPage* page = CurrentPagePtr();
    if (!page)
        return;
    const CPainterStaff& geometry = CurrentStaff();
    double scale = small ? m_zoom * 0.75 : m_zoom;
    const TTextLines lines = OneLine(text, kStyleStaffName);
    // The name stands left of the staff with three staff spaces to spare (room for a brace of the staff's group);
    // where the row leaves too little room it moves left into the margin (never past the page's edge), so that
    // it never runs into the clef or the brace. A name longer than all the room there is (a long track name of a
    // MIDI file) is written smaller, down to a third of its size.
    const int staffLeft = Scale(geometry.xOrigin) - 3 * geometry.spacing;
    const int room = staffLeft - Scale(page->left);
    const int width = CTextStyleFont(*m_device, lines, Styles(m_textStyles), scale, false).GetMaxLineWidth();
    if (width > room && room > 0)
        scale *= std::max(1.0 / 3, static_cast<double>(room) / width * 0.95);
    CTextStyleFont font(*m_device, lines, Styles(m_textStyles), scale, false);
    const int x = std::max(Scale(page->left), std::min(Scale(page->left + dx), staffLeft - font.GetMaxLineWidth()));
    // The block is centred on the staff.
    const int y = ((geometry.lineCount - 1) * geometry.spacing + 2 * geometry.top) / 2 - font.GetBlockHeight() / 2;
    DrawStyledLines(kStyleStaffName, lines, x, y, false, scale, false);
}

void CScorePainter::DrawGuitarChord(std::int32_t x, std::int32_t word, int scale, CGuitarChordChunkDrawer& drawer,
                                    std::uint32_t flags, int kind)
{
    if (!m_device)
        return;
    const COLORREF colour = PickColour(-1, flags, 0);
    drawer.Draw(*m_device, DeviceX(x), PosWordToY(word), scale, m_zoom, nullptr, nullptr, colour, colour, flags,
                kind);
}
