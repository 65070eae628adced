/*
 * Turns a glyph id into what is drawn for it (characters, offset, scale) and answers how large it
 * is. Glyph names are the link: BuildTable turns them into characters through CodePoints, and
 * ComputeBox and ComputeAdvance look the same names up in the font's metadata. The table is built
 * on first use and needs no font, whereas the boxes and advances are filled at the end of Load, so
 * after a failed load they stay empty and 0. Load runs once, from the constructor behind Instance;
 * callers learn of a failure from IsLoaded and GetError.
 */
#include "render/GlyphTable.h"

#include <array>
#include <map>

#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>

#include "platform/Folders.h"

namespace {

// SMuFL code points of the glyphs the table uses (SMuFL 1.4, as Bravura carries them).
const std::map<QString, char32_t>& CodePoints()
{
    // Each name given to Glyphs in BuildTable has to stand here as well. For a missing one
    // CodePointOf answers 0, which ends the string handed to fromUcs4, so no character would be
    // added to the entry's text while its box and advance would still count the name.
    static const std::map<QString, char32_t> table = {
        {"bracketTop", 0xE003}, {"bracketBottom", 0xE004}, {"segno", 0xE047}, {"coda", 0xE048},
        {"gClef", 0xE050}, {"cClef", 0xE05C}, {"fClef", 0xE062}, {"unpitchedPercussionClef1", 0xE069},
        {"gClefChange", 0xE07A}, {"cClefChange", 0xE07B}, {"fClefChange", 0xE07C},
        {"timeSig0", 0xE080}, {"timeSig1", 0xE081}, {"timeSig2", 0xE082}, {"timeSig3", 0xE083},
        {"timeSig4", 0xE084}, {"timeSig5", 0xE085}, {"timeSig6", 0xE086}, {"timeSig7", 0xE087},
        {"timeSig8", 0xE088}, {"timeSig9", 0xE089}, {"timeSigCommon", 0xE08A}, {"timeSigCutCommon", 0xE08B},
        {"noteheadDoubleWhole", 0xE0A0}, {"noteheadWhole", 0xE0A2}, {"noteheadHalf", 0xE0A3},
        {"noteheadBlack", 0xE0A4}, {"noteheadXBlack", 0xE0A9}, {"noteheadCircleX", 0xE0B3},
        {"noteheadSquareBlack", 0xE0B9}, {"noteheadTriangleUpBlack", 0xE0BE}, {"noteheadDiamondBlack", 0xE0DB},
        {"augmentationDot", 0xE1E7}, {"tremolo1", 0xE220}, {"tremolo2", 0xE221}, {"tremolo3", 0xE222},
        {"flag8thUp", 0xE240}, {"flag8thDown", 0xE241}, {"flag16thUp", 0xE242}, {"flag16thDown", 0xE243},
        {"flag32ndUp", 0xE244}, {"flag32ndDown", 0xE245}, {"flag64thUp", 0xE246}, {"flag64thDown", 0xE247},
        {"flag128thUp", 0xE248}, {"flag128thDown", 0xE249}, {"accidentalFlat", 0xE260},
        {"accidentalNatural", 0xE261}, {"accidentalSharp", 0xE262}, {"accidentalDoubleSharp", 0xE263},
        {"accidentalDoubleFlat", 0xE264}, {"accidentalParensLeft", 0xE26A}, {"accidentalParensRight", 0xE26B},
        {"articAccentAbove", 0xE4A0}, {"articTenutoAbove", 0xE4A4}, {"articMarcatoAbove", 0xE4AC},
        {"articMarcatoBelow", 0xE4AD}, {"fermataAbove", 0xE4C0}, {"fermataBelow", 0xE4C1},
        {"breathMarkComma", 0xE4CE}, {"breathMarkTick", 0xE4CF}, {"caesura", 0xE4D1},
        {"restDoubleWhole", 0xE4E2}, {"restWhole", 0xE4E3}, {"restHalf", 0xE4E4}, {"restQuarter", 0xE4E5},
        {"rest8th", 0xE4E6}, {"rest16th", 0xE4E7}, {"rest32nd", 0xE4E8}, {"rest64th", 0xE4E9},
        {"rest128th", 0xE4EA}, {"restHBar", 0xE4EE}, {"repeat1Bar", 0xE500}, {"dynamicPiano", 0xE520},
        {"dynamicMezzo", 0xE521}, {"dynamicForte", 0xE522}, {"dynamicRinforzando", 0xE523},
        {"dynamicSforzando", 0xE524}, {"dynamicZ", 0xE525}, {"dynamicNiente", 0xE526},
        {"ornamentTrill", 0xE566}, {"ornamentTurn", 0xE567}, {"ornamentShortTrill", 0xE56C},
        {"ornamentMordent", 0xE56D}, {"stringsDownBow", 0xE610}, {"stringsUpBow", 0xE612},
        {"keyboardPedalPed", 0xE650}, {"keyboardPedalUp", 0xE655}, {"tuplet0", 0xE880}, {"tuplet1", 0xE881},
        {"tuplet2", 0xE882}, {"tuplet3", 0xE883}, {"tuplet4", 0xE884}, {"tuplet5", 0xE885}, {"tuplet6", 0xE886},
        {"tuplet7", 0xE887}, {"tuplet8", 0xE888}, {"tuplet9", 0xE889}, {"tupletColon", 0xE88A},
        {"wiggleTrill", 0xEAA4}, {"wiggleArpeggiatoUp", 0xEAA9}, {"metNoteWhole", 0xECA2},
        {"metNoteHalfUp", 0xECA3}, {"metNoteQuarterUp", 0xECA5}, {"metAugmentationDot", 0xECB7},
    };
    return table;
}

constexpr double kSmallAccidental = 0.65;  // cue-size accidentals, as engravers set them (about two thirds)
constexpr double kSmallHead = 0.5;         // grace heads are 9/16 of a spacing wide against 9/8 (half size)
constexpr double kGraceFlag = 0.6;         // grace flags on the shortened grace stem

TGlyphEntry Glyphs(QStringList names, double dy = 0, double scale = 1)
{
    TGlyphEntry entry;
    // Reads `names` before the move below empties it. fromUcs4 is given no length and stops at the
    // terminating zero of the one-character string.
    for (const QString& name : names)
        entry.text += QString::fromUcs4(std::u32string(1, CMusicFont::CodePointOf(name)).c_str());
    entry.names = std::move(names);
    entry.dy = dy;
    entry.scale = scale;
    return entry;
}

// One scale goes for all three glyphs, so cue-size parentheses shrink with their accidental.
TGlyphEntry Parenthesised(const QString& name, double scale = 1)
{
    return Glyphs({"accidentalParensLeft", name, "accidentalParensRight"}, 0, scale);
}

// `names` stays empty, as a text entry has nothing to look up in the metadata; `isText` makes
// ComputeBox and ComputeAdvance answer empty and 0 for it.
TGlyphEntry Text(const QString& text)
{
    TGlyphEntry entry;
    entry.text = text;
    entry.isText = true;
    return entry;
}

// Builds the table. The offsets turn the points the drawers give into SMuFL origins: heads are drawn half a
// space below their centre, flags three spaces below the stem end, rests at their own offsets (quarter 1.5
// spaces, eighth 1, sixteenth to 64th 1.5, 128th 2 below the middle line), dots a third of a space low, the
// upper time-signature digit on the middle line and the cut-time sign a space low; SMuFL glyphs sit on those
// places with their origin, so the offsets move the origin back.
std::array<TGlyphEntry, CMusicFont::kGlyphCount> BuildTable()
{
    // The index is the glyph id by which callers ask, so an entry cannot move without changing
    // what they draw. The assignments below fill 0 to 143 without a gap; an id left out would be
    // an entry with empty text.
    std::array<TGlyphEntry, CMusicFont::kGlyphCount> t;
    for (int digit = 0; digit <= 9; ++digit)
        t[digit] = Glyphs({QString("timeSig%1").arg(digit)}, -1);
    t[10] = Glyphs({"noteheadDoubleWhole"}, -0.75);
    t[11] = Glyphs({"noteheadWhole"}, -0.5);
    t[12] = Glyphs({"noteheadHalf"}, -0.5);
    t[13] = Glyphs({"noteheadBlack"}, -0.5);
    const char* flags[] = {"8th", "16th", "32nd", "64th", "128th"};
    // Upward flags take ids 14 to 18 and downward ones 19 to 23 in the same order, so the downward
    // form is 5 further on: 16 is flag32ndUp, 21 is flag32ndDown.
    for (int n = 0; n < 5; ++n) {
        t[14 + n] = Glyphs({QString("flag%1Up").arg(flags[n])}, -3);
        t[19 + n] = Glyphs({QString("flag%1Down").arg(flags[n])}, -3);
    }
    t[24] = Glyphs({"gClef"});
    t[25] = Glyphs({"fClef"});
    t[26] = Glyphs({"cClef"});
    t[27] = Glyphs({"gClefChange"});
    t[28] = Glyphs({"fClefChange"});
    t[29] = Glyphs({"cClefChange"});
    t[30] = Glyphs({"caesura"});
    t[31] = Glyphs({"accidentalSharp"});
    t[32] = Parenthesised("accidentalSharp");
    t[33] = Glyphs({"accidentalDoubleSharp"});
    t[34] = Parenthesised("accidentalDoubleSharp");
    t[35] = Glyphs({"accidentalFlat"});
    t[36] = Parenthesised("accidentalFlat");
    t[37] = Glyphs({"accidentalDoubleFlat"});
    t[38] = Parenthesised("accidentalDoubleFlat");
    t[39] = Glyphs({"accidentalNatural"});
    t[40] = Parenthesised("accidentalNatural");
    t[41] = Glyphs({"timeSigCommon"});
    t[42] = Glyphs({"timeSigCutCommon"}, -1);
    t[43] = Glyphs({"restDoubleWhole"});
    t[44] = Glyphs({"restWhole"});
    t[45] = Glyphs({"restHalf"});
    t[46] = Glyphs({"restQuarter"}, -1.5);
    t[47] = Glyphs({"rest8th"}, -1);
    t[48] = Glyphs({"rest16th"}, -1.5);
    t[49] = Glyphs({"rest32nd"}, -1.5);
    t[50] = Glyphs({"rest64th"}, -1.5);
    t[51] = Glyphs({"rest128th"}, -2);
    t[52] = Glyphs({"augmentationDot"}, -1.0 / 3);
    t[53] = Glyphs({"articTenutoAbove"});
    t[54] = Glyphs({"articMarcatoAbove"});
    t[55] = Glyphs({"articMarcatoBelow"});
    t[56] = Glyphs({"articAccentAbove"});
    t[57] = Glyphs({"ornamentShortTrill"});
    t[58] = Glyphs({"ornamentMordent"});
    const char* dynamics[] = {"dynamicPiano", "dynamicMezzo", "dynamicForte", "dynamicRinforzando",
                              "dynamicSforzando", "dynamicZ", "dynamicNiente"};
    for (int n = 0; n < 7; ++n)
        t[59 + n] = Glyphs({dynamics[n]});
    t[66] = Glyphs({"breathMarkTick"});
    t[67] = Glyphs({"segno"});
    t[68] = Glyphs({"fermataAbove"});
    t[69] = Glyphs({"fermataBelow"});
    t[70] = Glyphs({"ornamentTrill"});
    t[71] = Glyphs({"ornamentTrill", "accidentalSharp"});
    t[72] = Glyphs({"ornamentTrill", "accidentalFlat"});
    t[73] = Glyphs({"ornamentTrill", "accidentalNatural"});
    t[74] = Glyphs({"tremolo1"});
    t[75] = Glyphs({"tremolo2"});
    t[76] = Glyphs({"tremolo3"});
    for (int digit = 0; digit <= 9; ++digit)
        t[77 + digit] = Glyphs({QString("tuplet%1").arg(digit)});
    t[87] = Glyphs({"tupletColon"});
    // At half size a head reaches half as far from its centre, so the offset is halved with it:
    // 0.5 * 0.5 = 0.25.
    t[88] = Glyphs({"noteheadBlack"}, -0.25, kSmallHead);
    // Grace flags have no offset, unlike the full-size ones with -3: their origin falls on the
    // very point the drawer gives. The 16th and 32nd forms follow at 124 to 127.
    t[89] = Glyphs({"flag8thUp"}, 0, kGraceFlag);
    t[90] = Glyphs({"flag8thDown"}, 0, kGraceFlag);
    t[91] = Glyphs({"restHBar"}, -0.75);
    t[92] = Glyphs({"bracketTop"});
    t[93] = Glyphs({"bracketBottom"});
    t[94] = Glyphs({"wiggleTrill"});
    const char* small[] = {"accidentalSharp", "accidentalDoubleSharp", "accidentalFlat", "accidentalDoubleFlat",
                           "accidentalNatural"};
    // The order is that of the full-size accidentals from 31 on, but the layout differs: there the
    // form in parentheses is the next id, here it is 5 further on. For n = 2, the flat, 97 is
    // plain and 102 in parentheses, against 35 and 36 at full size.
    for (int n = 0; n < 5; ++n) {
        t[95 + n] = Glyphs({small[n]}, 0, kSmallAccidental);
        t[100 + n] = Parenthesised(small[n], kSmallAccidental);
    }
    // With n from 0 to 9, ids 105 to 114 read "1" to "10" and ids 129 to 138 read "A" to "J".
    for (int n = 0; n < 10; ++n) {
        t[105 + n] = Text(QString::number(n + 1));
        t[129 + n] = Text(QString(QChar('A' + n)));
    }
    t[115] = Glyphs({"keyboardPedalUp"});
    t[116] = Glyphs({"keyboardPedalPed"});
    t[117] = Glyphs({"coda"});
    t[118] = Glyphs({"repeat1Bar"});
    t[119] = Glyphs({"unpitchedPercussionClef1"});
    t[120] = Glyphs({"ornamentTurn"});
    t[121] = Glyphs({"stringsDownBow"});
    t[122] = Glyphs({"stringsUpBow"});
    t[123] = Glyphs({"breathMarkComma"});
    t[124] = Glyphs({"flag16thUp"}, 0, kGraceFlag);
    t[125] = Glyphs({"flag16thDown"}, 0, kGraceFlag);
    t[126] = Glyphs({"flag32ndUp"}, 0, kGraceFlag);
    t[127] = Glyphs({"flag32ndDown"}, 0, kGraceFlag);
    t[128] = Glyphs({"wiggleArpeggiatoUp"});
    // Set after the assignment above, which replaces the whole entry and would clear the flag.
    // ComputeBox turns the box to match.
    t[128].upright = true;
    t[139] = Glyphs({"noteheadXBlack"}, -0.5);
    t[140] = Glyphs({"noteheadDiamondBlack"}, -0.5);
    t[141] = Glyphs({"noteheadTriangleUpBlack"}, -0.5);
    t[142] = Glyphs({"noteheadSquareBlack"}, -0.5);
    t[143] = Glyphs({"noteheadCircleX"}, -0.5);
    return t;
}

// Built on the first call and only read after it, so the pointers GetEntry hands out stay valid
// until the program's statics are destroyed.
const std::array<TGlyphEntry, CMusicFont::kGlyphCount>& Table()
{
    static const auto table = BuildTable();
    return table;
}

}  // namespace

