// The page maker's notes: chords of filled, open and whole heads on both sides of a stem, ledger lines, the music
// font's flags, augmentation dots, stems with a gap, and beams of 1 to 4 lines at any slope, with their truth.
#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "render/GlyphTable.h"
#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

constexpr double kChordStemThickness = 0.12;  // staff spaces, as the heads of AddHead
constexpr double kLedgerOverhang = 0.4;
constexpr double kDotSize = 0.4;
constexpr double kSlashThickness = 0.16;  // the slash of a grace note, in the grace note's own staff spaces

const char* HeadName(EHeadKind kind)
{
    switch (kind) {
    case EHeadKind::kOpen:
        return "noteheadHalf";
    case EHeadKind::kWhole:
        return "noteheadWhole";
    default:
        return "noteheadBlack";
    }
}

char16_t HeadCode(EHeadKind kind)
{
    switch (kind) {
    case EHeadKind::kOpen:
        return 0xE0A3;
    case EHeadKind::kWhole:
        return 0xE0A2;
    default:
        return 0xE0A4;
    }
}

// The glyph's box in staff spaces, y upward from the baseline through the head's middle.
QRectF HeadGlyphBox(EHeadKind kind)
{
    const CMusicFont& font = CMusicFont::Instance();
    const QRectF box = font.IsLoaded() ? font.GetNamedBox(HeadName(kind)) : QRectF();
    if (!box.isNull())
        return box;
    const double width = kind == EHeadKind::kWhole ? 1.69 : 1.18;
    return QRectF(QPointF(0, -0.5), QPointF(width, 0.5));
}

// Where one chord's pieces lie on the level page.
struct TChordPlace {
    double sp = 0, stem = 0;
    double topHeadY = 0, bottomHeadY = 0;
    double tip = 0;  // the row of the stem's tip
};

TChordPlace Place(const TChordSpec& chord, const TStaveSpec& stave)
{
    TChordPlace p;
    p.sp = stave.interline;
    p.stem = std::max(1.0, std::round(kChordStemThickness * p.sp * chord.size));
    p.topHeadY = 1e9;
    p.bottomHeadY = -1e9;
    for (const TNoteHeadSpec& head : chord.heads) {
        const double y = stave.top + head.step * p.sp / 2;
        p.topHeadY = std::min(p.topHeadY, y);
        p.bottomHeadY = std::max(p.bottomHeadY, y);
    }
    p.tip = chord.stem > 0 ? p.topHeadY - chord.length * p.sp : p.bottomHeadY + chord.length * p.sp;
    return p;
}

// The stave a head stands on.
const TStaveSpec& HeadStave(const TChordSpec& chord, const TNoteHeadSpec& head, const std::vector<TStaveSpec>& staves)
{
    const int i = std::clamp(chord.stave + head.staffShift, 0, static_cast<int>(staves.size()) - 1);
    return staves[static_cast<std::size_t>(i)];
}

// Place with every head where it stands: a head of a chord across a grand staff may stand on the stave above or
// below the chord's.
TChordPlace PlaceOnStaves(const TChordSpec& chord, const std::vector<TStaveSpec>& staves)
{
    TChordPlace p = Place(chord, staves[static_cast<std::size_t>(chord.stave)]);
    p.topHeadY = 1e9;
    p.bottomHeadY = -1e9;
    for (const TNoteHeadSpec& head : chord.heads) {
        const double y = HeadStave(chord, head, staves).top + head.step * p.sp / 2;
        p.topHeadY = std::min(p.topHeadY, y);
        p.bottomHeadY = std::max(p.bottomHeadY, y);
    }
    p.tip = chord.stem > 0 ? p.topHeadY - chord.length * p.sp : p.bottomHeadY + chord.length * p.sp;
    return p;
}

// The music font at a stave's size (em = four staff spaces), without smoothing.
QFont MusicFont(double sp)
{
    QFont font(CMusicFont::Instance().GetFamily());
    font.setPixelSize(static_cast<int>(std::lround(4 * sp)));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void FillRect(QPainter& painter, double left, double top, double right, double bottom)
{
    if (right > left && bottom > top)
        painter.drawRect(QRectF(left, top, right - left, bottom - top));
}

}  // namespace

int CPageMaker::AddChord(const TChordSpec& chord)
{
    m_chords.push_back(chord);
    return static_cast<int>(m_chords.size()) - 1;
}

