// The page maker's guitar fret diagrams: drawn by the program's own chord drawer on the maker's painter, with the
// strings a staff space apart.
#include <algorithm>
#include <cmath>

#include <QPainter>

#include "render/GuitarChordDrawer.h"
#include "render/QPainterDevice.h"
#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

// The drawer's string spacing is 0.18 of its scale, its fret spacing 0.2 and its nut 0.03 (rounded up).
constexpr double kStringSpacing = 0.18;
constexpr double kNut = 0.03;
constexpr std::uint16_t kDot = 1 << 4, kMuted = 2 << 4;

} // namespace

void CPageMaker::AddFretDiagram(int stave, double x, double bottom, int strings, int frets,
    const std::vector<int>& dots, const std::vector<int>& marks)
{
    m_frets.push_back({ stave, x, bottom, strings, frets, dots, marks });
}

void CPageMaker::PaintFretDiagrams(QPainter& painter, TPageTruth& truth) const
{
    for (const TFret& fret : m_frets) {
        const TStaveSpec& stave = m_staves[static_cast<std::size_t>(fret.stave)];
        // A scale whose string spacing comes out at the staff space.
        const int scale = static_cast<int>(std::ceil(std::round(stave.interline) / kStringSpacing));
        TChordDiagram diagram;
        diagram.stringsAndFrets = static_cast<std::uint8_t>((fret.strings << 4) | fret.frets);
        TFretTruth t;
        t.stave = fret.stave;
        t.strings = fret.strings;
        t.frets = fret.frets;
        t.dots.assign(static_cast<std::size_t>(fret.strings), 0);
        for (int i = 0; i < fret.strings && i < 15; ++i) {
            std::uint16_t value = 0;
            const std::size_t k = static_cast<std::size_t>(i);
            if (k < fret.dots.size() && fret.dots[k] > 0) {
                value = static_cast<std::uint16_t>(kDot | fret.dots[k]);
                t.dots[k] = fret.dots[k];
            } else if (k < fret.marks.size() && fret.marks[k] == 1) {
                value = kDot;
            } else if (k < fret.marks.size() && fret.marks[k] == 2) {
                value = kMuted;
            }
            diagram.strings[k] = value;
        }
        CGuitarChordChunkDrawer drawer(diagram, "", TLogFont {}, 0);
        painter.save();
        CQPainterDevice device(painter);
        std::vector<int> stringX, fretY;
        drawer.Draw(device, static_cast<int>(std::lround(fret.x)), static_cast<int>(std::lround(fret.bottom)), scale,
            100, &stringX, &fretY, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramOnly);
        painter.restore();
        const int nut = static_cast<int>(std::ceil(kNut * scale));
        t.stringGap = drawer.GetStringSpacing();
        t.left = stringX.empty() ? 0 : stringX.front();
        t.right = stringX.empty() ? 0 : stringX.back() + 1;
        t.top = fretY.empty() ? 0 : fretY.front() - (nut < 2 ? 0 : nut);
        t.bottom = fretY.empty() ? 0 : fretY.back() + 1;
        truth.frets.push_back(t);
    }
}

} // namespace testsupport
