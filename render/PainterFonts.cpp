// The score painter's font cache and its glyph and text drawers.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QFontMetricsF>

#include "render/GlyphTable.h"
#include "render/ScorePainter.h"
#include "core/DesktopUtils.h"
#include "core/PropertiesOwner.h"

namespace {

// The document font groups: setting id of the face (bold, italic, underline and size follow it) and the base
// height numerator over 75 of the font spacing.
struct TDocumentFont {
    int faceId;
    int base;
};
// The rows are indexed by font number minus 5, so their order must follow the font numbers 5 to 10
// and not the setting ids, which run in another order.
constexpr TDocumentFont kDocumentFonts[6] = {
    {8280, 160},  // 5 Tempo
    {8256, 120},  // 6 Multimeasure rests
    {8262, 160},  // 7 Tuplets
    {8268, 160},  // 8 Dynamics
    {8274, 160},  // 9 Coda markings
    {8286, 160},  // 10 Expression
};

constexpr int kWeightBold = 700;

}  // namespace

// Finds the pixel size at which the ascent and descent of a font add up to cellHeight, by
// measuring the face once at 100 pixels and scaling. With a measured cell of 115, a height of 64
// gives 64 * 100 / 115 = 55.7, so 56. The font comes by value, so the caller's size is untouched,
// and the result is at least 1.
int PixelSizeForCellHeight(QFont font, int cellHeight)
{
    if (cellHeight <= 0)
        return 1;
    // The fixed size has to be set before the key is taken: the key of a QFont includes its size,
    // so one face would otherwise fill an entry for each height asked for.
    font.setPixelSize(100);
    // The cell of a face at 100 pixels, by the face's key: texts ask for it once per drawing, and measuring a font
    // costs a font match each time.
    static std::mutex mutex;
    static std::unordered_map<std::string, double> cells;
    const std::string key = font.key().toStdString();
    double cell = 0;
    {
        // The lock is held while measuring as well, so two threads asking for the same new face
        // cannot both pay for the font match.
        std::lock_guard<std::mutex> lock(mutex);
        auto found = cells.find(key);
        if (found != cells.end()) {
            cell = found->second;
        } else {
            const QFontMetricsF metrics(font);
            cell = metrics.ascent() + metrics.descent();
            cells.emplace(key, cell);
        }
    }
    // A face without a usable cell cannot be scaled, and dividing by it would fail; the height
    // itself then serves as the pixel size.
    if (cell <= 0)
        return std::max(1, cellHeight);
    return std::max(1, static_cast<int>(std::lround(cellHeight * 100.0 / cell)));
}

// Puts the font state at its start. The null device makes the glyph and text drawers return at
// once until SetDC has run, and the spacing of -1 differs from any real spacing, so the first
// SetDC counts as a change.
void CScorePainter::InitFonts()
{
    for (QFont& font : m_fonts)
        font = QFont();
    m_fontMade.fill(0);
    m_fontDevice = nullptr;
    m_fontSpacing = -1;
    m_selectedFont = -1;
    m_documentSettings = nullptr;
}

// Drops the fonts but keeps the device, the spacing and the selected number; GetFont makes each
// one again when it is next asked for.
void CScorePainter::DeleteFonts()
{
    for (QFont& font : m_fonts)
        font = QFont();
    m_fontMade.fill(0);
}

void CScorePainter::ResetFonts()
{
    DeleteFonts();
    m_selectedFont = -1;
}

// Must run before glyphs or texts are drawn: the drawers measure in m_fontSpacing, the pixels per
// staff space set here. The cached fonts are sized by that spacing, so a change drops them all,
// while repeated calls with the same values cost nothing. A change in the document settings alone
// is not noticed here.
void CScorePainter::SetDC(IPaintDevice* device, std::int32_t fontSpacing)
{
    if (device != m_fontDevice || fontSpacing != m_fontSpacing) {
        ResetFonts();
        m_fontDevice = device;
        m_fontSpacing = fontSpacing;
    }
}

