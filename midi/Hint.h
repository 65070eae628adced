#pragma once

#include <cstdint>

class CMidiObject;

// An update hint that the document passes to its MIDI views after a change of the MIDI model: what happened
// (the code), to which object, and that object's id (kept, since a removed object may be gone when a view reads
// the hint).
class CHint {
public:
    // The codes of the hints that the MIDI views receive.
    enum Code : std::uint32_t {
        kPlayHighlight = 1,
        kPlayTime = 2,
        kTrackRemoving = 4,
        kTrackRemoved = 5,
        kTrackInserted = 6,
        kPartRemoving = 7,
        kPartRemoved = 8,
        kPartInserted = 9,
        kSynchronize = 11,
        kRewound = 12,
        kPlayerRewound = 13,
        kChannelUseChanged = 19,
    };

    CHint(std::uint32_t code, CMidiObject* object, std::int32_t id) : m_code(code), m_object(object), m_id(id) {}
    virtual ~CHint() = default;

    std::uint32_t GetCode() const { return m_code; }
    CMidiObject* GetObject() const { return m_object; }
    std::int32_t GetId() const { return m_id; }

private:
    std::uint32_t m_code;
    CMidiObject* m_object;  // not owned
    std::int32_t m_id;
};

// Before (7) and after (8) a part leaves the model.
class CMidiPartRemoveHint : public CHint {
public:
    using CHint::CHint;
};

// After a part joined the model (9).
class CMidiPartInsertHint : public CHint {
public:
    using CHint::CHint;
};

// Before (4) and after (5) a track leaves its part.
class CMidiTrackRemoveHint : public CHint {
public:
    using CHint::CHint;
};

// After a track joined its part (6).
class CMidiTrackInsertHint : public CHint {
public:
    using CHint::CHint;
};

// Code 11: a view scrolled to a tick of a part; the other views of that part follow. The first integer is the
// part's index, the second the tick.
class CSynchronizeHint : public CHint {
public:
    CSynchronizeHint(std::int32_t first, std::int32_t second)
        : CHint(kSynchronize, nullptr, first), m_first(first), m_second(second)
    {
    }
    std::int32_t GetFirst() const { return m_first; }
    std::int32_t GetSecond() const { return m_second; }

private:
    std::int32_t m_first;
    std::int32_t m_second;
};
