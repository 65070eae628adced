// The page-layouts library file: its round trip, the built-in layouts, damaged files and the capacity.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "score/PageLayoutLibrary.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// The iterator pair reads from the first byte to the end, and binary mode keeps line-end bytes as
// they are on disk. A file that does not open gives an empty string, not an error.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Equal arguments give equal layouts, so a second call serves as the expected value or as the twin
// to remove. The negative adjustment makes the round trip carry a sign.
CPageLayout Custom(const std::string& name, std::int32_t width)
{
    CPageLayout layout;
    layout.width = width;
    layout.paperType = CPageLayout::kCustom;
    layout.orientation = CPageLayout::kPortrait;
    layout.name = name;
    layout.topAdjustment = -12;
    return layout;
}

TEST(PageLayoutLibrary, WithoutAFileTheBuiltInLayoutsStandInTableOrder)
{
    const fs::path folder = testsupport::FreshOutputFolder("page-library-builtins");
    CPageLayoutLibrary library;
    EXPECT_FALSE(library.LoadFrom((folder / "missing.pvp").string()));
    ASSERT_EQ(library.GetCount(), 24);
    const CPageLayout& a4Header = library.GetLayouts()[0];
    EXPECT_EQ(a4Header.paperType, CPageLayout::kA4);
    EXPECT_EQ(a4Header.topMargin, 22860);
    EXPECT_EQ(library.GetLayouts()[2].rightMargin, 13716) << "A4 left page: the binding on the right";
    EXPECT_EQ(library.GetLayouts()[10].leftMargin, 13716) << "Legal left page: mirrored";
    EXPECT_EQ(library.GetLayouts()[16].orientation, CPageLayout::kLandscape);
    EXPECT_TRUE(CPageLayoutLibrary::IsBuiltIn(library.GetLayouts()[5]));

    // The length 10 is given because the text starts with a zero byte, where a plain literal would
    // end: two length bytes, seven characters and one count byte. The temporary stream closes with
    // the statement, so the bytes are written before the load.
    std::ofstream(folder / "other.pvp", std::ios::binary) << std::string("\0\7VER 006\1", 10);
    // This brings the list to 25, so the 24 below shows that a refused file puts the built-in
    // layouts back and drops the added one.
    library.Add(Custom("Mine", 1000));
    EXPECT_FALSE(library.LoadFrom((folder / "other.pvp").string())) << "another header";
    EXPECT_EQ(library.GetCount(), 24);
}

TEST(PageLayoutLibrary, SavedLayoutsReadBackAndACutFileKeepsItsCompleteRecords)
{
    const fs::path folder = testsupport::FreshOutputFolder("page-library-round-trip");
    const fs::path path = folder / "Pages" / "pages.pvp";
    CPageLayoutLibrary library;
    library.ResetToBuiltIns();
    ASSERT_TRUE(library.Add(Custom("Wide", 90000)));
    ASSERT_TRUE(library.SaveTo(path.string())) << "the folder is made";
    const std::string bytes = Bytes(path);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\0\7VER 007", 9));
    // The count is the single byte after the nine header bytes: 24 built-in layouts and one added.
    // The cast keeps a count above 127 from reading as negative.
    EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 25u);

    CPageLayoutLibrary reread;
    reread.ResetToBuiltIns();
    ASSERT_TRUE(reread.LoadFrom(path.string()));
    ASSERT_EQ(reread.GetCount(), 25);
    EXPECT_EQ(reread.GetLayouts()[24], Custom("Wide", 90000));
    EXPECT_EQ(reread.GetLayouts()[3], library.GetLayouts()[3]);

    // Three records announced, the third cut after seven bytes: the two before it are read.
    const CPageLayoutLibrary builtIns;
    CEnfWriter head;
    head.WriteStdString(CPageLayoutLibrary::kHeader);
    head.WriteU8(3);
    builtIns.GetLayouts()[0].Write(head);
    builtIns.GetLayouts()[1].Write(head);
    // The third record has a writer of its own, so that just its first seven bytes can follow the
    // two whole records.
    CEnfWriter third;
    builtIns.GetLayouts()[2].Write(third);
    const fs::path cut = folder / "cut.pvp";
    {
        // The enclosing block closes the stream, and so flushes it, before the file is loaded.
        std::ofstream out(cut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.GetBuffer()), static_cast<std::streamsize>(head.GetLength()));
        out.write(reinterpret_cast<const char*>(third.GetBuffer()), 7);
    }
    CPageLayoutLibrary partial;
    ASSERT_TRUE(partial.LoadFrom(cut.string()));
    ASSERT_EQ(partial.GetCount(), 2);
    EXPECT_EQ(partial.GetLayouts()[1], builtIns.GetLayouts()[1]);
}

TEST(PageLayoutLibrary, BuiltInsAreKeptAndTheLibraryHoldsAtMost255Layouts)
{
    CPageLayoutLibrary library;
    const CPageLayout builtIn = library.GetLayouts()[4];
    EXPECT_FALSE(library.Replace(4, Custom("x", 1)));
    EXPECT_EQ(library.RemoveAll(builtIn), 0);
    // A different layout stands between the twins, so the removal has to go on past its first
    // match: 24 + 3 - 2 leaves 25.
    ASSERT_TRUE(library.Add(Custom("Twin", 5)));
    ASSERT_TRUE(library.Add(Custom("Other", 6)));
    ASSERT_TRUE(library.Add(Custom("Twin", 5)));
    EXPECT_EQ(library.RemoveAll(Custom("Twin", 5)), 2) << "every equal copy";
    EXPECT_EQ(library.GetCount(), 25);
    // 230 more layouts take the count from 25 to 255. The assertion also ends the loop if an add
    // is refused early, since the count would then stop growing.
    while (library.GetCount() < CPageLayoutLibrary::kCapacity)
        ASSERT_TRUE(library.Add(Custom("Fill", 7)));
    EXPECT_FALSE(library.Add(Custom("One too many", 8)));
    EXPECT_EQ(library.GetCount(), 255);
}

TEST(PageLayoutLibrary, AFileThatCannotBeWrittenIsSaid)
{
    const fs::path folder = testsupport::FreshOutputFolder("page-library-unwritable");
    std::ofstream(folder / "Pages") << "a file where the folder belongs";
    CPageLayoutLibrary library;
    std::string error;
    EXPECT_FALSE(library.SaveTo((folder / "Pages" / "pages.pvp").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
