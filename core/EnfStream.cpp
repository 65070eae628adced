/*
 * Builds and reads the ENF byte stream in memory. The writer sends numbers, strings and blocks
 * through Append into one growing buffer; BeginRecord leaves a gap for the length, which EndRecord
 * fills in once the content is known. An overflow is remembered: later writes carry on, but
 * WriteFile refuses before it touches the file. The reader moves a cursor over a file's bytes, a
 * writer's buffer or a vector of its own, and its failed state stays set, so callers can test it
 * once after many reads. For a file, ReadFile must come before ReadFileHeader.
 */
#include "core/EnfStream.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QSaveFile>

#include "platform/Codec1252.h"
#include "core/TypeTags.h"

// ---------------------------------------------------------------------------------------------------------------
// CEnfWriter

CEnfWriter::CEnfWriter(std::string path) : m_buffer(kInitialCapacity), m_path(std::move(path)) {}

// With the initial 102400 bytes, a length that would reach exactly 102400 already doubles the
// buffer to 204800. Growth may move the buffer, so a pointer from GetBuffer does not outlast an
// append.
void CEnfWriter::Append(const std::uint8_t* bytes, std::size_t n)
{
    // Doubling before the buffer becomes full keeps a free byte at its end, as the format's writer always did.
    while (m_length + n >= m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    if (n)
        std::memcpy(m_buffer.data() + m_length, bytes, n);
    m_length += n;
}

void CEnfWriter::Overflow(std::string what)
{
    // The first overflow is the one to report: a save goes on to the end and may overflow again.
    if (!m_overflow)
        m_error = std::move(what);
    m_overflow = true;
}

bool CEnfWriter::WriteBytesPrefixed(const void* bytes, std::size_t n)
{
    // Checked before the length is written, so a refused block leaves no bytes behind.
    if (n > kEnfMaxLength) {
        Overflow("a text or data block of " + std::to_string(n) + " bytes is longer than 65535 bytes");
        return false;
    }
    WriteU16(static_cast<std::uint16_t>(n));
    Append(static_cast<const std::uint8_t*>(bytes), n);
    return true;
}

bool CEnfWriter::WriteStdString(std::string_view text)
{
    const std::string bytes = platform::ToWindows1252(text);
    return WriteBytesPrefixed(bytes.data(), bytes.size());
}

bool CEnfWriter::WriteIntArray(const std::vector<std::int32_t>& values)
{
    if (values.size() > kEnfMaxLength) {
        Overflow("a list of " + std::to_string(values.size()) + " numbers is longer than 65535 entries");
        return false;
    }
    WriteU16(static_cast<std::uint16_t>(values.size()));
    for (const std::int32_t value : values)
        WriteReversed(value, 4);
    return true;
}

void CEnfWriter::WriteFileHeader()
{
    WriteU32(kEnfMagic);
    WriteU16(kEnfVersion);
}

void CEnfWriter::BeginRecord(std::uint32_t tag, std::uint32_t id)
{
    if (m_recordStart >= 0)
        EndRecord();
    // An offset and not a pointer, since the buffer may move while the record grows; -1 means that
    // no record is open.
    m_recordStart = static_cast<std::ptrdiff_t>(m_length);
    m_recordTag = tag;
    m_recordId = id;
    WriteU32(tag);
    // Bytes 4 and 5 of the header, after the tag and before the id; EndRecord finds them by that
    // position.
    WriteU16(0);
    WriteU32(id);
}

bool CEnfWriter::EndRecord()
{
    if (m_recordStart < 0)
        return false;
    const auto start = static_cast<std::size_t>(m_recordStart);
    const std::size_t length = m_length - start;
    // Closed even when the length is refused below, so that the next BeginRecord does not try to
    // end the same record again.
    m_recordStart = -1;
    if (length > kEnfMaxLength) {
        if (m_longRecord.length == 0)
            m_longRecord = {m_recordTag, m_recordId, length};
        Overflow("the record \"" + TagToString(m_recordTag) + "\" of object " + std::to_string(m_recordId) +
                 " is " + std::to_string(length) + " bytes long; a record holds at most 65535 bytes");
        return false;
    }
    // A length of 300 is 0x012C, stored as 0x01 and then 0x2C. The header counts, so a record
    // without content states 10.
    m_buffer[start + 4] = static_cast<std::uint8_t>(length >> 8);
    m_buffer[start + 5] = static_cast<std::uint8_t>(length & 0xFF);
    return true;
}

bool CEnfWriter::WriteFile()
{
    if (m_overflow)
        return false;
    QSaveFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString().toStdString();
        return false;
    }
    const auto written = file.write(reinterpret_cast<const char*>(m_buffer.data()), static_cast<qint64>(m_length));
    // The buffered bytes are pushed out and checked before the rename: a disk that fills up (or a file-size limit)
    // shows here, and the previous file then stays as it was.
    if (written != static_cast<qint64>(m_length) || !file.flush() || file.error() != QFileDevice::NoError ||
        !file.commit()) {
        m_error = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// CEnfReader

CEnfReader::CEnfReader(std::string path, CModelDocument* document) : m_path(std::move(path)), m_document(document)
{
}

CEnfReader::CEnfReader(const CEnfWriter& writer, CModelDocument* document)
    : m_data(writer.GetBuffer()),
      m_size(writer.GetLength()),
      m_limit(writer.GetLength()),
      m_document(document),
      m_magic(kEnfMagic),
      m_version(kEnfVersion)
{
}

// Members are initialised in the order the class declares them, so m_data and m_size are taken
// before the move empties `bytes`. The move hands over the vector's heap block, so the pointer
// stays valid inside m_buffer.
CEnfReader::CEnfReader(std::vector<std::uint8_t> bytes, CModelDocument* document)
    : m_data(bytes.data()),
      m_size(bytes.size()),
      m_buffer(std::move(bytes)),
      m_limit(m_size),
      m_document(document),
      m_magic(kEnfMagic),
      m_version(kEnfVersion)
{
}

bool CEnfReader::ReadFile()
{
    QFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read straight into the buffer: a score file is megabytes, and a copy of them besides would cost as much again.
    const qint64 size = file.size();
    if (size < 0)
        return false;
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    if (file.read(reinterpret_cast<char*>(bytes.get()), size) != size)
        return false;
    // The reader changes only after the whole file has arrived: a failed read leaves the earlier
    // bytes and cursor in place.
    m_fileBytes = std::move(bytes);
    m_buffer.clear();
    m_data = m_fileBytes.get();
    m_size = static_cast<std::size_t>(size);
    m_cursor = 0;
    m_limit = m_size;
    m_failed = false;
    return true;
}

bool CEnfReader::ReadFileHeader()
{
    if (Remaining() < 6) {
        m_failed = true;
        return false;
    }
    m_magic = ReadU32();
    m_version = ReadU16();
    return true;
}

const std::uint8_t* CEnfReader::Take(std::size_t n)
{
    // Compared with what remains, because adding n to the cursor could wrap. With the cursor moved
    // to the limit, later reads of one byte or more fail too, until the cursor or the limit is set
    // anew.
    if (n > Remaining()) {
        m_failed = true;
        m_cursor = m_limit;
        return nullptr;
    }
    const std::uint8_t* bytes = m_data + m_cursor;
    m_cursor += n;
    return bytes;
}

std::uint32_t CEnfReader::ReadWordPastLimit(std::size_t n)
{
    std::uint32_t value = 0;
    ReadReversed(value, static_cast<int>(n));
    return value;
}

bool CEnfReader::ReadBytes(void* destination, std::size_t n)
{
    if (n == 0)
        return true;
    const std::uint8_t* bytes = Take(n);
    if (!bytes) {
        std::memset(destination, 0, n);
        return false;
    }
    std::memcpy(destination, bytes, n);
    return true;
}

std::size_t CEnfReader::ReadBytesPrefixed(void* destination, std::size_t capacity)
{
    const std::size_t n = ReadU16();
    const std::size_t copied = std::min(capacity, n);
    // Takes all n bytes even when fewer are copied: with a capacity of 4 and a length of 10, 4
    // bytes are copied and the cursor moves 10.
    const std::uint8_t* bytes = Take(n);
    if (copied == 0)
        return 0;
    if (!bytes) {
        std::memset(destination, 0, copied);
        return 0;
    }
    std::memcpy(destination, bytes, copied);
    return copied;
}

std::string CEnfReader::ReadStdString()
{
    const std::size_t n = ReadU16();
    const std::uint8_t* bytes = Take(n);
    if (!bytes)
        return {};
    const auto* text = reinterpret_cast<const char*>(bytes);
    return platform::FromWindows1252(std::string_view(text, strnlen(text, n)));
}

bool CEnfReader::ReadIntArray(std::vector<std::int32_t>& values)
{
    values.clear();
    const std::size_t n = ReadU16();
    // Checked before the resize, so a damaged count allocates nothing. A count of 3 needs 12
    // bytes; with 8 left, Take is called only to set the failed state and move the cursor to the
    // limit.
    if (n * 4 > Remaining()) {
        Take(n * 4);
        return false;
    }
    values.resize(n);
    for (auto& value : values)
        ReadReversed(value, 4);
    return true;
}

std::vector<std::uint8_t> CEnfReader::ReadByteVector()
{
    const std::size_t n = ReadU16();
    const std::uint8_t* bytes = Take(n);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + n) : std::vector<std::uint8_t>();
}

