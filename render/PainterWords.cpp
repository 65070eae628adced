// The score painter's words and marks: dynamics, tempo, crescendo and octave words, free texts of tempo,
// dynamics and expression marks, breath, pedal and rehearsal marks, jumps, metronome marks and the head of the
// editor's pitch marker.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/GlyphTable.h"
#include "render/ScorePainter.h"

namespace {

// Font numbers of the words.
constexpr int kFontMusic = 0;
constexpr int kFontOctave = 1;
constexpr int kFontMetronomeNumber = 2;
constexpr int kFontTempo = 5;
constexpr int kFontDynamics = 8;
constexpr int kFontJump = 9;
constexpr int kFontExpression = 10;

// Glyph ids of the segno and the coda.
constexpr int kSegno = 67;
constexpr int kCoda = 117;

// The table starts at number 3, so number 3 gives "ppp", 7 gives "mf" and 15 gives "fp". The order
// isn't one of loudness: "pppp" and "ffff" come at 13 and 14, so a new word belongs at the end,
// with the upper bound raised along with it. Other numbers give null, which DrawDynamicsWord takes
// as nothing to draw.
const char* DynamicsWord(int number)
{
    static constexpr const char* kWords[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "sf", "sfz", "pppp",
                                             "ffff", "fp"};
    return number >= 3 && number <= 15 ? kWords[number - 3] : nullptr;
}

// Numbers count from 1, so 5 gives "Allegro" and 9 "a tempo". Zero, negative and larger numbers
// give null, and DrawTempoWord then draws nothing.
const char* TempoWord(int number)
{
    static constexpr const char* kWords[] = {"Lento", "Largo", "Adagio", "Andante", "Allegro", "Allegretto",
                                             "Presto", "Prestissimo", "a tempo"};
    return number >= 1 && number <= 9 ? kWords[number - 1] : nullptr;
}

const char* TempoChangeWord(int kind)
{
    // Kinds without a word here give null, and DrawTempoChangeWord leaves them undrawn.
    switch (kind) {
    case 3: return "accel.";
    case 4: return "decel.";
    case 9: return "rit.";
    default: return nullptr;
    }
}

// The note of a metronome mark: a stemmed note of the music font, and the flag added to it ("" for none).
struct TMetronomeNote {
    // Both fields are empty strings where there is no glyph, never null: DrawMetronomeGlyphs reads
    // their first character to decide whether to draw.
    const char* head;
    const char* flag;
};

TMetronomeNote MetronomeNote(int value)
{
    // Short notes are built from the quarter's head and stem plus a separate flag glyph. Value 255
    // leaves out the note altogether, so that just the number is drawn; a value not listed, 4
    // among them, falls back to a plain quarter.
    switch (value) {
    case 2: return {"metNoteWhole", ""};
    case 3: return {"metNoteHalfUp", ""};
    case 5: return {"metNoteQuarterUp", "flag8thUp"};
    case 6: return {"metNoteQuarterUp", "flag16thUp"};
    case 7: return {"metNoteQuarterUp", "flag32ndUp"};
    case 8: return {"metNoteQuarterUp", "flag64thUp"};
    case 9: return {"metNoteQuarterUp", "flag128thUp"};
    case 255: return {"", ""};
    default: return {"metNoteQuarterUp", ""};
    }
}

QString CharacterOf(const char* name)
{
    // A code of 0 means the name has no character and gives an empty string. The length 1 must be
    // passed, since a single code point has no terminator for fromUcs4 to stop at.
    const char32_t code = CMusicFont::CodePointOf(name);
    return code ? QString::fromUcs4(&code, 1) : QString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Words at device points

void CScorePainter::DrawDynamicsWord(int x, int y, int number, int align)
{
    const char* word = DynamicsWord(number);
    if (word)
        DrawAlignedText(x, y + m_fontSpacing / 2, kFontDynamics, word, align);
}

void CScorePainter::DrawDynamicsText(int x, int y, const QString& text)
{
    DrawTextLeft(x, y + m_fontSpacing / 2, kFontDynamics, text);
}

void CScorePainter::DrawCrescendoWord(int x, int y, bool crescendo)
{
    DrawTextLeft(x, y + m_fontSpacing / 2, kFontDynamics, crescendo ? "crescendo" : "decrescendo");
}

void CScorePainter::DrawTempoChangeWord(int x, int y, int kind)
{
    if (const char* word = TempoChangeWord(kind))
        DrawTextLeft(x, y + m_fontSpacing / 2, kFontTempo, word);
}

void CScorePainter::DrawOctaveWord(int x, int y, bool upper)
{
    DrawTextLeft(x, y + m_fontSpacing / 2, kFontOctave, upper ? "8va" : "8vb");
}

void CScorePainter::DrawTempoWord(int x, int y, int number)
{
    if (const char* word = TempoWord(number))
        DrawTextLeft(x, y + m_fontSpacing / 2, kFontTempo, word);
}

void CScorePainter::DrawTempoText(int x, int y, const QString& text)
{
    DrawTextLeft(x, y + m_fontSpacing / 2, kFontTempo, text);
}

void CScorePainter::DrawExpressionText(int x, int y, const QString& text)
{
    DrawTextLeft(x, y + m_fontSpacing / 2, kFontExpression, text);
}

// ---------------------------------------------------------------------------------------------------------------
// Positioned words and marks

void CScorePainter::DrawDynamic(std::int32_t x, std::int32_t word, int number)
{
    // Device and spacing are set before the word is drawn, because DrawDynamicsWord offsets its
    // text by half of m_fontSpacing. The other positioned words and marks below keep the same
    // order.
    SetDC(m_device, GetStaffSpacing());
    DrawDynamicsWord(DeviceX(x), PosWordToY(word), number);
}

void CScorePainter::DrawDynamicText(std::int32_t x, std::int32_t word, const QString& text)
{
    SetDC(m_device, GetStaffSpacing());
    DrawDynamicsText(DeviceX(x), PosWordToY(word), text);
}

void CScorePainter::DrawTempo(std::int32_t x, std::int32_t word, int number)
{
    SetDC(m_device, GetStaffSpacing());
    DrawTempoWord(DeviceX(x), PosWordToY(word), number);
}

void CScorePainter::DrawTempoFreeText(std::int32_t x, std::int32_t word, const QString& text)
{
    SetDC(m_device, GetStaffSpacing());
    DrawTempoText(DeviceX(x), PosWordToY(word), text);
}

void CScorePainter::DrawExpression(std::int32_t x, std::int32_t word, const QString& text)
{
    SetDC(m_device, GetStaffSpacing());
    DrawExpressionText(DeviceX(x), PosWordToY(word), text);
}

void CScorePainter::DrawBreath(std::int32_t x, std::int32_t word)
{
    SetDC(m_device, GetStaffSpacing());
    DrawBreathGlyph(DeviceX(x), PosWordToY(word));
}

void CScorePainter::DrawPedal(std::int32_t x, std::int32_t word, int kind)
{
    SetDC(m_device, GetStaffSpacing());
    DrawPedalGlyph(DeviceX(x), PosWordToY(word), kind);
}

void CScorePainter::DrawRehearsal(std::int32_t x, std::int32_t word, int index)
{
    SetDC(m_device, GetStaffSpacing());
    DrawRehearsalGlyph(DeviceX(x), PosWordToY(word), index, m_rehearsalLetters);
}

void CScorePainter::DrawJump(std::int32_t x, std::int32_t word, int kind)
{
    const int s = GetStaffSpacing();
    SetDC(m_device, s);
    const int xd = DeviceX(x);
    const int y = PosWordToY(word);
    // The right-aligned texts end one staff space past the position: with x at 200 and a spacing
    // of 8 they end at 208.
    const auto right = [&](const char* text) { DrawTextRight(xd + s, y, kFontJump, text); };
    const auto centred = [&](const char* text) { DrawTextCentred(xd, y, kFontJump, text); };
    switch (kind) {
    case 1: right("d.c. al coda"); break;
    case 2: right("d.s. al coda"); break;
    case 3: right("d.c. al fine"); break;
    case 4: right("d.c. al segno"); break;
    case 5: right("Fine"); break;
    case 6: DrawGlyph(kSegno, xd, y, kAlignCentre | kAlignBaseline); break;
    case 7: right("d.s. al fine"); break;
    case 8: DrawGlyph(kCoda, xd, y, kAlignCentre | kAlignBaseline); break;
    // Passed without the extra staff space of the other right-aligned texts, as the words end at
    // this point and the coda sign follows to its right.
    case 9: DrawToCoda(xd, y); break;
    case 11: centred("D.C."); break;
    case 12: centred("D.S."); break;
    default: break;  // 0, 10 and unknown kinds draw nothing
    }
}

void CScorePainter::DrawToCoda(int x, int y)
{
    if (!m_fontDevice)
        return;
    DrawTextRight(x, y, kFontJump, "To Coda");
    // A space and the coda, left-aligned at the same point.
    SelectFont(kFontMusic);
    // The leading space, set in the music font, keeps the sign clear of the words that end at x.
    m_fontDevice->DrawText(x, y, GetFont(kFontMusic), " " + CMusicFont::GetEntry(kCoda)->text);
}

// ---------------------------------------------------------------------------------------------------------------
// Metronome marks

void CScorePainter::DrawMetronomeMark(std::int32_t x, std::int32_t word, int noteValue, int dots, int tempo)
{
    // The mark is drawn at three quarters of the staff's size. Multiplying first loses less to
    // integer division: a spacing of 10 gives 7, where dividing first would give 6.
    SetDC(m_device, (GetStaffSpacing() * 3) / 4);
    DrawMetronomeGlyphs(DeviceX(x), PosWordToY(word), noteValue, dots, tempo);
}

// Builds the mark from left to right with m as the running pen position: head, flag, dots, then
// the number. Each part that is absent leaves m where it was, so the next one closes up.
void CScorePainter::DrawMetronomeGlyphs(int x, int y, int noteValue, int dots, int tempo)
{
    if (!m_fontDevice)
        return;
    const CMusicFont& music = CMusicFont::Instance();
    const QFont font = GetFont(kFontMusic);
    SelectFont(kFontMusic);
    const double unit = m_fontSpacing;  // device units per staff space
    const int u = static_cast<int>(unit);
    // The metrics of a glyph in device units: its box's left (ox), top above the baseline (oy), width, height
    // and advance; false when the font's metadata lacks the glyph.
    struct TMetrics {
        // The zeros matter: a glyph without metadata keeps them, and the sums below then still
        // work, with the glyph's baseline in place of its box.
        int ox = 0, oy = 0, bw = 0, bh = 0, ax = 0;
    };
    const auto metrics = [&](const char* name, TMetrics& m) {
        const QRectF box = music.GetNamedBox(name);
        if (box.isNull())
            return false;
        // The font's boxes have y upward, so QRectF's bottom() is the upper edge. With a unit of
        // 8, a box with left 0.25, bottom() 3.5, width 1.25 and height 4 gives ox 2, oy 28, bw 10
        // and bh 32; its lower edge is thus 4 below the baseline.
        m = {static_cast<int>(std::lround(box.left() * unit)), static_cast<int>(std::lround(box.bottom() * unit)),
             static_cast<int>(std::lround(box.width() * unit)), static_cast<int>(std::lround(box.height() * unit)),
             static_cast<int>(std::lround(music.GetNamedAdvance(name) * unit))};
        return true;
    };
    const TMetronomeNote note = MetronomeNote(noteValue);
    int m = x;
    TMetrics head;
    if (*note.head) {
        // The head's box stands with its lower left corner on (x, y).
        if (metrics(note.head, head))
            m_fontDevice->DrawText(x - head.ox, y + head.oy - head.bh, font, CharacterOf(note.head));
        else
            m_fontDevice->DrawText(x, y, font, CharacterOf(note.head));
        // Without a known advance the pen moves on by one staff space, so the next part doesn't
        // land on the head.
        m = x + (head.ax > 0 ? head.ax : u);
    }
    if (*note.flag) {
        // The flag's top meets the head's top.
        TMetrics flag;
        if (metrics(note.flag, flag)) {
            // The flag's top lies flag.oy above its baseline, so this baseline brings it to y -
            // head.bh, the top of the head's box.
            m_fontDevice->DrawText(m - flag.ox, y + flag.oy - head.bh, font, CharacterOf(note.flag));
            m += flag.ax;
        } else {
            m_fontDevice->DrawText(m, y - head.bh, font, CharacterOf(note.flag));
            m += u;
        }
    }
    if (dots > 0) {
        TMetrics dot;
        const bool known = metrics("metAugmentationDot", dot);
        const int ad = known && dot.ax > 0 ? dot.ax : u / 2;
        // Steps back one advance because the loop moves forward by one and a half before each dot.
        // With m at 100, ad 4 and ox 0, m becomes 96, the dots stand at 102 and 108, and the final
        // step leaves m at 112.
        m = m - dot.ox - ad;
        for (int i = 0; i < dots; ++i) {
            m += (ad * 3) / 2;
            m_fontDevice->DrawText(m, y + dot.oy - dot.bh, font, CharacterOf("metAugmentationDot"));
        }
        m += ad;
    }
    const QFont numberFont = GetFont(kFontMetronomeNumber);
    SelectFont(kFontMetronomeNumber);
    const QString text = QString(" = %1  ").arg(tempo);
    // The box of "0" stands in for the whole text, so the number's height on the line doesn't
    // change with the tempo's digits.
    const QRectF zero = m_fontDevice->TextBox(numberFont, "0");
    // Lined up as the glyphs: the digits' box bottom on y (the text box is y downward from the baseline).
    m += head.bw / 2;
    m -= static_cast<int>(std::lround(zero.left()));
    // A box bottom of 1.2 below the baseline rounds to 1 and lifts the baseline to y - 1, level
    // with the lower edge of the note.
    m_fontDevice->DrawText(m, y - static_cast<int>(std::lround(zero.bottom())), numberFont, text);
}

// ---------------------------------------------------------------------------------------------------------------
// The pitch marker

void CScorePainter::DrawMarkerHead(std::int32_t x, std::int32_t code)
{
    if (!m_device)
        return;
    const int s = GetStaffSpacing();
    // The steps on either side of the code are two steps apart; their distance gives the size of
    // the head and their midpoint its centre.
    const int f = StaffStepToY(code + 1);
    const int g = StaffStepToY(code - 1);
    const int h = std::abs(f - g);  // one space
    const int cx = DeviceX(x) - s / 2;
    const int cy = (f + g) / 2;
    const int r = static_cast<int>(0.4 * h);
    // The ellipse's right and bottom edges are excluded, so an even h needs one extra pixel to be
    // symmetrical: h 10 gives r 4 and a box from cx - 4 to cx + 5, nine pixels about cx. With an
    // odd h the midpoint has lost half a pixel, which the second extra pixel makes up: edges at
    // 100 and 109 give cy 104, and rows 101 to 108 centre on 104.5.
    const int grow = h % 2 == 0 ? 1 : 2;
    m_device->DrawEllipse(cx - r, cy - r, cx + r + grow, cy + r + grow);
}