// Describes a font by face, style and cell height in pixels, without making it. Heights are
// whole-number fractions of the staff spacing: at spacing 10, font 1 is 10 * 160 / 75 = 21 high
// and font 3 is 10 * 120 / 75 = 16.
TLogFont CScorePainter::GetFontRecord(int number) const
{
    const std::int32_t s = std::max(0, m_fontSpacing);
    // Without document settings (no owner, or an owner without its options) the document fonts fall back.
    const int fallback = (number == 6 || number == 7) ? 3 : 1;
    // Replacing the number here keeps the default branch below from reaching a null settings
    // pointer: 6 and 7 become 3, the other document fonts become 1.
    if (number >= 5 && number <= 10 && (!m_documentSettings || !m_documentSettings->GetOptionSet()))
        number = fallback;
    TLogFont record;
    switch (number) {
    case 0:
        record.faceName = "Bravura";
        record.height = s * 480 / 75;
        break;
    case 1:
    case 2:
        record.faceName = "Times New Roman";
        record.height = s * (number == 1 ? 160 : 240) / 75;
        record.weight = kWeightBold;
        record.italic = 1;
        break;
    case 3:
    case 4:
        record.faceName = "Arial";
        record.height = s * 120 / 75;
        record.weight = number == 4 ? kWeightBold : 0;
        break;
    case 11:
        record.faceName = "Arial";
        record.height = s * 160 / 75;
        break;
    default:
        if (number >= 5 && number <= 10) {
            const TDocumentFont& group = kDocumentFonts[number - 5];
            record.faceName = m_documentSettings->GetOptionString(group.faceId);
            // The nested call asks for font 1 or 3, which have fixed faces, so it goes one level
            // deep and no further. Only the face is taken from it; style and size still come from
            // the settings.
            if (record.faceName.empty() || record.faceName == "error")  // no usable face: the fallback's
                record.faceName = GetFontRecord(fallback).faceName;
            record.weight = m_documentSettings->GetOptionBool(group.faceId + 1) ? kWeightBold : 0;
            record.italic = m_documentSettings->GetOptionBool(group.faceId + 2) ? 1 : 0;
            record.underline = m_documentSettings->GetOptionBool(group.faceId + 3) ? 1 : 0;
            // A missing or negative size would give no font; it counts as 100 percent.
            std::int32_t size = m_documentSettings->GetOptionInt(group.faceId + 4);
            if (size <= 0)
                size = 100;
            // The spacing part is rounded down before the percentage is applied. For Tempo at
            // spacing 10 and 150 percent this is 1600 / 75 = 21, then 21 * 150 / 100 = 31;
            // multiplying first would give 32.
            record.height = size * (s * group.base / 75) / 100;
        }
        break;
    }
    return record;
}

// Returns the cached font of a number, making it on first use for the current spacing. A number
// out of range gets the music font, where SelectFont ignores it. The caller receives a copy and
// may resize it without touching the cache.
QFont CScorePainter::GetFont(int number)
{
    if (number < 0 || number >= kFontCount)
        number = 0;
    if (m_fontMade[number])
        return m_fonts[number];
    const TLogFont record = GetFontRecord(number);
    QFont font;
    if (number == 0) {
        // The music font: SMuFL fonts are drawn with one em as four staff spaces.
        font.setFamily(CMusicFont::Instance().GetFamily());
        font.setPixelSize(std::max(1, 4 * m_fontSpacing));
    } else {
        font.setFamily(QString::fromStdString(ResolveFontFamily(record.faceName)));
        font.setWeight(record.weight >= kWeightBold ? QFont::Bold : QFont::Normal);
        font.setItalic(record.italic != 0);
        font.setUnderline(record.underline != 0);
        // The size comes after family, weight and slant because the cell is measured with the
        // styles the font has at this moment.
        font.setPixelSize(PixelSizeForCellHeight(font, record.height));
    }
    // Without kerning a run is as wide as the sum of its glyph advances, which
    // DrawTimeSignatureGlyphs counts on when it centres a number.
    font.setKerning(false);
    m_fonts[number] = font;
    m_fontMade[number] = 1;
    return font;
}

void CScorePainter::SelectFont(int number)
{
    if (!m_fontDevice)
        return;
    if (number < 0 || number >= kFontCount)
        return;
    GetFont(number);
    m_selectedFont = number;
}

// ---------------------------------------------------------------------------------------------------------------
// Glyphs and texts

