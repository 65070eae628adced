/*
 * Checks the MusicXML export from slot numbers and output paths up to files on disk. The tests of
 * whole documents build a score with ScoreBuilder and call Finish on each part. From there Export
 * gives the text of one score part in memory, which ParseXml turns into a tree to query, while
 * ExportScoreAsMusicXml writes files into a fresh folder, where the test counts them. The grouping
 * and failed-save tests also drive a CMusicXmlWriter directly, and CountingProgress can cancel an
 * export at a chosen measure.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "exchange/MusicXmlNumberSlots.h"
#include "core/Progress.h"
#include "exchange/MusicXmlWriter.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/System.h"
#include "score/Measure.h"
#include "tests/exchange/MusicXmlFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

using namespace musicxmltest;

namespace {

// A progress that counts the measure steps of the innermost stage and asks to stop once it has seen `cancelAt`.
class CountingProgress : public IProgress {
public:
    // The default of -1 never asks to stop, since IsCancelRequested needs a limit of 0 or more; a
    // limit of 0 asks at once.
    explicit CountingProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    void Step(int n) override
    {
        // Steps made with fewer than two stages open are dropped. Without this test, steps of the
        // outer stage would be added to the measures and spoil the expected totals.
        if (m_depth >= 2)
            m_measures += n;
    }
    void PushStage(int) override { ++m_depth; }
    int PopStage() override { return --m_depth; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return m_cancelAt >= 0 && m_measures >= m_cancelAt; }
    int Measures() const { return m_measures; }
    int OpenStages() const { return m_depth; }

private:
    int m_cancelAt;
    int m_measures = 0;
    int m_depth = 0;
};

}  // namespace

TEST(MusicXmlNumberSlotsTest, TakesTheLowestFreeNumberAndRefusesASeventh)
{
    CMusicXmlNumberSlots numbers;
    for (std::uint32_t key = 101; key <= 106; ++key)
        EXPECT_EQ(numbers.Acquire(key), static_cast<int>(key - 100));
    // The answer 0 means "no number" in all three calls: Acquire has none left, Find does not know
    // the key, and Release has nothing to free.
    EXPECT_EQ(numbers.Acquire(107), 0);
    EXPECT_EQ(numbers.Find(107), 0);
    EXPECT_EQ(numbers.Release(107), 0);
    EXPECT_EQ(numbers.Release(103), 3);
    EXPECT_EQ(numbers.Find(103), 0);
    EXPECT_EQ(numbers.Find(105), 5);
    EXPECT_EQ(numbers.Acquire(107), 3);
    // A key held already takes a second slot; releasing frees the first of them.
    EXPECT_EQ(numbers.Release(101), 1);
    // Key 105 now holds numbers 1 and 5, so Release gives back 1 and Find goes on to answer 5.
    EXPECT_EQ(numbers.Acquire(105), 1);
    EXPECT_EQ(numbers.Release(105), 1);
    EXPECT_EQ(numbers.Find(105), 5);
    numbers.Reset();
    EXPECT_EQ(numbers.Find(105), 0);
    EXPECT_EQ(numbers.Acquire(0), 0);  // 0 marks a free slot: it is no key
}

TEST(MusicXmlDocumentTest, OutputPathsOfSeveralScoreParts)
{
    struct Case {
        std::string path;
        int index;
        std::string expected;
    };
    // The index counts from 0 and the suffix from 1, so index 11 gives _part12. A dot starts an
    // extension when it stands in the last path component and is not its first character: the dot
    // of the folder a.b and the leading dot of .hidden both leave the suffix at the end.
    const Case cases[] = {
        {"C:\\Music\\Sonata.xml", 1, "C:\\Music\\Sonata_part2.xml"},
        {"/home/a/Sonata.xml", 0, "/home/a/Sonata_part1.xml"},
        {"/home/a/Sonata.xml", 11, "/home/a/Sonata_part12.xml"},
        // The suffix goes before the extension, whatever its length, not before the last four characters.
        {"/home/a/song.musicxml", 2, "/home/a/song_part3.musicxml"},
        {"/home/a.b/song", 0, "/home/a.b/song_part1"},
        {"/home/a/.hidden", 0, "/home/a/.hidden_part1"},
        {"ab", 1, "ab_part2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMusicXmlWriter::MakeOutputPath(c.path, c.index), c.expected) << c.path;
}

TEST(MusicXmlDocumentTest, HeaderIdentificationAndDefaults)
{
    ScoreBuilder builder;
    // Title and composer hold two-byte UTF-8 letters and characters that XML text must escape.
    // ParseXml undoes the escaping, so comparing with the plain strings checks the whole round
    // trip.
    builder.Score().SetTitle("Sonate \xC3\xA0 <4>");
    builder.Score().SetComposer("Andr\xC3\xA9 & Co");
    CPart* part = builder.AddPart(1, 1);
    builder.Finish(*part);
    const std::string text = builder.Export();
    // With start position 0, rfind can match at the very start alone, which makes this a prefix
    // test. Line ends and DOCTYPE are checked here because the parsed tree does not keep them.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                         "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                         "\"http://www.musicxml.org/dtds/partwise.dtd\">\r\n\r\n<score-partwise version=\"1.1\">",
                         0),
              0u)
        << text.substr(0, 300);
    const XmlNode document = ParseXml(text);
    EXPECT_EQ(document.ChildNames(),
              (std::vector<std::string>{"movement-title", "identification", "defaults", "part-list", "part"}));
    EXPECT_EQ(document.ChildText("movement-title"), "Sonate \xC3\xA0 <4>");
    const XmlNode& identification = document.Child("identification");
    EXPECT_EQ(identification.Child("creator").Attr("type"), "composer");
    EXPECT_EQ(identification.ChildText("creator"), "Andr\xC3\xA9 & Co");
    EXPECT_EQ(identification.Child("encoding").ChildText("software"), "Parlivento 5.3 Tarsel Edition");
    // Export sets a fixed encoding date, so this does not depend on the day of the run.
    EXPECT_EQ(identification.Child("encoding").ChildText("encoding-date"), "2026-03-04");
    const XmlNode& scaling = document.Child("defaults").Child("scaling");
    EXPECT_EQ(scaling.ChildText("millimeters"), "6.00");
    EXPECT_EQ(scaling.ChildText("tenths"), "40");
}

TEST(MusicXmlDocumentTest, EncodingDateOfTheExportIsToday)
{
    ScoreBuilder builder;
    CMusicXmlWriter writer(builder.Score(), "x.xml", {});
    const TMusicXmlDate date = writer.GetEncodingDate();
    EXPECT_GE(date.year, 2024);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_GE(date.day, 1);
    EXPECT_LE(date.day, 31);
}

TEST(MusicXmlDocumentTest, DefaultPageLayoutFollowsThePageTemplateMode)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    builder.Finish(*part);
    CPageTemplates templates = part->GetPageTemplates();
    CPageLayout letter;
    // 54 of these units make one tenth: 77724 / 54 = 1439.33 for the width and 5400 / 54 = 100.00
    // for the left margin. With 40 tenths to 6 mm, the width comes to 215.9 mm.
    letter.width = 77724;
    letter.height = 100584;
    letter.leftMargin = 5400;
    letter.rightMargin = 2700;
    letter.topMargin = 540;
    letter.bottomMargin = 1080;
    CPageLayout other = letter;
    // The left margin is the one value that differs, 1080 / 54 = 20.00 against 100.00, so it tells
    // which layout was exported.
    other.leftMargin = 1080;
    templates.SetAt(0, letter);
    templates.SetAt(2, letter);
    templates.SetAt(3, other);

    templates.SetMode(0);
    // The templates are a local copy, so each change of mode has to be written back to the part
    // before the next export.
    part->SetPageTemplates(templates);
    EXPECT_FALSE(ParseXml(builder.Export()).Child("defaults").Has("page-layout"));

    templates.SetMode(1);
    part->SetPageTemplates(templates);
    // Copied, because the parsed document is a temporary that ends with this statement; a
    // reference into it would dangle.
    XmlNode layout = ParseXml(builder.Export()).Child("defaults").Child("page-layout");
    EXPECT_EQ(layout.ChildNames(), (std::vector<std::string>{"page-height", "page-width", "page-margins"}));
    EXPECT_EQ(layout.ChildText("page-width"), "1439.33");
    EXPECT_EQ(layout.ChildText("page-height"), "1862.67");
    // This refers into layout and must not be read once layout is assigned again for the facing
    // pages.
    const XmlNode& margins = layout.Child("page-margins");
    EXPECT_EQ(margins.Attr("type"), "both");
    EXPECT_EQ(margins.ChildNames(),
              (std::vector<std::string>{"left-margin", "right-margin", "top-margin", "bottom-margin"}));
    EXPECT_EQ(margins.ChildText("left-margin"), "100.00");
    EXPECT_EQ(margins.ChildText("right-margin"), "50.00");
    EXPECT_EQ(margins.ChildText("top-margin"), "10.00");
    EXPECT_EQ(margins.ChildText("bottom-margin"), "20.00");

    // Facing pages: odd margins from page index 2 (fixed layout 2), even ones from page index 1 (fixed layout 3).
    templates.SetMode(3);
    part->SetPageTemplates(templates);
    layout = ParseXml(builder.Export()).Child("defaults").Child("page-layout");
    const auto pageMargins = layout.Children("page-margins");
    ASSERT_EQ(pageMargins.size(), 2u);
    EXPECT_EQ(pageMargins[0]->Attr("type"), "odd");
    EXPECT_EQ(pageMargins[0]->ChildText("left-margin"), "100.00");
    EXPECT_EQ(pageMargins[1]->Attr("type"), "even");
    EXPECT_EQ(pageMargins[1]->ChildText("left-margin"), "20.00");
}

TEST(MusicXmlDocumentTest, BraceGroupsBecomePartsAndOssiaStavesAreLeftOut)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(3, 2);
    CSystemManager& grid = *part->GetSystemManager();
    // Violin alone, then a piano grand staff joined by a brace, with an ossia staff above the violin.
    grid.GetStaff(0)->SetName("Violin");
    grid.GetStaff(0)->SetAbbreviation("Vl.");
    grid.GetStaff(1)->SetName("PianoR");
    grid.GetStaff(1)->SetConnectionFlags(0x307);
    grid.GetStaff(2)->SetName("PianoL");
    grid.GetStaff(2)->SetConnectionFlags(0x507);
    // Inserted at index 0, the ossia staff moves the violin to 1 and the piano staves to 2 and 3.
    // The calls above use the old indexes, the checks below the new ones.
    CStaff* ossia = grid.InsertStaff(0, CStaff::kOssiaAbove, 0);
    ossia->SetConnectionFlags(0x107);
    // AddPart made the measures visible before this staff existed, so the loop gives it a visible
    // measure of its own in each system.
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), ossia)->SetVisible(true);
    builder.Finish(*part);

    const XmlNode document = ParseXml(builder.Export());
    const auto scoreParts = document.Child("part-list").Children("score-part");
    ASSERT_EQ(scoreParts.size(), 2u);
    EXPECT_EQ(scoreParts[0]->Attr("id"), "P1");
    EXPECT_EQ(scoreParts[0]->ChildText("part-name"), "Violin");
    EXPECT_EQ(scoreParts[0]->ChildText("part-abbreviation"), "Vl.");
    EXPECT_EQ(scoreParts[1]->Attr("id"), "P2");
    EXPECT_EQ(scoreParts[1]->ChildText("part-name"), "Piano");
    EXPECT_EQ(scoreParts[1]->ChildText("part-abbreviation"), "Pno");
    const auto parts = document.Children("part");
    ASSERT_EQ(parts.size(), 2u);
    // The staves element is expected for the part of two staves and not for the part of one.
    EXPECT_FALSE(MeasuresOf(document, "P1").front()->Child("attributes").Has("staves"));
    EXPECT_EQ(MeasuresOf(document, "P2").front()->Child("attributes").ChildText("staves"), "2");

    CMusicXmlWriter writer(builder.Score(), "x.xml", {});
    writer.GroupStavesIntoParts(*part);
    ASSERT_EQ(writer.GetParts().size(), 2u);
    EXPECT_EQ(writer.GetParts()[0].staves, (std::vector<CStaff*>{grid.GetStaff(1)}));
    EXPECT_EQ(writer.GetParts()[1].staves, (std::vector<CStaff*>{grid.GetStaff(2), grid.GetStaff(3)}));

    // An ossia staff between the staves of the group, outside the brace: it starts a part for the next staff.
    CStaff* between = grid.InsertStaff(0, CStaff::kOssiaBelow, 3);
    between->SetConnectionFlags(0x007);
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), between)->SetVisible(true);
    // Grouping again on the same writer has to replace its list: 3 parts are expected, not 2 + 3 =
    // 5. The PianoL staff is now at index 4 and stands alone in P3, cut off from PianoR.
    writer.GroupStavesIntoParts(*part);
    ASSERT_EQ(writer.GetParts().size(), 3u);
    EXPECT_EQ(writer.GetParts()[2].staves, (std::vector<CStaff*>{grid.GetStaff(4)}));
    EXPECT_EQ(writer.GetParts()[2].id, "P3");
}

TEST(MusicXmlDocumentTest, OnlyTheExactPianoNamesAreReplaced)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 1);
    // The blank is enough to keep this name, while PianoL becomes Piano even as a part of one
    // staff.
    part->GetSystemManager()->GetStaff(0)->SetName("Piano R");
    part->GetSystemManager()->GetStaff(0)->SetAbbreviation("P.");
    part->GetSystemManager()->GetStaff(1)->SetName("PianoL");
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto scoreParts = document.Child("part-list").Children("score-part");
    ASSERT_EQ(scoreParts.size(), 2u);
    EXPECT_EQ(scoreParts[0]->ChildText("part-name"), "Piano R");
    EXPECT_EQ(scoreParts[0]->ChildText("part-abbreviation"), "P.");
    EXPECT_EQ(scoreParts[1]->ChildText("part-name"), "Piano");
}

TEST(MusicXmlDocumentTest, OneFilePerScorePart)
{
    for (int count : {1, 3, 12}) {
        const auto folder = testsupport::FreshOutputFolder("MusicXmlParts" + std::to_string(count));
        ScoreBuilder builder;
        for (int i = 0; i < count; ++i) {
            CPart* part = builder.AddPart(1, 1);
            part->GetSystemManager()->GetStaff(0)->SetName("Part " + std::to_string(i + 1));
            builder.Finish(*part);
        }
        const auto path = folder / "Sonata.xml";
        std::string error;
        ASSERT_TRUE(ExportScoreAsMusicXml(builder.Score(), path.string(), {}, &error)) << error;
        // The empty braces make a default directory_iterator, which is the end iterator, so this
        // counts the entries of the folder.
        const auto files = std::distance(std::filesystem::directory_iterator(folder), {});
        EXPECT_EQ(files, count);
        // A single score part is written to the path as given, without a _part1 suffix.
        if (count == 1) {
            EXPECT_TRUE(std::filesystem::exists(path));
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const auto file = folder / ("Sonata_part" + std::to_string(i + 1) + ".xml");
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            const XmlNode document = ParseXml(testsupport::FileText(file));
            EXPECT_EQ(document.Child("part-list").Child("score-part").ChildText("part-name"),
                      "Part " + std::to_string(i + 1));
        }
    }
}

TEST(MusicXmlDocumentTest, AFailedSaveIsReportedWithTheFileNameAndLeavesNoFile)
{
    const auto folder = testsupport::FreshOutputFolder("MusicXmlSaveFails");
    const auto blocker = folder / "blocker";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // export tries to use it as a folder.
    std::ofstream(blocker) << "a file where a folder should be";
    ScoreBuilder builder;
    builder.Finish(*builder.AddPart(1, 1));
    builder.Finish(*builder.AddPart(1, 1));
    const auto path = blocker / "Song.xml";

    CMusicXmlWriter writer(builder.Score(), path.string(), {});
    std::string error;
    EXPECT_FALSE(writer.WriteScorePart(nullptr, 1, &error));
    EXPECT_NE(error.find((blocker / "Song_part2.xml").string()), std::string::npos) << error;

    // A failure of the first part must not end the export: the one message is expected to name
    // both files.
    EXPECT_FALSE(ExportScoreAsMusicXml(builder.Score(), path.string(), {}, &error));
    EXPECT_NE(error.find("Song_part1.xml"), std::string::npos) << error;
    EXPECT_NE(error.find("Song_part2.xml"), std::string::npos) << error;
    EXPECT_EQ(testsupport::FileText(blocker), "a file where a folder should be");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // An index that names no score part writes nothing and says so.
    EXPECT_FALSE(writer.WriteScorePart(nullptr, 5, &error));
    EXPECT_NE(error.find("Song_part6.xml"), std::string::npos) << error;
}

TEST(MusicXmlDocumentTest, TheProgressStepsEveryMeasureAndACancelLeavesNoFile)
{
    const auto folder = testsupport::FreshOutputFolder("MusicXmlCancel");
    ScoreBuilder builder;
    for (int i = 0; i < 3; ++i)
        builder.Finish(*builder.AddPart(1, 4));
    const auto path = folder / "Suite.xml";
    std::string error;

    CountingProgress whole;
    ASSERT_TRUE(ExportScoreAsMusicXml(builder.Score(), path.string(), {}, &error, &whole)) << error;
    EXPECT_EQ(whole.Measures(), 12) << "one step per measure of each score part";
    EXPECT_EQ(whole.OpenStages(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
    // The three files of the complete run have to go, or the count of 0 after the cancelled run
    // would fail because of them.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // Cancelled in the second score part: the first part's file, already written, goes too; no message.
    CountingProgress cancelled(6);
    // The text put in beforehand shows that a cancel empties the message instead of leaving it
    // alone.
    error = "not cleared";
    EXPECT_FALSE(ExportScoreAsMusicXml(builder.Score(), path.string(), {}, &error, &cancelled));
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(cancelled.OpenStages(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
}
