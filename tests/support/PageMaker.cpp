/*
 * Builds synthetic score pages: callers add staves, barlines, heads, glyphs and texts in level
 * coordinates, and Draw turns them into a bilevel image together with the truth of where they
 * landed. A stave has to exist before a barline, bracket or ossia that reads its geometry. Draw
 * tilts the page about its centre, sending rectangles straight to an ink mask and glyphs and text
 * through a Qt picture whose dark pixels are merged into that mask. Line noise and random flips
 * share one seeded generator, so their order matters.
 */
#include "tests/support/PageMaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "render/GlyphTable.h"

namespace testsupport {

namespace {

constexpr double kStemLength = 3.5;     // stems reach an octave from the head, in staff spaces
constexpr double kStemThickness = 0.12; // Bravura's engraving default, in staff spaces

// The turn about the page centre, in pixel-index space.
struct TTurn {
    double cx, cy, c, s;
    // Pixel centres have whole-number coordinates here, hence width - 1: a page 5 pixels wide
    // turns about column 2.
    TTurn(int width, int height, double degrees)
        : cx((width - 1) / 2.0), cy((height - 1) / 2.0), c(std::cos(degrees * std::numbers::pi / 180)),
          s(std::sin(degrees * std::numbers::pi / 180))
    {
    }
    // As y runs downward, a positive angle turns clockwise on the page: at 90 degrees the point
    // one pixel right of the centre goes to one pixel below it.
    void Forward(double x, double y, double& xo, double& yo) const
    {
        xo = cx + (x - cx) * c - (y - cy) * s;
        yo = cy + (x - cx) * s + (y - cy) * c;
    }
    // The inverse of Forward, with the signs of the sine swapped; it leads from a page pixel back
    // to level coordinates.
    void Back(double x, double y, double& xo, double& yo) const
    {
        xo = cx + (x - cx) * c + (y - cy) * s;
        yo = cy - (x - cx) * s + (y - cy) * c;
    }
};

// The ink of the page, one byte per pixel.
class CInkMask {
public:
    CInkMask(int width, int height, const TTurn& turn)
        : m_width(width), m_height(height), m_turn(turn), m_ink(static_cast<std::size_t>(width) * height, 0)
    {
    }
    // Inks the pixels whose centres lie in the turned rectangle [left, right) x [top, bottom).
    void FillRect(double left, double top, double right, double bottom)
    {
        // An empty or reversed rectangle leaves no ink.
        if (right <= left || bottom <= top)
            return;
        double xs[4], ys[4];
        m_turn.Forward(left, top, xs[0], ys[0]);
        m_turn.Forward(right, top, xs[1], ys[1]);
        m_turn.Forward(left, bottom, xs[2], ys[2]);
        m_turn.Forward(right, bottom, xs[3], ys[3]);
        // The box round the turned corners, clipped to the page, limits the search. It may hold
        // pixels outside the rectangle, which the test in the loop rejects; a rectangle wholly off
        // the page gives an empty range.
        const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
        const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double lx = 0, ly = 0;
                // Each candidate pixel is turned back and tested in level space, because turning
                // the rectangle's own pixels forward would leave holes through rounding.
                m_turn.Back(x, y, lx, ly);
                // The half-open test lets rectangles that share an edge meet without a gap or a
                // doubled column: on a level page, left 10 and right 12 ink columns 10 and 11.
                if (lx >= left && lx < right && ly >= top && ly < bottom)
                    m_ink[Index(x, y)] = 1;
            }
    }
    // Neither Set nor At checks its range, so callers must stay within the page.
    void Set(int x, int y, bool ink) { m_ink[Index(x, y)] = ink ? 1 : 0; }
    bool At(int x, int y) const { return m_ink[Index(x, y)] != 0; }

private:
    // The row is widened before the multiplication, so the product is not computed in int.
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * m_width + x; }
    int m_width, m_height;
    // Held by reference, so the turn must outlive the mask; Draw declares it first.
    const TTurn& m_turn;
    std::vector<std::uint8_t> m_ink;
};

