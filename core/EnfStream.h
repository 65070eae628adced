#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class CModelDocument;

// The ENF byte stream: the one encoding of every binary file and memory image in the program's own format
// (score files, recovery files, in-memory copies of score fragments, copied settings, the page-layouts file).
// Every number is an integer of 1, 2 or 4 bytes stored most significant byte first, whatever the host order;
// strings and byte blocks carry a 2-byte length and no terminator; a record starts with a 10-byte header of
// tag, record length (header included) and object id.

inline constexpr std::uint32_t kEnfMagic = 0x454E4620;  // "ENF "
inline constexpr std::uint16_t kEnfVersion = 530;       // the version every writer writes
inline constexpr std::size_t kEnfRecordHeaderSize = 10;
inline constexpr std::size_t kEnfMaxLength = 0xFFFF;    // the largest record, string or block a length can state

// Appends to a growable memory buffer and, when asked, writes the whole buffer to its file at once. A record or
// a string that the 2-byte length cannot express is refused: the writer then reports an overflow, names what
// overflowed in GetError, and refuses to write its file, so such a save fails instead of writing a wrapped length.
class CEnfWriter {
public:
    static constexpr std::size_t kInitialCapacity = 102400;

    // An empty path makes a writer that is only read back through memory.
    explicit CEnfWriter(std::string path = {});
    CEnfWriter(const CEnfWriter&) = delete;
    CEnfWriter& operator=(const CEnfWriter&) = delete;

    // Appends the n low-order bytes of `value`, most significant first; answers the new length.
    template <std::integral T>
    std::size_t WriteReversed(T value, int n = sizeof(T));
    void WriteU8(std::uint8_t value) { WriteReversed(value, 1); }
    void WriteU16(std::uint16_t value) { WriteReversed(value, 2); }
    void WriteU32(std::uint32_t value) { WriteReversed(value, 4); }
    void WriteBool(bool value) { WriteU8(value ? 1 : 0); }

    // A 2-byte length and then the bytes; false (and an overflow) when n exceeds 65535.
    bool WriteBytesPrefixed(const void* bytes, std::size_t n);
    // The same encoding, used for the system-exclusive data of MIDI chunks.
    bool WriteBytesPrefixed16(const void* bytes, std::size_t n) { return WriteBytesPrefixed(bytes, n); }
    // A string of the program (UTF-8) stored as its Windows-1252 bytes with a 2-byte length.
    bool WriteStdString(std::string_view text);
    bool WriteCString(std::string_view text) { return WriteStdString(text); }
    // A 2-byte count and then the 4-byte integers; false (and an overflow) above 65535 entries.
    bool WriteIntArray(const std::vector<std::int32_t>& values);

    // "ENF " and the version 530.
    void WriteFileHeader();
    // Opens a record: tag, a placeholder for the length, id. A record that is still open is closed first.
    void BeginRecord(std::uint32_t tag, std::uint32_t id);
    // Stores the length of the open record in its header. False when no record is open or when the record is
    // longer than 65535 bytes; the latter is an overflow.
    bool EndRecord();

    // Writes all bytes to the path through a temporary file renamed over the target, so that a failed write
    // keeps the previous file. False when the file cannot be written or the writer has overflowed.
    bool WriteFile();

    const std::uint8_t* GetBuffer() const { return m_buffer.data(); }
    std::size_t GetLength() const { return m_length; }
    std::size_t GetCapacity() const { return m_buffer.size(); }
    const std::string& GetPath() const { return m_path; }
    bool HasOverflow() const { return m_overflow; }
    // What made the first overflow, or else the failed write of the file, in words for a message; empty when
    // nothing failed.
    const std::string& GetError() const { return m_error; }
    // The first record that came out longer than a record's 16-bit length can state: its tag, its object's id and
    // its length; all 0 when none did.
    struct TLongRecord {
        std::uint32_t tag = 0;
        std::uint32_t id = 0;
        std::size_t length = 0;
    };
    const TLongRecord& GetLongRecord() const { return m_longRecord; }

private:
    void Append(const std::uint8_t* bytes, std::size_t n);
    void Overflow(std::string what);

