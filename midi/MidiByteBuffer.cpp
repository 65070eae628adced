/*
 * Keeps the bytes of a MIDI file in one growable block, with a single cursor shared by reading and
 * writing. Multi-byte numbers are big-endian, except in ReadU32LE. A read that fails leaves the
 * cursor where it was; a write goes over the bytes at the cursor and extends the buffer through
 * Reserve and Resize when too few remain. LoadFile and TakeBytes replace the contents and rewind,
 * while SaveToFile writes the whole buffer wherever the cursor stands.
 */
#include "midi/MidiByteBuffer.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QSaveFile>

#include "platform/Strings.h"

CMidiByteBuffer::CMidiByteBuffer(std::string fileName) : m_fileName(std::move(fileName)) {}

CMidiByteBuffer::CMidiByteBuffer(std::int32_t length, const std::uint8_t* bytes)
{
    // With null `bytes` the buffer holds `length` zeros, since Resize clears a new block.
    if (length > 0 && Resize(length) && bytes)
        std::memcpy(m_data.get(), bytes, static_cast<std::size_t>(length));
}

CMidiByteBuffer::~CMidiByteBuffer() = default;

bool CMidiByteBuffer::Resize(std::int32_t n)
{
    if (n < 1) {
        m_data.reset();
        m_cursor = m_size = m_capacity = 0;
        return true;
    }
    // A size between half the capacity and the capacity keeps the block. With capacity 100, 60
    // stays in place, 101 moves to a block of 200, and 30 to one of exactly 30. Doubling keeps a
    // long run of small writes from copying the data each time.
    if (n <= m_capacity && n >= m_capacity / 2) {
        m_size = n;
        m_cursor = std::min(m_cursor, n);
        return true;
    }
    std::int64_t capacity = n < m_capacity / 2 ? n : std::max<std::int64_t>(n, 2 * std::int64_t{m_capacity});
    capacity = std::min<std::int64_t>(capacity, INT32_MAX);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity)]);
    // Nothing has been changed yet, so a failed allocation keeps the old contents, size and
    // cursor.
    if (!block)
        return false;
    std::memset(block.get(), 0, static_cast<std::size_t>(capacity));
    // Here m_size is still the old size, so it may only be updated after this copy.
    if (m_data)
        std::memcpy(block.get(), m_data.get(), static_cast<std::size_t>(std::min(m_size, n)));
    m_data = std::move(block);
    m_size = n;
    m_capacity = static_cast<std::int32_t>(capacity);
    m_cursor = std::min(m_cursor, n);
    return true;
}

bool CMidiByteBuffer::Reserve(std::int32_t k)
{
    if (k < 0)
        return false;
    if (GetRemaining() >= k)
        return true;
    const std::int64_t wanted = std::int64_t{m_cursor} + k;
    if (wanted > INT32_MAX)
        return false;
    return Resize(static_cast<std::int32_t>(wanted));
}

bool CMidiByteBuffer::ReadBytes(std::int32_t n, std::uint8_t* destination)
{
    if (n < 0 || GetRemaining() < n)
        return false;
    if (n > 0)
        std::memcpy(destination, m_data.get() + m_cursor, static_cast<std::size_t>(n));
    m_cursor += n;
    return true;
}

bool CMidiByteBuffer::ReadU16(std::uint16_t& value)
{
    std::uint8_t b[2];
    if (!ReadBytes(2, b))
        return false;
    value = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool CMidiByteBuffer::ReadU32(std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!ReadBytes(4, b))
        return false;
    // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would
    // overflow an int.
    value = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return true;
}