// The head glyph's box in staff spaces (x from the glyph origin, y upward from the baseline, which runs through the
// head's middle).
QRectF HeadBox()
{
    const CMusicFont& font = CMusicFont::Instance();
    const QRectF box = font.IsLoaded() ? font.GetNamedBox("noteheadBlack") : QRectF();
    // Without the font, or without a box for the glyph, a head 1.18 spaces wide and one space high
    // stands in, so that stems and centres can still be computed.
    return box.isNull() ? QRectF(QPointF(0, -0.5), QPointF(1.18, 0.5)) : box;
}

}  // namespace

// Answers the height at which the tilted line crosses page column x, which differs from turning
// the level point at x. The ends of the stave are not considered, so an x beyond them gives the
// line extended. At a tilt of 1 degree the line lies about 17.5 pixels lower 1000 pixels further
// right.
double TPageTruth::LineY(int stave, int line, double x) const
{
    const TTurn turn(width, height, tiltDegrees);
    const double yc = staves[static_cast<std::size_t>(stave)].LineCentre(line);
    // A level line y = yc turned: y = cy + (yc - cy) / cos + (x - cx) · tan.
    return turn.cy + (yc - turn.cy) / turn.c + (x - turn.cx) * turn.s / turn.c;
}

void TPageTruth::LineEnds(int stave, int line, double& xLeft, double& yLeft, double& xRight, double& yRight) const
{
    const TStaveSpec& spec = staves[static_cast<std::size_t>(stave)];
    Turn(spec.left, spec.LineCentre(line), xLeft, yLeft);
    // The stave covers [left, right), so its last inked column is right - 1.
    Turn(spec.right - 1, spec.LineCentre(line), xRight, yRight);
}

void TPageTruth::Turn(double x, double y, double& xOut, double& yOut) const
{
    TTurn(width, height, tiltDegrees).Forward(x, y, xOut, yOut);
}

CPageMaker::CPageMaker(int width, int height, int dpi) : m_width(width), m_height(height), m_dpi(dpi) {}

// Sizes follow from the resolution: 300 dpi gives 2481 x 3507 pixels, an interline of 21, and
// staff lines and barlines 3 pixels thick. Every stave gets four measures of equal width, with the
// heads spread inside them.
CPageMaker CPageMaker::A4(int dpi, int staves, int perSystem, int headsPerMeasure)
{
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.69 * dpi)), dpi);
    const double interline = std::round(0.07 * dpi);
    const double thickness = std::max(1.0, std::round(interline * 0.13));
    const double barThickness = std::max(1.0, std::round(interline * 0.16));
    const double left = 0.6 * dpi, right = maker.m_width - 0.6 * dpi;
    const double top = 0.8 * dpi, usable = maker.m_height - 1.6 * dpi;
    // Stave tops are spaced evenly over the usable height; a page without staves must not divide
    // by zero.
    const double pitch = staves > 0 ? usable / staves : 0;
    for (int i = 0; i < staves; ++i)
        maker.AddStave({left, right, std::round(top + i * pitch), interline, thickness, 5});
    // The loop below advances by this number and would not end with zero.
    perSystem = std::max(perSystem, 1);
    for (int first = 0; first < staves; first += perSystem) {
        // The last system may be shorter: 10 staves at 4 to a system give staves 0-3, 4-7 and 8-9.
        const int last = std::min(first + perSystem, staves) - 1;
        if (last > first)
            maker.JoinSystem(first, last, barThickness);
        // AddBarline takes the middle of the stroke, so the fourth barline moves left by half its
        // thickness to end flush with the staff.
        for (int bar = 1; bar <= 4; ++bar)
            maker.AddBarline(first, last, left + bar * (right - left) / 4 - (bar == 4 ? barThickness / 2 : 0),
                             barThickness);
    }
    for (int stave = 0; stave < staves; ++stave)
        for (int bar = 0; bar < 4; ++bar)
            for (int h = 0; h < headsPerMeasure; ++h) {
                // The heads cut the measure into headsPerMeasure + 1 equal parts and so keep off
                // the barlines: three heads stand at 1/4, 1/2 and 3/4.
                const double x = left + (bar + (h + 1.0) / (headsPerMeasure + 1)) * (right - left) / 4;
                // A fixed pattern spreads the heads from the top line (0) to the bottom line (8):
                // stave 1, bar 2, head 1 gives 15 % 9 = 6. Heads above the middle line get a stem
                // down, the others a stem up.
                const int step = (stave * 3 + bar * 5 + h * 2) % 9;
                maker.AddHead(stave, x, step, step < 4 ? -1 : 1);
            }
    return maker;
}