    std::vector<std::uint8_t> m_buffer;  // its size is the capacity
    std::size_t m_length = 0;
    std::ptrdiff_t m_recordStart = -1;
    std::uint32_t m_recordTag = 0;
    std::uint32_t m_recordId = 0;
    std::string m_path;
    bool m_overflow = false;
    std::string m_error;
    TLongRecord m_longRecord;
};

// Reads a whole file held in memory, or a writer's bytes where they lie, with a cursor. Reads are bounded by
// the data and by a read limit (the record factory sets it to the end of the record being read): a read that
// would pass the limit puts the reader in a failed state, yields zeros, moves the cursor to the limit and never
// touches memory outside the buffer.
class CEnfReader {
public:
    // A reader of the file at `path`, filled by ReadFile. `document` receives the records; it may be null.
    CEnfReader(std::string path, CModelDocument* document);
    // A reader over the writer's bytes, read where they lie (a score's records are megabytes, and a copy of them
    // was a twentieth of a load): the writer must outlive the reader and write nothing more meanwhile. No path,
    // magic "ENF " and version 530 (a writer's bytes carry no file header).
    CEnfReader(const CEnfWriter& writer, CModelDocument* document);
    // A writer that is gone at the end of the statement would leave the reader with nothing to read.
    CEnfReader(const CEnfWriter&& writer, CModelDocument* document) = delete;
    // A reader that keeps `bytes` as its own, as the writer's reader above otherwise.
    CEnfReader(std::vector<std::uint8_t> bytes, CModelDocument* document);
    CEnfReader(const CEnfReader&) = delete;
    CEnfReader& operator=(const CEnfReader&) = delete;

    // Reads the whole file into memory; false when it cannot be opened or read.
    bool ReadFile();
    // Reads the 4-byte magic and the 2-byte version; false when the buffer is too short for them.
    bool ReadFileHeader();

    // Reads n bytes, most significant first, into `destination` (zero-extended when it is wider than n bytes).
    template <std::integral T>
    void ReadReversed(T& destination, int n = sizeof(T));
    // The fixed-size reads, inline: a load reads millions of them. Past the limit they read as ReadReversed.
    std::uint8_t ReadU8() { return static_cast<std::uint8_t>(ReadWord<1>()); }
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(ReadWord<2>()); }
    std::uint32_t ReadU32() { return ReadWord<4>(); }
    bool ReadBool() { return ReadU8() != 0; }

    // Copies the next n bytes unchanged; false (and zeros) when they are not all there.
    bool ReadBytes(void* destination, std::size_t n);
    // Reads a 2-byte length n, copies the first min(capacity, n) bytes, writes no terminator and moves past all
    // n bytes; answers the number of bytes copied.
    std::size_t ReadBytesPrefixed(void* destination, std::size_t capacity);
    // Reads a 2-byte length n and n Windows-1252 bytes; answers the text up to the first zero byte, as UTF-8.
    // The cursor always moves past all n bytes.
    std::string ReadStdString();
    std::string ReadCString() { return ReadStdString(); }
    // Reads a 2-byte count and that many 4-byte integers; false and an empty vector when they are not all there.
    bool ReadIntArray(std::vector<std::int32_t>& values);
    // As ReadIntArray, handing the integers to `take` one by one instead of storing them: nothing is taken when
    // they are not all there.
    template <class F>
    bool ReadIntArrayEach(F&& take)
    {
        const std::size_t n = ReadU16();
        if (n * 4 > Remaining()) {
            Take(n * 4);
            return false;
        }
        // All of them are there: read without a check each.
        for (std::size_t i = 0; i < n; ++i) {
            take(static_cast<std::int32_t>(Decode<4>(m_data + m_cursor)));
            m_cursor += 4;
        }
        return true;
    }
    // Reads a 2-byte length and that many bytes.
    std::vector<std::uint8_t> ReadByteVector();

    std::uint16_t GetVersion() const { return m_version; }
    std::uint32_t GetMagic() const { return m_magic; }
    std::string GetPath() const { return m_path; }
    CModelDocument* GetDocument() const { return m_document; }

    std::size_t GetCursor() const { return m_cursor; }
    // Moves the cursor; a position past the limit is taken as the limit.
    void SetCursor(std::size_t position) { m_cursor = std::min(position, m_limit); }
    std::size_t GetSize() const { return m_size; }
    std::size_t Remaining() const { return m_limit - m_cursor; }
    bool AtEnd() const { return m_cursor >= m_limit; }

    // The end of the readable region, the whole data unless set; it is kept within the data.
    std::size_t GetLimit() const { return m_limit; }
    void SetLimit(std::size_t end)
    {
        m_limit = std::min(end, m_size);
        m_cursor = std::min(m_cursor, m_limit);
    }
    void ClearLimit() { m_limit = m_size; }

    // Whether a read wanted bytes beyond the limit.
    bool HasFailed() const { return m_failed; }
    void ClearFailure() { m_failed = false; }
    // Marks the data read so far as damaged (a record reader that finds a field out of its range).
    void SetFailed() { m_failed = true; }