std::uint32_t CMidiByteBuffer::ReadU32LE()
{
    std::uint8_t b[4];
    // Too few bytes also give 0, so a caller that must tell this from a stored 0 has to check the
    // remaining length first.
    if (!ReadBytes(4, b))
        return 0;
    return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

bool CMidiByteBuffer::ReadChunkHeader(const char* tag, std::uint32_t& length)
{
    // Asking for tag and length together means the length read cannot fail once the tag matches.
    // After a mismatch the cursor goes back, so another tag can be tried at the same place.
    if (GetRemaining() < 8)
        return false;
    const std::int32_t start = m_cursor;
    std::uint8_t read[4];
    ReadBytes(4, read);
    if (std::memcmp(read, tag, 4) != 0) {
        m_cursor = start;
        return false;
    }
    return ReadU32(length);
}

bool CMidiByteBuffer::ReadVarLen(std::uint32_t& value)
{
    // Each byte carries seven bits, highest group first, and a set top bit announces another byte:
    // 0x83 0x60 gives 3 × 128 + 96 = 480. A fourth byte that still announces more is refused, and
    // the cursor moves only on success.
    std::uint32_t result = 0;
    std::int32_t at = m_cursor;
    for (int count = 0; count < 4; ++count) {
        if (at >= m_size)
            return false;
        const std::uint8_t byte = m_data[static_cast<std::size_t>(at++)];
        result = result << 7 | (byte & 0x7Fu);
        if (!(byte & 0x80)) {
            value = result;
            m_cursor = at;
            return true;
        }
    }
    return false;
}

std::string CMidiByteBuffer::ReadString(std::int32_t n)
{
    if (n < 1 || GetRemaining() < n)
        return {};
    std::string text(reinterpret_cast<const char*>(m_data.get() + m_cursor), static_cast<std::size_t>(n));
    m_cursor += n;
    return text;
}

bool CMidiByteBuffer::WriteBytes(std::int32_t n, const std::uint8_t* source)
{
    // Reserve may replace the block, so `source` must not point into this buffer.
    if (n < 0 || !Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(m_data.get() + m_cursor, source, static_cast<std::size_t>(n));
    m_cursor += n;
    return true;
}

bool CMidiByteBuffer::WriteByte(std::uint32_t value)
{
    const std::uint8_t byte = static_cast<std::uint8_t>(value & 0xFF);
    return WriteBytes(1, &byte);
}

bool CMidiByteBuffer::WriteU16(std::uint32_t value)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return WriteBytes(2, b);
}

bool CMidiByteBuffer::WriteU32(std::uint32_t value)
{
    // The high half goes first. If the second write fails, the first two bytes stay written.
    return WriteU16(value >> 16) && WriteU16(value & 0xFFFF);
}

bool CMidiByteBuffer::WriteVarLen(std::int64_t value)
{
    // The limit must stay within 28 bits, because the arrays below hold four groups of seven.
    if (value < 0 || value > kMaxVarLen)
        return false;
    std::uint8_t bytes[4];
    int count = 0;
    auto v = static_cast<std::uint32_t>(value);
    // The groups come out lowest first and are reversed below: 480 yields 0x60 and 3, written as
    // 0x83 0x60. The loop runs at least once, so 0 still takes one byte.
    do {
        bytes[count++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    std::uint8_t ordered[4];
    for (int i = 0; i < count; ++i)
        ordered[i] = static_cast<std::uint8_t>(bytes[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
    return WriteBytes(count, ordered);
}

bool CMidiByteBuffer::WriteString(const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    // Neither a length nor a terminator is written; a format that needs one must write it
    // separately.
    return WriteBytes(static_cast<std::int32_t>(text.size()), reinterpret_cast<const std::uint8_t*>(text.data()));
}

bool CMidiByteBuffer::WriteChunkHeader(const char* tag, std::uint32_t length)
{
    // `tag` must have at least four characters, as four bytes are read from it regardless.
    return WriteBytes(4, reinterpret_cast<const std::uint8_t*>(tag)) && WriteU32(length);
}

bool CMidiByteBuffer::LoadFile()
{
    QFile file(QString::fromStdString(m_fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    if (length < 0 || length > INT32_MAX)
        return false;
    // Dropping the old block first makes the new one exactly as long as the file. From here on a
    // failure leaves the buffer empty, whereas the earlier returns keep the old contents.
    Resize(0);
    if (length > 0 && !Resize(static_cast<std::int32_t>(length)))
        return false;
    if (length > 0 && file.read(reinterpret_cast<char*>(m_data.get()), length) != length) {
        Resize(0);
        return false;
    }
    m_cursor = 0;
    return true;
}

void CMidiByteBuffer::TakeBytes(CMidiByteBuffer& source)
{
    // Without this check, taking from itself would zero the buffer's own size and capacity.
    if (&source == this)
        return;
    m_data = std::move(source.m_data);
    m_size = source.m_size;
    m_capacity = source.m_capacity;
    m_cursor = 0;
    source.m_cursor = source.m_size = source.m_capacity = 0;
}

bool CMidiByteBuffer::SaveToFile(bool truncate)
{
    const QString name = QString::fromStdString(m_fileName);
    const char* bytes = reinterpret_cast<const char*>(m_data.get());
    // QSaveFile writes to a temporary file that replaces the target only on commit; appending
    // below writes straight to the target.
    if (truncate) {
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Flushed and checked before the rename, so that a full disk keeps the previous file.
        if ((m_size > 0 && file.write(bytes, m_size) != m_size) || !file.flush() ||
            file.error() != QFileDevice::NoError) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return m_size == 0 || file.write(bytes, m_size) == m_size;
}

void CMidiByteBuffer::SetError(unsigned stringId)
{
    m_message = platform::LoadString(stringId);
}