CPageMaker CPageMaker::A4BarlineStyles(int dpi, int systems, int perSystem, bool choir)
{
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.69 * dpi)), dpi);
    const double interline = std::round(0.07 * dpi);
    const double thickness = std::max(1.0, std::round(interline * 0.13));
    const double left = 0.6 * dpi, right = maker.m_width - 0.6 * dpi, width = right - left;
    perSystem = std::max(perSystem, 1);
    // A whole number of systems, which is why the last stave of a system needs no clamping below.
    const int staves = systems * perSystem;
    const double pitch = staves > 0 ? (maker.m_height - 1.6 * dpi) / staves : 0;
    for (int i = 0; i < staves; ++i)
        maker.AddStave({left, right, std::round(0.8 * dpi + i * pitch), interline, thickness, 5});
    const double thin = std::max(1.0, std::round(interline * 0.16));
    // Must match the strokes and gap that AddStyledBarline uses for kFinal, so that the last
    // barline ends at the staff's right edge. With an interline of 21 it is 3 + 8 + 11 = 22
    // pixels.
    const double finalWidth = thin + std::round(interline * 0.4) + std::round(interline * 0.5);
    for (int first = 0; first < staves; first += perSystem) {
        const int last = first + perSystem - 1;
        if (last > first)
            maker.JoinSystem(first, last, thin);
        maker.AddStyledBarline(first, last, std::round(left + 0.25 * width), EBarStyle::kStartRepeat, choir);
        maker.AddStyledBarline(first, last, std::round(left + 0.45 * width), EBarStyle::kDouble, choir);
        maker.AddStyledBarline(first, last, std::round(left + 0.6 * width), EBarStyle::kEndRepeat, choir);
        maker.AddStyledBarline(first, last, std::round(left + 0.8 * width), EBarStyle::kSingle, choir);
        maker.AddStyledBarline(first, last, right - finalWidth, EBarStyle::kFinal, choir);
    }
    return maker;
}

// Line and barline thickness are fixed at 2 and 3 pixels whatever the resolution. At least one
// stave is needed, since the joining line reads stave 0 even for a lone stave.
CPageMaker CPageMaker::OneSystem(int width, int height, int dpi, int staves, double top, double pitch, int measures)
{
    CPageMaker maker(width, height, dpi);
    const double left = 0.6 * dpi, right = width - 0.6 * dpi;
    for (int s = 0; s < staves; ++s)
        maker.AddStave({left, right, std::round(top + s * pitch), std::round(0.07 * dpi), 2, 5});
    maker.JoinSystem(0, staves - 1, 3);
    const double measure = (right - left) / measures;
    // Barlines stand between measures and not at the staff's end: four measures get three.
    for (int bar = 1; bar < measures; ++bar)
        maker.AddBarline(0, staves - 1, left + bar * measure, 3);
    return maker;
}

// The answer is the index the other adders take. Staves are appended and not removed here, so it
// stays valid.
int CPageMaker::AddStave(const TStaveSpec& stave)
{
    m_staves.push_back(stave);
    return static_cast<int>(m_staves.size()) - 1;
}

// Draws the line at the left edge from the top of the first stave's ink to the bottom of the last
// one's. It is plain ink and does not enter the barline truth.
void CPageMaker::JoinSystem(int firstStave, int lastStave, double thickness)
{
    const TStaveSpec& first = m_staves[static_cast<std::size_t>(firstStave)];
    const TStaveSpec& last = m_staves[static_cast<std::size_t>(lastStave)];
    AddRect(first.left, first.top - first.thickness / 2, first.left + thickness,
            last.LineCentre(last.lines - 1) + last.thickness / 2);
}

// Here x is the middle of the stroke, whereas AddStyledBarline takes the left edge of its first
// stroke.
void CPageMaker::AddBarline(int firstStave, int lastStave, double x, double thickness)
{
    const TStaveSpec& first = m_staves[static_cast<std::size_t>(firstStave)];
    const TStaveSpec& last = m_staves[static_cast<std::size_t>(lastStave)];
    const double left = x - thickness / 2, right = x + thickness / 2;
    const double top = first.top - first.thickness / 2;
    const double bottom = last.LineCentre(last.lines - 1) + last.thickness / 2;
    AddRect(left, top, right, bottom);
    // The turned extent is filled in when the page is drawn; keep the level one until then.
    m_barlines.push_back({firstStave, lastStave, left, right});
}

