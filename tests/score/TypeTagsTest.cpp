/*
 * Checks that four-character tags pack into 32-bit numbers and unpack again, and that, once the
 * type map is set up, known tags get their index and unknown ones a fixed fallback.
 */
#include "core/TypeTags.h"

#include <set>

#include <gtest/gtest.h>

namespace {

TEST(TypeTags, TagsHoldTheirCharactersFirstCharacterHighest)
{
    EXPECT_EQ(MakeTag("scor"), 0x73636F72u);
    EXPECT_EQ(TagToString(MakeTag("slu[")), "slu[");
    // The bytes are 0x41, 0x00, 0x01 and 0x42; the two that are not printable come out as question
    // marks.
    EXPECT_EQ(TagToString(0x41000142u), "A??B");
}

TEST(TypeTags, TheTypeOrderPlacesEveryKind)
{
    InitTypeTagMap();
    EXPECT_EQ(GetTypeTagCount(), 73);
    // The unknown tags give 73, the same number as the count, while "tre~" gives 75 and "pchg" 76:
    // an index below the count is therefore no test for a known tag.
    const std::vector<std::pair<std::uint32_t, int>> cases = {
        {MakeTag("scor"), 0},  {MakeTag("clef"), 10}, {MakeTag("bea~"), 11}, {MakeTag("slu]"), 21},
        {MakeTag("cre]"), 33}, {MakeTag("acc]"), 37}, {MakeTag("al8~"), 42}, {MakeTag("ped^"), 56},
        {MakeTag("text"), 66}, {MakeTag("chpr"), 67}, {MakeTag("tre~"), 75}, {MakeTag("pchg"), 76},
        {MakeTag("temk"), 73}, {MakeTag("zzzz"), 73}, {0, 73},
    };
    for (const auto& [tag, index] : cases)
        EXPECT_EQ(GetTypeIndexForTag(tag), index) << TagToString(tag);
}

}  // namespace
