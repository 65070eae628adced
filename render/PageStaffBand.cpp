// The rubber band over a staff row, a row of music and all rows of a part: which measures and which drawn objects
// it meets. The band's corners are read in the row's own units (x from the row's origin, y as position words of
// the row's staff), so that rectangles and band compare as the hit tests do.

#include <algorithm>
#include <cmath>

#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RubberBand.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/SelectionSet.h"
#include "score/System.h"

namespace {

// The staff box of a measure: from the bottom line (step 0x8000 of the own staff) to the fifth line, as position
// words.
constexpr std::int32_t kBottomLineWord = 0x8800000;
constexpr std::int32_t kTopLineWord = 0x8800800;
// Half spaces a device y may lie from the staff before it is held: step codes are 16 bits and wrap, so a corner
// far away on another row or page would otherwise read as a step next to the staff.
constexpr double kMaxHalfSpaces = 32000.0;

// The band in the row's units, or false when the row is not placed on the painter.
bool BandInRow(const CPageStaff& row, CScorePainter& painter, const TRubberBand& band, CLayoutRect& out)
{
    const CPainterStaff* geometry = painter.FindStaffGeometry(&row);
    if (!geometry)
        return false;
    painter.SelectStaff(&row);
    const double half = std::max(1.0, geometry->spacing * 0.5);
    const double reach = kMaxHalfSpaces * half;
    auto word = [&](std::int32_t deviceY) {
        const double held = std::clamp(static_cast<double>(deviceY), geometry->top - reach, geometry->top + reach);
        return painter.PositionToStaffStep(static_cast<std::int32_t>(held), false, 0) << 8;
    };
    const std::int32_t xa = band.anchor.x - row.GetOriginX();
    const std::int32_t xb = band.current.x - row.GetOriginX();
    const std::int32_t ya = word(band.anchor.zoomedY);
    const std::int32_t yb = word(band.current.zoomedY);
    out.x1 = std::min(xa, xb);
    out.x2 = std::max(xa, xb);
    out.y1 = std::min(ya, yb);
    out.y2 = std::max(ya, yb);
    return true;
}

} // namespace

void CPageStaff::CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter,
                                       const TRubberBand& band) const
{
    CLayoutRect area;
    if (!BandInRow(*this, painter, band, area))
        return;
    std::int32_t left = 0;
    for (CMeasure* measure : m_measures) {
        const std::int32_t width = measure->GetSystem() ? measure->GetSystem()->GetLaidOutWidth() : 0;
        CLayoutRect box;
        box.x1 = left;
        box.x2 = left + width;
        box.y1 = kBottomLineWord;
        box.y2 = kTopLineWord;
        if (box.Overlaps(area))
            selection.AddMeasure(measure);
        left += width;
    }
}

void CPageStaff::SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                              std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra)
{
    CLayoutRect area;
    if (!m_rectPool || !BandInRow(*this, painter, band, area))
        return;
    for (const std::int32_t index : m_mainRects) {
        CLayoutRect& rect = (*m_rectPool)[index];
        if (rect.IsFree() || !rect.chunk || !rect.Overlaps(area))
            continue;
        if (rect.AcceptsTool(modeFlags, toolId, extra))
            selection.AddObject(&rect);
    }
}

void CPageSystem::CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter,
                                        const TRubberBand& band) const
{
    for (const CPageStaff* staff : m_staves)
        staff->CollectMeasuresInBand(selection, painter, band);
}

void CPageSystem::SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                               std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra)
{
    for (CPageStaff* staff : m_staves)
        staff->SelectInBand(selection, painter, band, modeFlags, toolId, extra);
}

void CPageSystemList::CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter,
                                            const TRubberBand& band) const
{
    for (const CPageSystem* row : m_rows)
        row->CollectMeasuresInBand(selection, painter, band);
}

void CPageSystemList::SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                                   std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra)
{
    for (CPageSystem* row : m_rows)
        row->SelectInBand(selection, painter, band, modeFlags, toolId, extra);
}
