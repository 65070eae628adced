/*
 * Derives measures from selected objects, widens them to a block and answers questions about the
 * result. Objects or measures are put in first; CollectParents turns the objects into measures,
 * CollectInRect replaces the measures by the whole rectangle of staves and systems around them,
 * and MarkSelected passes the outcome on to the score. The queries only read the lists, so they
 * reflect the last collection made.
 */
#include "score/SelectionSet.h"

#include <algorithm>
#include <limits>

#include "notation/DurationChunk.h"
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

// Answers -1 for a measure without a system, which therefore sorts before the others of its staff
// and pulls the minimum down to -1.
int SystemIndex(const CMeasure& measure)
{
    return measure.GetSystem() ? measure.GetSystem()->GetIndex() : -1;
}

int StaffIndex(const CMeasure& measure)
{
    return measure.GetStaff() ? measure.GetStaff()->GetIndex() : -1;
}

} // namespace

bool CSelectionSet::IsEmpty() const
{
    return m_hits.empty() && m_objects.empty() && m_measures.empty();
}

void CSelectionSet::CollectParents()
{
    m_measures.clear();
    for (CChunk* object : m_objects) {
        // Stays null for an object that is neither a measure chunk nor a stem; such an object adds
        // nothing.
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

void CSelectionSet::CollectInRect(const CSystemManager& manager)
{
    if (m_measures.empty())
        return;
    // The start values form an empty range. When every measure belongs to another part they stay
    // as they are, the loops below do not run and the list ends empty.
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
    // The bounds are known, so the list can be refilled. Measures at staff 0, system 2 and staff
    // 1, system 5 become two staves by four systems, eight cells, of which the empty ones are
    // skipped.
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

void CSelectionSet::MarkSelected()
{
    for (CChunk* object : m_objects)
        object->Select();
    for (CMeasure* measure : m_measures)
        measure->SetWholeSelected();
}

int CSelectionSet::GetCommonValue() const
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

int CSelectionSet::GetMinSystemIndex() const
{
    int index = std::numeric_limits<int>::max();
    for (const CMeasure* measure : m_measures)
        index = std::min(index, SystemIndex(*measure));
    return index;
}

int CSelectionSet::GetMaxSystemIndex() const
{
    int index = -1;
    for (const CMeasure* measure : m_measures)
        index = std::max(index, SystemIndex(*measure));
    return index;
}

CMeasure* CSelectionSet::FindFirstItem(int staffIndex) const
{
    CMeasure* first = nullptr;
    for (CMeasure* measure : m_measures) {
        const int staff = StaffIndex(*measure);
        // A negative staff index lets measures of every staff through.
        if (staffIndex >= 0 && staff != staffIndex)
            continue;
        // Strict comparisons keep the one listed earlier on a tie.
        if (!first || staff < StaffIndex(*first)
            || (staff == StaffIndex(*first) && SystemIndex(*measure) < SystemIndex(*first)))
            first = measure;
    }
    return first;
}
