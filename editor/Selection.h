#pragma once

#include <memory>
#include <vector>

#include <QRect>

class CChunk;
class CLayoutRect;
class CMeasure;
class CPaletteSet;
class CSystemManager;
class CSelectionRect;

// What drawing a selection's highlight needs of the editor: the marker of one layout rectangle and the selection
// marker of one measure, each drawn on or off. The score editor implements it.
class ISelectionHighlighter {
public:
    virtual ~ISelectionHighlighter() = default;
    virtual void DrawElementMarker(CLayoutRect& rect, bool on) = 0;
    virtual void DrawMeasureMarker(CMeasure& measure, bool on) = 0;
};

// A selection set of the score editor: the layout rectangles that a rubber band hit, the notation objects of those
// rectangles that accept the selected tool, and the measures those objects belong to (or a whole block of
// measures). The editor owns it. Every list holds borrowed pointers into the score and its layout (not owned),
// valid until the next change of either; the band is not owned either.
class CSelection {
public:
    // Who made the selection: 0 when built, 1 for a band of the left button, 2 for one of the right button.
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

    // Binds the band (or none); with a band its anchor and current corners (device pixels) become the bounds.
    void SetRect(CSelectionRect* band);
    CSelectionRect* GetRect() const { return m_band; }
    // Anchor x, anchor y, current x, current y of the band last bound, as a rectangle from the anchor (not
    // normalised).
    QRect GetBounds() const { return m_bounds; }
    void SetBounds(const QRect& bounds) { m_bounds = bounds; }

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

    // Rebuilds the object list: the object of every hit rectangle that accepts the palette's selected tool under
    // the exclusive edit-mode bits.
    void FilterByTool(const CPaletteSet& palette);
    // Rebuilds the measure list from the object list: the measure of every measure chunk and of every stem (through
    // its vertical event), each once.
    void CollectParents();
    // Turns the measure list into every measure of the staves and systems it spans, staff by staff, and gives each
    // the block mark. `manager` is the system manager of the part that holds the measures.
    void CollectInRect(const CSystemManager& manager);
    // Selects every object of the object list and marks every measure of the measure list as whole-selected.
    void MarkSelected();
    void DrawHighlight(ISelectionHighlighter& editor, bool on);
    // The voice that all objects share: -1 when two differ, -2 when there are none.
    int GetCommonValue() const;
    // Smallest system index of the measures (the largest int when there are none), and the largest (-1).
    int GetMinSystemIndex() const;
    int GetMaxSystemIndex() const;
    // The measure with the lowest staff index and, among those, the lowest system index; with a staff index only
    // measures of that staff count. Null when there is none.
    CMeasure* FindFirstItem(int staffIndex) const;
    // A new selection with the hit rectangles and the measures of this one that `other` does not hold, in this
    // selection's order; its object list is empty.
    std::unique_ptr<CSelection> Clone(const CSelection& other) const;

private:
    int m_kind = 0;
    std::vector<CLayoutRect*> m_hits; // not owned
    std::vector<CChunk*> m_objects; // not owned
    std::vector<CMeasure*> m_measures; // not owned
    CSelectionRect* m_band = nullptr; // not owned
    QRect m_bounds;
};
