/*
 * Checks a growable byte block whose one cursor serves both reading and writing. Writing moves the
 * cursor behind the new bytes, so a test that reads its own output first seeks back to 0. A read
 * that cannot be served reports it by false, null, 0 or an empty string and leaves the cursor
 * where it was. Multi-byte integers are big-endian except in ReadU32LE, and a block can be saved
 * to and loaded from the file named at construction.
 */
#include "midi/MidiByteBuffer.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFolders.h"

namespace {

// Copies the block from its start to its size, wherever the cursor stands, so it can be compared
// right after a write.
std::vector<std::uint8_t> Bytes(const CMidiByteBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
}

struct CVarLenCase {
    std::int64_t value;
    std::vector<std::uint8_t> bytes;
};

TEST(MidiByteBuffer, VariableLengthQuantitiesTakeOneToFourBytes)
{
    // Seven bits go into a byte, highest group first, and every byte but the last has its top bit
    // set: 200 is 1 * 128 + 72, so 0x81, 0x48. The pairs 127 and 128, 0x3FFF and 0x4000, 0x1FFFFF
    // and 0x200000 sit on both sides of a change in length.
    const CVarLenCase cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {480, {0x83, 0x60}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        CMidiByteBuffer buffer;
        ASSERT_TRUE(buffer.WriteVarLen(c.value)) << c.value;
        EXPECT_EQ(Bytes(buffer), c.bytes) << c.value;
        ASSERT_TRUE(buffer.Seek(0));
        std::uint32_t read = 0;
        ASSERT_TRUE(buffer.ReadVarLen(read)) << c.value;
        EXPECT_EQ(read, static_cast<std::uint32_t>(c.value));
        EXPECT_EQ(buffer.GetRemaining(), 0);
    }
}

TEST(MidiByteBuffer, QuantitiesTheFormatCannotHoldAreRefused)
{
    CMidiByteBuffer buffer;
    // Four bytes carry 4 * 7 = 28 bits, so 0x0FFFFFFF is the largest value that fits and
    // 0x10000000 the first that does not.
    EXPECT_FALSE(buffer.WriteVarLen(0x10000000)) << "five bytes";
    EXPECT_FALSE(buffer.WriteVarLen(-1));
    EXPECT_EQ(buffer.GetSize(), 0) << "nothing written";

    const std::uint8_t fiveBytes[] = {0x81, 0x80, 0x80, 0x80, 0x00};
    CMidiByteBuffer tooLong(5, fiveBytes);
    // Set to 7 so that a failed read that stored a partial result would show.
    std::uint32_t value = 7;
    EXPECT_FALSE(tooLong.ReadVarLen(value));
    EXPECT_EQ(tooLong.GetPosition(), 0) << "a failed read leaves the cursor";
    EXPECT_EQ(value, 7u);

    const std::uint8_t unterminated[] = {0x81, 0x80};
    CMidiByteBuffer cut(2, unterminated);
    EXPECT_FALSE(cut.ReadVarLen(value)) << "runs to the end of the block";
    EXPECT_EQ(cut.GetPosition(), 0);
}

TEST(MidiByteBuffer, BigEndianIntegersStringsAndLittleEndianSizes)
{
    CMidiByteBuffer buffer;
    ASSERT_TRUE(buffer.WriteU16(0x1234));
    ASSERT_TRUE(buffer.WriteU32(0xA1B2C3D4));
    ASSERT_TRUE(buffer.WriteString("MTrk"));
    // The low 8 bits of the argument are stored, 0x1FF as 0xFF. The tag before it is written
    // without a length or a terminating zero.
    ASSERT_TRUE(buffer.WriteByte(0x1FF));
    EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 'M', 'T', 'r', 'k', 0xFF}));
    buffer.Seek(0);
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    ASSERT_TRUE(buffer.ReadU16(u16));
    ASSERT_TRUE(buffer.ReadU32(u32));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_EQ(buffer.ReadString(0), "");
    EXPECT_EQ(buffer.GetPosition(), 6) << "a string of length 0 does not move";
    EXPECT_EQ(buffer.ReadString(40), "") << "more than remains";
    EXPECT_EQ(buffer.GetPosition(), 6);
    EXPECT_EQ(buffer.ReadString(4), "MTrk");
    // One byte is left behind the tag. The returned 0 looks the same as a stored 0, and the cursor
    // staying at 10 tells them apart.
    EXPECT_EQ(buffer.ReadU32LE(), 0u) << "fewer than 4 bytes left";
    EXPECT_EQ(buffer.GetPosition(), 10);

    const std::uint8_t le[] = {0x78, 0x56, 0x34, 0x12};
    CMidiByteBuffer riff(4, le);
    EXPECT_EQ(riff.ReadU32LE(), 0x12345678u);
}

