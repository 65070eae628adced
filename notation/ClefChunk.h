#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "score/Chunk.h"

class CMeasure;

// A clef in a measure. This is the part of the clef that the measures use: its type and the measures that take
// it as their clef in effect at their start (role 0) or at their end (role 1). Drawing, its file record and its
// edits come with the other notation objects. The measure owns it through its chunk list; the registered
// measures are not owned, and a clef that goes away lets go of every one of them.
class CClefChunk : public CMeasureChunk {
public:
    enum Type : std::uint8_t { kTreble = 1, kPercussion = 10 };
    enum Role : int { kStart = 0, kEnd = 1 };

    explicit CClefChunk(std::uint32_t id, std::uint8_t type = kTreble);
    ~CClefChunk() override;

    std::uint8_t GetType() const { return m_type; }
    void SetType(std::uint8_t type) { m_type = type; }

    // Registration of a measure in a role; registering twice keeps one entry.
    void RegisterMeasure(CMeasure* measure, int role);
    void UnregisterMeasure(CMeasure* measure, int role);
    const std::vector<std::pair<CMeasure*, int>>& GetRegistered() const { return m_registered; }

private:
    std::uint8_t m_type;
    std::vector<std::pair<CMeasure*, int>> m_registered;  // not owned
};
