/*
 * Checks how a list of musical expressions is read and searched. Parse turns text into entries of
 * language, text and description, with @ lines switching the language; reading a file appends
 * entries in the same form. The lookups then search the entries of all languages without regard to
 * case. The last test applies these rules to the factory file, so an edit to that file can break
 * it.
 */
#include "core/textstyles/ExpressionTexts.h"

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"
#include "tests/support/TestFolders.h"

namespace {

// Mixes CRLF, LF and a lone CR as line ends, leaves the last line unterminated and holds
// single-byte accented letters that must come out as UTF-8. Eleven lines are neither language
// lines nor expected to be merged; the "abc" line and the blank one yield no entry, which leaves
// nine.
const char* const kSample = "Grave|Slow before any language line\r\n"
                            "@Italian\r\n"
                            "Allegro|Fast\r\n"
                            "  abc  \r\n"
                            "   \r\n"
                            "Presto|Very fast\n"
                            "@GERMAN\n"
                            "Langsam|Slowly\n"
                            "M\xE4\xDFig|Moderately\n"
                            "@spanish\n"
                            "Schnell|Fast, still German\n"
                            "@eNgLiSh\n"
                            "Briskly|Quickly|and energetically\n"
                            "No bar in this line\n"
                            "@french\r"
                            "Tr\xE8s lent|Very slowly";

TEST(ExpressionTexts, ReadsEntriesByLanguage)
{
    CExpressionList list;
    list.Parse(kSample);
    const auto& entries = list.GetEntries();
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].language, 0) << "lines before the first language line are Italian";
    EXPECT_EQ(list.GetTexts(0), (std::vector<std::string>{"Grave", "Allegro", "Presto"}));
    EXPECT_EQ(list.GetTexts(1), (std::vector<std::string>{"Langsam", "M\xC3\xA4\xC3\x9Fig", "Schnell"}))
        << "an unknown language line keeps the language";
    EXPECT_EQ(list.GetTexts(2), (std::vector<std::string>{"Tr\xC3\xA8s lent"}));
    // The line without a bar counts as an entry whose text is empty; the whole line becomes its
    // description.
    EXPECT_EQ(list.GetTexts(3), (std::vector<std::string>{"Briskly", ""}));
    EXPECT_EQ(entries[6].description, "Quickly|and energetically") << "only the first bar separates";
    EXPECT_EQ(entries[7].text, "");
    EXPECT_EQ(entries[7].description, "No bar in this line");
}

TEST(ExpressionTexts, LookupsIgnoreCaseAcrossLanguages)
{
    CExpressionList list;
    list.Parse(kSample);
    EXPECT_EQ(list.FindLanguage("langsam"), 1) << "a German text switches to German";
    EXPECT_EQ(list.FindLanguage("BRISKLY"), 3);
    // The stored text has a small a-umlaut (C3 A4) and the query a capital one (C3 84), so folding
    // only ASCII letters would miss it.
    EXPECT_EQ(list.FindLanguage("m\xC3\x84\xC3\x9FIG"), 1) << "case is ignored beyond ASCII too";
    // 0 is also the number of Italian, so a caller can't tell from this result whether the text
    // was found.
    EXPECT_EQ(list.FindLanguage("unknown"), 0) << "a text found nowhere switches to Italian";
    EXPECT_EQ(list.FindDescription("PRESTO"), "Very fast");
    EXPECT_EQ(list.FindDescription("tr\xC3\x88s LENT"), "Very slowly");
    EXPECT_EQ(list.FindDescription("unknown"), "");
}

TEST(ExpressionTexts, AFileIsAppendedAndAMissingOneAddsNothing)
{
    const auto folder = testsupport::FreshOutputFolder("expressions");
    dialogstest::WriteFileBytes(folder / "a.dat", "@english\nSlowly|At a slow tempo\n");
    CExpressionList list;
    EXPECT_FALSE(list.ReadExpressionFile((folder / "missing.dat").string()));
    EXPECT_TRUE(list.GetEntries().empty());
    ASSERT_TRUE(list.ReadExpressionFile((folder / "a.dat").string()));
    // Reading the same file again adds its entry a second time; duplicates are not merged.
    ASSERT_TRUE(list.ReadExpressionFile((folder / "a.dat").string()));
    EXPECT_EQ(list.GetEntries().size(), 2u);
    EXPECT_EQ(list.GetEntries()[1].language, 3);
}

TEST(ExpressionTexts, ALongLineIsCutAndReadingGoesOn)
{
    CExpressionList list;
    list.Parse("Lungo|" + std::string(3000, 'x') + "\nBreve|Short\n");
    ASSERT_EQ(list.GetEntries().size(), 2u);
    // The limit covers the whole line, and "Lungo|" takes 6 bytes of it. The cut-off rest is
    // skipped rather than read as another line, hence just two entries.
    EXPECT_EQ(list.GetEntries()[0].description.size(), CExpressionList::kMaxLineLength - 6);
    EXPECT_EQ(list.FindDescription("breve"), "Short");
}

TEST(ExpressionTexts, TheFactoryFileHasTermsInEveryLanguage)
{
    CExpressionList list;
    ASSERT_TRUE(list.ReadDefaultFile());
    for (int language = 0; language < CExpressionList::kLanguageCount; ++language)
        EXPECT_GE(list.GetTexts(language).size(), 10u) << language;
    EXPECT_EQ(list.FindLanguage("Allegro"), 0);
    EXPECT_EQ(list.FindDescription("allegro"), "Fast, lively");
    EXPECT_EQ(list.FindLanguage("m\xC3\xA4\xC3\x9Fig"), 1);
    EXPECT_EQ(list.FindLanguage("Tr\xC3\xA8s lent"), 2);
    EXPECT_EQ(list.FindLanguage("Broadly"), 3);
    // A line without a bar in the factory file would give an empty text and fail here.
    for (const auto& entry : list.GetEntries()) {
        EXPECT_FALSE(entry.text.empty()) << entry.description;
        EXPECT_FALSE(entry.description.empty()) << entry.text;
    }
}

}  // namespace