void CPageMaker::AddStyledBarline(int firstStave, int lastStave, double x, EBarStyle style, bool choir)
{
    // In choir style the barline does not cross the space between staves, so each stave gets its
    // own, with a truth entry of its own. Passing false ends the recursion.
    if (choir && lastStave > firstStave) {
        for (int s = firstStave; s <= lastStave; ++s)
            AddStyledBarline(s, s, x, style, false);
        return;
    }
    const TStaveSpec& first = m_staves[static_cast<std::size_t>(firstStave)];
    const TStaveSpec& last = m_staves[static_cast<std::size_t>(lastStave)];
    // The first stave's interline sets the sizes of strokes, gaps and dots for the whole barline.
    const double sp = first.interline;
    const double thin = std::max(1.0, std::round(sp * 0.16)), thick = std::round(sp * 0.5);
    const double gap = std::round(sp * 0.4), dot = std::round(sp * 0.5), dotGap = std::round(sp * 0.25);
    const double top = first.top - first.thickness / 2;
    const double bottom = last.LineCentre(last.lines - 1) + last.thickness / 2;
    std::vector<double> widths;
    bool dotsLeft = false, dotsRight = false;
    switch (style) {
    case EBarStyle::kSingle: widths = {thin}; break;
    case EBarStyle::kDouble: widths = {thin, thin}; break;
    case EBarStyle::kFinal: widths = {thin, thick}; break;
    case EBarStyle::kStartRepeat: widths = {thick, thin}; dotsRight = true; break;
    case EBarStyle::kEndRepeat: widths = {thin, thick}; dotsLeft = true; break;
    case EBarStyle::kThinThickThin: widths = {thin, thick, thin}; dotsLeft = dotsRight = true; break;
    }
    double at = x;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        AddRect(at, top, at + widths[i], bottom);
        // No gap follows the last stroke, so `at` ends on the right edge of the group. For kFinal
        // at an interline of 21 the strokes cover x to x + 3 and x + 11 to x + 22.
        at += widths[i] + (i + 1 < widths.size() ? gap : 0);
    }
    for (int s = firstStave; s <= lastStave; ++s) {
        const TStaveSpec& stave = m_staves[static_cast<std::size_t>(s)];
        // Spaces count from 0 at the top, so 1 and 2 are the two beside the middle line of a
        // five-line stave.
        for (const int space : {1, 2}) {
            const double centre = (stave.LineCentre(space) + stave.LineCentre(space + 1)) / 2;
            if (dotsLeft)
                AddRect(x - dotGap - dot, centre - dot / 2, x - dotGap, centre + dot / 2);
            if (dotsRight)
                AddRect(at + dotGap, centre - dot / 2, at + dotGap + dot, centre + dot / 2);
        }
    }
    // The recorded extent covers the strokes alone; repeat dots lie outside it.
    m_barlines.push_back({firstStave, lastStave, x, at, style});
}

void CPageMaker::AddBracket(int firstStave, int lastStave)
{
    const TStaveSpec& first = m_staves[static_cast<std::size_t>(firstStave)];
    const TStaveSpec& last = m_staves[static_cast<std::size_t>(lastStave)];
    const double sp = first.interline;
    // The block stands one interline left of the staff, and its hooks reach back over that
    // distance to the staff's left edge.
    const double right = first.left - sp, width = std::round(sp * 0.5);
    const double top = first.top - sp / 2, bottom = last.LineCentre(last.lines - 1) + sp / 2;
    AddRect(right - width, top, right, bottom);
    const double hook = std::max(1.0, std::round(sp * 0.2));
    AddRect(right - width, top - hook, right + sp, top);
    AddRect(right - width, bottom, right + sp, bottom + hook);
    // Marked as not curly, because its ink is already in the rectangles and Draw must not paint a
    // brace for it.
    m_braces.push_back({firstStave, lastStave, false});
}

// Only a record is made here, as the shape comes from the music font when Draw runs.
void CPageMaker::AddBrace(int firstStave, int lastStave)
{
    m_braces.push_back({firstStave, lastStave, true});
}

