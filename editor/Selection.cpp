#include "editor/Selection.h"

#include <algorithm>
#include <limits>

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "notation/DurationChunk.h"
#include "render/LayoutRect.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {

constexpr std::uint32_t kStemTag = MakeTag("stem");

template <class T> bool Holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

int SystemIndex(const CMeasure& measure)
{
    return measure.GetSystem() ? measure.GetSystem()->GetIndex() : -1;
}

int StaffIndex(const CMeasure& measure)
{
    return measure.GetStaff() ? measure.GetStaff()->GetIndex() : -1;
}

} // namespace

void CSelection::SetRect(CSelectionRect* band)
{
    m_band = band;
    if (band) {
        const HitPoint anchor = band->GetAnchor();
        const HitPoint current = band->GetCurrent();
        m_bounds = QRect(QPoint(anchor.deviceX, anchor.deviceY), QPoint(current.deviceX, current.deviceY));
    }
}

bool CSelection::IsEmpty() const
{
    return m_hits.empty() && m_objects.empty() && m_measures.empty();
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

void CSelection::CollectParents()
{
    m_measures.clear();
    for (CChunk* object : m_objects) {
        CMeasure* measure = nullptr;
        if (auto* measureChunk = dynamic_cast<CMeasureChunk*>(object); measureChunk && object->IsMeasureChunk())
            measure = measureChunk->GetMeasure();
        else if (object->GetTag() == kStemTag) {
            if (auto* stem = dynamic_cast<CDurationChunk*>(object))
                measure = stem->GetMeasure();
        }
        if (measure && !Holds(m_measures, measure))
            m_measures.push_back(measure);
    }
}

void CSelection::CollectInRect(const CSystemManager& manager)
{
    if (m_measures.empty())
        return;
    int firstSystem = std::numeric_limits<int>::max();
    int lastSystem = -1;
    int firstStaff = std::numeric_limits<int>::max();
    int lastStaff = -1;
    for (const CMeasure* measure : m_measures) {
        const int system = manager.IndexOfSystem(measure->GetSystem());
        const int staff = manager.IndexOfStaff(measure->GetStaff());
        // A measure of another part has no place in this block.
        if (system == CSystemManager::kAbsent || staff == CSystemManager::kAbsent)
            continue;
        firstSystem = std::min(firstSystem, system);
        lastSystem = std::max(lastSystem, system);
        firstStaff = std::min(firstStaff, staff);
        lastStaff = std::max(lastStaff, staff);
    }
    m_measures.clear();
    for (int s = firstStaff; s <= lastStaff; ++s) {
        const CStaff* staff = manager.GetStaff(s);
        for (int k = firstSystem; staff && k <= lastSystem; ++k) {
            if (CMeasure* measure = staff->GetMeasure(k)) {
                m_measures.push_back(measure);
                measure->SetHighlighted();
            }
        }
    }
}

void CSelection::MarkSelected()
{
    for (CChunk* object : m_objects)
        object->Select();
    for (CMeasure* measure : m_measures)
        measure->SetWholeSelected();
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

int CSelection::GetCommonValue() const
{
    if (m_objects.empty())
        return -2;
    const int voice = m_objects.front()->GetVoice();
    for (const CChunk* object : m_objects) {
        if (object->GetVoice() != voice)
            return -1;
    }
    return voice;
}

int CSelection::GetMinSystemIndex() const
{
    int index = std::numeric_limits<int>::max();
    for (const CMeasure* measure : m_measures)
        index = std::min(index, SystemIndex(*measure));
    return index;
}

int CSelection::GetMaxSystemIndex() const
{
    int index = -1;
    for (const CMeasure* measure : m_measures)
        index = std::max(index, SystemIndex(*measure));
    return index;
}

CMeasure* CSelection::FindFirstItem(int staffIndex) const
{
    CMeasure* first = nullptr;
    for (CMeasure* measure : m_measures) {
        const int staff = StaffIndex(*measure);
        if (staffIndex >= 0 && staff != staffIndex)
            continue;
        if (!first || staff < StaffIndex(*first)
            || (staff == StaffIndex(*first) && SystemIndex(*measure) < SystemIndex(*first)))
            first = measure;
    }
    return first;
}

std::unique_ptr<CSelection> CSelection::Clone(const CSelection& other) const
{
    auto copy = std::make_unique<CSelection>();
    for (CLayoutRect* rect : m_hits) {
        if (!Holds(other.m_hits, rect))
            copy->m_hits.push_back(rect);
    }
    for (CMeasure* measure : m_measures) {
        if (!Holds(other.m_measures, measure))
            copy->m_measures.push_back(measure);
    }
    return copy;
}
