#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMidiPart;
class CMidiSystem;
class CSystem;

// One played system of a score part: its index in the part, the system, and how many times it occurs earlier in
// the sequence (0 the first time).
struct PlaySequenceEntry {
    int systemIndex = 0;
    CSystem* system = nullptr;  // not owned
    int pass = 0;
};

// The order in which a part's systems are played: repeats, endings and jumps unrolled, or the run of columns
// with a selected measure. Each entry is a system with its start tick in played time (the sum of the lengths of
// the entries before it). Entries made from the score (AppendEntry, by CPlaySequenceBuilder) carry the score
// system with its index and pass and start at tick 0; entries made from MIDI systems alone (Append) start at the
// first system's own start tick.
class CPlaySequence {
public:
    CPlaySequence() = default;
    explicit CPlaySequence(const std::vector<CMidiSystem*>& systems);

    void Append(CMidiSystem* system);
    // Appends a played score system; its MIDI system is the system's twin (none without one: length 0).
    void AppendEntry(const PlaySequenceEntry& entry);
    void Clear() { m_entries.clear(); }
    void Reserve(int count);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // The score entry n (index, system, pass); an empty entry for an index out of range.
    PlaySequenceEntry GetEntry(int index) const;
    // The MIDI system of entry n; null out of range or when the entry has none.
    CMidiSystem* GetSystem(int index) const;
    CMidiSystem* GetMidiSystem(int index) const { return GetSystem(index); }
    std::int32_t GetStartTicks(int index) const;
    // The start of the last entry plus its length; 0 when empty.
    std::int32_t GetTotalTicks() const;
    // -1 when empty; otherwise the entry before the first one that starts after the tick (at least 0), or the
    // last entry when none starts after it.
    int FindEntryAtTime(std::int32_t tick) const;
    // The entry of that system nearest to `near` in the direction (forward first for forward walks); -1 if none.
    int FindSystemNear(const CMidiSystem* system, int near, bool forward) const;
    // The first entry of the score system, -1 when it is not played.
    int FindEntryOfSystem(const CSystem* system) const;
    // The first entry of the system; when it is not played, of the nearest played system stepping alternately to
    // the next (when searching forward) and the previous one (when searching backward), forward first; -1 if none.
    int FindSystemNear(const CSystem* system, bool searchForward, bool searchBackward) const;

private:
    struct Entry {
        CMidiSystem* system;  // not owned; null for a score system without twin
        std::int32_t start;
        PlaySequenceEntry score;
    };
    static std::int32_t LengthOf(const Entry& entry);
    std::vector<Entry> m_entries;
};

// The play sequence of a part. A part without a score twin has none (null): its iterators walk the systems in
// order. The score's repeat structure fills it for linked parts.
std::unique_ptr<CPlaySequence> BuildPlaySequence(const CMidiPart& part);