private:
    // The next n bytes, or null (and the failed state) when fewer remain before the limit.
    const std::uint8_t* Take(std::size_t n);

    // The N (1, 2 or 4) bytes at `bytes`, most significant first: one load, and a byte swap on a little-endian host.
    template <std::size_t N>
    static std::uint32_t Decode(const std::uint8_t* bytes)
    {
        static_assert(N == 1 || N == 2 || N == 4);
        if constexpr (N == 1) {
            return bytes[0];
        } else if constexpr (N == 2) {
            std::uint16_t value;
            std::memcpy(&value, bytes, 2);
            if constexpr (std::endian::native == std::endian::little)
                value = __builtin_bswap16(value);
            return value;
        } else {
            std::uint32_t value;
            std::memcpy(&value, bytes, 4);
            if constexpr (std::endian::native == std::endian::little)
                value = __builtin_bswap32(value);
            return value;
        }
    }
    // Reads N bytes, most significant first.
    template <std::size_t N>
    std::uint32_t ReadWord()
    {
        if (N > Remaining())
            return ReadWordPastLimit(N);
        const std::uint32_t value = Decode<N>(m_data + m_cursor);
        m_cursor += N;
        return value;
    }
    std::uint32_t ReadWordPastLimit(std::size_t n);

    // The bytes read: the reader's own buffer, or a writer's.
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::vector<std::uint8_t> m_buffer;  // the bytes handed over
    // The bytes of a file, read in without clearing the memory first: clearing megabytes that the read overwrites at
    // once was an eighth of an open in a fresh program, where every page is touched for the first time.
    std::unique_ptr<std::uint8_t[]> m_fileBytes;
    std::string m_path;
    std::size_t m_cursor = 0;
    std::size_t m_limit = 0;
    CModelDocument* m_document = nullptr;  // not owned
    std::uint32_t m_magic = 0;
    std::uint16_t m_version = 0;
    bool m_failed = false;
};

template <std::integral T>
std::size_t CEnfWriter::WriteReversed(T value, int n)
{
    if (n < 1 || n > 8)
        return m_length;
    std::uint8_t bytes[8] = {};
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = n - 1; i >= 0; --i) {
        bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    Append(bytes, static_cast<std::size_t>(n));
    return m_length;
}

template <std::integral T>
void CEnfReader::ReadReversed(T& destination, int n)
{
    std::uint64_t value = 0;
    if (n < 1 || n > 8)
        n = 0;
    if (const std::uint8_t* bytes = n ? Take(static_cast<std::size_t>(n)) : nullptr) {
        for (int i = 0; i < n; ++i)
            value = (value << 8) | bytes[i];
    }
    destination = static_cast<T>(value);
}
