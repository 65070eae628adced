/*
 * Works on the hit rectangles and measures of a selection: FilterByTool turns hits into notation
 * objects, DrawHighlight marks hits and measures, and Clone subtracts another selection. The
 * object list does not follow by itself, so FilterByTool must run again after the hits or the tool
 * change. Null hits are skipped when filtering and drawing.
 */
#include "editor/Selection.h"

#include <algorithm>

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "render/LayoutRect.h"
#include "score/Chunk.h"
#include "score/Measure.h"

void CSelection::SetRect(CSelectionRect* band)
{
    m_band = band;
    // Unbinding with null keeps the bounds of the last band.
    if (band) {
        const HitPoint anchor = band->GetAnchor();
        const HitPoint current = band->GetCurrent();
        // QRect counts both corners as inside: x from 10 to 40 gives width 31, and a drag to the
        // left gives a width of zero or less.
        m_bounds = QRect(QPoint(anchor.deviceX, anchor.deviceY), QPoint(current.deviceX, current.deviceY));
    }
}

void CSelection::FilterByTool(const CPaletteSet& palette)
{
    m_objects.clear();
    const std::uint32_t mode = palette.GetMode() & EditMode::kExclusive;
    const int tool = palette.GetSelectedTool();
    for (CLayoutRect* rect : m_hits) {
        if (!rect || !rect->chunk || !rect->AcceptsTool(mode, tool, 0))
            continue;
        // Only notation objects take part in a selection; the layout knows its objects through their interface.
        if (auto* chunk = dynamic_cast<CChunk*>(rect->chunk))
            m_objects.push_back(chunk);
    }
}

void CSelection::DrawHighlight(ISelectionHighlighter& editor, bool on)
{
    for (CLayoutRect* rect : m_hits) {
        if (rect)
            editor.DrawElementMarker(*rect, on);
    }
    for (CMeasure* measure : m_measures)
        editor.DrawMeasureMarker(*measure, on);
}

std::unique_ptr<CSelection> CSelection::Clone(const CSelection& other) const
{
    auto copy = std::make_unique<CSelection>();
    for (CLayoutRect* rect : m_hits) {
        if (std::find(other.m_hits.begin(), other.m_hits.end(), rect) == other.m_hits.end())
            copy->m_hits.push_back(rect);
    }
    for (CMeasure* measure : m_measures) {
        if (std::find(other.m_measures.begin(), other.m_measures.end(), measure) == other.m_measures.end())
            copy->m_measures.push_back(measure);
    }
    return copy;
}
