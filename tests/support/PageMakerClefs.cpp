// The page maker's clefs: the music font's G, F, C and percussion clefs and the smaller glyphs of clef changes,
// each with its box from the font's metadata as truth.
#include <QString>

#include "render/GlyphTable.h"
#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

struct TClefGlyph {
    const char* name;
    char32_t codePoint;
};

TClefGlyph GlyphOf(EClefGlyph kind, bool change)
{
    switch (kind) {
    case EClefGlyph::kG:
        return change ? TClefGlyph { "gClefChange", 0xE07A } : TClefGlyph { "gClef", 0xE050 };
    case EClefGlyph::kF:
        return change ? TClefGlyph { "fClefChange", 0xE07C } : TClefGlyph { "fClef", 0xE062 };
    case EClefGlyph::kC:
        return change ? TClefGlyph { "cClefChange", 0xE07B } : TClefGlyph { "cClef", 0xE05C };
    case EClefGlyph::kPercussion:
        break;
    }
    // Percussion has one glyph, whether or not it is a change.
    return { "unpitchedPercussionClef1", 0xE069 };
}

} // namespace

void CPageMaker::AddClef(int stave, double x, EClefGlyph kind, int line, bool change)
{
    const CMusicFont& music = CMusicFont::Instance();
    const TClefGlyph glyph = GlyphOf(kind, change);
    const QRectF box = music.IsLoaded() ? music.GetNamedBox(glyph.name) : QRectF();
    // Without the font or the glyph's box, nothing is drawn and no truth is recorded.
    if (box.isNull())
        return;
    TClefTruth truth;
    truth.stave = stave;
    truth.kind = kind;
    truth.change = change;
    switch (kind) {
    case EClefGlyph::kG:
        truth.line = 2;
        truth.code = 1;
        break;
    case EClefGlyph::kF:
        truth.line = 4;
        truth.code = 2;
        break;
    case EClefGlyph::kC:
        truth.line = line == 0 ? 3 : line;
        truth.code = truth.line <= 2 ? 3 : truth.line == 3 ? 4 : 5;
        break;
    case EClefGlyph::kPercussion:
        truth.line = 3;
        truth.code = 10;
        break;
    }
    const TStaveSpec& spec = m_staves[static_cast<std::size_t>(stave)];
    const double sp = spec.interline;
    const int step = (5 - truth.line) * 2;
    const double origin = x - box.left() * sp;
    const double y = spec.top + step * sp / 2;
    truth.left = x;
    truth.right = origin + box.right() * sp;
    // The font's box has y upward, so its larger y, bottom(), becomes the top edge on the page.
    truth.top = y - box.bottom() * sp;
    truth.bottom = y - box.top() * sp;
    AddGlyph(stave, origin, step, glyph.codePoint);
    m_clefs.push_back(truth);
}

} // namespace testsupport
