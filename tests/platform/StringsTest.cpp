/*
 * Checks message lookup by number in the built-in table, and the parser that turns tab-separated
 * lines into such a table.
 */
#include "platform/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, LoadsTheCompiledTable)
{
    EXPECT_EQ(platform::LoadString(35), "Incorrect file version");
    EXPECT_EQ(platform::LoadString(262), "Loading file\n%s\nplease wait...");
    EXPECT_EQ(platform::LoadString(63510), "Koranel");
}

TEST(Strings, UnknownIdsGiveAnEmptyText)
{
    EXPECT_EQ(platform::LoadString(0), "");
    EXPECT_EQ(platform::LoadString(4000000000u), "");
}

TEST(Strings, ParsesEntriesEscapesAndSkipsWhatIsNotAnEntry)
{
    const auto table = platform::ParseStringTable(
        "# a comment\n"
        "\n"
        "1\tplain\n"
        "2\tline\\nbreak\\tand tab and \\\\ and \\q\r\n"
        "x3\tbad id\n"
        "4 no tab\n"
        "5\t\n"
        "1\treplaced");
    // Ids 1, 2 and 5 remain: x3 is no number, the line for 4 lacks its tab, and the second 1
    // overwrites the first. An unknown escape such as \q stays as written, and the carriage return
    // is dropped.
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(1), "replaced");
    EXPECT_EQ(table.at(2), "line\nbreak\tand tab and \\ and \\q");
    EXPECT_EQ(table.at(5), "");
}

}  // namespace
