// Systems that leave staves out: a page's system of fewer staves than its fullest one shows the staves of the
// fullest one that match its own, by the clefs read at the line's start and by how the staves are joined.

#include <cstddef>
#include <vector>

#include "recogbuild/RecogBuilder.h"
#include "recognition/StaveTable.h"
#include "score/Measure.h"
#include "score/StaffAlignment.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

// The signs of the stave behind a page entry: its start clef and the joins the system grouping, the barlines and
// the brace finder saw at it.
TStaffSigns EntrySigns(const TStaveRecord& stave, int clef)
{
    TStaffSigns signs;
    signs.clef = clef;
    const auto join = [&signs](std::int32_t word, std::uint32_t down, std::uint32_t up) {
        if (word & 4)
            signs.links |= down;
        if (word & 8)
            signs.links |= up;
    };
    join(stave.systemWork1, TStaffSigns::kBarlineDown, TStaffSigns::kBarlineUp);
    join(stave.braceLinkFlags, TStaffSigns::kBracketDown, TStaffSigns::kBracketUp);
    join(stave.braceCurveFlags, TStaffSigns::kBraceDown, TStaffSigns::kBraceUp);
    return signs;
}

}  // namespace

void CRecogBuilder::ArrangeStaves(const TStaveTable& table, const std::vector<int>& startClefs)
{
    if (!m_part || m_groups.GetCount() != static_cast<int>(m_systems.size()))
        return;
    CSystemManager& grid = Grid();
    int full = 0;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        full += grid.GetStaff(s)->IsMainStaff() ? 1 : 0;
    // The signs of every system's staves; a page with ossia staves keeps its placement.
    std::vector<std::vector<TStaffSigns>> systems;
    int reference = -1;
    int entryNumber = 0;
    for (int g = 0; g < m_groups.GetCount(); ++g) {
        const CStaveGroup& group = *m_groups.GetGroup(g);
        std::vector<TStaffSigns>& signs = systems.emplace_back();
        for (int i = 0; i < group.GetCount(); ++i, ++entryNumber) {
            const TStaveEntry& entry = *group.GetEntry(i);
            if (entry.ossia || entry.staveNumber < 0 || entry.staveNumber >= table.count)
                return;
            const int clef = entryNumber < static_cast<int>(startClefs.size())
                                 ? startClefs[static_cast<std::size_t>(entryNumber)]
                                 : 0;
            signs.push_back(EntrySigns(table.records[static_cast<std::size_t>(entry.staveNumber)], clef & 0x0F));
        }
        if (reference < 0 && group.GetCount() == full)
            reference = g;
    }
    if (reference < 0)
        return;
    bool moved = false;
    entryNumber = 0;
    for (int g = 0; g < static_cast<int>(systems.size()); ++g) {
        const std::vector<TStaffSigns>& shown = systems[static_cast<std::size_t>(g)];
        const int count = static_cast<int>(shown.size());
        if (count >= full || count == 0)
            continue;
        // The placement made when the system was built: its visible main staves.
        std::vector<int> placed;
        const CSystem* first = m_systems[static_cast<std::size_t>(g)];
        for (int s = 0, main = 0; s < grid.GetStaffCount(); ++s) {
            if (!grid.GetStaff(s)->IsMainStaff())
                continue;
            const CMeasure* measure = first->GetMeasure(s);
            if (measure && measure->IsVisible())
                placed.push_back(main);
            ++main;
        }
        if (static_cast<int>(placed.size()) != count)
            continue;
        const std::vector<int> placement = AlignStaves(shown, systems[static_cast<std::size_t>(reference)], placed);
        if (placement.empty() || placement == placed)
            continue;
        ShowStaves(g, placement);
        // The staves now shown take the joins of the stave records they stand for; a hidden one those of the next
        // shown, as when the system was built.
        std::vector<CStaff*> mainStaves;
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            if (grid.GetStaff(s)->IsMainStaff())
                mainStaves.push_back(grid.GetStaff(s));
        }
        const CStaveGroup& group = *m_groups.GetGroup(g);
        for (int j = 0, i = 0; j < full && i < count; ++j) {
            const TStaveRecord& stave = table.records[static_cast<std::size_t>(group.GetEntry(i)->staveNumber)];
            CStaff* staff = mainStaves[static_cast<std::size_t>(j)];
            staff->SetConnectionFlags(RecogStaffConnectionFlags(staff->GetConnectionFlags(), stave));
            if (placement[static_cast<std::size_t>(i)] == j)
                ++i;
        }
        moved = true;
    }
    if (moved)
        SetVerticalSpacing();
}

void CRecogBuilder::ShowStaves(int g, const std::vector<int>& shown)
{
    CSystemManager& grid = Grid();
    std::vector<CStaff*> mainStaves;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        if (grid.GetStaff(s)->IsMainStaff())
            mainStaves.push_back(grid.GetStaff(s));
    }
    const int begin = m_systems[static_cast<std::size_t>(g)]->GetIndex();
    const int end = g + 1 < static_cast<int>(m_systems.size()) ? m_systems[static_cast<std::size_t>(g) + 1]->GetIndex()
                                                                 : grid.GetSystemCount();
    for (int k = begin; k < end; ++k) {
        CSystem* column = grid.GetSystem(k);
        // What the visible measures carry from the page, in staff order.
        struct TCarried {
            CChunkRef ref;
            std::int32_t params[3];
        };
        std::vector<TCarried> carried;
        std::vector<CMeasure*> measures;
        for (CStaff* staff : mainStaves) {
            CMeasure* measure = column->GetMeasure(staff->GetIndex());
            measures.push_back(measure);
            if (measure && measure->IsVisible())
                carried.push_back({measure->GetChunkRef(),
                                   {measure->GetParam(CMeasure::kSpaceAbove), measure->GetParam(CMeasure::kSpaceBelow),
                                    measure->GetParam(CMeasure::kStaffSpacing)}});
        }
        if (carried.size() != shown.size())
            continue;
        for (CMeasure* measure : measures) {
            if (measure)
                measure->SetVisible(false);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            CMeasure* measure = measures[static_cast<std::size_t>(shown[i])];
            if (!measure)
                continue;
            measure->SetVisible(true);
            measure->SetChunkRef(carried[i].ref);
            for (int p = 0; p < 3; ++p)
                measure->SetParam(p, carried[i].params[p]);
        }
        // A hidden measure takes the rectangle of the next visible one, as when the system was built.
        const CChunkRef* next = nullptr;
        for (std::size_t m = measures.size(); m-- > 0;) {
            CMeasure* measure = measures[m];
            if (!measure)
                continue;
            if (measure->IsVisible())
                next = &measure->GetChunkRef();
            else if (next)
                measure->SetChunkRef(*next);
        }
    }
}
