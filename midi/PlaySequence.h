#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMidiPart;
class CMidiSystem;

// The order in which a part's systems are played: repeats, endings and jumps unrolled, or the run of columns
// with a selected measure. Each entry is a system with its start tick in played time (the sum of the lengths of
// the entries before it, from the start tick of the first entry's system).
class CPlaySequence {
public:
    CPlaySequence() = default;
    explicit CPlaySequence(const std::vector<CMidiSystem*>& systems);

    void Append(CMidiSystem* system);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CMidiSystem* GetSystem(int index) const;
    std::int32_t GetStartTicks(int index) const;
    // The entry whose span [start, start + length) holds the tick; -1 when none does.
    int FindEntryAtTime(std::int32_t tick) const;
    // The entry of that system nearest to `near` in the direction (forward first for forward walks); -1 if none.
    int FindSystemNear(const CMidiSystem* system, int near, bool forward) const;

private:
    struct Entry {
        CMidiSystem* system;
        std::int32_t start;
    };
    std::vector<Entry> m_entries;
};

// The play sequence of a part. A part without a score twin has none (null): its iterators walk the systems in
// order. The score's repeat structure fills it for linked parts.
std::unique_ptr<CPlaySequence> BuildPlaySequence(const CMidiPart& part);
