/*
 * Exports scores as MusicXML and checks the files with ValidationErrors, where an empty text means
 * that nothing was found. The generated score goes out with and without layout, one file for each
 * of its two parts, and each file is parsed again to pair the starts and stops of its spanning
 * notations. A hand-built score follows the same way through the writer and the check. The second
 * test turns the check on itself: it damages an export that has just passed and expects errors,
 * since a check that accepts anything would make the first test worthless.
 */
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "exchange/MusicXmlWriter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/exchange/MusicXmlFixture.h"
#include "tests/support/EveryKindExtra.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/TestFolders.h"

using namespace musicxmltest;

namespace {

// A generated score with every kind of notation object: two parts, the second a grand staff under a brace.
class GeneratedDocument {
public:
    GeneratedDocument()
    {
        m_document.SetScore(std::make_unique<CScore>());
        CScore& score = *m_document.GetScore();
        testsupport::ScoreGeneratorOptions options;
        options.staves = 2;
        options.columns = testsupport::kEveryKindColumns + 4;
        options.extras.push_back(testsupport::EveryKindExtra());
        testsupport::GenerateScore(score, options);
        // The second part is generated without the extras and with six columns. The same options
        // object is used again, so extras left in it would go into that part too.
        options.extras.clear();
        options.columns = 6;
        testsupport::GenerateScore(score, options);
        CSystemManager& grid = *score.GetPart(1)->GetSystemManager();
        grid.GetStaff(0)->SetConnectionFlags(0x307);
        grid.GetStaff(1)->SetConnectionFlags(0x507);
        score.SetTitle("Every kind");
    }

    CScore& Score() { return *m_document.GetScore(); }

private:
    CParlivento4Doc m_document;
};

// Per element name and number, the starts and stops of a numbered spanning notation in document order.
// A start is any type but "stop" and "continue" (a wedge starts as "crescendo", an octave shift as "up").
void CheckEveryStartHasItsStop(const XmlNode& part, const std::string& name)
{
    // The map lives for one part and one element name, so a span has to close in the part that
    // opened it. A number seen for the first time reads as 0, which makes a stop without a start
    // fail.
    std::map<std::string, int> open;
    for (const XmlNode* element : part.Find(name)) {
        // Elements without a number count as number 1 and so pair with each other and with those
        // numbered 1.
        const std::string number = element->HasAttr("number") ? element->Attr("number") : "1";
        const std::string type = element->Attr("type");
        if (type == "stop") {
            EXPECT_EQ(open[number], 1) << name << " " << number << " stops without a start";
            // The state is set whether or not the expectation held, so one missing start doesn't
            // make the following pairs fail as well.
            open[number] = 0;
        } else if (type != "continue") {
            EXPECT_EQ(open[number], 0) << name << " " << number << " starts twice";
            open[number] = 1;
        }
    }
    for (const auto& [number, isOpen] : open)
        EXPECT_EQ(isOpen, 0) << name << " " << number << " never stops";
}

}  // namespace

TEST(MusicXmlValidityTest, ExportedTestScoresAreValidMusicXml)
{
    const auto folder = testsupport::FreshOutputFolder("MusicXmlValid");
    GeneratedDocument generated;
    for (const bool layout : {false, true}) {
        TMusicXmlOptions options;
        options.pageLayout = layout;
        options.systemLayout = layout;
        options.endOfPage = layout;
        const auto path = folder / (layout ? "layout.xml" : "plain.xml");
        std::string error;
        ASSERT_TRUE(ExportScoreAsMusicXml(generated.Score(), path.string(), options, &error)) << error;
        for (int part = 1; part <= 2; ++part) {
            // Part indices start at 0 here, so the loop's parts 1 and 2 are files 0 and 1.
            const auto file = CMusicXmlWriter::MakeOutputPath(path.string(), part - 1);
            EXPECT_EQ(ValidationErrors(file), "") << file;
            const XmlNode document = ParseXml(testsupport::FileText(file));
            // Without notes the pairing below would find nothing to compare and pass on an empty
            // export.
            EXPECT_FALSE(document.Find("note").empty());
            for (const XmlNode* musicPart : document.Children("part")) {
                for (const char* name : {"slur", "tied", "tuplet", "glissando", "wavy-line", "wedge", "octave-shift"})
                    CheckEveryStartHasItsStop(*musicPart, name);
            }
        }
    }

    // Hand-built scores: multi-measure rests, repeats, endings and jumps, two voices, two staves.
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 4);
    builder.Finish(*part);
    const auto path = folder / "built.xml";
    std::string error;
    ASSERT_TRUE(ExportScoreAsMusicXml(builder.Score(), path.string(), {}, &error)) << error;
    EXPECT_EQ(ValidationErrors(path), "");
}

TEST(MusicXmlValidityTest, TheCheckFailsOnAnUnmatchedElement)
{
    const auto folder = testsupport::FreshOutputFolder("MusicXmlInvalid");
    ScoreBuilder builder;
    builder.Finish(*builder.AddPart(1, 2));
    const std::string text = builder.Export();
    const auto valid = folder / "valid.xml";
    std::ofstream(valid, std::ios::binary) << text;
    // The undamaged text must pass first. Otherwise the errors expected below could come from the
    // export and not from the damage.
    ASSERT_EQ(ValidationErrors(valid), "");

    // An element the document type does not allow where it stands, and an end tag without its start tag.
    std::string misplaced = text;
    // This copy still has matching tags, but a measure now stands before the part list, outside a
    // part. If the marker text is missing, find yields npos and insert throws, so the test can't
    // pass on unchanged text.
    misplaced.insert(misplaced.find("<part-list>"), "<measure number=\"1\"></measure>");
    std::string unmatched = text;
    unmatched.insert(unmatched.find("</part>"), "</measure>");
    for (const auto& [name, bad] : {std::pair{"misplaced.xml", misplaced}, std::pair{"unmatched.xml", unmatched}}) {
        const auto file = folder / name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the check reads it.
        std::ofstream(file, std::ios::binary) << bad;
        EXPECT_NE(ValidationErrors(file), "") << name;
    }
}
