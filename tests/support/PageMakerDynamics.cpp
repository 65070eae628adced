// The page maker's dynamics letters, pedal marks and multi-measure rests, drawn with the music font's glyphs and
// proportions.
#include <algorithm>
#include <cmath>
#include <string>

#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

// The time-signature digit zero, first of the ten digits that count a multi-measure rest.
constexpr char32_t kRestCountDigitZero = 0xE080;

char32_t CodePoint(EDynamicGlyph glyph)
{
    switch (glyph) {
    case EDynamicGlyph::kP: return 0xE520;       // dynamicPiano
    case EDynamicGlyph::kPP: return 0xE52B;      // dynamicPP
    case EDynamicGlyph::kMP: return 0xE52C;      // dynamicMP
    case EDynamicGlyph::kMF: return 0xE52D;      // dynamicMF
    case EDynamicGlyph::kF: return 0xE522;       // dynamicForte
    case EDynamicGlyph::kFF: return 0xE52F;      // dynamicFF
    case EDynamicGlyph::kFP: return 0xE534;      // dynamicFortePiano
    case EDynamicGlyph::kSF: return 0xE536;      // dynamicSforzando1
    case EDynamicGlyph::kSFZ: return 0xE539;     // dynamicSforzato
    case EDynamicGlyph::kPedal: return 0xE650;   // keyboardPedalPed
    case EDynamicGlyph::kPedalUp: return 0xE655; // keyboardPedalUp
    }
    return 0xE520;
}

}  // namespace

TSignBox CPageMaker::AddDynamic(int stave, double x, int step, EDynamicGlyph glyph)
{
    return AddGlyphFrom(stave, x, step, CodePoint(glyph));
}

TSignBox CPageMaker::AddMultiMeasureRest(int stave, double left, double right, int count)
{
    const TStaveSpec& s = m_staves[static_cast<std::size_t>(stave)];
    const double sp = s.interline;
    const double stroke = std::max(1.0, std::round(0.2 * sp));
    const double top = s.LineCentre(1) - sp / 12, bottom = s.LineCentre(3) + sp / 12;
    AddRect(left, top, left + stroke, bottom);
    AddRect(right - stroke, top, right, bottom);
    AddRect(left + stroke, s.LineCentre(2) - 0.4 * sp, right - stroke, s.LineCentre(2) + 0.4 * sp);
    if (count > 0) {
        const std::string digits = std::to_string(count);
        double width = 0;
        for (char d : digits) {
            const TSignBox b = GlyphBox(stave, 0, -4, kRestCountDigitZero + static_cast<char32_t>(d - '0'));
            width += b.right - b.left;
        }
        double at = (left + right - width) / 2;
        for (char d : digits)
            at = AddGlyphFrom(stave, at, -4, kRestCountDigitZero + static_cast<char32_t>(d - '0')).right;
    }
    return {left, top, right, bottom};
}

}  // namespace testsupport
