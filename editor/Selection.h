#pragma once

#include <memory>

#include <QRect>

#include "score/SelectionSet.h"

class CLayoutRect;
class CMeasure;
class CPaletteSet;
class CSelectionRect;

// What drawing a selection's highlight needs of the editor: the marker of one layout rectangle and the selection
// marker of one measure, each drawn on or off. The score editor implements it.
class ISelectionHighlighter {
public:
    virtual ~ISelectionHighlighter() = default;
    virtual void DrawElementMarker(CLayoutRect& rect, bool on) = 0;
    virtual void DrawMeasureMarker(CMeasure& measure, bool on) = 0;
};

// The score editor's selection: a selection set (CSelectionSet) made by a rubber band, with who made it, the band
// and its bounds, the tool filter and the highlight. The editor owns it; the band is not owned.
class CSelection : public CSelectionSet {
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

    // Rebuilds the object list: the object of every hit rectangle that accepts the palette's selected tool under
    // the exclusive edit-mode bits.
    void FilterByTool(const CPaletteSet& palette);
    void DrawHighlight(ISelectionHighlighter& editor, bool on);
    // A new selection with the hit rectangles and the measures of this one that `other` does not hold, in this
    // selection's order; its object list is empty.
    std::unique_ptr<CSelection> Clone(const CSelection& other) const;

private:
    int m_kind = 0;
    CSelectionRect* m_band = nullptr; // not owned
    QRect m_bounds;
};
