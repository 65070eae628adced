#include "exchange/XmlWriter.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "platform/Codec1252.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace {

std::string TextOf(const std::string& utf8)
{
    CXmlWriter writer;
    writer.WriteText(utf8);
    return std::string(writer.GetText());
}

} // namespace

TEST(XmlWriterTest, DocumentIndentsWithTabsAndEndsLinesWithCrLf)
{
    CXmlWriter writer;
    writer.WriteXmlDeclaration(false);
    writer.WriteDoctype("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\"");
    writer.OpenElement("score-partwise", false, true);
    writer.WriteAttribute("version", "1.1");
    writer.CloseStartTag();
    writer.OpenElement("work");
    writer.WriteTextElement("work-title", "");
    writer.EndElement();
    writer.OpenElement("part", false, true);
    writer.WriteIntAttribute("number", -12);
    writer.CloseStartTag();
    writer.OpenElement("print", true);
    writer.WriteIntElement("staves", 2);
    writer.WriteDoubleElement("tenths", 6);
    writer.EndElement();
    writer.EndElement();
    EXPECT_EQ(writer.GetDepth(), 0u);
    EXPECT_EQ(writer.GetText(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\">\r\n"
        "\r\n<score-partwise version=\"1.1\">"
        "\r\n\t<work>"
        "\r\n\t\t<work-title></work-title>"
        "\r\n\t</work>"
        "\r\n\t<part number=\"-12\">"
        "\r\n\t\t<print/>"
        "\r\n\t\t<staves>2</staves>"
        "\r\n\t\t<tenths>6.00</tenths>"
        "\r\n\t</part>"
        "\r\n</score-partwise>");
}

TEST(XmlWriterTest, EmptyElementsEndWithTheirStartTag)
{
    CXmlWriter writer;
    writer.OpenElement("root");
    writer.OpenElement("dot", true);
    EXPECT_EQ(writer.GetDepth(), 1u);
    writer.OpenElement("tie", true, true);
    writer.WriteAttribute("type", "start");
    EXPECT_EQ(writer.GetDepth(), 2u);
    writer.CloseStartTag();
    EXPECT_EQ(writer.GetDepth(), 1u);
    writer.EndElement();
    EXPECT_EQ(writer.GetText(), "\r\n<root>\r\n\t<dot/>\r\n\t<tie type=\"start\"/>\r\n</root>");
}

TEST(XmlWriterTest, SeparatorCommentIs72Bytes)
{
    CXmlWriter writer;
    writer.WriteSeparatorComment();
    EXPECT_EQ(writer.GetText(), "<!--\r\n" + std::string(59, '=') + "\r\n-->\r\n");
    EXPECT_EQ(writer.GetText().size(), 72u);
}

TEST(XmlWriterTest, AttributeValuesAreEscaped)
{
    CXmlWriter writer;
    writer.OpenElement("a", true, true);
    writer.WriteAttribute("v", "x<y & \"z\" 'q'>");
    writer.CloseStartTag();
    EXPECT_EQ(writer.GetText(), "\r\n<a v=\"x&lt;y &amp; &quot;z&quot; &apos;q&apos;&gt;\"/>");
}

// The model's texts are UTF-8 (read from the Windows-1252 bytes of score files through the platform converter);
// they are written as UTF-8 code points whatever the process locale says.
TEST(XmlWriterTest, TextIsWrittenAsUtf8CodePoints)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        { platform::FromWindows1252("\xE9"), "\xC3\xA9" }, // e acute
        { platform::FromWindows1252("\x80"), "\xE2\x82\xAC" }, // euro sign
        { platform::FromWindows1252("Andr\xE9 & \x93Z\x94"), "Andr\xC3\xA9 &amp; \xE2\x80\x9CZ\xE2\x80\x9D" },
        { "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E" }, // beyond U+FFFF: no surrogate halves
        { "a\tb\nc\rd", "a\tb\nc\rd" }, // the three allowed controls
        { std::string("a\x01\x1F", 3) + std::string(1, '\0') + "b", "ab" }, // other controls, NUL too, dropped
        { "\xEF\xBF\xBE\xEF\xBF\xBF", "" }, // U+FFFE and U+FFFF are no XML text
        { "x\xFFy", "x\xEF\xBF\xBDy" }, // malformed byte: replacement character
        { "\xED\xA0\x80", "\xEF\xBF\xBD" }, // an encoded surrogate half
        { "\xC3", "\xEF\xBF\xBD" }, // a cut sequence at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.input), c.expected) << c.input;
}