void CScorePainter::DrawGlyph(int id, int x, int y, int align)
{
    // All the glyph drawers below end here. An id without a table entry draws nothing. The
    // position is worked out in staff spaces from the glyph's box, turned into pixels by unit, and
    // rounded once at the end.
    const TGlyphEntry* entry = CMusicFont::GetEntry(id);
    if (!m_fontDevice || !entry)
        return;
    SelectFont(0);
    const CMusicFont& music = CMusicFont::Instance();
    const double unit = m_fontSpacing * entry->scale;  // device units per staff space of this glyph
    QFont font;
    QRectF box;  // staff spaces, y upward
    double advance = 0;
    if (entry->isText) {
        // Rehearsal marks: a bold sans text two staff spaces high.
        font.setFamily(QString::fromStdString(ResolveFontFamily("Arial")));
        font.setWeight(QFont::Bold);
        font.setPixelSize(PixelSizeForCellHeight(font, 2 * m_fontSpacing));
        // The measured pixels are divided by unit so that the alignment code can multiply them
        // back, just as it does for glyph metrics.
        advance = m_fontDevice->TextAdvance(font, entry->text) / std::max(1.0, unit);
        // Since y runs upward in the box, top(), the smaller y of a QRectF, is the glyph's lowest
        // point and bottom() its highest.
        box = QRectF(0, 0, advance, 1.5);
    } else {
        font = GetFont(0);
        // A scaled glyph needs its own size: at spacing 10 and scale 0.75 the unit is 7.5 and the
        // font 30 pixels instead of 40. Only the local copy is resized.
        if (entry->scale != 1)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(4 * unit))));
        box = music.GetBox(id);
        advance = music.GetAdvance(id);
    }
    double originX = x;
    // Bits 2 and 4 of align choose the horizontal placing, bits 8 and 16 the vertical one. Left
    // alignment puts the glyph's origin on x, not the left edge of its box. A null box falls back
    // to the advance.
    switch (align & 6) {
    case kAlignRight:
        originX = x - (box.isNull() ? advance : box.right()) * unit;
        break;
    case kAlignCentre:
        originX = x - (box.isNull() ? advance / 2 : (box.left() + box.right()) / 2) * unit;
        break;
    default:
        break;
    }
    double originY = y;
    switch (align & 24) {
    case kAlignBaseline:
        // The table's offset counts in full staff spaces, so it is multiplied by the font spacing
        // and not by the glyph's scaled unit.
        originY = y + entry->dy * m_fontSpacing;
        break;
    case kAlignBottom:
        // Device y runs downward, so adding a negative box value lifts the baseline: with a lowest
        // point of -0.5 and a unit of 10, y = 100 puts the baseline at 95 and the lowest point
        // back at 100.
        originY = y + box.top() * unit;  // the glyph's lowest point on y
        break;
    default:
        originY = y + box.bottom() * unit;  // the glyph's highest point on y
        break;
    }
    const int left = static_cast<int>(std::lround(originX));
    const int baseline = static_cast<int>(std::lround(originY));
    if (entry->upright)
        m_fontDevice->DrawRotatedText(left, baseline, font, entry->text, 90);
    else
        m_fontDevice->DrawText(left, baseline, font, entry->text);
}

// Places a text by its advance to the left of, to the right of or around x. Only the horizontal
// bits of align count; y is the baseline whatever the vertical bits say.
void CScorePainter::DrawAlignedText(int x, int y, int number, const QString& text, int align)
{
    if (!m_fontDevice)
        return;
    SelectFont(number);
    const QFont font = GetFont(number);
    double left = x;
    if ((align & 6) == kAlignRight)
        left = x - m_fontDevice->TextAdvance(font, text);
    else if ((align & 6) == kAlignCentre)
        left = x - m_fontDevice->TextAdvance(font, text) / 2;
    m_fontDevice->DrawText(static_cast<int>(std::lround(left)), y, font, text);
}

void CScorePainter::DrawTextCentred(int x, int y, int font, const QString& text)
{
    DrawAlignedText(x, y, font, text, kAlignCentre | kAlignBaseline);
}

void CScorePainter::DrawTextLeft(int x, int y, int font, const QString& text)
{
    DrawAlignedText(x, y, font, text, kAlignLeft | kAlignBaseline);
}

void CScorePainter::DrawTextRight(int x, int y, int font, const QString& text)
{
    DrawAlignedText(x, y, font, text, kAlignRight | kAlignBaseline);
}

