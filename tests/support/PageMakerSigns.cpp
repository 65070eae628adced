// The page maker's signs: key signatures placed by the clefs' rules, naturals before a key change, stacked
// time-signature numbers and the common- and cut-time signs, all drawn from the music font with their boxes.
#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include "render/GlyphTable.h"
#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

constexpr char32_t kSharp = 0xE262, kFlat = 0xE260, kNatural = 0xE261;
constexpr char32_t kDigitZero = 0xE080, kCommonTime = 0xE08A, kCutTime = 0xE08B;
constexpr double kAccidentalGap = 0.15;  // staff spaces between neighbouring accidentals of a key
constexpr double kDigitGap = 0.05;        // staff spaces between the digits of one number

// The places of the accidentals of a key, as engraved: steps above the bottom line, in the order written (sharps F
// C G D A E B, flats B E A D G C F), for the treble, bass, C on line 2, alto and tenor clefs.
constexpr int kSharpSteps[5][7] = {
    {8, 5, 9, 6, 3, 7, 4},  // treble
    {6, 3, 7, 4, 1, 5, 2},  // bass
    {5, 2, 6, 3, 7, 4, 8},  // C clef on line 2
    {7, 4, 8, 5, 9, 6, 3},  // alto
    {2, 6, 3, 7, 4, 8, 5},  // tenor
};
constexpr int kFlatSteps[5][7] = {
    {4, 7, 3, 6, 2, 5, 1},
    {2, 5, 1, 4, 0, 3, -1},
    {1, 4, 0, 3, 6, 9, 5},
    {3, 6, 2, 5, 1, 4, 0},
    {5, 8, 4, 7, 3, 6, 2},
};

// The step below the top line (the maker's steps) of accidental k of a key; 4 (the middle line) for an unknown
// clef.
int KeyStep(int clef, int k, bool flats)
{
    if (clef < 1 || clef > 5 || k < 0 || k > 6)
        return 4;
    const int above = flats ? kFlatSteps[clef - 1][k] : kSharpSteps[clef - 1][k];
    return 8 - above;
}

QFont MusicFontFor(const TStaveSpec& stave)
{
    QFont font(CMusicFont::Instance().GetFamily());
    font.setPixelSize(static_cast<int>(std::lround(4 * stave.interline)));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QString Text(char32_t code)
{
    const char32_t codes[] = {code};
    return QString::fromUcs4(codes, 1);
}

}  // namespace

TSignBox CPageMaker::GlyphBox(int stave, double x, int step, char32_t codePoint) const
{
    if (!CMusicFont::Instance().IsLoaded())
        return {};
    const TStaveSpec& s = m_staves[static_cast<std::size_t>(stave)];
    const QRectF r = QFontMetricsF(MusicFontFor(s)).tightBoundingRect(Text(codePoint));
    const double y = s.top + step * s.interline / 2;
    return {x + r.left(), y + r.top(), x + r.right(), y + r.bottom()};
}

std::vector<TSignBox> CPageMaker::AddKeySignature(int stave, double x, int clef, int count, bool flats, int shifted,
                                                  int shiftOctave)
{
    std::vector<TSignBox> boxes;
    for (int k = 0; k < count && k < 7; ++k) {
        int step = KeyStep(clef, k, flats);
        if (k == shifted)
            step -= 7 * shiftOctave;
        boxes.push_back(AddGlyphFrom(stave, x, step, flats ? kFlat : kSharp));
        x = boxes.back().right + kAccidentalGap * m_staves[static_cast<std::size_t>(stave)].interline;
    }
    return boxes;
}

std::vector<TSignBox> CPageMaker::AddNaturals(int stave, double x, int clef, int first, int count, bool flats)
{
    std::vector<TSignBox> boxes;
    for (int k = first; k < first + count && k < 7; ++k) {
        boxes.push_back(AddGlyphFrom(stave, x, KeyStep(clef, k, flats), kNatural));
        x = boxes.back().right + kAccidentalGap * m_staves[static_cast<std::size_t>(stave)].interline;
    }
    return boxes;
}

TSignBox CPageMaker::AddGlyphFrom(int stave, double x, int step, char32_t glyph)
{
    // The glyph placed so that its ink starts at column x.
    const TSignBox probe = GlyphBox(stave, x, step, glyph);
    const double origin = x - (probe.left - x);
    AddGlyph(stave, origin, step, glyph);
    return GlyphBox(stave, origin, step, glyph);
}

TSignBox CPageMaker::AddTimeSignature(int stave, double x, int upper, int lower)
{
    const TStaveSpec& s = m_staves[static_cast<std::size_t>(stave)];
    TSignBox all{x, 1e9, x, -1e9};
    // A number centred on a line (step 2 for the upper, 6 for the lower), its digits side by side; both numbers
    // share the wider one's middle.
    const auto digitsOf = [](int n) {
        std::vector<int> d;
        for (; n > 0; n /= 10)
            d.insert(d.begin(), n % 10);
        return d;
    };
    const auto widthOf = [&](const std::vector<int>& digits) {
        double w = 0;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const TSignBox b = GlyphBox(stave, 0, 0, kDigitZero + static_cast<char32_t>(digits[i]));
            w += b.right - b.left + (i > 0 ? kDigitGap * s.interline : 0);
        }
        return w;
    };
    const std::vector<int> top = digitsOf(upper), bottom = digitsOf(lower);
    const double width = std::max(widthOf(top), widthOf(bottom));
    for (const auto& [digits, step] : {std::pair{top, 2}, std::pair{bottom, 6}}) {
        double at = x + (width - widthOf(digits)) / 2;
        for (int d : digits) {
            const TSignBox b = AddGlyphFrom(stave, at, step, kDigitZero + static_cast<char32_t>(d));
            all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
                   std::max(all.bottom, b.bottom)};
            at = b.right + kDigitGap * s.interline;
        }
    }
    return all;
}

TSignBox CPageMaker::AddCommonTime(int stave, double x, bool cut)
{
    return AddGlyphFrom(stave, x, 4, cut ? kCutTime : kCommonTime);
}

}  // namespace testsupport
