/*
 * Checks how the text of a system template file becomes a table of templates, and how one template
 * is copied into a system set-up for a given paper. TemplateText writes a template in the file's
 * word order and Parse reads it back, so many of the tests need no file. The rest cover a file
 * that appears after the table was made and the templates a default-made table holds. The set-up
 * tests build on the table, since CopyFromTemplate takes its values from there.
 */
#include "core/newscore/SystemTemplates.h"

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"
#include "tests/support/TestFolders.h"

namespace {

// One template of `staves` staves in the file's word order; staff i has spacings 40+i / 60+i, space 300+i /
// 500+i and the staff value word given.
std::string TemplateText(const std::string& name, int staves, const std::string& valueWord = "00ABCD")
{
    // The words after the name are the systems on Letter and on A4, the number of staves and the
    // measures per system.
    std::string text = "Label " + name + " 5 7 " + std::to_string(staves) + " 4\n";
    for (int i = 0; i < staves; ++i) {
        // Staff 1 becomes "41 61 1 301 501 00ABCD 2 -1". Nearly all numbers of a line differ, so a
        // reader that mixed up two columns would be noticed.
        text += "  " + std::to_string(40 + i) + ' ' + std::to_string(60 + i) + ' ' + std::to_string(i) + ' ' +
                std::to_string(300 + i) + ' ' + std::to_string(500 + i) + ' ' + valueWord + ' ' +
                std::to_string(i + 1) + ' ' + std::to_string(-i) + '\n';
    }
    return text;
}

TEST(SystemTemplates, ReadsTemplatesInFileOrder)
{
    CSystemTemplateTable table("");
    // The file holds names in a one-byte character set, where \xFB is a "u" with circumflex, and
    // the table hands them out as UTF-8, where that letter takes the two bytes \xC3\xBB. In both
    // literals the "t" ends the escape, as it is not a hex digit.
    table.Parse("2\n" + TemplateText("Piano", 2) + TemplateText("Fl\xFBte", 1));
    ASSERT_EQ(table.GetCount(), 2);
    const CSystemTemplate& piano = table.GetTemplate(0);
    EXPECT_EQ(piano.name, "Piano");
    EXPECT_EQ(piano.systemsLetter, 5);
    EXPECT_EQ(piano.systemsA4, 7);
    EXPECT_EQ(piano.staffCount, 2);
    EXPECT_EQ(piano.measuresPerSystem, 4);
    EXPECT_EQ(piano.staves[1].lineSpacingLetter, 41);
    EXPECT_EQ(piano.staves[1].lineSpacingA4, 61);
    EXPECT_EQ(piano.staves[1].staffNumber, 1);
    EXPECT_EQ(piano.staves[1].spaceBelowLetter, 301);
    EXPECT_EQ(piano.staves[1].spaceBelowA4, 501);
    EXPECT_EQ(piano.staves[1].staffValue, 0xABCD);
    EXPECT_EQ(piano.staves[1].parameterA, 2);
    EXPECT_EQ(piano.staves[1].parameterB, -1);
    EXPECT_EQ(table.GetTemplate(1).name, "Fl\xC3\xBBte");
    // The valid indices are 0 and 1; the count itself is already outside.
    EXPECT_THROW(table.GetTemplate(2), std::out_of_range);
}

TEST(SystemTemplates, ACountOf25ReadsTheFirst20)
{
    // All 25 templates are really there and well formed, so only the table's limit of 20 can stop
    // the reading, after T19.
    std::string text = "25\n";
    for (int i = 0; i < 25; ++i)
        text += TemplateText("T" + std::to_string(i), 1);
    CSystemTemplateTable table("");
    table.Parse(text);
    ASSERT_EQ(table.GetCount(), 20);
    EXPECT_EQ(table.GetTemplate(19).name, "T19");
}

TEST(SystemTemplates, StaffValuesComeFromTheLastFourOfSixCharacters)
{
    // The word must be six characters long: "FFFF" and "0000FFFF" both give 0. Its first two
    // characters are ignored whatever they are, and the rest is read as hex in either case. A
    // character that is no hex digit counts as 0, so "00zz12" gives 0x0012.
    const struct {
        const char* word;
        std::uint16_t value;
    } cases[] = {
        {"00FFFF", 0xFFFF}, {"xxffff", 0xFFFF}, {"12FFFF", 0xFFFF}, {"FFFF", 0},      {"0000FFFF", 0},
        {"00A1b2", 0xA1B2}, {"00zz12", 0x0012}, {"000000", 0},      {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSystemTemplateTable::ParseStaffValue(c.word), c.value) << c.word;
}

TEST(SystemTemplates, OnlyTemplatesReadWholeEnterTheTable)
{
    // A template is added only once its last staff has been read, so a broken one leaves no
    // half-filled entry, and a good one standing behind it does not take its place. The cut at 40
    // characters falls in the first staff's value word, after "00AB". In the "000000 x" case the x
    // stands where parameterA belongs. The staff count may run from 0 to 32.
    const std::string good = TemplateText("Good", 2);
    const struct {
        const char* what;
        std::string text;
        int count;
    } cases[] = {
        {"file ends inside the second template", "3\n" + good + TemplateText("Cut", 2).substr(0, 40), 1},
        {"a word where a number belongs", "2\n" + good + "Label Bad five 7 1 4\n 1 1 0 1 1 000000 1 0\n", 1},
        {"a word in a staff entry", "2\n" + good + TemplateText("Bad", 1, "000000 x"), 1},
        {"33 staves", "2\n" + good + TemplateText("Big", 33) + good, 1},
        {"negative staff count", "2\n" + good + "Label Neg 1 1 -1 4\n" + good, 1},
        {"count is not a number", "two\n" + good, 0},
        {"negative count", "-1\n" + good, 0},
        {"32 staves fit", "1\n" + TemplateText("Big", 32), 1},
        {"no staves", "1\nLabel Empty 1 1 0 4\n", 1},
        {"empty file", "", 0},
    };
    for (const auto& c : cases) {
        CSystemTemplateTable table("");
        table.Parse(c.text);
        EXPECT_EQ(table.GetCount(), c.count) << c.what;
    }
}

TEST(SystemTemplates, AMissingFileLeavesTheTableEmpty)
{
    // Making a table for a missing file does not throw, and ReadFile reports it with false. The
    // same table can read the file later, once it is there.
    const auto path = testsupport::FreshOutputFolder("systemplates-missing") / "SysTempl.dat";
    CSystemTemplateTable table(path.string());
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.ReadFile(path.string()));
    dialogstest::WriteFileBytes(path, "1\n" + TemplateText("One", 1));
    EXPECT_TRUE(table.ReadFile(path.string()));
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(SystemTemplates, TheFactoryFileHoldsTheFifteenSystemTypes)
{
    const CSystemTemplateTable table;
    ASSERT_EQ(table.GetCount(), 15);
    // Both staves of the piano are the piano's (template 0), not a piano over a harpsichord.
    const CSystemTemplate& piano = table.GetTemplate(1);
    EXPECT_EQ(piano.staves[0].staffNumber, 0);
    EXPECT_EQ(piano.staves[1].staffNumber, 0);
    // The position counts as much as the number, because a template's index is its system type:
    // type 4 has one staff and type 14 has two.
    const int staves[15] = {1, 2, 3, 3, 1, 4, 4, 6, 2, 3, 4, 5, 11, 16, 2};
    for (int i = 0; i < 15; ++i) {
        const CSystemTemplate& entry = table.GetTemplate(i);
        EXPECT_EQ(entry.staffCount, staves[i]) << i;
        EXPECT_GT(entry.systemsLetter, 0) << i;
        EXPECT_GT(entry.systemsA4, 0) << i;
        EXPECT_GT(entry.measuresPerSystem, 0) << i;
        // In the file the name is a single word between "Label" and the numbers, so a space in it
        // would push a piece of the name into the first number's place.
        EXPECT_EQ(entry.name.find_first_of(" ./\\"), std::string::npos) << "a plain file name: " << entry.name;
        for (int s = 0; s < entry.staffCount; ++s) {
            // The staff number names the staff's instrument template (a row of "instemp.dat", 44 rows).
            EXPECT_GE(entry.staves[s].staffNumber, 0);
            EXPECT_LT(entry.staves[s].staffNumber, 44);
            EXPECT_GT(entry.staves[s].lineSpacingLetter, 0);
            EXPECT_LT(entry.staves[s].lineSpacingLetter, 256) << "the set-up holds it in 8 bits";
        }
    }
    EXPECT_EQ(table.GetTemplate(1).name, "Piano");
    EXPECT_EQ(table.GetTemplate(4).name, "Custom") << "the custom set-up is system type 4";
    EXPECT_EQ(table.GetTemplate(14).name, "SA_TB");
}

// ---------------------------------------------------------------------------------------------------------------
// The set-up

TEST(SystemSetup, StartsWithOneStaffAndThreeMeasures)
{
    // The failed copies further down must leave exactly these two values behind.
    const CSystemSetup setup;
    EXPECT_EQ(setup.staffCount, 1);
    EXPECT_EQ(setup.measuresPerSystem, 3);
}

TEST(SystemSetup, CopyTakesThePapersValuesAndDefaultsTheRest)
{
    CSystemTemplateTable table("");
    table.Parse("1\n" + TemplateText("Duo", 2));
    const struct {
        int paper;
        int systems, lineSpacing, spaceBelow;
    } papers[] = {{1, 7, 61, 501}, {0, 5, 41, 301}, {2, 5, 41, 301}, {4, 5, 41, 301}};
    // Paper 1 takes the A4 columns (7 systems, 61, 501). The other papers tried, 0, 2 and 4, take
    // the Letter columns (5 systems, 41, 301).
    for (const auto& p : papers) {
        CSystemSetup setup;
        ASSERT_TRUE(setup.CopyFromTemplate(table, 0, p.paper));
        EXPECT_EQ(setup.numberOfSystems, p.systems) << p.paper;
        EXPECT_EQ(setup.staffCount, 2);
        EXPECT_EQ(setup.measuresPerSystem, 4);
        EXPECT_EQ(setup.staves[1].lineSpacing, p.lineSpacing) << p.paper;
        EXPECT_EQ(setup.staves[1].spaceBelow, p.spaceBelow) << p.paper;
        EXPECT_EQ(setup.staves[1].staffNumber, 1);
        EXPECT_EQ(setup.staves[1].staffValue, 0xABCD);
        EXPECT_EQ(setup.staves[1].parameterA, 2);
        EXPECT_EQ(setup.staves[1].parameterB, -1);
        // The template fills staves 0 and 1 only; each later entry must hold the default staff,
        // not zeros.
        for (int i = 2; i < CSystemSetup::kMaxStaves; ++i) {
            const CSystemSetupStaff& staff = setup.staves[i];
            EXPECT_EQ(staff.lineSpacing, 100);
            EXPECT_EQ(staff.staffNumber, 0);
            EXPECT_EQ(staff.spaceBelow, 200);
            EXPECT_EQ(staff.staffValue, 0);
            EXPECT_EQ(staff.parameterA, 1);
            EXPECT_EQ(staff.parameterB, 0);
        }
    }
}

TEST(SystemSetup, CopyingAMissingTemplateFailsAndChangesNothing)
{
    CSystemTemplateTable table("");
    table.Parse("1\n" + TemplateText("Duo", 2));
    CSystemSetup setup;
    // 7 is not the default line spacing, so a copy that reset the staves before finding the
    // template missing would show up here as 100.
    setup.staves[5].lineSpacing = 7;
    // With one template in the table, 1 is the first index past the end and -1 lies before the
    // start; both are refused with false, not with an exception as in GetTemplate.
    EXPECT_FALSE(setup.CopyFromTemplate(table, 1, 0));
    EXPECT_FALSE(setup.CopyFromTemplate(table, -1, 0));
    EXPECT_FALSE(setup.CopyFromTemplate(CSystemTemplateTable(""), 0, 0));
    EXPECT_EQ(setup.staffCount, 1);
    EXPECT_EQ(setup.measuresPerSystem, 3);
    EXPECT_EQ(setup.staves[5].lineSpacing, 7);
}

}  // namespace