namespace {

// The columns [left, right) of a chord's heads on the level page, as DrawNotes places them.
std::pair<double, double> HeadColumns(const TChordSpec& chord, const TChordPlace& p)
{
    double left = 1e9, right = -1e9;
    for (const TNoteHeadSpec& head : chord.heads) {
        const double w = HeadGlyphBox(head.kind).width() * p.sp;
        const double x = chord.stem == 0 ? chord.x : head.left ? chord.x + p.stem - w : chord.x;
        left = std::min(left, x);
        right = std::max(right, x + w);
    }
    return {left, right};
}

}  // namespace

TSignBox CPageMaker::AddAccidental(int chord, int head, char32_t codePoint, double gap)
{
    const TChordSpec& c = m_chords[static_cast<std::size_t>(chord)];
    const TStaveSpec& stave = m_staves[static_cast<std::size_t>(c.stave)];
    const TChordPlace p = Place(c, stave);
    const int step = c.heads[static_cast<std::size_t>(head)].step;
    const bool ledger = c.ledgers && (step <= -2 || step >= 2 * (stave.lines - 1) + 2);
    const double right = HeadColumns(c, p).first - (gap + (ledger ? kLedgerOverhang : 0)) * p.sp;
    const TSignBox probe = GlyphBox(c.stave, 0, step, codePoint);
    return AddGlyphFrom(c.stave, right - (probe.right - probe.left), step, codePoint);
}

TSignBox CPageMaker::AddChordMark(int chord, char32_t codePoint, bool above, double gap)
{
    const TChordSpec& c = m_chords[static_cast<std::size_t>(chord)];
    const TChordPlace p = Place(c, m_staves[static_cast<std::size_t>(c.stave)]);
    const auto [left, right] = HeadColumns(c, p);
    double top = p.topHeadY - p.sp / 2, bottom = p.bottomHeadY + p.sp / 2;
    if (c.stem != 0) {
        top = std::min(top, p.tip);
        bottom = std::max(bottom, p.tip);
    }
    return AddMark(c.stave, (left + right) / 2, above ? top - gap * p.sp : bottom + gap * p.sp, above, codePoint);
}

void CPageMaker::AddBeam(const TBeamSpec& beam)
{
    m_beams.push_back(beam);
}