// Bytes read one at a time or in place stop at the end of the block, where a failed read leaves the cursor.
TEST(MidiByteBuffer, BytesReadOneByOneOrInPlaceStopAtTheEnd)
{
    const std::uint8_t data[] = {0x90, 60, 100};
    CMidiByteBuffer buffer(3, data);
    std::uint8_t status = 0;
    ASSERT_TRUE(buffer.ReadByte(status));
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(buffer.ReadInPlace(3), nullptr) << "more than remains";
    EXPECT_EQ(buffer.ReadInPlace(-1), nullptr);
    EXPECT_EQ(buffer.GetPosition(), 1);
    const std::uint8_t* pair = buffer.ReadInPlace(2);
    ASSERT_EQ(pair, buffer.GetData() + 1) << "the bytes where they lie";
    EXPECT_EQ(pair[0], 60);
    EXPECT_EQ(pair[1], 100);
    EXPECT_EQ(buffer.GetPosition(), 3);
    // The cursor is at the end here. A request for 0 bytes still gives a pointer, so null can
    // stand for failure alone.
    EXPECT_NE(buffer.ReadInPlace(0), nullptr) << "nothing is always there";
    status = 7;
    EXPECT_FALSE(buffer.ReadByte(status));
    EXPECT_EQ(status, 7) << "a failed read writes nothing";
    EXPECT_EQ(buffer.GetPosition(), 3);
    EXPECT_FALSE(buffer.Seek(4));
    EXPECT_FALSE(buffer.Seek(-1));
    EXPECT_EQ(buffer.GetPosition(), 3) << "a seek outside the block does not move";
}

TEST(MidiByteBuffer, ChunkHeaders)
{
    CMidiByteBuffer buffer;
    ASSERT_TRUE(buffer.WriteChunkHeader("MThd", 6));
    EXPECT_EQ(Bytes(buffer), (std::vector<std::uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6}));
    buffer.Seek(0);
    std::uint32_t length = 0;
    EXPECT_FALSE(buffer.ReadChunkHeader("MTrk", length));
    EXPECT_EQ(buffer.GetPosition(), 0) << "a different tag leaves the cursor on the tag";
    // The length is handed over as stored; that no 6 bytes follow the header does not make the
    // read fail.
    ASSERT_TRUE(buffer.ReadChunkHeader("MThd", length));
    EXPECT_EQ(length, 6u);
    // From position 1 there are 7 bytes left, one short of the tag and the length.
    buffer.Seek(1);
    EXPECT_FALSE(buffer.ReadChunkHeader("MThd", length)) << "fewer than 8 bytes";
    EXPECT_EQ(buffer.GetPosition(), 1);
}

TEST(MidiByteBuffer, GrowthAndShrinkKeepTheContentAndTheCursor)
{
    CMidiByteBuffer buffer;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(buffer.WriteByte(static_cast<std::uint32_t>(i)));
    EXPECT_EQ(buffer.GetSize(), 1000);
    EXPECT_GE(buffer.GetCapacity(), 1000);
    EXPECT_LT(buffer.GetCapacity(), 4000) << "growth doubles, not per byte";
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(buffer.GetData()[i], static_cast<std::uint8_t>(i));

    const std::int32_t capacity = buffer.GetCapacity();
    const std::uint8_t* block = buffer.GetData();
    // The writes left the cursor at 1000. Exactly half the capacity is the smallest size that
    // keeps the block, and the cursor is pulled back to the new size.
    ASSERT_TRUE(buffer.Resize(capacity / 2));
    EXPECT_EQ(buffer.GetCapacity(), capacity) << "half the capacity or more keeps the block";
    EXPECT_EQ(buffer.GetData(), block);
    EXPECT_EQ(buffer.GetPosition(), capacity / 2) << "the cursor stays inside the size";

    // 10 is far below half of a capacity of at least 1000, so the block is cut down, and the
    // pointer kept above may no longer be valid.
    ASSERT_TRUE(buffer.Resize(10));
    EXPECT_EQ(buffer.GetCapacity(), 10) << "less than half shrinks the block to fit";
    EXPECT_EQ(buffer.GetPosition(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buffer.GetData()[i], static_cast<std::uint8_t>(i));

    ASSERT_TRUE(buffer.Resize(0));
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(buffer.GetPosition(), 0);

    std::uint8_t out[4];
    EXPECT_FALSE(buffer.ReadBytes(4, out));
    EXPECT_FALSE(buffer.Seek(1));
}

TEST(MidiByteBuffer, SavesAndLoadsFiles)
{
    const auto folder = testsupport::FreshOutputFolder("midi_byte_buffer");
    const std::string name = (folder / "song.mid").string();
    CMidiByteBuffer out(name);
    out.WriteChunkHeader("MThd", 6);
    out.WriteU16(1);
    ASSERT_TRUE(out.SaveToFile(true));
    // The buffer holds 8 bytes of header and 2 of data. The second save adds them again behind the
    // first, which gives the 20 bytes loaded below.
    ASSERT_TRUE(out.SaveToFile(false)) << "appends";

    CMidiByteBuffer in(name);
    ASSERT_TRUE(in.LoadFile());
    EXPECT_EQ(in.GetSize(), 20);
    std::uint32_t length = 0;
    // Loading leaves the cursor at the start, so the header can be read without a Seek.
    EXPECT_TRUE(in.ReadChunkHeader("MThd", length));

    CMidiByteBuffer missing((folder / "none.mid").string());
    EXPECT_FALSE(missing.LoadFile());
    CMidiByteBuffer unwritable((folder / "no" / "such" / "x.mid").string());
    // Gives the buffer content, so the failure comes from the missing folders.
    unwritable.WriteByte(1);
    EXPECT_FALSE(unwritable.SaveToFile(true));
}

TEST(MidiByteBuffer, ErrorsTakeTheirTextFromTheStringTable)
{
    CMidiByteBuffer buffer;
    EXPECT_EQ(buffer.GetMessage(), "");
    buffer.SetError(20708);
    EXPECT_EQ(buffer.GetMessage(), "Status");
}

}  // namespace
