#pragma once

#include <array>
#include <cstdint>

class CMidiSyncObject;

// The look-ups by id through which MIDI operations find their targets in a MIDI model. The MIDI model implements
// them over its parts, systems, tracks, measures and events; each answers the object with the id, or null.
class IMidiPathRoot {
public:
    virtual ~IMidiPathRoot() = default;
    virtual CMidiSyncObject* FindPartById(std::uint32_t id) const = 0;
    virtual CMidiSyncObject* FindSystemById(CMidiSyncObject* part, std::uint32_t id) const = 0;
    virtual CMidiSyncObject* FindTrackByStaff(CMidiSyncObject* part, std::uint32_t id) const = 0;
    virtual CMidiSyncObject* FindMeasureInSystem(CMidiSyncObject* system, std::uint32_t id) const = 0;
    virtual CMidiSyncObject* FindMeasureInTrack(CMidiSyncObject* track, std::uint32_t id) const = 0;
    virtual CMidiSyncObject* FindEventByOwner(CMidiSyncObject* measure, std::uint32_t id) const = 0;
};

// The path of a MIDI operation's target: the ids of the part, system, track, measure and event, 0 where a level
// is not used, with the live objects last found for them.
struct CMidiPath {
    enum Level { kPart, kSystem, kTrack, kMeasure, kEvent, kLevels };

    std::array<std::uint32_t, kLevels> ids{};
    std::array<CMidiSyncObject*, kLevels> targets{};  // not owned

    bool operator==(const CMidiPath& other) const { return ids == other.ids; }
};
