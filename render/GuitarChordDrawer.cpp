/*
 * Draws a guitar chord as a diagram, a name or both on a paint device. Draw is the way in: it
 * keeps the device, zoom and colours in members, works out whole-number spacings and the corner
 * (m_left, m_top), and then runs the drawing steps, which measure from that corner. The device is
 * held only during the call and is null again at its end, so the steps that draw have to be run
 * from within Draw.
 */
#include "render/GuitarChordDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFont>
#include <QPolygon>

#include "render/ScorePainter.h"
#include "core/DesktopUtils.h"

namespace {

// 72 points to the inch, divided by 2.54 centimetres to the inch.
constexpr double kPointsPerCentimetre = 28.346456692913385;
constexpr COLORREF kWhite = 0xFFFFFF;
// A diagram without strings or frets is drawn with those of a guitar's usual diagram.
constexpr int kDefaultStrings = 6;
constexpr int kDefaultFrets = 5;

// Restores the device's pen and brush when a step ends.
class CPenBrushScope {
public:
    // The old pen and brush are read in the initialisers, before the body sets the new ones. The
    // device has to outlive the scope.
    CPenBrushScope(IPaintDevice& device, TPen pen, TBrush brush)
        : m_device(device), m_pen(device.GetPen()), m_brush(device.GetBrush())
    {
        device.SetPen(pen);
        device.SetBrush(brush);
    }
    ~CPenBrushScope()
    {
        m_device.SetPen(m_pen);
        m_device.SetBrush(m_brush);
    }
    // A copy would restore the pen and brush a second time, at its own end.
    CPenBrushScope(const CPenBrushScope&) = delete;
    CPenBrushScope& operator=(const CPenBrushScope&) = delete;

private:
    IPaintDevice& m_device;
    TPen m_pen;
    TBrush m_brush;
};

}  // namespace

CGuitarChordChunkDrawer::CGuitarChordChunkDrawer(const TChordDiagram& diagram, const std::string& name,
                                                 const TLogFont& font, COLORREF colour)
    : m_diagram(diagram), m_name(QString::fromStdString(name)), m_font(font), m_chordColour(colour)
{
}

// The zoom is a percentage: 2 cm at zoom 50 give 2 * 28.346 * 0.5, about 28.3. An unknown unit
// gives 0, and with it spacings of 0.
double CGuitarChordChunkDrawer::Size(double v) const
{
    switch (m_unit) {
    case kUnitPage: return v * m_zoom * 0.01;
    case kUnitCentimetre: return v * kPointsPerCentimetre * m_zoom * 0.01;
    default: return 0;
    }
}

int CGuitarChordChunkDrawer::Truncated(double v) const
{
    return static_cast<int>(std::trunc(Size(v)));
}

// Used for line widths and marks: a positive size gives at least 1, so a thin line survives a
// small zoom where Truncated would give 0.
int CGuitarChordChunkDrawer::RoundedUp(double v) const
{
    return static_cast<int>(std::ceil(Size(v)));
}

int CGuitarChordChunkDrawer::StringX(int string) const
{
    return m_left + string * m_stringSpacing;
}

// The point (x, y) is the middle of the diagram's lowest line. With scale 100, zoom 100, page
// units and the default counts, strings are 18 apart and frets 20, so m_left is x - 45 and m_top
// is y - 80. `stringX` and `fretY` may be null, and are filled only when the diagram is drawn.
void CGuitarChordChunkDrawer::Draw(IPaintDevice& device, int x, int y, int scale, double zoom,
                                   std::vector<int>* stringX, std::vector<int>* fretY, COLORREF gridColour,
                                   COLORREF lineColour, std::uint32_t flags, int kind)
{
    m_device = &device;
    m_zoom = zoom;
    m_scale = scale;
    m_gridColour = gridColour;
    m_lineColour = lineColour;
    // `flags` is compared as a whole, not tested for a bit.
    m_textColour = flags == 4 ? m_chordColour : gridColour;
    // Missing counts take the defaults here only: drawing never changes the chord.
    m_stringCount = m_diagram.stringsAndFrets >> 4;
    // Frets are in the low four bits, strings above them: 0x65 is 6 strings and 5 frets. The count
    // includes the nut's line, so 5 leaves four spaces, for frets 1 to 4.
    m_fretCount = m_diagram.stringsAndFrets & 0x0F;
    if (m_stringCount == 0)
        m_stringCount = kDefaultStrings;
    if (m_fretCount == 0)
        m_fretCount = kDefaultFrets;
    const double c = scale;
    m_stringSpacing = Truncated(0.18 * c);
    m_fretSpacing = Truncated(0.2 * c);
    m_left = x - static_cast<int>((m_stringCount - 1) * 0.5 * m_stringSpacing);
    m_top = y - (m_fretCount - 1) * m_fretSpacing;

    if (kind == kNameAndDiagram || kind == kDiagramOnly) {
        DrawGrid(stringX, fretY);
        for (int i = 0; i < m_stringCount; ++i) {
            // Bits 0-3 hold the fret and 4-5 the marking; bit 7 tells of a barre, with its fret in
            // bits 8-11 and its last string in 12-15. So 0x5192 puts a dot at fret 2 and a barre
            // at fret 1 reaching string 5.
            const int value = m_diagram.strings[static_cast<std::size_t>(i)];
            const int fret = value & 0x0F;
            const int marking = (value >> 4) & 3;
            if (marking != 0 && fret < m_fretCount) {
                if (marking == 1 && fret == 0)
                    DrawOpenString(i);
                else if (marking == 1)
                    DrawFingerDot(i, fret);
                else if (marking == 2)
                    DrawCross(i);
            }
            const int barreFret = (value >> 8) & 0x0F;
            if ((value & 0x80) && barreFret < m_fretCount)
                DrawBarre(i, (value >> 12) & 0x0F, barreFret);
        }
        DrawFretLabel();
    }
    if (kind == kNameAndDiagram || kind == kNameOnly)
        DrawName(kind);
    m_device = nullptr;
}

