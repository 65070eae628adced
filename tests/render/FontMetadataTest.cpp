// The music font's metadata read for its glyph boxes and advance widths only: every answer must be what reading
// the whole JSON document gives, for the font's own file and for small texts of every shape the reader meets.
#include <set>
#include <string>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "render/FontMetadata.h"
#include "render/GlyphTable.h"

namespace fontmetadata {

// The box and advance of a glyph as read from the whole document.
QRectF WholeDocumentBox(const QJsonObject& document, const QString& name)
{
    // A missing member, or one of another type, turns into an empty object or array at each step,
    // so a bad shape anywhere ends in the size check below and needs no check of its own.
    const QJsonObject box = document.value("glyphBBoxes").toObject().value(name).toObject();
    const QJsonArray sw = box.value("bBoxSW").toArray();
    const QJsonArray ne = box.value("bBoxNE").toArray();
    // Both corners need exactly two numbers. A missing corner has size 0 and a corner of three
    // numbers has size 3, and either gives the empty box.
    if (sw.size() != 2 || ne.size() != 2)
        return {};
    // The lower left corner is passed as Qt's top left, so y still grows upwards as in the font.
    // Corners [-0.25,-1] and [1.5,2] give x -0.25, y -1, width 1.75 and height 3.
    return QRectF(QPointF(sw[0].toDouble(), sw[1].toDouble()), QPointF(ne[0].toDouble(), ne[1].toDouble()));
}

double WholeDocumentAdvance(const QJsonObject& document, const QString& name)
{
    // Anything but a number counts as 0, including the string "1.5" and a glyph that is not
    // listed.
    return document.value("glyphAdvanceWidths").toObject().value(name).toDouble();
}

// Every glyph either way names, with the box and advance each way gives.
void ExpectSameAsWholeDocument(const QByteArray& text, const std::string& label)
{
    const QJsonDocument whole = QJsonDocument::fromJson(text);
    TFontMetadata read;
    // The length is passed along with the pointer, so the reader gets the exact bytes and need not
    // look for an end mark.
    const bool ok = ReadFontMetadata(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), read);
    // A text that fails to parse and one that holds an array both make isObject false, so the
    // reader has to refuse both. A failed assertion leaves only this function; the caller goes on
    // to its next case.
    ASSERT_EQ(ok, whole.isObject()) << label;
    if (!ok)
        return;
    // The names of both sides are joined, so a glyph that only one side knows is also compared,
    // against the empty box or the advance 0 of the other side. Taking names from one side alone
    // would hide extra or lost glyphs.
    std::set<std::string> names;
    for (const QString& key : whole.object().value("glyphBBoxes").toObject().keys())
        names.insert(key.toStdString());
    for (const QString& key : whole.object().value("glyphAdvanceWidths").toObject().keys())
        names.insert(key.toStdString());
    for (const auto& [name, box] : read.boxes)
        names.insert(name);
    for (const auto& [name, advance] : read.advances)
        names.insert(name);
    for (const std::string& name : names) {
        const QString key = QString::fromStdString(name);
        // Qt compares rectangles approximately, while the advances below must match exactly.
        EXPECT_EQ(read.BoxOf(name), WholeDocumentBox(whole.object(), key)) << label << ": box of " << name;
        EXPECT_EQ(read.AdvanceOf(name), WholeDocumentAdvance(whole.object(), key)) << label << ": advance of " << name;
    }
}

