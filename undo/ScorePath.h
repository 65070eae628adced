#pragma once

#include <array>
#include <cstdint>

class CScoreObject;

// The look-ups by id through which operations find their targets in a score tree. The score implements them
// over its parts, systems, staves, measures and notation objects; each answers the object with the id, or null.
class IScorePathRoot {
public:
    virtual ~IScorePathRoot() = default;
    virtual CScoreObject* FindPartById(std::uint32_t id) const = 0;
    virtual CScoreObject* FindSystemById(CScoreObject* part, std::uint32_t id) const = 0;
    virtual CScoreObject* FindStaffById(CScoreObject* part, std::uint32_t id) const = 0;
    virtual CScoreObject* FindMeasureInSystem(CScoreObject* system, std::uint32_t id) const = 0;
    virtual CScoreObject* FindMeasureInStaff(CScoreObject* staff, std::uint32_t id) const = 0;
    virtual CScoreObject* FindChunkById(CScoreObject* measure, std::uint32_t id) const = 0;
    virtual CScoreObject* FindChildById(CScoreObject* chunk, std::uint32_t id) const = 0;
};

// The path of a score operation's target: the ids of the seven levels from the part down to a note, 0 where a
// level is not used, with the live objects last found for them.
struct CScorePath {
    enum Level { kPart, kSystem, kStaff, kMeasure, kChunk, kChild, kGrandchild, kLevels };

    std::array<std::uint32_t, kLevels> ids{};
    std::array<CScoreObject*, kLevels> targets{};  // not owned

    bool operator==(const CScorePath& other) const { return ids == other.ids; }
};
