/*
 * Tests the byte format of the score stream from both sides: what CEnfWriter produces and what
 * CEnfReader makes of it. Writer tests compare exact bytes or the saved file, while most reader
 * tests fill a writer first and read its buffer directly, without a file. Numbers are big-endian,
 * and strings, blocks and arrays carry a 16-bit count in front. Both classes remember trouble: a
 * writer that overflowed refuses to save, and a reader that ran past its data yields zeros until
 * its failure is cleared.
 */
#include "core/EnfStream.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace {

using settingstest::Bytes;
using settingstest::Written;
using testsupport::FileText;

// Binary mode keeps the bytes from being translated. The stream is a temporary, so the file is
// closed at the end of the statement and can be read by the next one.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(EnfWriter, EncodesEveryItemBigEndian)
{
    CEnfWriter writer;
    writer.WriteFileHeader();
    writer.WriteU32(0x01020304);
    writer.WriteU16(0xA1B2);
    writer.WriteU8(0x7F);
    writer.WriteBool(true);
    writer.WriteBool(false);
    // The second argument is the width in bytes, so -2 comes out as FF FE, most significant byte
    // first.
    writer.WriteReversed(std::int16_t(-2), 2);
    writer.WriteU32(MakeTag("scor"));
    writer.WriteIntArray({1, -1});
    // The version 530 is 0x0212, hence 02 12 after the magic. The array at the end starts with its
    // element count, 00 02, followed by four bytes for each integer.
    EXPECT_EQ(Written(writer), (Bytes{0x45, 0x4E, 0x46, 0x20, 0x02, 0x12,  // "ENF " 530
                                      0x01, 0x02, 0x03, 0x04, 0xA1, 0xB2, 0x7F, 0x01, 0x00, 0xFF, 0xFE,
                                      0x73, 0x63, 0x6F, 0x72,  // "scor"
                                      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(EnfWriter, RecordHeaderCountsTheWholeRecord)
{
    CEnfWriter writer;
    writer.BeginRecord(MakeTag("meas"), 7);
    writer.WriteU32(0xDEADBEEF);
    writer.WriteU16(0x0102);
    EXPECT_TRUE(writer.EndRecord());
    // The length is 0x10, or 16: 10 bytes of header, 4 for the first value and 2 for the second.
    // It covers what was written between the two calls, so it is settled only when the record
    // ends.
    EXPECT_EQ(Written(writer), (Bytes{0x6D, 0x65, 0x61, 0x73, 0x00, 0x10, 0x00, 0x00, 0x00, 0x07, 0xDE, 0xAD, 0xBE,
                                      0xEF, 0x01, 0x02}));
    EXPECT_FALSE(writer.EndRecord()) << "no record is open any more";
}

TEST(EnfWriter, StringsCarryTheirWindows1252Length)
{
    CEnfWriter writer;
    writer.WriteStdString("");
    // The text is 9 bytes in UTF-8 but 6 in Windows-1252, where the accented letter is E9 and the
    // euro sign 80. The stored length counts the converted bytes, so it is 00 06.
    writer.WriteCString("Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €"
    EXPECT_EQ(Written(writer), (Bytes{0x00, 0x00, 0x00, 0x06, 0x43, 0x61, 0x66, 0xE9, 0x20, 0x80}));

    CEnfReader reader(writer, nullptr);
    EXPECT_EQ(reader.ReadStdString(), "");
    EXPECT_EQ(reader.ReadCString(), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.HasFailed());
}

TEST(EnfWriter, GrowsByDoublingBeforeTheBufferFills)
{
    CEnfWriter writer;
    ASSERT_EQ(writer.GetCapacity(), CEnfWriter::kInitialCapacity);
    // Fills up to four bytes short of the capacity. This comes out exactly only if the initial
    // capacity is a multiple of four, which the next assertion confirms.
    while (writer.GetLength() < CEnfWriter::kInitialCapacity - 4)
        writer.WriteU32(0x5A5B5C5D);
    ASSERT_EQ(writer.GetLength(), CEnfWriter::kInitialCapacity - 4);
    EXPECT_EQ(writer.GetCapacity(), CEnfWriter::kInitialCapacity);
    writer.WriteU32(0x11223344);
    // The last four bytes would just have fitted, yet the buffer doubles: it grows when a write
    // would fill it, not only when a write would exceed it.
    EXPECT_EQ(writer.GetCapacity(), 2 * CEnfWriter::kInitialCapacity);
    const Bytes bytes = Written(writer);
    ASSERT_EQ(bytes.size(), CEnfWriter::kInitialCapacity);
    // Looks at the first byte of each word written before the growth. The bound leaves out the
    // last word, which holds the other value and is checked below.
    for (std::size_t i = 0; i + 4 < bytes.size(); i += 4)
        ASSERT_EQ(bytes[i], 0x5A) << "byte " << i << " changed when the buffer grew";
    EXPECT_EQ(bytes.back(), 0x44);
}

TEST(EnfWriter, RefusesWhatTheLengthFieldCannotHold)
{
    const std::string longest(kEnfMaxLength, 'a');
    const std::string tooLong(kEnfMaxLength + 1, 'a');

    CEnfWriter writer;
    // The largest length that the 16-bit field can state is still accepted; one more is refused.
    EXPECT_TRUE(writer.WriteStdString(longest));
    EXPECT_FALSE(writer.HasOverflow());
    const std::size_t before = writer.GetLength();
    EXPECT_FALSE(writer.WriteStdString(tooLong));
    EXPECT_FALSE(writer.WriteBytesPrefixed16(tooLong.data(), tooLong.size()));
    // For an array the limit applies to the number of elements, not to its size in bytes.
    EXPECT_FALSE(writer.WriteIntArray(std::vector<std::int32_t>(kEnfMaxLength + 1)));
    EXPECT_EQ(writer.GetLength(), before) << "a refused block writes nothing, so length and bytes agree";
    // The mark outlasts the refused call, so a caller may write a whole score and ask once at the
    // end.
    EXPECT_TRUE(writer.HasOverflow());
}

TEST(EnfWriter, ARecordLongerThan65535BytesFailsTheSave)
{
    const auto folder = testsupport::FreshOutputFolder("EnfWriterOverflow");
    const auto path = folder / "score.enf";
    WriteText(path, "previous contents");

    CEnfWriter writer(path.string());
    writer.WriteFileHeader();
    writer.BeginRecord(MakeTag("text"), 42);
    const std::string block(40000, 'x');
    // Each block fits its own length field. Together with two prefixes of 2 bytes and the header
    // of 10, the record reaches 80014 bytes, so the excess shows only when the record ends.
    writer.WriteBytesPrefixed(block.data(), block.size());
    writer.WriteBytesPrefixed(block.data(), block.size());
    EXPECT_FALSE(writer.EndRecord());
    EXPECT_TRUE(writer.HasOverflow());
    // The message names the record by tag and id, which is how the offending object can be found
    // in a large score.
    EXPECT_NE(writer.GetError().find("\"text\""), std::string::npos) << writer.GetError();
    EXPECT_NE(writer.GetError().find("42"), std::string::npos) << writer.GetError();
    // An overflowed writer must refuse before it touches the target, so the earlier file keeps its
    // contents.
    EXPECT_FALSE(writer.WriteFile());
    EXPECT_EQ(FileText(path), "previous contents");
}

TEST(EnfWriter, WriteFileReplacesTheFileWholeOrNotAtAll)
{
    const auto folder = testsupport::FreshOutputFolder("EnfWriterFile");
    const auto path = folder / "score.enf";
    WriteText(path, "previous contents");

    CEnfWriter writer(path.string());
    writer.WriteFileHeader();
    writer.WriteU16(0xBEEF);
    ASSERT_TRUE(writer.WriteFile());
    EXPECT_EQ(FileText(path), std::string("ENF \x02\x12\xBE\xEF", 8));
    // The folder was fresh, so a single entry means that score.enf is the only file there after
    // the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";

    // The folder does not exist and the writer does not create it; the save fails and leaves an
    // error text.
    CEnfWriter missingFolder((folder / "no such folder" / "score.enf").string());
    missingFolder.WriteFileHeader();
    EXPECT_FALSE(missingFolder.WriteFile());
    EXPECT_FALSE(missingFolder.GetError().empty());
}

TEST(EnfReader, ReadsAFileAndItsHeader)
{
    const auto folder = testsupport::FreshOutputFolder("EnfReaderFile");
    const auto path = folder / "score.enf";
    // The explicit length of 8 is needed because of the zero byte in the data: without it the
    // string would end after 6 bytes.
    WriteText(path, std::string("ZOVA\x02\x13\x00\x07", 8));

    CEnfReader reader(path.string(), nullptr);
    ASSERT_TRUE(reader.ReadFile());
    EXPECT_EQ(reader.GetSize(), 8u);
    ASSERT_TRUE(reader.ReadFileHeader());
    // A magic other than "ENF " is accepted and reported as read, so telling the formats apart is
    // left to the caller. The version bytes 02 13 give 531.
    EXPECT_EQ(reader.GetMagic(), MakeTag("ZOVA"));
    EXPECT_EQ(reader.GetVersion(), 531);
    EXPECT_EQ(reader.ReadU16(), 7);
    EXPECT_EQ(reader.GetPath(), path.string());

    CEnfReader missing((folder / "missing.enf").string(), nullptr);
    EXPECT_FALSE(missing.ReadFile());

    // Loading a file and checking its header are separate steps: three bytes load without trouble,
    // but the header needs six.
    WriteText(path, "ENF");
    CEnfReader tooShort(path.string(), nullptr);
    ASSERT_TRUE(tooShort.ReadFile());
    EXPECT_FALSE(tooShort.ReadFileHeader());
}

TEST(EnfReader, OverAWritersBytesActsAsAVersion530File)
{
    CEnfWriter writer;
    writer.WriteU32(0x01020304);
    writer.WriteU16(0xFFFE);
    writer.WriteU8(0x02);
    CEnfReader reader(writer, nullptr);
    // The writer's bytes contain no file header here, so the version and magic are supplied by the
    // reader and the first read starts at offset 0.
    EXPECT_EQ(reader.GetVersion(), 530);
    EXPECT_EQ(reader.GetMagic(), kEnfMagic);
    EXPECT_EQ(reader.GetPath(), "");
    EXPECT_EQ(reader.GetSize(), 7u);
    EXPECT_EQ(reader.ReadU32(), 0x01020304u);
    std::int16_t signedValue = 0;
    // Reads two bytes into a signed 16-bit value, so FF FE becomes -2 and not 65534.
    reader.ReadReversed(signedValue, 2);
    EXPECT_EQ(signedValue, -2);
    EXPECT_TRUE(reader.ReadBool()) << "any non-zero byte is true";
}

// A reader over a writer reads the writer's bytes where they lie, so a writer gone at the end of the statement is
// refused at compile time; a reader handed bytes keeps them as its own.
static_assert(!std::is_constructible_v<CEnfReader, CEnfWriter&&, CModelDocument*>);
// Without this counterpart, the assertion above would also hold if the reader could not be built
// from a writer at all.
static_assert(std::is_constructible_v<CEnfReader, const CEnfWriter&, CModelDocument*>);

TEST(EnfReader, HandedBytesKeepsThemAndActsAsAVersion530File)
{
    std::unique_ptr<CEnfReader> reader;
    {
        // The vector goes out of scope before the first read, so the reads below work only if the
        // reader has taken over the bytes.
        Bytes bytes{0x00, 0x03, 0x41, 0x42, 0x43, 0x12};
        reader = std::make_unique<CEnfReader>(std::move(bytes), nullptr);
    }
    EXPECT_EQ(reader->GetVersion(), 530);
    EXPECT_EQ(reader->GetSize(), 6u);
    EXPECT_EQ(reader->ReadStdString(), "ABC");
    EXPECT_EQ(reader->ReadU8(), 0x12);
    EXPECT_TRUE(reader->AtEnd());
    // The cursor already stands at the end, so this read has no bytes to take: it returns zero and
    // marks the reader as failed.
    EXPECT_EQ(reader->ReadU16(), 0);
    EXPECT_TRUE(reader->HasFailed());
}

// Fixed-size reads take the bytes most significant first wherever they start (at odd offsets too), with no sign
// carried into the wider result; an array's integers likewise.
TEST(EnfReader, FixedSizeReadsAreBigEndianAtAnyOffset)
{
    CEnfWriter writer;
    // This single byte shifts what follows to odd places: the next value starts at offset 1 and
    // the one after it at 5.
    writer.WriteU8(0x80);
    writer.WriteU32(0xFEDCBA98);
    writer.WriteU16(0x8001);
    writer.WriteU8(0xFF);
    // The low byte 0x80 would turn into FFFFFF80 if it were widened as a signed character; the
    // 0xFF in the next value tests the same.
    writer.WriteU32(0x00000080);
    writer.WriteU16(0x00FF);
    writer.WriteIntArray({static_cast<std::int32_t>(0x80000001u), 0x7F});
    CEnfReader reader(writer, nullptr);
    EXPECT_EQ(reader.ReadU8(), 0x80u);
    EXPECT_EQ(reader.ReadU32(), 0xFEDCBA98u);
    EXPECT_EQ(reader.ReadU16(), 0x8001u);
    EXPECT_EQ(reader.ReadU8(), 0xFFu);
    EXPECT_EQ(reader.ReadU32(), 0x00000080u);
    EXPECT_EQ(reader.ReadU16(), 0x00FFu);
    std::vector<std::uint32_t> values;
    // The values are compared as unsigned numbers, so that the bit pattern 80000001 can be written
    // down directly.
    EXPECT_TRUE(reader.ReadIntArrayEach([&values](std::int32_t value) { values.push_back(static_cast<std::uint32_t>(value)); }));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{0x80000001u, 0x7Fu}));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.HasFailed());
}

TEST(EnfReader, StringEndsAtItsFirstZeroByteButTheCursorPassesAllBytes)
{
    CEnfWriter writer;
    // An array of characters and not a string literal, so its size is exactly 5 with no terminator
    // added.
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    writer.WriteBytesPrefixed(bytes, sizeof bytes);
    writer.WriteU8(0x99);
    CEnfReader reader(writer, nullptr);
    EXPECT_EQ(reader.ReadStdString(), "ab");
    // Two bytes of length and all five of the block have been passed, although only "ab" was
    // returned. Stopping at the zero would make the next read start inside the block.
    EXPECT_EQ(reader.GetCursor(), 7u);
    EXPECT_EQ(reader.ReadU8(), 0x99);
}

TEST(EnfReader, ReadBytesPrefixedCopiesAtMostItsCapacity)
{
    CEnfWriter writer;
    writer.WriteStdString("0123456789");
    writer.WriteU8(0x77);
    CEnfReader reader(writer, nullptr);
    // Two bytes longer than the capacity passed below, so the dashes left at the end show that
    // nothing was written beyond it.
    char destination[6] = {'-', '-', '-', '-', '-', '-'};
    EXPECT_EQ(reader.ReadBytesPrefixed(destination, 4), 4u);
    EXPECT_EQ(std::string(destination, 6), "0123--") << "no terminator is written";
    // The cursor moves over the 2-byte length and all 10 characters, not just the 4 copied, which
    // keeps the next read in step.
    EXPECT_EQ(reader.GetCursor(), 12u);
    EXPECT_EQ(reader.ReadU8(), 0x77);
}

// Reads that would pass the end of the data, from every reading operation: the reader fails, yields zeros,
// stands at the end and reads nothing outside its buffer (the sanitizers watch the last point).
TEST(EnfReader, ReadsPastTheEndFailAndYieldZeros)
{
    struct Case {
        const char* name;
        Bytes data;
        // Performs one read and answers whether its result was empty or zero; the state of the
        // reader is checked in the loop for all cases alike.
        std::function<bool(CEnfReader&)> readYieldsZeros;
    };
    const std::vector<Case> cases = {
        {"u32 with three bytes", {1, 2, 3}, [](CEnfReader& r) { return r.ReadU32() == 0; }},
        {"u16 with one byte", {1}, [](CEnfReader& r) { return r.ReadU16() == 0; }},
        {"u8 with nothing", {}, [](CEnfReader& r) { return r.ReadU8() == 0; }},
        {"string longer than the data", {0x00, 0x05, 'a', 'b'}, [](CEnfReader& r) { return r.ReadStdString().empty(); }},
        {"string length cut", {0x00}, [](CEnfReader& r) { return r.ReadStdString().empty(); }},
        {"block longer than the data",
         {0x00, 0x08, 1, 2},
         [](CEnfReader& r) {
             // Filled with nines so that zeros prove the buffer was cleared. The two bytes that do
             // exist are not handed over either.
             std::uint8_t out[4] = {9, 9, 9, 9};
             return r.ReadBytesPrefixed(out, 4) == 0 && out[0] == 0 && out[3] == 0;
         }},
        {"raw bytes",
         {1, 2},
         [](CEnfReader& r) {
             std::uint8_t out[3] = {9, 9, 9};
             return !r.ReadBytes(out, 3) && out[0] == 0 && out[2] == 0;
         }},
        {"int array longer than the data",
         {0x00, 0x03, 0, 0, 0, 1},
         [](CEnfReader& r) {
             // Starts with an element, so an empty vector afterwards shows that the failed read
             // also removes old contents.
             std::vector<std::int32_t> values{5};
             return !r.ReadIntArray(values) && values.empty();
         }},
        {"int array read one by one, longer than the data",
         {0x00, 0x02, 0, 0, 0, 1, 0},
         [](CEnfReader& r) {
             // Two integers need 8 bytes and only 5 follow the count. The first one is complete,
             // yet nothing is handed over, so the whole array must be checked before the first
             // call.
             int taken = 0;
             return !r.ReadIntArrayEach([&taken](std::int32_t) { ++taken; }) && taken == 0;
         }},
        {"byte vector longer than the data", {0xFF, 0xFF, 1}, [](CEnfReader& r) { return r.ReadByteVector().empty(); }},
    };
    for (const auto& c : cases) {
        CEnfWriter writer;
        for (const auto b : c.data)
            writer.WriteU8(b);
        CEnfReader reader(writer, nullptr);
        EXPECT_TRUE(c.readYieldsZeros(reader)) << c.name;
        EXPECT_TRUE(reader.HasFailed()) << c.name;
        EXPECT_TRUE(reader.AtEnd()) << c.name;
        // The failure persists, so a caller can make several reads and test once afterwards.
        EXPECT_EQ(reader.ReadU32(), 0u) << c.name << ": later reads keep yielding zeros";
    }
}

TEST(EnfReader, IntArraysReadOneByOneGiveTheStoredValuesInOrder)
{
    CEnfWriter writer;
    writer.WriteU16(3);
    for (const std::uint32_t value : {0x01020304u, 0xFFFFFFFEu, 0u})
        writer.WriteU32(value);
    // An empty array is just its count of zero. Reading it succeeds without calling the function,
    // and the byte 7 after it shows that only those two bytes were consumed.
    writer.WriteU16(0);
    writer.WriteU8(7);
    CEnfReader reader(writer, nullptr);
    std::vector<std::int32_t> values;
    EXPECT_TRUE(reader.ReadIntArrayEach([&values](std::int32_t value) { values.push_back(value); }));
    EXPECT_EQ(values, (std::vector<std::int32_t>{0x01020304, -2, 0}));
    EXPECT_TRUE(reader.ReadIntArrayEach([](std::int32_t) { ADD_FAILURE() << "an empty array hands nothing"; }));
    EXPECT_EQ(reader.ReadU8(), 7u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST(EnfReader, TheReadLimitBoundsReadsWithinTheBuffer)
{
    CEnfWriter writer;
    writer.WriteU32(0x01020304);
    writer.WriteU32(0x05060708);
    CEnfReader reader(writer, nullptr);
    // The limit falls inside the second integer: it would need bytes 4 to 7, but only 4 and 5 may
    // be read. The data is there, so only the limit can make the read fail.
    reader.SetLimit(6);
    EXPECT_EQ(reader.ReadU32(), 0x01020304u);
    EXPECT_EQ(reader.ReadU32(), 0u);
    EXPECT_TRUE(reader.HasFailed());
    // A failed read leaves the cursor at the limit, not at the end of the buffer.
    EXPECT_EQ(reader.GetCursor(), 6u);

    reader.ClearLimit();
    // The failure is cleared and the cursor moved back from 6 to 4, after which the same integer
    // reads in full.
    reader.ClearFailure();
    reader.SetCursor(4);
    EXPECT_EQ(reader.ReadU32(), 0x05060708u);
    EXPECT_FALSE(reader.HasFailed());
    reader.SetCursor(1000);
    EXPECT_EQ(reader.GetCursor(), 8u) << "the cursor never passes the end";
}

}  // namespace
