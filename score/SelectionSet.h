#pragma once

#include <vector>

class CChunk;
class CLayoutRect;
class CMeasure;
class CSystemManager;

// A selection set: the layout rectangles that were hit, the notation objects of those rectangles, and the
// measures those objects belong to (or a whole block of measures). The score fills it (measures and systems add
// what they hold); the editor's selection (CSelection) adds the rubber band and the tool filter. Every list holds
// borrowed pointers into the score and its layout (not owned), valid until the next change of either.
class CSelectionSet {
public:
    bool IsEmpty() const;
    void AddObject(CLayoutRect* rect) { m_hits.push_back(rect); }
    void AddToSecondList(CChunk* object) { m_objects.push_back(object); }
    void AddMeasure(CMeasure* measure) { m_measures.push_back(measure); }
    void ClearObjects() { m_hits.clear(); }
    void ClearSecondList() { m_objects.clear(); }
    void ClearMeasures() { m_measures.clear(); }
    const std::vector<CLayoutRect*>& GetHits() const { return m_hits; }
    const std::vector<CChunk*>& GetObjects() const { return m_objects; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }

    // Rebuilds the measure list from the object list: the measure of every measure chunk and of every stem (through
    // its vertical event), each once.
    void CollectParents();
    // Turns the measure list into every measure of the staves and systems it spans, staff by staff, and gives each
    // the block mark. `manager` is the system manager of the part that holds the measures.
    void CollectInRect(const CSystemManager& manager);
    // Selects every object of the object list and marks every measure of the measure list as whole-selected.
    void MarkSelected();
    // The voice that all objects share: -1 when two differ, -2 when there are none.
    int GetCommonValue() const;
    // Smallest system index of the measures (the largest int when there are none), and the largest (-1).
    int GetMinSystemIndex() const;
    int GetMaxSystemIndex() const;
    // The measure with the lowest staff index and, among those, the lowest system index; with a staff index only
    // measures of that staff count. Null when there is none.
    CMeasure* FindFirstItem(int staffIndex) const;

protected:
    std::vector<CLayoutRect*> m_hits; // not owned
    std::vector<CChunk*> m_objects; // not owned
    std::vector<CMeasure*> m_measures; // not owned
};