// A line below zero breaks all lines of the stave. The cut runs from x0 up to but not including x1
// in level coordinates, and touches staff lines only.
void CPageMaker::AddBreak(int stave, int line, double x0, double x1)
{
    m_breaks.push_back({stave, line, x0, x1});
}

// The middle of the head goes to x, and step counts half spaces downward from the top line. A
// positive stem points up, a negative one down, and zero draws none.
void CPageMaker::AddHead(int stave, double x, int step, int stem)
{
    m_heads.push_back({stave, x, step, stem});
}

int CPageMaker::AddOssia(int stave, double left, double right)
{
    const TStaveSpec& main = m_staves[static_cast<std::size_t>(stave)];
    // The copy is taken first, and `main` is not read after AddStave, whose push_back may move the
    // staves and leave the reference dangling.
    TStaveSpec ossia = main;
    ossia.left = left;
    ossia.right = right;
    ossia.interline = std::round(main.interline * 0.75);
    // Puts the fifth line of the small stave 1.5 main interlines above the main stave. With a main
    // top of 400 and an interline of 20, the small interline is 15, its top 310 and its fifth line
    // at 370.
    ossia.top = std::round(main.top - 1.5 * main.interline - 4 * ossia.interline);
    const int index = AddStave(ossia);
    m_ossias.push_back({stave, index});
    return index;
}

void CPageMaker::AddRect(double left, double top, double right, double bottom)
{
    m_rects.push_back({left, top, right, bottom});
}

// Unlike a head, the glyph is placed by its origin and not by its middle, with its baseline at the
// given step.
void CPageMaker::AddGlyph(int stave, double x, int step, char32_t codePoint)
{
    m_glyphs.push_back({stave, x, step, codePoint});
}

// The point is the left end of the text's baseline in level coordinates.
void CPageMaker::AddText(double x, double y, const std::string& text, int pixelSize, bool boldItalic)
{
    m_texts.push_back({x, y, text, pixelSize, boldItalic});
}

ImgBitmapPtr MakeWorkingPage(int width, int height, int dpi, const std::function<bool(int x, int y)>& ink)
{
    // The height comes first in this call. When no image is made, the null pointer goes back to
    // the caller, who has to check it.
    ImgBitmapPtr image(ImgNewBilevel(height, width));
    if (!image)
        return image;
    ImgSetXDpi(image.get(), dpi);
    ImgSetYDpi(image.get(), dpi);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(image.get(), y);
        // Set bits are paper, so the whole stride, padding included, starts blank and ink clears
        // bits.
        std::fill_n(row, ImgGetStride(image.get()), std::uint8_t{0xFF});
        // The leftmost pixel of a byte is its highest bit: x = 10 clears mask 0x20 in byte 1.
        for (int x = 0; x < width; ++x)
            if (ink(x, y))
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
    }
    return image;
}

// Thickening adds a pixel at the right and bottom edges of strokes; thinning takes one from the
// left and top edges. A horizontal run over columns 5 to 7 becomes 5 to 8 or 6 to 7.
void ChangeStrokes(std::vector<std::uint8_t>& ink, int width, int height, bool thicker)
{
    // Decisions read this copy, since pixels changed in place would otherwise feed their
    // neighbours and ink would spread across the page.
    const std::vector<std::uint8_t> before = ink;
    // Outside the page counts as paper, so ink at the border has an edge there.
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               before[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t& pixel = ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x)];
            if (thicker) {
                if (!pixel && (at(x - 1, y) || at(x, y - 1)))
                    pixel = 1;
            } else if (pixel && ((!at(x - 1, y) && at(x + 1, y)) || (!at(x, y - 1) && at(x, y + 1)))) {
                // The pixel behind the edge must be ink too, which keeps a one-pixel-thick line
                // from being erased across its thickness.
                pixel = 0;
            }
        }
    }
}