TEST(XmlWriterTest, NumbersUseAPointWhateverTheLocale)
{
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR" }) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;
    }
    CXmlWriter writer;
    writer.WriteDoubleElement("a", 6);
    writer.WriteDoubleElement("b", -1.5);
    writer.WriteDoubleElement("c", 12.345678);
    writer.WriteIntElement("d", -2147483647 - 1);
    writer.OpenElement("e", false, true);
    writer.WriteIntAttribute("n", 1234567);
    writer.CloseStartTag();
    writer.WriteInt(42);
    writer.EndElement();
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(writer.GetText(),
        "\r\n<a>6.00</a>\r\n<b>-1.50</b>\r\n<c>12.35</c>\r\n<d>-2147483648</d>\r\n<e n=\"1234567\">42</e>");
}

// The buffer grows in steps of at least one block and loses nothing where a block ends, wherever that falls: in
// a text, in a tag or in a run of indentation tabs.
TEST(XmlWriterTest, GrowthAcrossTheBlockBoundaryLosesNothing)
{
    constexpr int kDepth = 24;
    for (std::size_t shift = 0; shift < 40; ++shift) {
        CXmlWriter writer;
        std::string expected;
        // Fill up to just before the end of the first block, then open a deep nest whose tab runs cross it.
        const std::string filler(CXmlWriter::kBlockSize - 60 - shift, 'x');
        writer.WriteText(filler);
        expected += filler;
        for (int depth = 0; depth < kDepth; ++depth) {
            writer.OpenElement("n");
            expected += "\r\n" + std::string(depth, '\t') + "<n>";
        }
        for (int depth = kDepth - 1; depth >= 0; --depth) {
            writer.EndElement();
            // The innermost element has no children: its end tag stays on its line.
            expected += (depth == kDepth - 1 ? "" : "\r\n" + std::string(depth, '\t')) + "</n>";
        }
        const std::string_view text = writer.GetText();
        ASSERT_EQ(text.size(), expected.size()) << "shift " << shift;
        const auto mismatch = std::mismatch(text.begin(), text.end(), expected.begin());
        ASSERT_TRUE(mismatch.first == text.end())
            << "shift " << shift << ": first difference at byte " << (mismatch.first - text.begin());
        EXPECT_EQ(writer.GetCapacity(), 2 * CXmlWriter::kBlockSize);
    }
}

TEST(XmlWriterTest, OneLargeAppendGrowsByItsOwnSize)
{
    CXmlWriter writer;
    const std::string large(3 * CXmlWriter::kBlockSize, 'y');
    writer.WriteText(large);
    EXPECT_EQ(writer.GetText(), large);
    EXPECT_EQ(writer.GetCapacity(), 4 * CXmlWriter::kBlockSize);
    EXPECT_GT(writer.GetCapacity(), writer.GetText().size());
}

// A large document grows by doubling: the buffer is copied a few times, not once per block.
TEST(XmlWriterTest, ALargeDocumentIsReallocatedOnlyAFewTimes)
{
    CXmlWriter writer;
    const std::string piece(100, 'z');
    std::size_t capacity = writer.GetCapacity();
    int growths = 0;
    for (int i = 0; i < 20000; ++i) {
        writer.WriteText(piece);
        if (writer.GetCapacity() != capacity) {
            EXPECT_GE(writer.GetCapacity(), 2 * capacity);
            capacity = writer.GetCapacity();
            ++growths;
        }
    }
    EXPECT_EQ(writer.GetText().size(), 2000000u);
    EXPECT_LE(growths, 8);  // 10240 doubled 8 times holds 2.6 MB, in huge pages past 2 MB
    EXPECT_EQ(writer.GetText(), std::string(2000000, 'z'));
}

TEST(XmlWriterTest, SaveWritesTheWholeDocument)
{
    const auto folder = testsupport::FreshOutputFolder("XmlWriterSave");
    CXmlWriter writer;
    writer.WriteXmlDeclaration(true);
    writer.WriteTextElement("t", platform::FromWindows1252("caf\xE9"));
    const auto path = folder / "out.xml";
    std::string error;
    ASSERT_TRUE(writer.Save(path.string(), &error)) << error;
    EXPECT_EQ(testsupport::FileText(path), writer.GetText());
}

TEST(XmlWriterTest, FailedSaveNamesTheFileAndLeavesNoPartialFile)
{
    const auto folder = testsupport::FreshOutputFolder("XmlWriterSaveFails");
    const auto blocker = folder / "blocker";
    std::ofstream(blocker) << "not a folder";
    CXmlWriter writer;
    writer.WriteTextElement("t", "x");
    const auto path = blocker / "out.xml";
    std::string error;
    EXPECT_FALSE(writer.Save(path.string(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testsupport::FileText(blocker), "not a folder");

    // A folder in the way of the file: it stays, and nothing else appears beside it.
    const auto taken = folder / "taken.xml";
    std::filesystem::create_directory(taken);
    EXPECT_FALSE(writer.Save(taken.string(), &error));
    EXPECT_NE(error.find(taken.string()), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}
