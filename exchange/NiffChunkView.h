#pragma once

#include <cstddef>
#include <cstdint>

// Read-only views into the image of a NIFF file held by CNiffRead. A view never owns its bytes and is valid while
// its reader is; every read is bounded by the view, so a field that lies outside it is answered as absent.

// A run of big-endian bytes: the content of a chunk or the data of a tag.
class CNiffBytes {
public:
    CNiffBytes() = default;
    CNiffBytes(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    const std::uint8_t* GetData() const { return m_data; }
    std::size_t GetSize() const { return m_size; }

    // Each answers false, leaving `value` unchanged, when the field does not lie wholly inside the view.
    bool GetByte(std::size_t pos, std::uint8_t& value) const
    {
        if (!Holds(pos, 1))
            return false;
        value = m_data[pos];
        return true;
    }
    bool GetSignedByte(std::size_t pos, std::int8_t& value) const
    {
        std::uint8_t byte = 0;
        if (!GetByte(pos, byte))
            return false;
        value = static_cast<std::int8_t>(byte);
        return true;
    }
    bool GetShort(std::size_t pos, std::int16_t& value) const
    {
        if (!Holds(pos, 2))
            return false;
        value = static_cast<std::int16_t>((m_data[pos] << 8) | m_data[pos + 1]);
        return true;
    }
    bool GetLong(std::size_t pos, std::int32_t& value) const
    {
        if (!Holds(pos, 4))
            return false;
        value = static_cast<std::int32_t>((std::uint32_t(m_data[pos]) << 24) | (std::uint32_t(m_data[pos + 1]) << 16)
            | (std::uint32_t(m_data[pos + 2]) << 8) | std::uint32_t(m_data[pos + 3]));
        return true;
    }

private:
    bool Holds(std::size_t pos, std::size_t n) const { return m_data != nullptr && pos <= m_size && n <= m_size - pos; }

    const std::uint8_t* m_data = nullptr; // not owned: the reader's image
    std::size_t m_size = 0;
};

// One chunk of the image: its offset in the image, id and content size. The reader only makes chunks whose header
// and content lie inside the image and inside every list that encloses them. A default chunk is none.
class CNiffChunk {
public:
    CNiffChunk() = default;
    CNiffChunk(const std::uint8_t* image, std::size_t offset, std::uint32_t id, std::uint32_t size)
        : m_image(image)
        , m_offset(offset)
        , m_id(id)
        , m_size(size)
    {
    }

    explicit operator bool() const { return m_image != nullptr; }
    bool operator==(const CNiffChunk& other) const { return m_image == other.m_image && m_offset == other.m_offset; }

    std::size_t GetOffset() const { return m_offset; }
    std::uint32_t GetId() const { return m_id; }
    std::uint32_t GetSize() const { return m_size; }
    // Offset just past the content (the pad byte of an odd size is not included).
    std::size_t GetEnd() const { return m_offset + 8 + m_size; }
    CNiffBytes GetContent() const { return m_image ? CNiffBytes(m_image + m_offset + 8, m_size) : CNiffBytes(); }
    // The list type of a "LIST" (or "RIFX") chunk; 0 for any other chunk.
    std::uint32_t GetListType() const
    {
        std::int32_t type = 0;
        if (!IsList() || !GetContent().GetLong(0, type))
            return 0;
        return static_cast<std::uint32_t>(type);
    }
    bool IsList() const { return m_id == 0x4C495354u /* LIST */ || m_id == 0x52494658u /* RIFX */; }

private:
    const std::uint8_t* m_image = nullptr; // not owned
    std::size_t m_offset = 0;
    std::uint32_t m_id = 0;
    std::uint32_t m_size = 0;
};

// One tag of a fixed-form chunk: its offset in the image, id and data. A default tag is none.
class CNiffTag {
public:
    CNiffTag() = default;
    CNiffTag(std::size_t offset, std::uint8_t id, CNiffBytes data)
        : m_offset(offset)
        , m_id(id)
        , m_data(data)
        , m_valid(true)
    {
    }

    explicit operator bool() const { return m_valid; }
    std::size_t GetOffset() const { return m_offset; }
    std::uint8_t GetId() const { return m_id; }
    const CNiffBytes& GetData() const { return m_data; }

private:
    std::size_t m_offset = 0;
    std::uint8_t m_id = 0;
    CNiffBytes m_data;
    bool m_valid = false;
};
