#pragma once

#include <cstdint>
#include <memory>

class CEnfReader;
class CEnfWriter;

// Where recognition found a score object: the index of the page image in the part's page-image list and the
// rectangle on that page. Page -1 means no reference. Measures and duration chunks carry one in their records.
class CChunkRef {
public:
    static constexpr std::int16_t kNone = -1;

    // Page -1; the rectangle is left as it is.
    void Init() { page = kNone; }
    // Sets the page and the rectangle (left, top, right, bottom).
    void CopyWithTag(std::int16_t tag, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    bool IsEmpty() const { return page == kNone; }

    // Page (2 bytes, signed); unless it is -1, left, right, top and bottom (4 bytes each).
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const;

    bool operator==(const CChunkRef&) const = default;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int16_t page = kNone;
};

// A reference kept apart from its object: only objects recognised on a page image have one, and a score has
// millions of notes and duration chunks, so an object without one carries a single null pointer. Reads as the
// plain reference (page -1, an empty rectangle, while none is kept).
class CRareChunkRef {
public:
    CRareChunkRef() = default;
    CRareChunkRef(const CRareChunkRef& other) { Set(other.Get()); }
    CRareChunkRef& operator=(const CRareChunkRef& other)
    {
        Set(other.Get());
        return *this;
    }

    const CChunkRef& Get() const { return m_ref ? *m_ref : kAbsent; }
    // Keeps a copy of `ref`; nothing is kept for a reference equal to the absent one.
    void Set(const CChunkRef& ref);
    // As CChunkRef reads and writes.
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const { Get().Write(writer); }

private:
    static const CChunkRef kAbsent;
    std::unique_ptr<CChunkRef> m_ref;  // null while the reference is the absent one
};