// `width` only picks the form, as the corners already hold the thickness: below 2 units a single
// pen line along the left or top edge is enough.
void CGuitarChordChunkDrawer::DrawBar(int left, int top, int right, int bottom, bool vertical, int width)
{
    if (width < 2)
        m_device->DrawLine(QPoint(left, top), vertical ? QPoint(left, bottom) : QPoint(right, top));
    else
        m_device->DrawRectangle(left, top, right, bottom);
}

void CGuitarChordChunkDrawer::DrawGrid(std::vector<int>* stringX, std::vector<int>* fretY)
{
    CPenBrushScope scope(*m_device, {m_gridColour, 1, kPenSolid}, {m_gridColour, false});
    const double c = m_scale;
    const int line = RoundedUp(0.005 * c);
    const int nut = RoundedUp(0.03 * c);
    // Adds the width of the last string's line, so that the frets reach its far edge.
    const int right = m_left + line + (m_stringCount - 1) * m_stringSpacing;
    // A thick nut grows upward, so m_top stays its lower edge, from which the frets are measured.
    DrawBar(m_left, m_top - (nut < 2 ? 0 : nut), right, m_top, false, nut);
    if (fretY) {
        fretY->clear();
        fretY->push_back(m_top);
    }
    for (int j = 1; j < m_fretCount; ++j) {
        const int y = m_top + j * m_fretSpacing;
        DrawBar(m_left, y, right, y + line, false, line);
        if (fretY)
            fretY->push_back(y);
    }
    if (stringX)
        stringX->clear();
    const int bottom = m_top + (m_fretCount - 1) * m_fretSpacing;
    for (int i = 0; i < m_stringCount; ++i) {
        const int x = StringX(i);
        DrawBar(x, m_top, x + line, bottom, true, line);
        if (stringX)
            stringX->push_back(x);
    }
}

void CGuitarChordChunkDrawer::DrawCross(int string)
{
    const double c = m_scale;
    const int b = RoundedUp(0.05 * c);
    const int w = std::max(1, RoundedUp(0.005 * c));
    const int e = RoundedUp(0.12 * c);
    const int cx = m_left + w / 2 + string * m_stringSpacing;
    // With a one-unit pen both strokes run one unit further at their right end: for b = 5 and e =
    // 12 the first goes from (cx - 5, m_top - 17) to (cx + 6, m_top - 6).
    const int k = w == 1 ? 1 : 0;
    CPenBrushScope scope(*m_device, {m_lineColour, w, kPenSolid}, m_device->GetBrush());
    m_device->DrawLine(QPoint(cx - b, m_top - e - b), QPoint(cx + k + b, m_top + k + b - e));
    m_device->DrawLine(QPoint(cx - b, m_top + b - e), QPoint(cx + k + b, m_top - e - k - b));
}

void CGuitarChordChunkDrawer::DrawOpenString(int string)
{
    const double c = m_scale;
    const int b = RoundedUp(0.05 * c);
    const int w = std::max(1, RoundedUp(0.005 * c));
    const int e = RoundedUp(0.12 * c);
    const int n = RoundedUp(0.01 * c);
    const int cx = m_left + w / 2 + string * m_stringSpacing;
    CPenBrushScope scope(*m_device, {m_lineColour, w, kPenSolid}, {kWhite, false});
    m_device->DrawEllipse(cx - b, m_top - e - b + n, cx + b, m_top - e + b + n);
}