// The first call constructs the font and so loads it. Qt's application object has to exist by
// then, since QFontDatabase works only with one.
CMusicFont& CMusicFont::Instance()
{
    static CMusicFont font;
    return font;
}

CMusicFont::CMusicFont()
{
    Load();
}

// Each failing step writes m_error and returns before m_family is set. As IsLoaded looks at the
// family alone, it is true only when the font file and the metadata were both read.
void CMusicFont::Load()
{
    const std::string folder = platform::ProgramFolder() + "/fonts/bravura/";
    const QString fontPath = QString::fromStdString(folder + "bravura.otf");
    // addApplicationFont answers -1 on failure; the list of families is then left empty, so that
    // one test below covers this case and a font that names no family.
    const int id = QFontDatabase::addApplicationFont(fontPath);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        m_error = "The music font could not be loaded: " + fontPath;
        return;
    }
    QFile metadata(QString::fromStdString(folder + "metadata.json"));
    if (!metadata.open(QIODevice::ReadOnly)) {
        m_error = "The music font's metadata could not be read: " + metadata.fileName();
        return;
    }
    // Only the glyph boxes and advance widths are read out of the metadata, the rest passed over: building the
    // whole document took a good part of the program's start.
    const QByteArray text = metadata.readAll();
    // The view points into `text`, which has to outlive the call; the names kept in m_metadata are
    // copies of their own.
    if (!ReadFontMetadata(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), m_metadata)) {
        QJsonParseError parseError;
        // A second parse, made only on failure, because ReadFontMetadata tells that the text is
        // bad but not why. The document it returns is dropped.
        QJsonDocument::fromJson(text, &parseError);  // for the reason
        m_error = "The music font's metadata is damaged: " + parseError.errorString();
        return;
    }
    m_family = families.first();
    // Every drawn glyph asks for its box and advance: they are worked out once here, not looked up in the
    // metadata each time.
    for (int id = 0; id < kGlyphCount; ++id) {
        // Both calls read m_metadata, so they have to come after ReadFontMetadata. Here `id` is
        // the glyph id and hides the font id above.
        m_idBoxes[static_cast<std::size_t>(id)] = ComputeBox(id);
        m_idAdvances[static_cast<std::size_t>(id)] = ComputeAdvance(id);
    }
}

