/*
 * Carries out the staff dialog's values on a block of the part's grid, staves one way and systems
 * the other. It first works out the block from the clicked row and the chosen range, then applies
 * line spacing, showing or hiding, and the measure count, in that order, inside one undo step. The
 * part is laid out again only after the step has closed.
 */
#include "dialogs/properties/StaffPropertiesEdit.h"

#include <algorithm>
#include <vector>

#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

constexpr std::int32_t kStaffPropertiesStep = 44151;

bool HasEvents(const CMeasure& measure)
{
    // Chunks of other kinds do not count, so a measure that holds some chunks may still be
    // reported as having no events.
    const std::vector<CMeasureChunk*>& chunks = measure.GetChunks();
    return std::any_of(chunks.begin(), chunks.end(),
                       [](const CMeasureChunk* chunk) { return dynamic_cast<const CVerticalEventChunk*>(chunk); });
}

}  // namespace

void ApplyStaffProperties(CScoreEditor& editor, CPageStaff& staff, const CStaffPropDlg::TValues& values)
{
    CPart* part = editor.GetCurrentPart();
    CPageSystem* row = staff.GetPageSystem();
    CStaff* target = staff.GetStaff();
    // Leaves before a step is opened, so nothing is changed.
    if (!part || !row || row->IsEmpty() || !target)
        return;
    // Everything the edits need is taken now: laying the part out again replaces the rows and their staves.
    CSystemManager& grid = *part->GetSystemManager();
    const int rowFirst = row->GetFirstSystem()->GetIndex();
    const int rowLast = row->GetLastSystem()->GetIndex();
    const bool fromRow = values.applyTo == CStaffPropDlg::kSystemAndAfter || values.applyTo == CStaffPropDlg::kCurrentLine;
    // Both ends are inclusive system indexes in the grid. With a clicked row covering systems 8 to
    // 11 of 20, the current line gives 8 to 11, "System+" 8 to 19, and the other two ranges 0 to
    // 19.
    const int first = fromRow ? rowFirst : 0;
    const int last = values.applyTo == CStaffPropDlg::kCurrentLine ? rowLast : grid.GetSystemCount() - 1;
    std::vector<CStaff*> staves;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff* each = grid.GetStaff(s);
        // Staves that are not main staves are left out, even when one is the target; the measure
        // edits below then find nothing to do.
        if (each->IsMainStaff() && (values.applyTo == CStaffPropDlg::kAllStavesAllSystems || each == target))
            staves.push_back(each);
    }
    const std::int32_t spacing = staff.GetLineSpacing();
    // Visits each chosen staff over the whole range and skips places where a system has no measure
    // for it.
    auto eachMeasure = [&](auto&& edit) {
        for (CStaff* each : staves)
            for (int k = first; k <= last; ++k)
                if (CMeasure* measure = grid.GetSystem(k)->GetMeasure(each->GetIndex()))
                    edit(*measure);
    };

    COperationTransaction& transaction = editor.Transaction();
    {
        CStepScope step(transaction, kStaffPropertiesStep);
        if (values.lineSpacing && values.lineSpacingEnabled)
            eachMeasure([&](CMeasure& measure) {
                // Measures that already have the spacing are left alone, so they add no change to
                // the step.
                if (measure.GetParam(CMeasure::kStaffSpacing) != spacing)
                    measure.SetParamWithUndo(transaction, CMeasure::kStaffSpacing, spacing);
            });
        if (values.visibility && values.show) {
            // A staff shown again starts with a whole rest in each measure that it shows.
            eachMeasure([&](CMeasure& measure) {
                // Measures already visible keep their content; the default rest is meant for those
                // that were hidden and are empty.
                if (measure.IsVisible())
                    return;
                measure.ShowHideWithUndo(transaction, true);
                if (!HasEvents(measure))
                    measure.InsertDefaultRest(transaction);
            });
        } else if (values.visibility) {
            if (values.applyTo == CStaffPropDlg::kCurrentLine)
                staff.DeleteWithUndo(transaction);
            else if (values.applyTo != CStaffPropDlg::kAllStavesAllSystems)
                part->GetPageSystems().DeleteStaffWithUndo(transaction, target, first);
        }
        if (values.setMeasures)
            part->DistributeWidths(transaction, first, last, values.measures);
    }
    // After this call `staff` and `row` must no longer be used, as the layout replaces them.
    editor.RepaginateCurrentPart();
}