TEST(FontMetadata, SmallTextsReadAsTheWholeDocumentReadsThem)
{
    struct Case {
        const char* name;
        const char* json;
    };
    // No expected values are written here: Qt's own reader decides for each text whether it is
    // accepted and what it holds. A new case needs only a name and a text.
    const Case cases[] = {
        {"one glyph", R"({"glyphBBoxes":{"a":{"bBoxNE":[1.5,2],"bBoxSW":[-0.25,-1]}},"glyphAdvanceWidths":{"a":1.18}})"},
        {"space and line breaks", "{ \"glyphBBoxes\" :\n\t{ \"a\" : { \"bBoxSW\" : [ 0 , -1 ] ,\r\n \"bBoxNE\" : [ 2 , 3 ] } } }"},
        {"exponents and signs", R"({"glyphBBoxes":{"e":{"bBoxNE":[1e2,2.5E-1],"bBoxSW":[-3e+1,-0.0]}}})"},
        {"other members passed over",
         R"({"fontName":"B","sets":{"s":[1,true,false,null,{"x":[[]]}]},"glyphBBoxes":{"a":{"bBoxNE":[1,1],"bBoxSW":[0,0],"extra":{"k":[1,2]}}},"ligatures":{}})"},
        {"a corner of three numbers", R"({"glyphBBoxes":{"a":{"bBoxNE":[1,1,1],"bBoxSW":[0,0]}}})"},
        {"a corner missing", R"({"glyphBBoxes":{"a":{"bBoxNE":[1,1]}}})"},
        {"a box that is no object", R"({"glyphBBoxes":{"a":[1,2,3,4],"b":7}})"},
        {"a corner that is no array", R"({"glyphBBoxes":{"a":{"bBoxNE":"1,1","bBoxSW":[0,0]}}})"},
        {"corner values that are no numbers", R"({"glyphBBoxes":{"a":{"bBoxNE":["x",true],"bBoxSW":[null,{}]}}})"},
        {"advances that are no numbers", R"({"glyphAdvanceWidths":{"a":"1.5","b":[2],"c":null,"d":-0.5}})"},
        {"glyph boxes that are no object", R"({"glyphBBoxes":[1,2],"glyphAdvanceWidths":3})"},
        {"escaped names", R"({"glyphAdvanceWidths":{"\u0061\"b\\":1,"caf\u00e9":2,"\ud834\udd1e":3,"t\/\n":4}})"},
        {"an empty object", "{}"},
        {"empty members", R"({"glyphBBoxes":{},"glyphAdvanceWidths":{}})"},
        {"trailing space", "{\"glyphAdvanceWidths\":{\"a\":1}}  \n"},
        // What Qt's reader lets pass.
        {"a number ending in its point", R"({"glyphAdvanceWidths":{"a":1.}})"},
        {"a number beginning with its point", R"({"glyphAdvanceWidths":{"a":.5,"b":-.25}})"},
        {"a control character in a name", "{\"glyphAdvanceWidths\":{\"a\tb\":1}}"},
        {"an unknown escape", R"({"glyphAdvanceWidths":{"a\qb":1}})"},
        // Texts that are no JSON object: refused either way.
        {"an array", "[1,2]"},
        {"nothing", ""},
        {"cut short", R"({"glyphBBoxes":{"a":{"bBoxNE":[1,)"},
        {"garbage behind", R"({"glyphAdvanceWidths":{"a":1}} x)"},
        {"a trailing comma", R"({"glyphAdvanceWidths":{"a":1,}})"},
        {"a leading zero", R"({"glyphAdvanceWidths":{"a":01}})"},
        {"a lone minus", R"({"glyphAdvanceWidths":{"a":-}})"},
        {"an exponent without digits", R"({"glyphAdvanceWidths":{"a":1e}})"},
        {"a misspelt word", R"({"sets":tru,"glyphAdvanceWidths":{"a":1}})"},
        {"a missing colon", R"({"glyphAdvanceWidths" {"a":1}})"},
    };
    // The case's name goes along as the label, which is what tells the cases apart when one fails.
    for (const Case& c : cases)
        ExpectSameAsWholeDocument(QByteArray(c.json), c.name);
}

TEST(FontMetadata, DeepNestingIsRefusedWithoutRunningOutOfStack)
{
    // The brackets are balanced and the text is otherwise well formed, so its depth of 100000 is
    // the only ground for refusing it. A reader that called itself for each level without a limit
    // could use up the stack here.
    const std::string deep = "{\"sets\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    TFontMetadata read;
    EXPECT_FALSE(ReadFontMetadata(deep, read));
    EXPECT_TRUE(read.boxes.empty());
}

// The font's own metadata: every glyph's box and advance as the whole document gives them, and the music font
// answers the same.
TEST(FontMetadata, TheMusicFontsMetadataReadsAsTheWholeDocument)
{
    QFile file(QString::fromStdString(platform::ProgramFolder() + "/fonts/bravura/metadata.json"));
    // Without the file there is nothing to compare, so the test stops here and names the path it
    // tried.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray text = file.readAll();
    ExpectSameAsWholeDocument(text, "the font's metadata");

    const QJsonObject whole = QJsonDocument::fromJson(text).object();
    const QStringList names = whole.value("glyphBBoxes").toObject().keys();
    // An empty or shortened list would let the loop below pass without checking much, so a minimum
    // size is required first.
    ASSERT_GT(names.size(), 2000);
    const CMusicFont& font = CMusicFont::Instance();
    ASSERT_TRUE(font.IsLoaded()) << font.GetError().toStdString();
    // These names come from the boxes alone. A glyph that has only an advance is compared in the
    // call above but is not asked of the music font here.
    for (const QString& name : names) {
        // The font must return the box as the metadata gives it, in staff spaces with y upwards,
        // not scaled or turned over for drawing.
        EXPECT_EQ(font.GetNamedBox(name), WholeDocumentBox(whole, name)) << name.toStdString();
        EXPECT_EQ(font.GetNamedAdvance(name), WholeDocumentAdvance(whole, name)) << name.toStdString();
    }
}

}  // namespace fontmetadata
