/*
 * Google Test cases for a set of text styles and for the style library file built on it. The first
 * tests work on CETextStyleMgr in memory: built-in styles, bounds, lookups and merging, with
 * styles addressed by index. The next group writes a set to a CEnfWriter, reads it back through a
 * CEnfReader, and feeds the reader overlong, extreme and damaged data. The last group uses a
 * fixture and checks CETextStyleLib against the raw bytes on disk. That class loads when
 * constructed and saves a changed set when destroyed, so the inner braces in those tests decide
 * when the file is written.
 */
#include "core/textstyles/TextStyles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"

#include "platform/Warnings.h"
#include "core/EnfStream.h"

namespace {

using dialogstest::FileText;
using dialogstest::WriteFileBytes;

namespace fs = std::filesystem;

// Sample style whose numeric fields are nonzero except charSet, so a field lost on the way through
// a record stands out against a zeroed one. The name holds an accented letter as the two UTF-8
// bytes C3 A0. The library test spells out the stored bytes of these values, so a change here
// needs the same change there.
tagETextStyle ArialStyle()
{
    tagETextStyle style;
    style.SetName("Chord symbols \xC3\xA0 la carte");
    style.SetFaceName("Arial");
    style.font.height = -20;
    style.font.width = 3;
    style.font.escapement = 4;
    style.font.orientation = 5;
    style.font.weight = 400;
    style.font.italic = 1;
    style.font.underline = 1;
    style.font.strikeOut = 1;
    style.font.charSet = 0;
    style.font.outPrecision = 3;
    style.font.clipPrecision = 2;
    style.font.quality = 1;
    style.font.pitchAndFamily = 0x22;
    style.colour = 0x00336699;
    style.flags = -7;
    return style;
}

// ---------------------------------------------------------------------------------------------------------------
// The built-in styles

TEST(TextStyles, ANewSetHoldsTheFiveBuiltInStyles)
{
    const CETextStyleMgr styles;
    ASSERT_EQ(styles.GetSize(), 5);
    // The order counts as much as the content, because row i is compared with the style at index
    // i. The leading space in three of the names is part of the name. Heights are negative, which
    // in a Windows LOGFONT asks for a character height instead of a cell height.
    const struct {
        const char* name;
        int height, weight, italic;
        std::uint32_t colour;
    } expected[] = {
        {"Default", -16, 0, 0, 0},      {"Lyric", -13, 0, 0, 0xFF0000}, {" Title", -32, 700, 1, 0},
        {" Composer", -18, 700, 1, 0},  {" Part names", -12, 700, 1, 0},
    };
    for (int i = 0; i < 5; ++i) {
        const tagETextStyle& style = styles.GetAt(i);
        EXPECT_EQ(style.GetName(), expected[i].name);
        EXPECT_EQ(style.font.height, expected[i].height) << i;
        EXPECT_EQ(style.font.weight, expected[i].weight) << i;
        EXPECT_EQ(style.font.italic, expected[i].italic) << i;
        EXPECT_EQ(style.colour, expected[i].colour) << i;
        EXPECT_EQ(style.font.charSet, 1) << i;
        EXPECT_EQ(style.GetFaceName(), "Times New Roman");
        EXPECT_EQ(style.font.width, 0);
        EXPECT_EQ(style.font.underline, 0);
        EXPECT_EQ(style.font.pitchAndFamily, 0);
        EXPECT_EQ(style.flags, 0);
    }
}

// The reset works in place: it restores names and heights of built-in styles, yet style 0 keeps
// its altered colour, weight and width. The added style at index 5 lies beyond the built-in range
// and stays as it was.
TEST(TextStyles, SetDefaultStylesTouchesOnlyTheBuiltInFields)
{
    CETextStyleMgr styles;
    styles.ElementAt(0).colour = 0x123;
    styles.ElementAt(0).font.width = 9;
    styles.ElementAt(0).font.weight = 300;
    styles.ElementAt(0).SetName("Renamed");
    styles.ElementAt(3).font.height = -99;
    styles.Add(ArialStyle());
    styles.SetDefaultStyles();
    EXPECT_EQ(styles.GetAt(0).GetName(), "Default");
    EXPECT_EQ(styles.GetAt(0).colour, 0x123u) << "the colour of style 0 is not a built-in field";
    EXPECT_EQ(styles.GetAt(0).font.weight, 300) << "nor its weight";
    EXPECT_EQ(styles.GetAt(0).font.width, 9);
    EXPECT_EQ(styles.GetAt(3).font.height, -18);
    EXPECT_TRUE(styles.GetAt(5) == ArialStyle());

    // With only indices 0 and 1 left, the reset also has to grow the set back to five before it
    // can fill in the missing styles.
    CETextStyleMgr shrunk;
    shrunk.SetSize(2);
    shrunk.SetDefaultStyles();
    EXPECT_EQ(shrunk.GetSize(), 5);
    EXPECT_EQ(shrunk.GetAt(4).GetName(), " Part names");
}

// ---------------------------------------------------------------------------------------------------------------
// Array operations and lookups

TEST(TextStyles, IndexedAccessOutsideTheArrayIsAnInvalidArgument)
{
    CETextStyleMgr styles;
    // The valid indices are 0 to 4 here, so 5 is the first one past the end. SetAt does not extend
    // the array; SetAtGrow below does.
    EXPECT_THROW(styles.SetAt(5, ArialStyle()), std::invalid_argument);
    EXPECT_THROW(styles.GetAt(-1), std::invalid_argument);
    EXPECT_THROW(styles.SetSize(-1), std::invalid_argument);
    // Growing from 5 to 8 records puts the new style at index 7 and leaves 5 and 6 as zeroed
    // filler.
    styles.SetAtGrow(7, ArialStyle());
    EXPECT_EQ(styles.GetSize(), 8);
    EXPECT_TRUE(styles.GetAt(5) == tagETextStyle{}) << "grown records are all zero";
    EXPECT_TRUE(styles.GetAt(7) == ArialStyle());
    styles.SetSize(6);
    EXPECT_EQ(styles.GetAt(0).GetName(), "Default");
}

TEST(TextStyles, FindEqualComparesOnlyItsFields)
{
    CETextStyleMgr styles;
    const int arial = styles.Add(ArialStyle());
    // Each entry changes a field that FindEqual ignores, so the lookup must still return the index
    // of the unchanged style. For example, a weight of 900 still matches the stored 400. Two
    // styles that differ only in these fields therefore count as one when looked up this way.
    const std::vector<std::pair<const char*, std::function<void(tagETextStyle&)>>> same = {
        {"weight", [](auto& s) { s.font.weight = 900; }},
        {"escapement", [](auto& s) { s.font.escapement = 1; }},
        {"orientation", [](auto& s) { s.font.orientation = 1; }},
        {"strike-out", [](auto& s) { s.font.strikeOut = 0; }},
        {"character set", [](auto& s) { s.font.charSet = 2; }},
        {"precisions and quality", [](auto& s) { s.font.outPrecision = s.font.clipPrecision = s.font.quality = 0; }},
        {"pitch", [](auto& s) { s.font.pitchAndFamily = 0; }},
    };
    for (const auto& [what, change] : same) {
        tagETextStyle style = ArialStyle();
        change(style);
        EXPECT_EQ(styles.FindEqual(style), arial) << what;
    }
    // Each entry changes one field that does take part in the comparison, so a single difference
    // is enough for -1. The face name is compared with case: "arial" does not match "Arial".
    const std::vector<std::pair<const char*, std::function<void(tagETextStyle&)>>> different = {
        {"colour", [](auto& s) { s.colour = 0; }},
        {"flags", [](auto& s) { s.flags = 0; }},
        {"height", [](auto& s) { s.font.height = -21; }},
        {"width", [](auto& s) { s.font.width = 0; }},
        {"italic", [](auto& s) { s.font.italic = 0; }},
        {"underline", [](auto& s) { s.font.underline = 0; }},
        {"name", [](auto& s) { s.SetName("Chord symbols"); }},
        {"face name", [](auto& s) { s.SetFaceName("arial"); }},
    };
    for (const auto& [what, change] : different) {
        tagETextStyle style = ArialStyle();
        change(style);
        EXPECT_EQ(styles.FindEqual(style), -1) << what;
    }
    EXPECT_EQ(styles.FindByName("Lyric"), 1);
    EXPECT_EQ(styles.FindByName("lyric"), -1);
    EXPECT_EQ(styles.FindByName("Chord symbols \xC3\xA0 la carte"), arial);
}

// The source holds the sample style at 5 and its copy with height -40 at 6, while the target
// starts with only that copy, at 5. The same style can thus have different indices in the two
// sets, which is why the result of AddIfMissing has to be used in place of the source index.
TEST(TextStyles, AddIfMissingAndMergeWithMapReuseEqualStyles)
{
    CETextStyleMgr source;
    source.Add(ArialStyle());
    tagETextStyle other = ArialStyle();
    other.font.height = -40;
    source.Add(other);

    CETextStyleMgr target;
    target.Add(other);
    // The second argument is an index into the source and the result an index into the target.
    // Style 1 is found at 1, source style 6 is found at 5, and source style 5 is missing, so it is
    // appended at 6 and the size becomes 7.
    EXPECT_EQ(target.AddIfMissing(source, 1), 1);
    EXPECT_EQ(target.AddIfMissing(source, 6), 5);
    EXPECT_EQ(target.AddIfMissing(source, 5), 6);
    EXPECT_EQ(target.GetSize(), 7);

    CETextStyleMgr merged;
    // The entry put in beforehand shows that MergeWithMap appends to the list and does not clear
    // it. One pair follows for each of the seven source styles, including the five that were
    // already present.
    std::vector<std::pair<int, int>> pairs{{-1, -1}};
    merged.MergeWithMap(source, pairs);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(merged.GetSize(), 7);
}

TEST(TextStyles, RecognitionStylesLiveFromIndexFiveOn)
{
    CETextStyleMgr styles;
    EXPECT_EQ(styles.FindRecognitionStyle(16, false), -1) << "the Default style has that height but is built in";
    // The height is passed as a positive 16 and stored as -16, and the same number goes into the
    // style's name. Upright and italic styles of one height are separate entries, as the lookups
    // below show.
    const int added = styles.AddRecognitionStyle(16, false);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(styles.GetAt(added).GetName(), "Recognition 16");
    EXPECT_EQ(styles.GetAt(added).font.height, -16);
    EXPECT_EQ(styles.GetAt(added).GetFaceName(), "Times New Roman");
    EXPECT_EQ(styles.FindRecognitionStyle(16, false), 5);
    EXPECT_EQ(styles.FindRecognitionStyle(16, true), -1);
    EXPECT_EQ(styles.AddRecognitionStyle(16, true), 6);
    EXPECT_EQ(styles.GetAt(6).font.italic, 1);
    EXPECT_EQ(styles.FindRecognitionStyle(16, true), 6);

    // Without the built-in styles a new entry would land at index 0, below the range that
    // recognition styles occupy. The call returns -1 and leaves the set empty.
    CETextStyleMgr empty;
    empty.RemoveAll();
    EXPECT_EQ(empty.AddRecognitionStyle(12, false), -1);
    EXPECT_EQ(empty.GetSize(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The score-file record

TEST(TextStyles, EnfRecordRoundTripsIncludingAShorterFaceName)
{
    CETextStyleMgr styles;
    styles.Add(ArialStyle());
    CEnfWriter writer;
    ASSERT_TRUE(styles.Write(writer));
    // The record starts with a four-byte count, high byte first, so the six styles show in byte 3.
    // A two-byte name length follows, whose low byte is byte 5.
    EXPECT_EQ(writer.GetBuffer()[3], 6);
    EXPECT_EQ(writer.GetBuffer()[5], 7) << "the name \"Default\" without terminator";

    CEnfReader reader(writer, nullptr);
    CETextStyleMgr read;
    // The nine records present beforehand must give way to the six that are read; Read replaces
    // the content and does not add to it.
    read.SetSize(9);
    ASSERT_TRUE(read.Read(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(read == styles);
    EXPECT_EQ(read.GetAt(5).GetFaceName(), "Arial");
}

// The record is built by hand because its strings exceed what a style can hold. The order is
// count, name, five 32-bit font values from height to weight, eight single-byte font values, face
// name, colour and flags.
TEST(TextStyles, EnfNamesLongerThanTheirFieldsAreCutAndTerminated)
{
    CEnfWriter writer;
    writer.WriteU32(1);
    const std::string name(70, 'n'), face(40, 'f');
    writer.WriteBytesPrefixed(name.data(), name.size());
    for (int i = 0; i < 5; ++i)
        writer.WriteU32(1);
    for (int i = 0; i < 8; ++i)
        writer.WriteU8(1);
    writer.WriteBytesPrefixed(face.data(), face.size());
    writer.WriteU32(2);
    writer.WriteU32(3);
    // This marker follows the record. Reading it back at the end proves that the reader consumed
    // all 70 and 40 string bytes, although it kept only 63 and 31.
    writer.WriteU16(0xABCD);
    CEnfReader reader(writer, nullptr);
    CETextStyleMgr styles;
    ASSERT_TRUE(styles.Read(reader));
    ASSERT_EQ(styles.GetSize(), 1);
    EXPECT_EQ(styles.GetAt(0).GetName(), std::string(63, 'n'));
    EXPECT_EQ(styles.GetAt(0).GetFaceName(), std::string(31, 'f'));
    EXPECT_EQ(styles.GetAt(0).flags, 3);
    EXPECT_EQ(reader.ReadU16(), 0xABCD);
}

// A font height a file gives a style is held within ±9600 when read, in a score file's record and in the library
// record that old score files and style libraries hold (the layout multiplies it by 127 and more); heights in range
// are read as written.
TEST(TextStyles, FontHeightsFromAFileAreHeldInRange)
{
    // The cases sit on and just beyond the limits and at both ends of the 32-bit range. INT32_MIN
    // has no positive counterpart in 32 bits, so a limit check that first negates the height would
    // overflow on it.
    struct TCase {
        std::int32_t written, read;
    } cases[] = {
        {INT32_MIN, -TLogFont::kMaxStyleHeight},
        {-1851876211, -TLogFont::kMaxStyleHeight},
        {-TLogFont::kMaxStyleHeight - 1, -TLogFont::kMaxStyleHeight},
        {-TLogFont::kMaxStyleHeight, -TLogFont::kMaxStyleHeight},
        {-20, -20},
        {0, 0},
        {TLogFont::kMaxStyleHeight + 1, TLogFont::kMaxStyleHeight},
        {INT32_MAX, TLogFont::kMaxStyleHeight},
    };
    for (const TCase& c : cases) {
        tagETextStyle style = ArialStyle();
        style.font.height = c.written;
        EXPECT_EQ(tagETextStyle::FromLibraryRecord(style.ToLibraryRecord().data()).font.height, c.read) << c.written;
        CETextStyleMgr styles;
        styles.SetSize(1);
        styles.SetAt(0, style);
        CEnfWriter writer;
        ASSERT_TRUE(styles.Write(writer));
        CEnfReader reader(writer, nullptr);
        CETextStyleMgr read;
        ASSERT_TRUE(read.Read(reader));
        EXPECT_EQ(read.GetAt(0).font.height, c.read) << c.written;
    }
}

TEST(TextStyles, ADamagedEnfRecordFailsAndChangesNothing)
{
    CETextStyleMgr original;
    original.Add(ArialStyle());
    CEnfWriter whole;
    original.Write(whole);
    const std::vector<std::uint8_t> bytes(whole.GetBuffer(), whole.GetBuffer() + whole.GetLength());

    // The first case loses the last byte of the final flags value. The second turns the count into
    // 0x7F000006, far more than the buffer can supply. In the third, six whole styles are present
    // but the count promises a seventh.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"cut short", [](auto& b) { b.resize(b.size() - 1); }},
        {"count far beyond the data", [](auto& b) { b[0] = 0x7F; }},
        {"one style more than the data holds", [](auto& b) { b[3] = 7; }},
    };
    for (const auto& c : cases) {
        auto damaged = bytes;
        c.damage(damaged);
        CEnfWriter copy;
        for (const auto byte : damaged)
            copy.WriteU8(byte);
        CEnfReader reader(copy, nullptr);
        CETextStyleMgr styles;
        styles.Add(ArialStyle());
        EXPECT_FALSE(styles.Read(reader)) << c.what;
        EXPECT_TRUE(styles == original) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The library file

class TextStyleLibrary : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so this member is created before the
    // test body and destroyed after it. The tests rely on starting without a library file.
    dialogstest::ScopedUserDataFolder m_userData;

    // The explicit length is needed because the text contains zero bytes; without it the string
    // would end after "PTSL".
    static std::string Header() { return std::string("PTSL\0\0\0\1", 8); }
    static fs::path Path() { return CETextStyleLib::GetLibraryWritePath(); }
};

TEST_F(TextStyleLibrary, WritesLittleEndianRecordsFieldByField)
{
    {
        CETextStyleLib library;
        EXPECT_EQ(library.GetSize(), 0) << "no library file yet";
        EXPECT_TRUE(library.MayWrite());
        library.Add(ArialStyle());
    }
    const std::string bytes = FileText(Path());
    // An eight-byte header and one record: 64 bytes of name, 20 of font numbers, 8 of single-byte
    // font values, 32 of face name, and 4 each for colour and flags.
    ASSERT_EQ(bytes.size(), 8u + 132u);
    EXPECT_EQ(bytes.substr(0, 8), Header());
    const std::string record = bytes.substr(8);
    // The UTF-8 name has 25 bytes, but its accented letter shrinks to the single byte E0, which
    // leaves 24 and puts the terminator at offset 24.
    EXPECT_EQ(record.substr(0, 24), "Chord symbols \xE0 la carte") << "the name in Windows-1252";
    EXPECT_EQ(record[24], '\0');
    // Low byte first, -20 is FFFFFFEC and is stored as EC FF FF FF.
    EXPECT_EQ(record.substr(64, 8), std::string("\xEC\xFF\xFF\xFF\x03\0\0\0", 8)) << "height -20, width 3";
    EXPECT_EQ(record.substr(80, 4), std::string("\x90\x01\0\0", 4)) << "weight 400";
    EXPECT_EQ(record.substr(84, 8), std::string("\x01\x01\x01\x00\x03\x02\x01\x22", 8));
    EXPECT_EQ(record.substr(92, 6), std::string("Arial\0", 6));
    EXPECT_EQ(record.substr(124, 8), std::string("\x99\x66\x33\x00\xF9\xFF\xFF\xFF", 8)) << "colour, flags -7";

    CETextStyleLib again;
    ASSERT_EQ(again.GetSize(), 1);
    EXPECT_TRUE(again.GetAt(0) == ArialStyle());
}

TEST_F(TextStyleLibrary, AForeignVersionLoadsNothingAndIsNeverOverwritten)
{
    // Only the last header byte differs from Header(). The record behind it is valid, so the empty
    // result comes from the header alone.
    const std::string foreign = std::string("PTSL\0\0\0\2", 8) + ArialStyle().ToLibraryRecord();
    WriteFileBytes(Path(), foreign);
    {
        CETextStyleLib library;
        EXPECT_EQ(library.GetSize(), 0);
        EXPECT_FALSE(library.MayWrite());
        // This change would normally be saved at the closing brace. Because MayWrite() is false,
        // the file must come through byte for byte.
        library.Add(ArialStyle());
    }
    EXPECT_EQ(FileText(Path()), foreign);

    WriteFileBytes(Path(), "not a library");
    { CETextStyleLib library; library.Add(ArialStyle()); }
    EXPECT_EQ(FileText(Path()), "not a library");
}

TEST_F(TextStyleLibrary, APartialRecordKeepsTheWholeOnesButBlocksTheSave)
{
    const std::string record = ArialStyle().ToLibraryRecord();
    // Two whole records and the first 66 bytes of a third. Saving the two loaded styles would drop
    // that remainder, hence the block on writing.
    const std::string partial = Header() + record + record + record.substr(0, 66);
    WriteFileBytes(Path(), partial);
    CETextStyleLib library;
    EXPECT_EQ(library.GetSize(), 2);
    EXPECT_FALSE(library.MayWrite());
    library.Add(tagETextStyle{});
    // True here does not mean that anything was written: the set has changed, but with writing
    // blocked the call reports success and leaves the file alone.
    EXPECT_TRUE(library.SaveIfChanged());
    EXPECT_EQ(FileText(Path()), partial);
}

TEST_F(TextStyleLibrary, OnlyAChangedLibraryIsWritten)
{
    const std::string record = ArialStyle().ToLibraryRecord();
    WriteFileBytes(Path(), Header() + record);
    const auto written = fs::last_write_time(Path());
    // Moving the time back an hour makes a rewrite visible even where file times are too coarse to
    // tell two quick writes apart.
    fs::last_write_time(Path(), written - std::chrono::hours(1));
    { CETextStyleLib library; EXPECT_EQ(library.GetSize(), 1); }
    EXPECT_EQ(fs::last_write_time(Path()), written - std::chrono::hours(1)) << "nothing changed, nothing written";

    { CETextStyleLib library; library.RemoveAll(); }
    // Emptying a loaded library counts as a change, so the file is rewritten with the header and
    // no records instead of being deleted.
    EXPECT_EQ(FileText(Path()), Header());

    fs::remove(Path());
    { CETextStyleLib library; }
    EXPECT_FALSE(fs::exists(Path())) << "an unchanged empty library writes no file";
}

TEST_F(TextStyleLibrary, AFailedSaveIsReportedWithTheFileName)
{
    fs::create_directories(Path());  // a folder where the file should be
    std::vector<std::string> warnings;
    // The handler captures the local list by reference, so it must be replaced before that list
    // goes out of scope. It stays installed past the inner block so that it also catches a warning
    // raised while the library is destroyed.
    const auto previous = platform::SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
    {
        CETextStyleLib library;
        library.Add(ArialStyle());
        std::string error;
        EXPECT_FALSE(library.Save(&error));
        EXPECT_NE(error.find(Path().string()), std::string::npos) << error;
    }
    // The earlier handler is put back before the ASSERT, which returns from the test on failure
    // and would otherwise leave this one installed.
    platform::SetWarningHandler(previous);
    // One warning is expected for the whole block, which contains both the explicit Save and the
    // end of a library that still has unsaved changes.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Parlivnt.tsl"), std::string::npos);
}

}  // namespace
