/*
 * Draws the palettes' button pictures on demand and keeps them by picture id. PalettePicture
 * splits an id into a tool's base picture and one of four states, DrawState picks the ink and the
 * tile for the state, ToolPicture says what the tool shows, and Draw paints it from the music font
 * or, failing that, as text. A kept picture stays as first drawn, with the colours of the
 * application palette at that moment. Pixmaps need the running GUI application, so nothing here
 * may be called before it exists.
 */
#include "editor/PalettePictures.h"

#include <map>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>

#include "editor/MusicGlyphPicture.h"
#include "editor/PaletteContents.h"

namespace {

// What a tool's picture shows: a row of music glyphs, a text label, or both tried in that order.
struct TToolPicture {
    // When empty, the music font is not tried and the text is drawn at once.
    std::vector<TMusicGlyph> glyphs;
    // Also the fallback when the glyph picture comes back null, so a glyph entry needs a text as
    // well.
    QString text;
    // Used only together with glyphs; a picture made of strokes alone would fall through to the
    // text.
    MusicPictureStrokes strokes;
    QRectF strokesBox;
};

// The space after is in staff spaces; a negative value pulls the next glyph closer.
TMusicGlyph Glyph(const char* name, char32_t codePoint, double spaceAfter = 0)
{
    return TMusicGlyph{QString::fromLatin1(name), codePoint, spaceAfter};
}

TToolPicture Glyphs(std::vector<TMusicGlyph> glyphs, QString fallback)
{
    return TToolPicture{std::move(glyphs), std::move(fallback), {}, {}};
}

TToolPicture Text(QString text)
{
    return TToolPicture{{}, std::move(text), {}, {}};
}

// A hairpin opening to the right (crescendo) or closing.
TToolPicture Hairpin(bool opening, QString fallback)
{
    TToolPicture picture;
    picture.glyphs = {Glyph("augmentationDot", 0xE1E7)};  // gives the row its scale; the strokes carry the shape
    picture.text = std::move(fallback);
    // The flag is captured by value because the strokes run after this function has returned. With
    // 10 pixels to a staff space, an opening hairpin runs from (0, 0) to (40, 9) and (40, -9); a
    // closing one has its tip at x = 40 and its mouth at x = 0.
    picture.strokes = [opening](QPainter& painter, double space) {
        const double tip = opening ? 0 : 4 * space, mouth = opening ? 4 * space : 0;
        painter.drawLine(QPointF(tip, 0), QPointF(mouth, 0.9 * space));
        painter.drawLine(QPointF(tip, 0), QPointF(mouth, -0.9 * space));
    };
    // Four staff spaces wide and one either side of the baseline, so the line ends at ±0.9 keep a
    // little room for the pen's thickness. Change it together with the lengths above, or the
    // hairpin is scaled and centred wrongly.
    picture.strokesBox = QRectF(0, -1, 4, 2);
    return picture;
}

// Repeats one accidental as often as the key has it, slightly overlapped so that seven still fit
// in a row. Three sharps give three sharp signs, or the text "3#" without the font. A count of 0
// shows a natural, since an empty row would have nothing to draw.
TToolPicture KeyPicture(int count, bool sharps)
{
    if (count == 0)
        return Glyphs({Glyph("accidentalNatural", 0xE261)}, QStringLiteral("C"));
    std::vector<TMusicGlyph> glyphs(static_cast<std::size_t>(count),
                                    sharps ? Glyph("accidentalSharp", 0xE262, -0.2)
                                           : Glyph("accidentalFlat", 0xE260, -0.2));
    return Glyphs(std::move(glyphs), QString::number(count) + (sharps ? QStringLiteral("#") : QStringLiteral("b")));
}

// Runs of consecutive commands are handled first by arithmetic on the command, and the single
// tools by the switch after them. The offsets tie this function to the numbers in the palette
// tables, so renumbering a tool there means changing it here.
TToolPicture ToolPicture(int tool)
{
    static const char* const kTempoWords[] = {"Lento", "Largo",  "Adagio", "Andante",     "Moderato",
                                              "Allegro", "Presto", "Prestissimo"};
    // The first two entries only hold their places, because commands 16474 and 16475 return glyphs
    // before the table is read. Command 16476 reads entry 2, "2\n2".
    static const char* const kTimes[] = {"C", "C|", "2\n2", "2\n4", "3\n4", "4\n4", "3\n8", "6\n8"};
    if (tool >= 16518 && tool <= 16525)
        return Text(QString::fromLatin1(kTempoWords[tool - 16518]));
    if (tool >= 16474 && tool <= 16481) {
        if (tool == 16474)
            return Glyphs({Glyph("timeSigCommon", 0xE08A)}, QStringLiteral("C"));
        if (tool == 16475)
            return Glyphs({Glyph("timeSigCutCommon", 0xE08B)}, QStringLiteral("C|"));
        return Text(QString::fromLatin1(kTimes[tool - 16474]));
    }
    // The offset is the number of sharps: 16482 is C major with none, 16484 is D major with two.
    if (tool >= 16482 && tool <= 16489)
        return KeyPicture(tool - 16482, true);
    // Subtracts 16489, not the first command of the run, so that 16490, F major, gives one flat
    // and 16496 gives seven.
    if (tool >= 16490 && tool <= 16496)
        return KeyPicture(tool - 16489, false);
    if (tool >= 16400 && tool <= 16408) {
        struct TNote {
            const char* name;
            char32_t point;
            const char* label;
        };
        // Entries follow the command order from 16400. The code points are written out because
        // they do not step evenly.
        static const TNote kNotes[] = {
            {"noteDoubleWhole", 0xE1D0, "2/1"}, {"noteWhole", 0xE1D2, "1/1"},   {"noteHalfUp", 0xE1D3, "1/2"},
            {"noteQuarterUp", 0xE1D5, "1/4"},   {"note8thUp", 0xE1D7, "1/8"},   {"note16thUp", 0xE1D9, "1/16"},
            {"note32ndUp", 0xE1DB, "1/32"},     {"note64thUp", 0xE1DD, "1/64"}, {"note128thUp", 0xE1DF, "1/128"},
        };
        const TNote& note = kNotes[tool - 16400];
        return Glyphs({Glyph(note.name, note.point)}, QString::fromLatin1(note.label));
    }
    if (tool >= 16422 && tool <= 16430) {
        static const char* const kRestNames[] = {"restDoubleWhole", "restWhole", "restHalf",  "restQuarter", "rest8th",
                                                 "rest16th",        "rest32nd",  "rest64th", "rest128th"};
        // The rest code points are consecutive and in the same order as the commands: 16425 is
        // offset 3, giving 0xE4E5, the quarter rest.
        return Glyphs({Glyph(kRestNames[tool - 16422], 0xE4E2 + static_cast<char32_t>(tool - 16422))},
                      QStringLiteral("r"));
    }
    // The offset is the number itself: 16498 gives 2 and 16502 gives 6. The septuplet has a
    // command outside this run and is in the switch.
    if (tool >= 16498 && tool <= 16502)
        return Text(QString::number(tool - 16496));
    if (tool >= 16536 && tool <= 16545)
        return Text(QString::number(tool - 16535));
    if (tool >= 16443 && tool <= 16446)
        return Glyphs({Glyph("tremolo1", 0xE220 + static_cast<char32_t>(tool - 16443))}, QStringLiteral("trem"));
    // 16564 gives one stroke before the gap and 16567 gives four; 16566 reads "/// /".
    if (tool >= 16564 && tool <= 16567)
        return Text(QString(QChar('/')).repeated(tool - 16563) + QStringLiteral(" /"));
    switch (tool) {
    case 16447: return Glyphs({Glyph("gClef", 0xE050)}, QStringLiteral("G"));
    case 16452: return Glyphs({Glyph("gClef8va", 0xE053)}, QStringLiteral("G8"));
    case 16453: return Glyphs({Glyph("gClef8vb", 0xE052)}, QStringLiteral("G8"));
    case 16448: return Glyphs({Glyph("fClef", 0xE062)}, QStringLiteral("F"));
    case 16454: return Glyphs({Glyph("fClef8va", 0xE065)}, QStringLiteral("F8"));
    case 16455: return Glyphs({Glyph("fClef8vb", 0xE064)}, QStringLiteral("F8"));
    // The three C clefs differ only by the staff line they stand on, which a picture without a
    // staff does not show, so they share a glyph.
    case 16449: case 16450: case 16451: return Glyphs({Glyph("cClef", 0xE05C)}, QStringLiteral("C"));
    case 16553: return Glyphs({Glyph("unpitchedPercussionClef1", 0xE069)}, QStringLiteral("||"));
    case 16546: return Glyphs({Glyph("ottavaAlta", 0xE511)}, QStringLiteral("8va"));
    case 16547: return Glyphs({Glyph("ottavaBassa", 0xE512)}, QStringLiteral("8vb"));
    case 16497: return Text(QStringLiteral("?\n?"));
    case 16456: return Glyphs({Glyph("barlineSingle", 0xE030)}, QStringLiteral("|"));
    case 16457: return Glyphs({Glyph("barlineDouble", 0xE031)}, QStringLiteral("||"));
    case 16458: return Glyphs({Glyph("barlineFinal", 0xE032)}, QStringLiteral("|]"));
    case 16459: return Glyphs({Glyph("repeatLeft", 0xE040)}, QStringLiteral("|:"));
    case 16460: return Glyphs({Glyph("repeatRight", 0xE041)}, QStringLiteral(":|"));
    case 16461: return Glyphs({Glyph("repeatRightLeft", 0xE042)}, QStringLiteral(":|:"));
    case 16468: return Text(QStringLiteral("1."));
    case 16469: return Text(QStringLiteral("1.|"));
    case 16473: return Glyphs({Glyph("repeat1Bar", 0xE500)}, QStringLiteral("%"));
    case 16465: return Text(QStringLiteral("D.C.\nal S."));
    // The line break makes TextPicture set the label in two lines, with a smaller type if the
    // button is low.
    case 16463: return Text(QStringLiteral("D.C.\nal F."));
    case 16470: return Text(QStringLiteral("D.S.\nal F."));
    case 16462: return Text(QStringLiteral("D.C.\nal C."));
    case 16464: return Text(QStringLiteral("D.S.\nal C."));
    case 16559: return Text(QStringLiteral("D.C."));
    case 16560: return Text(QStringLiteral("D.S."));
    case 16467: return Glyphs({Glyph("segno", 0xE047)}, QStringLiteral("S"));
    case 16466: return Text(QStringLiteral("Fine"));
    case 16471: return Glyphs({Glyph("coda", 0xE048)}, QStringLiteral("O"));
    case 16472: return Text(QStringLiteral("To\nCoda"));
    case 16409: return Glyphs({Glyph("noteheadBlack", 0xE0A4), Glyph("noteheadBlack", 0xE0A4)}, QStringLiteral("cl"));
    case 16431: return Glyphs({Glyph("restHBar", 0xE4EE)}, QStringLiteral("-4-"));
    case 16561: return Text(QStringLiteral("7"));
    case 16503: return Text(QStringLiteral("n:m"));
    case 16410: return Text(QStringLiteral("|¯"));
    case 16412: return Text(QStringLiteral("¯|"));
    case 16411: return Text(QStringLiteral("¯¯"));
    case 16413: return Glyphs({Glyph("graceNoteAcciaccaturaStemUp", 0xE560)}, QStringLiteral("gr"));
    case 16432: return Glyphs({Glyph("augmentationDot", 0xE1E7)}, QStringLiteral("."));
    case 16433: return Glyphs({Glyph("augmentationDot", 0xE1E7, 0.5), Glyph("augmentationDot", 0xE1E7)},
                              QStringLiteral(".."));
    case 16414: return Text(QStringLiteral("⌒"));
    case 16415: return Text(QStringLiteral("⌒⌒"));
    case 16416: return Glyphs({Glyph("accidentalSharp", 0xE262)}, QStringLiteral("#"));
    case 16417: return Glyphs({Glyph("accidentalDoubleSharp", 0xE263)}, QStringLiteral("x"));
    case 16418: return Glyphs({Glyph("accidentalFlat", 0xE260)}, QStringLiteral("b"));
    case 16419: return Glyphs({Glyph("accidentalDoubleFlat", 0xE264)}, QStringLiteral("bb"));
    case 16420: return Glyphs({Glyph("accidentalNatural", 0xE261)}, QStringLiteral("n"));
    case 16421: return Text(QStringLiteral("( )"));
    case 16436: return Text(QStringLiteral("⌒"));
    case 16563: return Text(QStringLiteral("expr"));
    case 16548: return Glyphs({Glyph("ornamentTurn", 0xE567)}, QStringLiteral("~"));
    case 16439: return Glyphs({Glyph("fermataAbove", 0xE4C0)}, QStringLiteral("U"));
    case 16434: return Glyphs({Glyph("articStaccatoAbove", 0xE4A2)}, QStringLiteral("."));
    case 16435: return Glyphs({Glyph("articTenutoAbove", 0xE4A4)}, QStringLiteral("-"));
    case 16437: return Glyphs({Glyph("articAccentAbove", 0xE4A0)}, QStringLiteral(">"));
    case 16438: return Glyphs({Glyph("articMarcatoAbove", 0xE4AC)}, QStringLiteral("^"));
    case 16440: return Glyphs({Glyph("ornamentTrill", 0xE566)}, QStringLiteral("tr"));
    // Each shows the sign its tool places: the "Mordent" tool sets the mark drawn without the stroke (played on the
    // upper neighbour), the "Inverted Mordent" tool the one with it.
    case 16441: return Glyphs({Glyph("ornamentShortTrill", 0xE56C)}, QStringLiteral("w"));
    case 16442: return Glyphs({Glyph("ornamentMordent", 0xE56D)}, QStringLiteral("m"));
    case 16556: return Glyphs({Glyph("arpeggiato", 0xE63C)}, QStringLiteral("arp"));
    case 16557: return Text(QStringLiteral("gliss"));
    case 16528: return Glyphs({Glyph("metNoteQuarterUp", 0xECA5, 0.3)}, QStringLiteral("♩="));
    case 16562: return Text(QStringLiteral("a tempo"));
    case 16527: return Text(QStringLiteral("accel."));
    case 16552: return Text(QStringLiteral("decel."));
    case 16526: return Text(QStringLiteral("rit."));
    case 16504: return Hairpin(true, QStringLiteral("<"));
    case 16505: return Hairpin(false, QStringLiteral(">"));
    case 16506: return Text(QStringLiteral("cresc."));
    case 16507: return Text(QStringLiteral("decresc."));
    case 16555: return Glyphs({Glyph("dynamicFFFF", 0xE531)}, QStringLiteral("ffff"));
    case 16515: return Glyphs({Glyph("dynamicFFF", 0xE530)}, QStringLiteral("fff"));
    case 16514: return Glyphs({Glyph("dynamicFF", 0xE52F)}, QStringLiteral("ff"));
    case 16513: return Glyphs({Glyph("dynamicForte", 0xE522)}, QStringLiteral("f"));
    case 16512: return Glyphs({Glyph("dynamicMF", 0xE52D)}, QStringLiteral("mf"));
    case 16558: return Glyphs({Glyph("dynamicFortePiano", 0xE534)}, QStringLiteral("fp"));
    case 16511: return Glyphs({Glyph("dynamicMP", 0xE52C)}, QStringLiteral("mp"));
    case 16510: return Glyphs({Glyph("dynamicPiano", 0xE520)}, QStringLiteral("p"));
    case 16509: return Glyphs({Glyph("dynamicPP", 0xE52B)}, QStringLiteral("pp"));
    case 16508: return Glyphs({Glyph("dynamicPPP", 0xE52A)}, QStringLiteral("ppp"));
    case 16554: return Glyphs({Glyph("dynamicPPPP", 0xE529)}, QStringLiteral("pppp"));
    case 16516: return Glyphs({Glyph("dynamicSforzato", 0xE539)}, QStringLiteral("sfz"));
    case 16517: return Glyphs({Glyph("dynamicSforzando1", 0xE536)}, QStringLiteral("sf"));
    case 32957: return Text(QStringLiteral("<>"));
    case 16551: return Glyphs({Glyph("breathMarkComma", 0xE4CE)}, QStringLiteral(","));
    case 16534: return Text(QStringLiteral("Ped.__"));
    case 16535: return Text(QStringLiteral("_/\\_"));
    case 16532: return Glyphs({Glyph("keyboardPedalPed", 0xE650)}, QStringLiteral("Ped."));
    case 16533: return Glyphs({Glyph("keyboardPedalUp", 0xE655)}, QStringLiteral("*"));
    case 16549: return Glyphs({Glyph("stringsDownBow", 0xE610)}, QStringLiteral("П"));
    case 16550: return Glyphs({Glyph("stringsUpBow", 0xE612)}, QStringLiteral("V"));
    // A command without an entry shows a question mark, so a tool newly added to the palette
    // tables stands out until it gets a picture here.
    default: return Text(QStringLiteral("?"));
    }
}

// A rehearsal mark shows a number, or a letter in the alternate set.
QString RehearsalLabel(int tool, bool alternate)
{
    // Runs from 0 to 9, so the marks read 1 to 10, or A to J. Tool 16538 gives index 2: "3", or
    // "C" in the alternate set.
    const int index = tool - kFirstRehearsalTool;
    return alternate ? QString(QChar('A' + index)) : QString::number(index + 1);
}

QPixmap TextPicture(const QString& text, QSize size, const QColor& ink)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    const int lines = static_cast<int>(text.count('\n')) + 1;
    // Shares the height among the lines, less 2 pixels each, and keeps the type between 6 and 12
    // pixels. "2\n2" on a 23-pixel button gives 23 / 2 - 2 = 9; one line on the same button would
    // give 21 and is held to 12. The width is not considered, so a new label must be short enough
    // for its button.
    font.setPixelSize(std::max(6, std::min(size.height() / lines - 2, 12)));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

QPixmap Draw(const TToolPicture& picture, QSize size, const QColor& ink)
{
    if (!picture.glyphs.empty()) {
        // Glyph pictures are square, so the shorter side sets their size and the square is centred
        // on the button. A 23 × 36 button gets a 23-pixel square starting 6 pixels down; a 69 × 21
        // button gets a 21-pixel square starting 24 pixels in.
        const int side = std::min(size.width(), size.height());
        const QPixmap glyphs = MusicGlyphPicture(picture.glyphs, side, ink, picture.strokes, picture.strokesBox);
        // A null picture means the font or one of the glyphs is not available; control then goes
        // on to the text.
        if (!glyphs.isNull()) {
            QPixmap pixmap(size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.drawPixmap((size.width() - side) / 2, (size.height() - side) / 2, glyphs);
            return pixmap;
        }
    }
    return TextPicture(picture.text, size, ink);
}

// The state is the distance of the picture id from its base: 0 normal, 1 pressed, 2 disabled, 3
// under the pointer.
QPixmap DrawState(const TPaletteTool& tool, int base, QSize size, int state)
{
    const QPalette colours = QApplication::palette();
    const QColor ink = state == 2 ? colours.color(QPalette::Disabled, QPalette::ButtonText) : ButtonPictureInk();
    QPixmap picture;
    // An empty cell must be caught before ToolPicture, which would give it a question mark.
    if (tool.command == -1) {
        picture = QPixmap(size);
        picture.fill(Qt::transparent);
    } else if (tool.command >= kFirstRehearsalTool && tool.command <= kLastRehearsalTool) {
        // The search returns the same tool for both sets, so a base that differs from the tool's
        // own picture means the alternate one. For tool 16537 base 41585 draws "2" and base 41589
        // draws "B".
        picture = TextPicture(RehearsalLabel(tool.command, base != tool.bitmap), size, ink);
    } else {
        picture = Draw(ToolPicture(tool.command), size, ink);
    }
    if (state != 1 && state != 3)
        return picture;
    // Pressed and under the pointer: the picture on a tile of the selection or the light shade.
    QPixmap tile(size);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    QColor shade = state == 1 ? colours.color(QPalette::Dark) : colours.color(QPalette::Light);
    // Partly transparent, so the ground under the button still shows through the tile.
    shade.setAlpha(state == 1 ? 150 : 200);
    painter.fillRect(tile.rect(), shade);
    painter.setPen(colours.color(QPalette::Shadow));
    // An outline one pixel wide reaches one pixel beyond the rectangle's width and height; without
    // the cut its right and bottom edges would fall outside the pixmap.
    painter.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    // Drawn last so that the sign lies on top of the shade and the frame.
    painter.drawPixmap(0, 0, picture);
    return tile;
}

}  // namespace

QPixmap PalettePicture(int bitmap)
{
    static std::map<int, QPixmap> drawn;
    // Repaints come here often, so a picture already drawn is returned without another search of
    // the tables.
    if (const auto found = drawn.find(bitmap); found != drawn.end())
        return found->second;
    // Tries the id as a base first, then as one, two and three past a base, so the nearest base
    // below it wins. Id 41099 is state 2 of "Legato", whose base is 41097, and not state 3 of the
    // empty cell at 41096.
    for (int state = 0; state < 4; ++state) {
        QSize size;
        const TPaletteTool* tool = FindPaletteToolByBitmap(bitmap - state, &size);
        if (!tool)
            continue;
        // Passes the base that matched, not the tool's own picture id, so that DrawState can tell
        // the two rehearsal sets apart.
        const QPixmap picture = DrawState(*tool, bitmap - state, size, state);
        drawn.emplace(bitmap, picture);
        return picture;
    }
    // An id that belongs to no tool gives a null pixmap. It is not remembered, so asking again
    // repeats the search.
    return {};
}