void CGuitarChordChunkDrawer::DrawFingerDot(int string, int fret)
{
    const double c = m_scale;
    const int b = RoundedUp(0.05 * c);
    const int w = std::max(1, RoundedUp(0.005 * c));
    const int n = RoundedUp(0.01 * c);
    const int cx = m_left + w / 2 + string * m_stringSpacing;
    // Half a space above the fret's line: with a spacing of 20, fret 3, w = 1 and n = 1 this is 49
    // + 1 = 50 below m_top, midway between the lines at 40 and 60.
    const int cy = m_top + static_cast<int>((fret - 0.5) * m_fretSpacing - w * 0.5) + n;
    CPenBrushScope scope(*m_device, {m_lineColour, 1, kPenSolid}, {m_lineColour, false});
    m_device->DrawEllipse(cx - b, cy - b, cx + b, cy + b);
}

void CGuitarChordChunkDrawer::DrawBarre(int from, int to, int fret)
{
    to = std::min(to, m_stringCount - 1);
    if (from >= to)
        return;
    const int m = m_fretSpacing;
    int arc = m / 2;
    // Taken before the arc may grow, so the ends stay in the middle of the fret's space. For fret
    // 1, a spacing of 20 and six strings 18 apart, they lie 10 below m_top, while v = 90 raises
    // the arc from 10 to 22.
    const int y0 = m_top + fret * m - arc;
    const int v = m_stringSpacing * (to - from);
    if (fret != 0 || v > 96)
        arc = std::max(arc, v / 4);
    const int a = StringX(from);
    const int b = StringX(to);
    const int x1 = a + v / 3;
    const int x2 = b - v / 3;
    CPenBrushScope scope(*m_device, {m_lineColour, 1, kPenSolid}, {m_lineColour, false});
    // Several curves a unit apart make the arc thicker in its middle.
    const int curves = arc < 4 ? 3 : 5;
    // The curves share their end points; only the control points move, up and inward by j.
    for (int j = 0; j < curves; ++j)
        m_device->DrawBezier(QPolygon({QPoint(a, y0), QPoint(x1 + j, y0 - arc - j), QPoint(x2 - j, y0 - arc - j),
                                       QPoint(b, y0)}));
}

QFont CGuitarChordChunkDrawer::ChordFont(int height) const
{
    QFont font(QString::fromStdString(ResolveFontFamily(TLogFont::LimitFaceName(m_font.faceName))));
    font.setWeight(m_font.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(m_font.italic != 0);
    // Comes last because the size is worked out from the font with its family, weight and slant
    // set.
    font.setPixelSize(PixelSizeForCellHeight(font, height));
    return font;
}

void CGuitarChordChunkDrawer::DrawChordText(const QString& text, int height, int x, int y, bool centred)
{
    if (height <= 0 || text.isEmpty())
        return;  // no font of that height: nothing is written
    const QFont font = ChordFont(height);
    const COLORREF saved = m_device->GetTextColor();
    m_device->SetTextColor(m_textColour);
    const int left = centred ? x - static_cast<int>(std::lround(m_device->TextAdvance(font, text) / 2)) : x;
    m_device->DrawText(left, y, font, text);
    m_device->SetTextColor(saved);
}

void CGuitarChordChunkDrawer::DrawFretLabel()
{
    const int first = m_diagram.firstFret & 0x0F;
    // A diagram that begins at the first fret, or names none, gets no label.
    if (first <= 1)
        return;
    const int height = static_cast<int>(m_stringSpacing * 2.128);
    const QString text = QString("%1fr.").arg(first);
    const int x = m_left + static_cast<int>((m_stringCount - 0.5) * m_stringSpacing);
    // The label's first character stands half its height below the nut.
    const double originHeight = -m_device->TextBox(ChordFont(std::max(1, height)), text.left(1)).top();
    DrawChordText(text, height, x, m_top + static_cast<int>(0.5 * originHeight), false);
}

void CGuitarChordChunkDrawer::DrawName(int kind)
{
    // A font height of 13 counts as 1: with strings 18 apart the name is 47 high. The absolute
    // value admits the negative heights a logical font may have.
    const int height = static_cast<int>(std::abs(m_font.height / 13.0) * m_stringSpacing * 2.66);
    const int x = m_left + static_cast<int>((m_stringCount * 0.5 - 0.5) * m_stringSpacing) + 1;
    // Without a diagram the name stands 4 fret spacings below m_top, which for five frets is the y
    // given to Draw.
    const int y = kind == kNameAndDiagram ? m_top - static_cast<int>(1.5 * m_fretSpacing) : m_top + 4 * m_fretSpacing;
    DrawChordText(m_name, height, x, y, true);
}
