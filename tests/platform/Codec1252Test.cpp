#include "platform/Codec1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Codec1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(platform::ToWindows1252(platform::FromWindows1252(all)), all);
}

TEST(Codec1252, TranslatesBothWays)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"\xE9", "\xC3\xA9"},                    // é
        {"\x80", "\xE2\x82\xAC"},                // €
        {"\x9F", "\xC5\xB8"},                    // Ÿ
        {"\x85", "\xE2\x80\xA6"},                // …
        {"\xFF", "\xC3\xBF"},                    // ÿ
        {"Fl\xFBte \x96 Cor", "Fl\xC3\xBBte \xE2\x80\x93 Cor"},
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(platform::FromWindows1252(bytes), utf8);
        EXPECT_EQ(platform::ToWindows1252(utf8), bytes);
    }
}

// What the code page holds is exactly what a round trip keeps: every character of the 256 bytes, and no other.
TEST(Codec1252, TellsTheCharactersItHolds)
{
    for (int b = 0; b < 256; ++b) {
        const std::string utf8 = platform::FromWindows1252(std::string(1, static_cast<char>(b)));
        std::size_t pos = 0;
        EXPECT_TRUE(platform::IsWindows1252(platform::DecodeUtf8(utf8, pos))) << b;
    }
    for (char32_t c : {char32_t(0x0100), char32_t(0x4E2D), char32_t(0x20AD), char32_t(0x1F600), platform::kInvalidCodePoint})
        EXPECT_FALSE(platform::IsWindows1252(c)) << static_cast<unsigned>(c);
    EXPECT_TRUE(platform::IsWindows1252(U'?'));
    EXPECT_TRUE(platform::IsWindows1252(0x20AC)) << "the euro sign";
}

TEST(Codec1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xE4\xB8\xAD", "?"},              // 中
        {"a\xF0\x9F\x8E\xB5z", "a?z"},      // a musical note emoji, four bytes, one character
        {"\xC3", "?"},                      // cut sequence
        {"\xC3(", "?("},                    // bad continuation
        {"\xC0\xAF", "?"},                  // overlong encoding
        {"\xED\xA0\x80", "?"},              // a surrogate is no character
        {"\xFF", "?"},
    };
    for (const auto& [utf8, bytes] : cases)
        EXPECT_EQ(platform::ToWindows1252(utf8), bytes) << testing::PrintToString(utf8);
}

}  // namespace