// Unpacks the page to one byte per pixel, lets ChangeStrokes work on that, and packs the result
// back into the same image.
void ChangePageStrokes(ImgBitmap& page, bool thicker)
{
    const int width = ImgGetWidth(&page), height = ImgGetHeight(&page);
    const auto bit = [&](int x, int y) { return (ImgGetRow(&page, y)[x >> 3] & (0x80 >> (x & 7))) != 0; };
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                bit(x, y) ? 0 : 1;  // a clear bit is ink
    ChangeStrokes(ink, width, height, thicker);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(&page, y);
        for (int x = 0; x < width; ++x) {
            const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
            const bool isInk =
                ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
            // Changes one bit at a time, so padding bits beyond the width keep their value.
            row[x >> 3] = static_cast<std::uint8_t>(isInk ? row[x >> 3] & ~mask : row[x >> 3] | mask);
        }
    }
}

// Leaves the maker unchanged: level coordinates stay in its lists, and turned copies go into the
// truth. The page can therefore be drawn again.
TDrawnPage CPageMaker::Draw() const
{
    TDrawnPage result;
    TPageTruth& truth = result.truth;
    truth.dpi = m_dpi;
    truth.width = m_width;
    truth.height = m_height;
    truth.tiltDegrees = m_tilt;
    truth.staves = m_staves;
    const TTurn turn(m_width, m_height, m_tilt);
    CInkMask mask(m_width, m_height, turn);
    // Seeded anew for each call, so repeated drawings get the same noise. An additional draw from
    // it would shift the random values that follow.
    std::mt19937 random(m_noise.seed);

    // Staff lines: segments of about one interline, each with its own thickness when jittered, with the breaks cut
    // out.
    for (std::size_t s = 0; s < m_staves.size(); ++s) {
        const TStaveSpec& stave = m_staves[s];
        for (int line = 0; line < stave.lines; ++line) {
            std::vector<std::pair<double, double>> gaps;
            for (const TBreak& b : m_breaks)
                if (b.stave == static_cast<int>(s) && (b.line < 0 || b.line == line))
                    gaps.emplace_back(b.x0, b.x1);
            // Random breaks start on a whole pixel and last from 1 to breakLength pixels. One that
            // runs past the staff's end does no harm, as it is only subtracted from segments.
            for (int i = 0; i < m_noise.breaksPerLine; ++i) {
                std::uniform_real_distribution<double> where(stave.left, stave.right);
                std::uniform_int_distribution<int> length(1, std::max(1, m_noise.breakLength));
                const double x0 = std::floor(where(random));
                gaps.emplace_back(x0, x0 + length(random));
            }
            const double centre = stave.LineCentre(line);
            // The minimum of four pixels also keeps the loop below advancing when a tiny interline
            // rounds to zero.
            const double step = std::max(4.0, std::round(stave.interline));
            for (double x = stave.left; x < stave.right; x += step) {
                double t = stave.thickness;
                if (m_noise.thicknessJitter > 0) {
                    std::uniform_int_distribution<int> jitter(-m_noise.thicknessJitter, m_noise.thicknessJitter);
                    // Jitter may thin a segment to one pixel but not remove it; the segment stays
                    // centred on its line.
                    t = std::max(1.0, t + jitter(random));
                }
                // The segment minus the gaps that cut it.
                std::vector<std::pair<double, double>> pieces = {{x, std::min(x + step, stave.right)}};
                // Gaps are cut one after another from what the earlier ones left. Segment [100,
                // 120) with gap [105, 108) becomes [100, 105) and [108, 120); a gap that covers a
                // piece removes it.
                for (const auto& [g0, g1] : gaps) {
                    std::vector<std::pair<double, double>> next;
                    for (const auto& [a, b] : pieces) {
                        if (g1 <= a || g0 >= b) {
                            next.emplace_back(a, b);
                            continue;
                        }
                        if (g0 > a)
                            next.emplace_back(a, g0);
                        if (g1 < b)
                            next.emplace_back(g1, b);
                    }
                    pieces = std::move(next);
                }
                for (const auto& [a, b] : pieces)
                    mask.FillRect(a, centre - t / 2, b, centre + t / 2);
            }
        }
    }
    // Rectangles are filled whole after the lines, so a staff-line break does not cut barlines or
    // brackets.
    for (const TRect& r : m_rects)
        mask.FillRect(r.left, r.top, r.right, r.bottom);

    // Heads: stems as blocks, the heads, clefs and other glyphs from the music font (em = four staff spaces);
    // texts in Liberation Serif.
    const bool braces = std::any_of(m_braces.begin(), m_braces.end(), [](const TBraceTruth& b) { return b.curly; });
    // The full-page picture is made only when something needs Qt to paint it; square brackets do
    // not count, being rectangles already.
    if (!m_heads.empty() || !m_glyphs.empty() || !m_texts.empty() || !m_frets.empty() || braces ||
        !m_chords.empty() || !m_polygons.empty()) {
        const QRectF box = HeadBox();
        QImage heads(m_width, m_height, QImage::Format_Grayscale8);
        heads.fill(255);
        {
            // The enclosing block ends the painter before the picture's rows are read.
            QPainter painter(&heads);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            QTransform transform;
            // Qt applies the transform added last first: a point moves to the centre, turns, and
            // moves back. This agrees with TTurn::Forward, so painted glyphs and mask rectangles
            // line up.
            transform.translate(turn.cx + 0.5, turn.cy + 0.5);  // pixel centres lie at .5 in Qt
            transform.rotate(m_tilt);
            transform.translate(-turn.cx, -turn.cy);
            painter.setTransform(transform);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const CMusicFont& music = CMusicFont::Instance();
            for (const THead& head : m_heads) {
                const TStaveSpec& stave = m_staves[static_cast<std::size_t>(head.stave)];
                const double sp = stave.interline;
                const double y = stave.top + head.step * sp / 2;
                const double originX = head.x - (box.left() + box.width() / 2) * sp;
                if (music.IsLoaded()) {
                    QFont font(music.GetFamily());
                    font.setPixelSize(static_cast<int>(std::lround(4 * sp)));
                    font.setStyleStrategy(QFont::NoAntialias);
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    painter.drawText(QPointF(originX, y), QString(QChar(0xE0A4)));
                    // Text takes its colour from the pen, but a pen would add an outline to the
                    // ellipse of the fallback, so it is switched off again.
                    painter.setPen(Qt::NoPen);
                } else {
                    // The box measures y upward, so its bottom value is the upper edge on the
                    // page.
                    painter.drawEllipse(QRectF(originX + box.left() * sp, y - box.bottom() * sp, box.width() * sp,
                                               box.height() * sp));
                }
                const double stem = std::max(1.0, std::round(kStemThickness * sp));
                const double headLeft = originX + box.left() * sp, headRight = originX + box.right() * sp;
                // Stems go straight to the mask, inside the edge of the head: an upward stem at
                // the right, a downward one at the left.
                if (head.stem > 0)
                    mask.FillRect(headRight - stem, y - kStemLength * sp, headRight, y);
                else if (head.stem < 0)
                    mask.FillRect(headLeft, y, headLeft + stem, y + kStemLength * sp);
                THeadTruth t{head.stave, head.step, 0, 0};
                // The truth holds the middle of the head after the tilt, without the stem.
                turn.Forward(head.x, y, t.x, t.y);
                truth.heads.push_back(t);
            }
            painter.setPen(Qt::black);
            for (const TGlyph& glyph : m_glyphs) {
                // Glyphs have no fallback shape, so without the font none are drawn.
                if (!music.IsLoaded())
                    break;
                const TStaveSpec& stave = m_staves[static_cast<std::size_t>(glyph.stave)];
                QFont font(music.GetFamily());
                font.setPixelSize(static_cast<int>(std::lround(4 * stave.interline)));
                font.setStyleStrategy(QFont::NoAntialias);
                painter.setFont(font);
                const char32_t code[] = {glyph.codePoint};
                painter.drawText(QPointF(glyph.x, stave.top + glyph.step * stave.interline / 2),
                                 QString::fromUcs4(code, 1));
            }
            // Braces: the glyph is one staff tall at em = four spaces; it is scaled to the system's height in both
            // directions, as engraved braces are, so that a taller system gets a wider brace.
            for (const TBraceTruth& brace : m_braces) {
                if (!brace.curly || !music.IsLoaded())
                    continue;
                const TStaveSpec& first = m_staves[static_cast<std::size_t>(brace.firstStave)];
                const TStaveSpec& last = m_staves[static_cast<std::size_t>(brace.lastStave)];
                const double sp = first.interline;
                const double top = first.top, bottom = last.LineCentre(last.lines - 1);
                QFont font(music.GetFamily());
                font.setPixelSize(static_cast<int>(std::lround(4 * sp)));
                font.setStyleStrategy(QFont::NoAntialias);
                painter.setFont(font);
                const QString glyph(QChar(0xE000));
                const double width = QFontMetricsF(font).horizontalAdvance(glyph);
                // Saving the painter confines the brace's shift and scale to this brace; the
                // page's tilt is back for what follows.
                painter.save();
                // From a top line at 300 to a bottom line at 620 with an interline of 20, the
                // scale is 320 / 80 = 4, and the brace becomes four times as wide too. The advance
                // was measured unscaled, hence width * scale below.
                const double scale = (bottom - top) / (4 * sp);
                painter.translate(first.left - sp - width * scale, bottom);
                painter.scale(scale, scale);
                painter.drawText(QPointF(0, 0), glyph);
                painter.restore();
            }
            DrawNotes(painter, truth);
            for (const TText& text : m_texts) {
                QFont font("Liberation Serif");
                font.setPixelSize(text.pixelSize);
                font.setBold(text.boldItalic);
                font.setItalic(text.boldItalic);
                font.setStyleStrategy(QFont::NoAntialias);
                painter.setFont(font);
                painter.drawText(QPointF(text.x, text.y), QString::fromStdString(text.text));
            }
            PaintFretDiagrams(painter, truth);
            PaintMarks(painter);
        }
        for (int y = 0; y < m_height; ++y) {
            const uchar* row = heads.constScanLine(y);
            for (int x = 0; x < m_width; ++x)
                if (row[x] < 128)
                    mask.Set(x, y, true);
        }
    }

    // Taken by value, as the extent is overwritten with the turned one. The four corners give the
    // columns the tilted barline spans: at 1 degree a barline 400 pixels tall spans about 7 more.
    for (TBarlineTruth bar : m_barlines) {
        const TStaveSpec& first = m_staves[static_cast<std::size_t>(bar.firstStave)];
        const TStaveSpec& last = m_staves[static_cast<std::size_t>(bar.lastStave)];
        double xs[4], ys[4];
        turn.Forward(bar.xMin, first.top, xs[0], ys[0]);
        turn.Forward(bar.xMax, first.top, xs[1], ys[1]);
        turn.Forward(bar.xMin, last.LineCentre(last.lines - 1), xs[2], ys[2]);
        turn.Forward(bar.xMax, last.LineCentre(last.lines - 1), xs[3], ys[3]);
        bar.xMin = *std::min_element(xs, xs + 4);
        bar.xMax = *std::max_element(xs, xs + 4);
        truth.barlines.push_back(bar);
    }
    truth.braces = m_braces;
    truth.ossias = m_ossias;
    // Clef boxes become the upright box round their turned corners, in both directions.
    for (TClefTruth clef : m_clefs) {
        double xs[4], ys[4];
        turn.Forward(clef.left, clef.top, xs[0], ys[0]);
        turn.Forward(clef.right, clef.top, xs[1], ys[1]);
        turn.Forward(clef.left, clef.bottom, xs[2], ys[2]);
        turn.Forward(clef.right, clef.bottom, xs[3], ys[3]);
        clef.left = *std::min_element(xs, xs + 4);
        clef.right = *std::max_element(xs, xs + 4);
        clef.top = *std::min_element(ys, ys + 4);
        clef.bottom = *std::max_element(ys, ys + 4);
        truth.clefs.push_back(clef);
    }

    if (m_noise.flipRate > 0) {
        // The rate is a share of the page's pixels: 0.001 on 2481 x 3507 makes 8700 flips.
        const auto flips = static_cast<long>(m_noise.flipRate * m_width * m_height);
        std::uniform_int_distribution<int> column(0, m_width - 1), row(0, m_height - 1);
        for (long i = 0; i < flips; ++i) {
            const int x = column(random), y = row(random);
            // Flips come after all ink is in place, so they make specks on paper and holes in
            // strokes. A pixel picked twice returns to its former state.
            mask.Set(x, y, !mask.At(x, y));
        }
    }

    // The image may be null when it could not be made; the truth is filled in regardless.
    result.image = MakeWorkingPage(m_width, m_height, m_dpi, [&mask](int x, int y) { return mask.At(x, y); });
    return result;
}

}  // namespace testsupport