void CScorePainter::DrawHeadGlyph(int x, int y, int shape, bool rightSide, bool open, int penWidth)
{
    // Shapes 1 to 5 take glyphs 139 to 143; any other shape takes 12 when open and 13 when filled.
    // At spacing 10 the baseline is lowered by 11 / 2 + 1 = 6 pixels, and DrawGlyph adds the
    // table's offset to that. On the right side the right edge goes to x + penWidth, so the head
    // covers the pen's width.
    const int id = shape >= 1 && shape <= 5 ? 138 + shape : open ? 12 : 13;
    const int s = m_fontSpacing;
    DrawGlyph(id, rightSide ? x + penWidth : x, y + (s + 1) / 2 + 1,
              kAlignBaseline | (rightSide ? kAlignRight : kAlignLeft));
}

void CScorePainter::DrawSmallHeadGlyph(int x, int y, bool rightSide, int penWidth)
{
    DrawGlyph(88, rightSide ? x + penWidth : x, y + m_fontSpacing / 4,
              kAlignBaseline | (rightSide ? kAlignRight : kAlignLeft));
}

void CScorePainter::DrawWideHeadGlyph(int x, int y, int code, bool rightSide)
{
    const int s = m_fontSpacing;
    // Code 1 sits lower than the other wide heads: at spacing 10 it gets 6 + 3 = 9 pixels where
    // they get 6.
    const int baseline = y + (s + 1) / 2 + 1 + (code == 1 ? (s + 2) / 4 : 0);
    DrawGlyph(9 + code, rightSide ? x + s / 4 : x - s / 4, baseline,
              kAlignBaseline | (rightSide ? kAlignRight : kAlignLeft));
}

void CScorePainter::DrawFlagGlyph(int x, int y, int count, bool downStem)
{
    // Counts 1 to 5 map to glyphs 14 to 18 for up stems and 19 to 23 for down stems; a count
    // outside would run into neighbouring ids.
    if (count < 1 || count > 5)
        return;
    // Both flag directions hang from the stem end; the table's offset takes the three spaces back, so the
    // SMuFL flag's origin (its stem end) lands on the stem end whichever way the stem points.
    DrawGlyph(downStem ? 18 + count : 13 + count, x, y + 3 * m_fontSpacing, kAlignBaseline);
}

void CScorePainter::DrawGraceFlagGlyph(int x, int y, int count, bool downStem)
{
    const int id = count == 1 ? (downStem ? 90 : 89) : count == 2 ? (downStem ? 125 : 124) : (downStem ? 127 : 126);
    DrawGlyph(id, x, y, kAlignBaseline);
}

void CScorePainter::DrawTremoloGlyph(int x, int y, int strokes, bool below)
{
    // Below, the lowest point is set 2.5 spaces under y for every count. Above, the highest point
    // depends on the count: at spacing 10 it lies 30 pixels over y for one stroke and 20 for
    // three.
    if (strokes < 1 || strokes > 3)
        return;
    const int s = m_fontSpacing;
    if (below)
        DrawGlyph(73 + strokes, x, y + s / 2 + 2 * s, kAlignBottom | kAlignCentre);
    else
        DrawGlyph(73 + strokes, x, y - (s / 2) * (5 - strokes) - s, kAlignTop | kAlignCentre);
}

void CScorePainter::DrawClefGlyph(int kind, bool small, int x, int y)
{
    switch (kind) {
    case 1:
        DrawGlyph(small ? 27 : 24, x, y, kAlignBaseline);
        break;
    case 2:
        DrawGlyph(small ? 28 : 25, x, y, kAlignBaseline);
        break;
    case 4:
        DrawGlyph(small ? 29 : 26, x, y, kAlignBaseline);
        break;
    case 10:
        // The percussion clef has no small form of its own; it is drawn the same in both sizes.
        DrawGlyph(119, x + m_fontSpacing, y, kAlignBaseline);
        break;
    default:
        break;
    }
}

void CScorePainter::DrawDotGlyph(int x, int y)
{
    DrawGlyph(52, x, y + m_fontSpacing / 3, kAlignBaseline | kAlignCentre);
}