void CPageMaker::DrawNotes(QPainter& painter, TPageTruth& truth) const
{
    if (m_chords.empty())
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const CMusicFont& music = CMusicFont::Instance();

    // The tips: free, or on the beam that joins the chord.
    std::vector<TChordPlace> places;
    std::vector<int> beamOf(m_chords.size(), -1);
    for (const TChordSpec& chord : m_chords)
        places.push_back(PlaceOnStaves(chord, m_staves));
    // The line of each main beam: its tip row at the first chord's left edge, slope, and the way its lines stack.
    struct TBeamLine {
        double x = 0, y = 0, slope = 0, inward = 1;
        double YAt(double at) const { return y + slope * (at - x); }
    };
    std::vector<TBeamLine> beamLines(m_beams.size());
    for (std::size_t b = 0; b < m_beams.size(); ++b) {
        const TBeamSpec& beam = m_beams[b];
        if (beam.level > 0 || beam.hook != 0)
            continue;
        const auto first = static_cast<std::size_t>(beam.firstChord), last = static_cast<std::size_t>(beam.lastChord);
        const double x0 = m_chords[first].x, x1 = m_chords[last].x;
        const double t0 = places[first].tip, t1 = places[last].tip - beam.rise;
        const double inward = m_chords[first].stem > 0 ? 1 : -1;
        beamLines[b] = {x0, t0, x1 == x0 ? 0 : (t1 - t0) / (x1 - x0), inward};
        const double stack =
            ((std::clamp(beam.lines, 1, 4) - 1) * beam.pitch + beam.thickness) * places[first].sp * inward;
        for (std::size_t k = first; k <= last; ++k) {
            beamOf[k] = static_cast<int>(b);
            places[k].tip = beamLines[b].YAt(m_chords[k].x);
            if ((m_chords[k].stem > 0) != (m_chords[first].stem > 0))
                places[k].tip += stack;
        }
    }

    for (std::size_t k = 0; k < m_chords.size(); ++k) {
        const TChordSpec& chord = m_chords[k];
        const TChordPlace& p = places[k];
        const double sp = p.sp;
        const double small = sp * chord.size;  // the staff space of the chord's own size
        TChordTruth t;
        t.stave = chord.stave;
        t.direction = chord.stem > 0 ? 0 : chord.stem < 0 ? 1 : -1;
        t.flags = chord.stem != 0 && beamOf[k] < 0 ? chord.flags : 0;

        // Heads and their ledger lines.
        double headsRight = chord.x;
        for (const TNoteHeadSpec& head : chord.heads) {
            const TStaveSpec& stave = HeadStave(chord, head, m_staves);
            const QRectF box = HeadGlyphBox(head.kind);
            const double w = box.width() * small;
            const double y = stave.top + head.step * sp / 2;
            const double left = chord.stem == 0 ? chord.x : head.left ? chord.x + p.stem - w : chord.x;
            headsRight = std::max(headsRight, left + w);
            if (music.IsLoaded()) {
                painter.setFont(MusicFont(small));
                painter.setPen(Qt::black);
                painter.drawText(QPointF(left - box.left() * small, y), QString(QChar(HeadCode(head.kind))));
                painter.setPen(Qt::NoPen);
            } else {
                painter.drawEllipse(QRectF(left, y - box.bottom() * small, w, box.height() * small));
            }
            const int lastLine = 2 * (stave.lines - 1);
            for (int s = -2; chord.ledgers && s >= head.step; s -= 2)
                FillRect(painter, left - kLedgerOverhang * small, stave.top + s * sp / 2 - stave.thickness / 2,
                         left + w + kLedgerOverhang * small, stave.top + s * sp / 2 + stave.thickness / 2);
            for (int s = lastLine + 2; chord.ledgers && s <= head.step; s += 2)
                FillRect(painter, left - kLedgerOverhang * small, stave.top + s * sp / 2 - stave.thickness / 2,
                         left + w + kLedgerOverhang * small, stave.top + s * sp / 2 + stave.thickness / 2);
            t.codes.push_back(136 - head.step);
            t.filled.push_back(head.kind == EHeadKind::kFilled);
            t.left.push_back(head.left);
            t.shifts.push_back(head.staffShift);
            t.dots = std::max(t.dots, head.dots);
        }
        // Dots right of the chord, in the space of their head (the space above for a head on a line).
        for (const TNoteHeadSpec& head : chord.heads) {
            const TStaveSpec& stave = HeadStave(chord, head, m_staves);
            const int space = head.step % 2 != 0 ? head.step : head.step - 1;
            const double y = stave.top + space * sp / 2;
            for (int d = 0; d < head.dots; ++d) {
                const double cx = headsRight + (0.5 + 0.6 * d) * sp;
                painter.drawEllipse(QPointF(cx, y), kDotSize * sp / 2, kDotSize * sp / 2);
            }
        }

        // The stem with its gap, its flags.
        if (chord.stem != 0) {
            const double top = chord.stem > 0 ? p.tip : p.topHeadY;
            const double bottom = chord.stem > 0 ? p.bottomHeadY : p.tip;
            if (chord.gapRows > 0) {
                const double gap = chord.stem > 0 ? top + chord.gapAt * sp : bottom - chord.gapAt * sp - chord.gapRows;
                FillRect(painter, chord.x, top, chord.x + p.stem, gap);
                FillRect(painter, chord.x, gap + chord.gapRows, chord.x + p.stem, bottom);
            } else {
                FillRect(painter, chord.x, top, chord.x + p.stem, bottom);
            }
            t.stemLeft = chord.x;
            t.stemRight = chord.x + p.stem;
            t.stemTop = top;
            t.stemBottom = bottom;
            if (t.flags > 0 && music.IsLoaded()) {
                const char16_t code = static_cast<char16_t>(0xE240 + 2 * (std::min(t.flags, 4) - 1) + (chord.stem < 0 ? 1 : 0));
                painter.setFont(MusicFont(small));
                painter.setPen(Qt::black);
                painter.drawText(QPointF(chord.x, p.tip), QString(QChar(code)));
                painter.setPen(Qt::NoPen);
            }
            // The slash of a grace note: a stroke rising to the right across the stem, below the flag's end.
            if (chord.slash) {
                const double dir = chord.stem > 0 ? 1 : -1;
                painter.setPen(QPen(Qt::black, std::max(1.0, std::round(kSlashThickness * small)), Qt::SolidLine,
                                    Qt::FlatCap));
                painter.drawLine(QPointF(chord.x - 0.7 * small, p.tip + dir * 2.0 * small),
                                 QPointF(chord.x + p.stem + 0.9 * small, p.tip + dir * 0.7 * small));
                painter.setPen(Qt::NoPen);
            }
        }
        truth.chords.push_back(t);
    }

    // Beams: parallelograms from the first stem's left edge to the last stem's right edge, stacked from the tip;
    // added lines and half beams along the line of the beam over their chords.
    for (const TBeamSpec& beam : m_beams) {
        const auto first = static_cast<std::size_t>(beam.firstChord), last = static_cast<std::size_t>(beam.lastChord);
        const int owner = beamOf[first];
        if (owner < 0)
            continue;
        const TBeamSpec& main = m_beams[static_cast<std::size_t>(owner)];
        const TBeamLine& line = beamLines[static_cast<std::size_t>(owner)];
        const TChordSpec& a = m_chords[first];
        const TChordPlace& pa = places[first];
        const TChordPlace& pb = places[last];
        const double sp = pa.sp;
        double xl = a.x, xr = m_chords[last].x + pb.stem;
        if (beam.hook > 0)
            xr = a.x + pa.stem + beam.hook * sp;
        else if (beam.hook < 0)
            xl = a.x + beam.hook * sp;
        const double yl = line.YAt(xl), yr = line.YAt(xr);
        const int lines = std::clamp(beam.lines, 1, 4 - std::clamp(beam.level, 0, 3));
        for (int i = beam.level; i < beam.level + lines; ++i) {
            const double near = i * main.pitch * sp * line.inward, far = near + main.thickness * sp * line.inward;
            QPolygonF polygon;
            polygon << QPointF(xl, yl + near) << QPointF(xr, yr + near) << QPointF(xr, yr + far)
                    << QPointF(xl, yl + far);
            painter.drawPolygon(polygon);
        }
        const int reach = beam.level + lines;
        for (std::size_t k = first; k <= last; ++k) {
            TChordTruth& t = truth.chords[truth.chords.size() - m_chords.size() + k];
            if ((k > first && beam.hook == 0) || beam.hook < 0)
                t.beamLinesLeft = std::max(t.beamLinesLeft, reach);
            if ((k < last && beam.hook == 0) || beam.hook > 0)
                t.beamLinesRight = std::max(t.beamLinesRight, reach);
        }
    }
    painter.restore();
}

