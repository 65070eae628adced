/*
 * Paints a small staff with one clef and a key signature as a preview of a transposition.
 * SetContent clamps and stores the type, clef and key and asks for a repaint; paintEvent then
 * reads these fields, takes the clef's glyph and place from one table and the places of the
 * accidentals from another. Heights are counted in staff steps up from the bottom line, so a
 * larger step gives a smaller y. The clamping matters because paintEvent indexes the tables
 * without a check of its own.
 */
#include "dialogs/transpose/ThumbKey.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <QPainter>

#include "render/GlyphTable.h"

namespace {

// Music-font code points (SMuFL).
constexpr char32_t kGClef = 0xE050, kCClef = 0xE05C, kFClef = 0xE062, kOctave = 0xE07D;
constexpr char32_t kSharpGlyph = 0xE262, kFlatGlyph = 0xE260;
constexpr int kLineGap = 10;  // pixels between staff lines: a staff step is 5
constexpr int kStep = 5;

// Per clef kind 0..9: the glyph, its line (steps above the bottom line), the octave mark (0 none, 1 above, -1
// below) and the x of the first accidental of the key.
struct TClefDrawing {
    char32_t glyph;
    int line;
    int octave;
    int keyX;
};
// The clef kind is the index here, so the order of the rows must match the cases in KeySteps.
constexpr std::array<TClefDrawing, 10> kClefs{{{kGClef, 2, 0, 32},
                                               {kGClef, 2, 0, 32},
                                               {kFClef, 6, 0, 38},
                                               {kCClef, 2, 0, 36},
                                               {kCClef, 4, 0, 36},
                                               {kCClef, 6, 0, 36},
                                               {kGClef, 2, 1, 32},
                                               {kGClef, 2, -1, 32},
                                               {kFClef, 6, 1, 38},
                                               {kFClef, 6, -1, 38}}};

// The staff steps (above the bottom line) of the key signature's accidentals, in order, by clef group.
struct TKeySteps {
    std::array<int, 7> sharps;
    std::array<int, 7> flats;
};
// Kinds 0, 1, 6 and 7 share the treble pattern and 8 and 9 the bass one, since an octave mark does
// not move the accidentals on the staff.
const TKeySteps& KeySteps(int clef)
{
    static const TKeySteps treble{{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}};
    static const TKeySteps bass{{6, 3, 7, 4, 1, 5, 2}, {2, 5, 1, 4, 0, 3, -1}};
    static const TKeySteps secondLine{{5, 2, 6, 3, 7, 4, 8}, {8, 4, 7, 3, 6, 2, 5}};
    static const TKeySteps alto{{7, 4, 8, 5, 9, 6, 3}, {3, 6, 2, 5, 1, 4, 0}};
    static const TKeySteps tenor{{2, 6, 3, 7, 4, 8, 5}, {5, 8, 4, 7, 3, 6, 2}};
    switch (clef) {
    case 2: case 8: case 9: return bass;
    case 3: return secondLine;
    case 4: return alto;
    case 5: return tenor;
    default: return treble;
    }
}

QString Glyph(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

}  // namespace

CThumbKey::CThumbKey(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(140, 90);
}

void CThumbKey::SetContent(int type, int clef, int key)
{
    m_type = type;
    m_clef = std::clamp(clef, 0, 9);
    // The step arrays hold seven entries each, so a key beyond seven accidentals would read past
    // their end.
    m_key = std::clamp(key, -7, 7);
    update();
}

void CThumbKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_type == 2) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QColor ink = palette().color(QPalette::Text);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const int x = 2;
    const int top = height() / 2 - 20;
    const int bottom = top + 4 * kLineGap;
    painter.setPen(grey);
    for (int line = 0; line < 5; ++line)
        painter.drawLine(x, top + line * kLineGap, width() - 3, top + line * kLineGap);

    QFont font(CMusicFont::Instance().GetFamily());
    font.setPixelSize(4 * kLineGap);  // the music font's em is four staff spaces
    painter.setFont(font);
    const TClefDrawing& clef = kClefs[static_cast<std::size_t>(m_clef)];
    painter.setPen(m_type == 0 ? ink : grey);
    painter.drawText(QPoint(x + 2, bottom - clef.line * kStep), Glyph(clef.glyph));
    if (clef.octave != 0) {
        QFont small = font;
        small.setPixelSize(3 * kLineGap);
        painter.setFont(small);
        painter.drawText(QPoint(x + 8, clef.octave > 0 ? top - 8 : bottom + 22), Glyph(kOctave));
        painter.setFont(font);
    }
    painter.setPen(m_type == 1 ? ink : grey);
    const TKeySteps& steps = KeySteps(m_clef);
    const bool sharps = m_key > 0;
    for (int n = 0; n < std::abs(m_key); ++n) {
        const int step = (sharps ? steps.sharps : steps.flats)[static_cast<std::size_t>(n)];
        // Sharps stand 12 pixels apart and flats 10. With two sharps in the treble clef the steps
        // are 8 and 5, so the signs go to x + 32 and x + 44, at 40 and 25 pixels above the bottom
        // line.
        painter.drawText(QPoint(x + clef.keyX + n * (sharps ? 12 : 10), bottom - step * kStep),
                         Glyph(sharps ? kSharpGlyph : kFlatGlyph));
    }
}
