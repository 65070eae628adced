#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/NiffFormat.h"

class CRational;
class tag;

// Texts of the failures that keep a NIFF or FFIN file from being written; each holds "%1" for the file's name.
namespace niff {
inline constexpr unsigned kMsgStringTableFull = 56100;
inline constexpr unsigned kMsgFractionTooLarge = 56101;
inline constexpr unsigned kMsgOutOfMemory = 56102;
inline constexpr unsigned kMsgNoStaff = 56103;
} // namespace niff

// One RIFF chunk of a NIFF file being built: its id, its content size (without its own pad byte) and the chunk
// that encloses it (not owned; null for the root). The exporter builds the whole file as a tree of chunks whose
// sizes are always up to date, so that the tree is written in one pass from the root.
class chunk {
public:
    chunk(std::uint32_t id, std::int32_t size)
        : m_id(id)
        , m_size(size)
    {
    }
    chunk(const chunk&) = delete;
    chunk& operator=(const chunk&) = delete;
    virtual ~chunk() = default;

    // Appends the chunk's bytes as they stand in the file: id, size, content, and a zero pad byte when the size
    // is odd.
    virtual void Write(std::string& out) const = 0;
    // Appends a tag; only fixed-form chunks hold tags, the others drop it and answer null.
    virtual tag* AddTag(std::unique_ptr<tag> t);

    // Adds n to the size of this chunk and of every chunk that encloses it.
    void Grow(std::int32_t n);
    void Shrink(std::int32_t n) { Grow(-n); }

    // A field that the file cannot hold (message id of niff::kMsg...): passed up to the root, which refuses to
    // write the file.
    virtual void NoteFailure(unsigned messageId);

    std::uint32_t GetId() const { return m_id; }
    std::int32_t GetSize() const { return m_size; }
    // Bytes that the chunk adds to its list: header, content and pad byte.
    std::int32_t GetTotalLength() const { return 8 + m_size + (m_size & 1); }
    chunk* GetParent() const { return m_parent; }

protected:
    void WriteHeader(std::string& out) const;
    void WritePad(std::string& out) const;

private:
    friend class finlist;

    std::uint32_t m_id;
    std::int32_t m_size;
    chunk* m_parent = nullptr; // not owned
};

// A LIST chunk: a list type followed by its member chunks, which it owns. Its size is 4 plus the total length
// of every member.
class finlist : public chunk {
public:
    explicit finlist(std::uint32_t listType, std::uint32_t id = niff::FourCC("LIST"));

    // Takes `member` as the last member and grows this list and its ancestors by the member's total length.
    chunk* Add(std::unique_ptr<chunk> member);

    void Write(std::string& out) const override;

    std::uint32_t GetListType() const { return m_listType; }
    const std::vector<std::unique_ptr<chunk>>& GetMembers() const { return m_members; }

private:
    std::uint32_t m_listType;
    std::vector<std::unique_ptr<chunk>> m_members;
};

// A block of big-endian fields: the fixed part of a chunk or the data of a tag. A position outside the block is a
// fault of the calling code and throws std::out_of_range.
class CNiffFields {
public:
    explicit CNiffFields(std::size_t size)
        : m_bytes(size, 0)
    {
    }
    virtual ~CNiffFields() = default;

    void SetByte(std::size_t pos, std::uint8_t value);
    void SetSignedByte(std::size_t pos, std::int8_t value) { SetByte(pos, static_cast<std::uint8_t>(value)); }
    void SetShort(std::size_t pos, std::int16_t value);
    void SetLong(std::size_t pos, std::int32_t value);
    void SetFourCC(std::size_t pos, std::uint32_t value) { SetLong(pos, static_cast<std::int32_t>(value)); }
    // A RATIONAL: the reduced numerator and denominator as two SHORTs. A value that is invalid or does not fit
    // 16 bits is not written and is reported as a failure of the file; answers whether it was written.
    bool SetRational(std::size_t pos, const CRational& value);

    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

protected:
    virtual void ReportFailure(unsigned messageId) = 0;

private:
    std::vector<std::uint8_t> m_bytes;
};

// One tag of a fixed-form chunk: id, data size and data; written as id, size, data and a zero pad byte when the
// size is odd. Owned by its chunk.
class tag : public CNiffFields {
public:
    tag(std::uint8_t id, std::uint8_t size)
        : CNiffFields(size)
        , m_id(id)
    {
    }
    tag(const tag&) = delete;
    tag& operator=(const tag&) = delete;

    virtual void Write(std::string& out) const;

    std::uint8_t GetId() const { return m_id; }
    std::uint8_t GetSize() const { return static_cast<std::uint8_t>(GetBytes().size()); }
    // Bytes the tag adds to its chunk: always even.
    std::int32_t GetTotalLength() const { return 2 + GetSize() + (GetSize() & 1); }

protected:
    void ReportFailure(unsigned messageId) override;

private:
    friend class fixedchunk;
    // Called when the tag is added: a failure noted before that is passed on now.
    void SetOwner(chunk* owner);

    std::uint8_t m_id;
    chunk* m_owner = nullptr; // not owned
    unsigned m_pendingFailure = 0;
};

// A chunk of fixed form: a fixed part of fields followed by tags, which it owns.
class fixedchunk : public chunk, public CNiffFields {
public:
    fixedchunk(std::uint32_t id, std::size_t fixedLength);

    tag* AddTag(std::unique_ptr<tag> t) override;
    void Write(std::string& out) const override;

    const std::vector<std::unique_ptr<tag>>& GetTags() const { return m_tags; }

protected:
    void ReportFailure(unsigned messageId) override { NoteFailure(messageId); }

private:
    std::vector<std::unique_ptr<tag>> m_tags;
};

// The fixed-form chunk of id `Id` with a fixed part of `Length` bytes; each named chunk class derives from one.
template <std::uint32_t Id, std::size_t Length> class finchunk : public fixedchunk {
public:
    static constexpr std::uint32_t kId = Id;
    static constexpr std::size_t kLength = Length;
    finchunk()
        : fixedchunk(Id, Length)
    {
    }
};

// The tag of id `Id` with `Size` data bytes; each named tag class derives from one.
template <std::uint8_t Id, std::uint8_t Size> class fintag : public tag {
public:
    static constexpr std::uint8_t kId = Id;
    static constexpr std::uint8_t kSize = Size;
    fintag()
        : tag(Id, Size)
    {
    }
};