namespace {

// Each accepted code has a variant with 0x04 added, whose glyph is the next id: 0x80 gives 31 and
// 0x84 gives 32. Other codes give -1.
int AccidentalGlyph(int code)
{
    switch (code) {
    case 0x80: return 31;
    case 0x84: return 32;
    case 0xC0: return 33;
    case 0xC4: return 34;
    case 0x20: return 35;
    case 0x24: return 36;
    case 0x30: return 37;
    case 0x34: return 38;
    case 0x08: return 39;
    case 0x0C: return 40;
    default: return -1;
    }
}

// The small glyphs are laid out differently from the full-size ones: the variant with 0x04 added
// lies five ids later, so 0x80 gives 95 and 0x84 gives 100.
int SmallAccidentalGlyph(int code)
{
    switch (code) {
    case 0x80: return 95;
    case 0xC0: return 96;
    case 0x20: return 97;
    case 0x30: return 98;
    case 0x08: return 99;
    case 0x84: return 100;
    case 0xC4: return 101;
    case 0x24: return 102;
    case 0x34: return 103;
    case 0x0C: return 104;
    default: return -1;
    }
}

}  // namespace

void CScorePainter::DrawAccidentalGlyph(int x, int y, int code, bool rightAligned)
{
    DrawGlyph(AccidentalGlyph(code), x, y, kAlignBaseline | (rightAligned ? kAlignRight : kAlignCentre));
}

void CScorePainter::DrawSmallAccidentalGlyph(int x, int y, int code, bool rightAligned)
{
    DrawGlyph(SmallAccidentalGlyph(code), x, y, kAlignBaseline | (rightAligned ? kAlignRight : kAlignCentre));
}

void CScorePainter::DrawRestGlyph(int x, int y, int code)
{
    // The offset moves the baseline from y, positive being down. At spacing 10, code 2 rises by
    // 10, code 5 drops by 10, codes 4, 6, 7 and 8 by 15 and code 9 by 20; codes 1 and 3 stay on y.
    const int s = m_fontSpacing;
    int offset = 0;
    switch (code) {
    case 2: offset = -s; break;
    case 4:
    case 6:
    case 7:
    case 8: offset = s + s / 2; break;
    case 5: offset = s; break;
    case 9: offset = 2 * s; break;
    default: break;
    }
    // Codes outside 1-9 would name glyphs that are no rests.
    if (code >= 1 && code <= 9)
        DrawGlyph(42 + code, x, y + offset, kAlignBaseline);
}

void CScorePainter::DrawArticulationGlyph(int x, int y, int kind, bool above)
{
    // Kinds 3 and 9 have separate glyphs above and below the note, chosen in the branches, so
    // their slots here hold -1 and are not read.
    static constexpr int kGlyphs[] = {52, 53, 56, -1, 58, 57, 121, 122, 120, -1};
    int id = 0;
    if (kind == 3)
        id = above ? 54 : 55;
    else if (kind == 9)
        id = above ? 68 : 69;
    else if (kind >= 0 && kind <= 8)
        id = kGlyphs[kind];
    DrawGlyph(id, x, y, kAlignBaseline | kAlignCentre);
}

void CScorePainter::DrawBreathGlyph(int x, int y)
{
    DrawGlyph(123, x, y, kAlignBaseline);
}

void CScorePainter::DrawPedalGlyph(int x, int y, int kind)
{
    if (kind == 0 || kind == 1)  // only the two pedal marks; other kinds would name other symbols
        DrawGlyph(116 - kind, x, y + m_fontSpacing, kAlignBaseline);
}

void CScorePainter::DrawRehearsalGlyph(int x, int y, int index, bool letters)
{
    if (index >= 0 && index < 10)
        DrawGlyph(letters ? 129 + index : 105 + index, x, y + m_fontSpacing, kAlignBaseline);
}

void CScorePainter::DrawTrillGlyph(int x, int y, int code)
{
    const int id = code == 0x80 ? 71 : code == 0x20 ? 72 : code == 0x08 ? 73 : 70;
    DrawGlyph(id, x, y + m_fontSpacing / 2, kAlignBaseline);
}

void CScorePainter::DrawCodaGlyph(int x, int y)
{
    DrawGlyph(117, x, y, kAlignBaseline | kAlignCentre);
}

void CScorePainter::DrawSegnoGlyph(int x, int y)
{
    DrawGlyph(67, x, y, kAlignBaseline | kAlignCentre);
}

void CScorePainter::DrawMeasureRepeatGlyph(int x, int y)
{
    DrawGlyph(118, x, y, kAlignBaseline | kAlignCentre);
}

