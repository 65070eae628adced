#pragma once

#include <unordered_set>
#include <vector>

class CMidiMeasure;

// The regeneration queue of one MIDI part: the measures whose events wait to be rendered again from the score,
// without duplicates, in queue order (column by column, in a column the highest track first), and a work list of
// measures still to be expanded (to the master track's measure of their column, and through their groups to the
// other measures those groups cover). Processing rebuilds every queued measure in one pass. The part owns the
// queue; the queue never owns the measures, and a measure that leaves its track is taken out first.
class CMidiUpdateQueue {
public:
    CMidiUpdateQueue() = default;
    CMidiUpdateQueue(const CMidiUpdateQueue&) = delete;
    CMidiUpdateQueue& operator=(const CMidiUpdateQueue&) = delete;

    // Queues the measure (nothing when it is queued already) and puts it on the work list.
    void Add(CMidiMeasure* measure);
    // Takes every occurrence of the measure out of both lists.
    void Remove(const CMidiMeasure* measure);
    // Expands the work list, then rebuilds every queued measure (with its groups when asked) and empties both
    // lists. Nothing at all (not even the tempo is looked at) when no measure is queued.
    void Process(bool renderGroups);

    bool IsQueued(const CMidiMeasure* measure) const;
    const std::vector<CMidiMeasure*>& GetQueued() const { return m_queued; }
    const std::vector<CMidiMeasure*>& GetWorkList() const { return m_work; }
    bool IsEmpty() const { return m_queued.empty(); }

private:
    void ProcessOnce(bool renderGroups);

    std::vector<CMidiMeasure*> m_queued;  // not owned, in queue order
    // The same measures, to answer whether one is queued at once: an edit of a whole score queues every measure.
    std::unordered_set<const CMidiMeasure*> m_queuedSet;
    std::vector<CMidiMeasure*> m_work;  // not owned, in the order added, may repeat
    bool m_processing = false;
};