const TGlyphEntry* CMusicFont::GetEntry(int id)
{
    // Tested before the cast below, which would turn a negative id into a huge index.
    if (id < 0 || id >= kGlyphCount)
        return nullptr;
    return &Table()[static_cast<std::size_t>(id)];
}

char32_t CMusicFont::CodePointOf(const QString& name)
{
    const auto found = CodePoints().find(name);
    return found == CodePoints().end() ? 0 : found->second;
}

// Takes any name the metadata has, also one that CodePoints lacks, and looks it up on each call,
// whereas GetBox reads a value kept by Load.
QRectF CMusicFont::GetNamedBox(const QString& name) const
{
    return m_metadata.BoxOf(name.toStdString());
}

double CMusicFont::GetNamedAdvance(const QString& name) const
{
    return m_metadata.AdvanceOf(name.toStdString());
}

QRectF CMusicFont::GetBox(int id) const
{
    return id >= 0 && id < kGlyphCount ? m_idBoxes[static_cast<std::size_t>(id)] : QRectF();
}

double CMusicFont::GetAdvance(int id) const
{
    return id >= 0 && id < kGlyphCount ? m_idAdvances[static_cast<std::size_t>(id)] : 0;
}

// Sets the entry's glyphs side by side, each starting where the advance of the one before ends,
// and unites their boxes. With a first box from 0 to 0.9 and an advance of 1, a second box from
// 0.1 to 0.8 lands at 1.1 to 1.8, and the result spans 0 to 1.8. The entry's `dy` and `scale` are
// not applied: the box is that of the full-size glyphs about their origin.
QRectF CMusicFont::ComputeBox(int id) const
{
    const TGlyphEntry* entry = GetEntry(id);
    if (!entry || entry->isText)
        return {};
    QRectF result;
    double pen = 0;
    for (const QString& name : entry->names) {
        const QRectF box = m_metadata.BoxOf(name.toStdString());
        // One glyph without a box voids the whole entry; otherwise the box of a part would pass
        // for that of the symbol.
        if (box.isNull())
            return {};
        const QRectF placed = box.translated(pen, 0);
        result = result.isNull() ? placed : result.united(placed);
        pen += m_metadata.AdvanceOf(name.toStdString());
    }
    // With y upward, top() is the lowest y of the box and bottom() the highest. A box with x from
    // 0 to 2 and y from -0.25 to 0.75 becomes one with x from -0.75 to 0.25 and y from 0 to 2. The
    // turn has to follow the union, because the pen moves along the unturned line.
    if (entry->upright)  // turned a quarter counter-clockwise: x := -y, y := x
        result = QRectF(QPointF(-result.bottom(), result.left()), QPointF(-result.top(), result.right()));
    return result;
}

// A glyph without an advance adds 0 and does not void the sum, unlike in ComputeBox. An upright
// entry needs no turn, as its length along the line is the height it then rises. The entry's scale
// is left out here too.
double CMusicFont::ComputeAdvance(int id) const
{
    const TGlyphEntry* entry = GetEntry(id);
    if (!entry || entry->isText)
        return 0;
    double advance = 0;
    for (const QString& name : entry->names)
        advance += m_metadata.AdvanceOf(name.toStdString());
    return advance;
}