void CScorePainter::DrawMultiRestGlyph(int x, int y)
{
    const int s = m_fontSpacing;
    DrawGlyph(91, x, y + s / 4 + s / 2, kAlignBaseline | kAlignCentre);
}

void CScorePainter::DrawBracketHookGlyph(bool upper, int x, int y)
{
    DrawGlyph(upper ? 92 : 93, x, y, kAlignBaseline);
}

// Fills a length with repeats of glyph 94, as one text so that the pieces join. The count is
// rounded to the nearest: a width of 10 and a length of 96 give (96 + 5) / 10 = 10 pieces. The
// table's offset is not applied, so y is the true baseline.
void CScorePainter::DrawGlyphRun(int x, int y, int length)
{
    if (!m_fontDevice)
        return;
    const int w = static_cast<int>(CMusicFont::Instance().GetAdvance(94) * m_fontSpacing);
    if (w <= 0 || length <= 0)
        return;  // no width to step by: nothing to draw
    const int n = (length + w / 2) / w;
    SelectFont(0);
    m_fontDevice->DrawText(x, y, GetFont(0), CMusicFont::GetEntry(94)->text.repeated(n));
}

void CScorePainter::DrawArpeggioGlyphs(int x, int top, int bottom, bool arrow)
{
    if (!m_fontDevice)
        return;
    // The wavy line's pieces join at their advance, so that is the height each piece adds.
    const QRectF box = CMusicFont::Instance().GetBox(128);
    const int bw = static_cast<int>(box.width() * m_fontSpacing);
    const int bh = static_cast<int>(CMusicFont::Instance().GetAdvance(128) * m_fontSpacing);
    if (bh <= 0 || bw <= 0)
        return;  // empty metrics: the height is the loop's step and a divisor
    // The pieces overshoot the range, and f spreads the excess over both ends. With a piece height
    // of 10, top 100 and bottom 134, f is (10 - 4) / 2 = 3: four pieces start at 137, 127, 117 and
    // 107 and add up to 40 pixels for a range of 34.
    const int f = (bh - (bottom - top) % bh) / 2;
    for (int g = bottom; g >= top - f; g -= bh)
        DrawGlyph(128, x, g + f, kAlignBaseline | kAlignRight);
    if (arrow && m_device) {
        const int base = f + bottom - bh / 16;
        // The arrowhead points down from the lowest piece; with f = 3, a piece height of 10 and
        // bottom 134 its base is at 137 and its tip at 142.
        m_device->DrawPolygon(QPolygon({QPoint(x, base), QPoint(x - bw, base), QPoint(x - bw / 2, f + bh / 2 + bottom)}));
    }
}

void CScorePainter::DrawTimeSignatureGlyphs(int x, int y, int numerator, int denominator)
{
    if (!m_fontDevice)
        return;
    // A denominator of 0 marks a symbol instead of two numbers: numerator 2 gives glyph 42, any
    // other glyph 41.
    if (denominator == 0) {
        if (numerator == 2)
            DrawGlyph(42, x, y + m_fontSpacing, kAlignBaseline | kAlignCentre);
        else
            DrawGlyph(41, x, y, kAlignBaseline | kAlignCentre);
        return;
    }
    // Each number is written as a run of digit glyphs, centred as a whole.
    const auto drawNumber = [this, x](int value, int baseline) {
        const QString digits = QString::number(value);
        QString text;
        double width = 0;
        for (QChar digit : digits) {
            // Ids 0 to 9 are the digits themselves. A character that is no digit, such as a minus
            // sign, asks for id -1 and is left out if the table has no such entry.
            const int id = digit.isDigit() ? digit.digitValue() : -1;
            if (const TGlyphEntry* entry = CMusicFont::GetEntry(id)) {
                text += entry->text;
                width += CMusicFont::Instance().GetAdvance(id);
            }
        }
        const int left = static_cast<int>(std::lround(x - width * m_fontSpacing / 2));
        // The run bypasses DrawGlyph and so the table's offsets; lifting it by one space here puts
        // the numerator's baseline a space above y and the denominator's a space below.
        m_fontDevice->DrawText(left, baseline - m_fontSpacing, GetFont(0), text);
    };
    SelectFont(0);
    drawNumber(numerator, y);
    drawNumber(denominator, y + 2 * m_fontSpacing);
}