namespace {

// A chord of one filled head; the stem longer by 0.75 spaces for every beam line past the first.
TChordSpec BeamedChord(int stave, double x, int step, int stem, int lines, double length = 0)
{
    TChordSpec chord;
    chord.stave = stave;
    chord.x = x;
    chord.heads = {{step, stem > 0, EHeadKind::kFilled, 0}};
    chord.stem = stem;
    chord.length = length > 0 ? length : 3.5 + 0.75 * (lines - 1);
    return chord;
}

}  // namespace

CPageMaker CPageMaker::BeamedGrandStaff()
{
    CPageMaker maker(2400, 1000, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 273 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1300.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
    const auto beam = [&](int first, int last, int lines, double rise = 0) {
        maker.AddBeam({.firstChord = first, .lastChord = last, .lines = lines, .rise = rise,
                       .pitch = TBeamSpec::kProgramPitch});
    };
    int a = maker.AddChord(BeamedChord(0, 250, 5, 1, 1));
    maker.AddChord(BeamedChord(0, 370, 4, 1, 1));
    beam(a, a + 1, 1);
    a = maker.AddChord(BeamedChord(0, 520, 1, -1, 2));
    for (double x : {620.0, 720.0, 820.0})
        maker.AddChord(BeamedChord(0, x, 2, -1, 2));
    beam(a, a + 3, 2, -15);
    a = maker.AddChord(BeamedChord(0, 980, 6, 1, 3));
    maker.AddChord(BeamedChord(0, 1080, 5, 1, 3));
    maker.AddChord(BeamedChord(0, 1180, 7, 1, 3));
    beam(a, a + 2, 3, 10);
    a = maker.AddChord(BeamedChord(0, 1400, 6, 1, 2));
    maker.AddChord(BeamedChord(0, 1540, 6, 1, 2));
    beam(a, a + 1, 1);
    maker.AddBeam({.firstChord = a + 1, .lastChord = a + 1, .level = 1, .hook = -1.1,
                   .pitch = TBeamSpec::kProgramPitch});
    a = maker.AddChord(BeamedChord(0, 1700, 7, 1, 2));
    maker.AddChord(BeamedChord(0, 1800, 6, 1, 2));
    maker.AddChord(BeamedChord(0, 1900, 5, 1, 2));
    beam(a, a + 2, 1);
    maker.AddBeam({.firstChord = a + 1, .lastChord = a + 2, .level = 1, .pitch = TBeamSpec::kProgramPitch});
    // The beam in the second space from the top, level: the stem down ends at it and reaches through it.
    a = maker.AddChord(BeamedChord(1, 430, 10, 1, 1, 3.75));
    maker.AddChord(BeamedChord(1, 580, -2, -1, 1, 2.25));
    beam(a, a + 1, 1);
    // Across the gap: a stem down from stave 0 and one up from stave 1, each ending short of the gap's middle.
    a = maker.AddChord(BeamedChord(0, 2000, 6, -1, 1, 4.6));
    maker.AddChord(BeamedChord(1, 2150, 2, 1, 1, 4.5));
    beam(a, a + 1, 1);
    return maker;
}

}  // namespace testsupport
