#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A growable block of bytes with one cursor, a file name and the text of the last error: a whole standard MIDI
// file in memory while it is read or written, or the data bytes of one event. Multi-byte integers are big-endian
// (the file format's order); only ReadU32LE serves the sizes of a RIFF wrapper. A read that would pass the end
// fails and leaves the cursor where it was.
class CMidiByteBuffer {
public:
    // The largest number a variable-length quantity of the file format holds (four bytes of seven bits).
    static constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;

    explicit CMidiByteBuffer(std::string fileName = {});
    CMidiByteBuffer(std::int32_t length, const std::uint8_t* bytes);
    CMidiByteBuffer(const CMidiByteBuffer&) = delete;
    CMidiByteBuffer& operator=(const CMidiByteBuffer&) = delete;
    virtual ~CMidiByteBuffer();

    // Sets the logical size, keeping the block when n lies between half the capacity and the capacity, shrinking
    // it to n below half, and growing to the larger of n and twice the capacity above it. n < 1 frees the block.
    bool Resize(std::int32_t n);
    // Makes at least k bytes remain after the cursor.
    bool Reserve(std::int32_t k);

    bool ReadBytes(std::int32_t n, std::uint8_t* destination);
    // Inline: a file's reader asks for a byte or two per event.
    bool ReadByte(std::uint8_t& value)
    {
        if (m_cursor >= m_size)
            return false;
        value = m_data[static_cast<std::size_t>(m_cursor++)];
        return true;
    }
    // The next n bytes where they lie in the block, the cursor moved past them: no copy. Null, without moving,
    // when fewer remain (or n < 0). Valid until the block is resized.
    const std::uint8_t* ReadInPlace(std::int32_t n)
    {
        if (n < 0 || m_size - m_cursor < n)
            return nullptr;
        const std::uint8_t* bytes = m_data.get() + m_cursor;
        m_cursor += n;
        return bytes;
    }
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    // Little-endian; 0 and no movement when fewer than 4 bytes remain.
    std::uint32_t ReadU32LE();
    // Reads an 8-byte chunk header whose tag must be `tag` (four characters); on a mismatch the cursor stays on
    // the tag.
    bool ReadChunkHeader(const char* tag, std::uint32_t& length);
    // A variable-length quantity of one to four bytes. Fails, without moving, when the quantity runs to the end
    // of the block or goes on past its fourth byte.
    bool ReadVarLen(std::uint32_t& value);
    // The next n bytes as a string; empty and no movement when n < 1 or fewer than n bytes remain.
    std::string ReadString(std::int32_t n);

    bool WriteBytes(std::int32_t n, const std::uint8_t* source);
    bool WriteByte(std::uint32_t value);
    bool WriteU16(std::uint32_t value);
    bool WriteU32(std::uint32_t value);
    // One to four bytes, most significant group first, bit 7 set on all but the last; false for a value above
    // kMaxVarLen or below 0, which the format cannot hold.
    bool WriteVarLen(std::int64_t value);
    bool WriteString(const std::string& text);
    // Writes a chunk header: the four-character tag and a 32-bit length.
    bool WriteChunkHeader(const char* tag, std::uint32_t length);

    // Reads the whole named file; false when it cannot be read.
    bool LoadFile();
    // Takes over the bytes of `source` (its block and size, no copy), which is left empty; the cursor goes to the
    // start.
    void TakeBytes(CMidiByteBuffer& source);
    // Writes the first size bytes to the named file: replacing it (truncate) or appending to it. A replacement is
    // written beside the file and renamed over it, so a failed save leaves the old file whole.
    bool SaveToFile(bool truncate);

    void SetError(unsigned stringId);
    void SetMessage(std::string text) { m_message = std::move(text); }
    const std::string& GetMessage() const { return m_message; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }

    const std::uint8_t* GetData() const { return m_data.get(); }
    std::int32_t GetSize() const { return m_size; }
    std::int32_t GetCapacity() const { return m_capacity; }
    std::int32_t GetPosition() const { return m_cursor; }
    // Moves the cursor to an offset within 0..size; false (no movement) outside.
    bool Seek(std::int32_t offset)
    {
        if (offset < 0 || offset > m_size)
            return false;
        m_cursor = offset;
        return true;
    }
    std::int32_t GetRemaining() const { return m_size - m_cursor; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_cursor = 0;  // offset of the next byte to read or write
    std::int32_t m_size = 0;
    std::int32_t m_capacity = 0;
    std::string m_fileName;
    std::string m_message;
};
