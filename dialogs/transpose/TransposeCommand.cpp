/*
 * Runs the Transpose command from the editor's state to the changed score. RunTranspose collects
 * the limits and the starting key and clef, fills the dialog with them, and after OK turns the two
 * pages into a list of measures and a run description for the engine. The engine works between
 * Begin and End of one transaction, and the editor is synchronised afterwards. Staves and measures
 * are counted from 0 in the score but from 1 in the dialog, where part and voice choice 0 means
 * all of them.
 */
#include "dialogs/transpose/TransposeCommand.h"

#include <algorithm>

#include "dialogs/transpose/TransposeDialog.h"
#include "editor/ScoreEditor.h"
#include "editor/Selection.h"
#include "editor/transpose/TransposeEngine.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "platform/Ui.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr int kTransposeStep = 44184;
constexpr unsigned kFailedText = 24744;

// The key as one signed number: sharps count up and flats down, so three flats give -3 and a
// measure without a signature gives 0.
int KeyOf(const CMeasure& measure)
{
    const CKeySignatureChunk* key = measure.GetKeySignature();
    if (!key)
        return 0;
    return key->IsFlats() ? -static_cast<int>(key->GetCount()) : static_cast<int>(key->GetCount());
}

// The clef in force where the measure's first chunk stands.
int ClefOf(const CMeasure& measure)
{
    const CClefChunk* clef = measure.FindClefAtStart();
    if (!clef)
        clef = measure.GetStartClef();
    // Type 0 and a missing clef both fall back to 1, so the result is never 0.
    return clef && clef->GetType() != 0 ? clef->GetType() : 1;
}

// Where the transposition starts: the selection's first measure, else the first shown measure of the current
// staff row's staff (or of the part).
const CMeasure* StartMeasure(CScoreEditor& editor, const CSelection* selection, const CSystemManager& manager)
{
    if (selection)
        if (const CMeasure* first = selection->FindFirstItem(-1))
            return first;
    const CPageStaff* row = editor.GetCurrentPageStaff();
    const CStaff* staff = row ? row->GetStaff() : nullptr;
    // Without a current staff row the search runs on the first staff; std::max below does the same
    // for a negative index.
    const int staffIndex = staff ? manager.IndexOfStaff(staff) : 0;
    for (int c = 0; c < manager.GetSystemCount(); ++c)
        if (const CMeasure* measure = manager.GetSystem(c)->GetMeasure(std::max(staffIndex, 0)))
            if (measure->IsVisible())
                return measure;
    return nullptr;
}

}  // namespace

// Staves form the outer loop, so the result holds one staff's measures from left to right before
// the next staff begins. The bounds are clamped to the existing systems; a first beyond the last
// leaves the list empty, and places without a measure are skipped.
std::vector<CMeasure*> MeasuresOfRange(const CSystemManager& manager, int first, int last, int staff)
{
    std::vector<CMeasure*> measures;
    first = std::max(first, 0);
    last = std::min(last, manager.GetSystemCount() - 1);
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        if (staff >= 0 && s != staff)
            continue;
        for (int c = first; c <= last; ++c)
            if (CMeasure* measure = manager.GetSystem(c)->GetMeasure(s))
                measures.push_back(measure);
    }
    return measures;
}

bool RunTranspose(CScoreEditor& editor, CParlivento4Doc& document, QWidget* parent)
{
    CPart* part = editor.GetCurrentPart();
    COperationTransaction* transaction = editor.GetTransaction();
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    if (!manager || !transaction || manager->GetSystemCount() == 0)
        return false;
    CTransposeSettings settings;
    settings.Load();
    CSelection* selection = editor.GetSelection();
    if (selection && selection->IsEmpty())
        selection = nullptr;
    // CollectParents has to run before the selection's measures and system indices are read below.
    if (selection)
        selection->CollectParents();
    // A selection that yields no measures counts as none, so the dialog does not offer it as a
    // range.
    if (selection && selection->GetMeasures().empty())
        selection = nullptr;

    TTransposeLimitsInput limits;
    limits.measureCount = manager->GetSystemCount();
    limits.hasSelection = selection != nullptr;
    if (selection) {
        limits.selectionFirst = selection->GetMinSystemIndex() + 1;
        limits.selectionLast = selection->GetMaxSystemIndex() + 1;
    }
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        const std::string name = manager->GetStaff(s)->GetName();
        limits.staffNames.push_back(name.empty() ? QStringLiteral("Staff %1").arg(s + 1) : QString::fromStdString(name));
    }
    const CPageStaff* row = editor.GetCurrentPageStaff();
    limits.currentStaff = row && row->GetStaff() ? manager->IndexOfStaff(row->GetStaff()) : -1;

    CTransposeDialog dialog(limits, parent);
    CTransposeTypePage& type = dialog.TypePage();
    // ToPage comes before InitFromStart, which uses the type set here to pick the part choice.
    type.ToPage(settings);
    const CMeasure* start = StartMeasure(editor, selection, *manager);
    type.InitFromStart(start ? KeyOf(*start) : 0, start ? ClefOf(*start) : 1);
    // Read back from the page before exec, these are the starting values after clamping; once the
    // user has moved the bar they could no longer be had from GetKey and GetClef.
    const int oldKey = type.GetKey();
    const int oldClef = type.GetClef();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    type.FromPage(settings);
    settings.Save();

    const CTransposeRangePage& range = dialog.RangePage();
    // Choice 0, all parts, becomes -1, which MeasuresOfRange takes as every staff; choice 3
    // becomes staff index 2.
    const int staff = range.GetPartChoice() - 1;
    std::vector<CMeasure*> measures;
    switch (range.GetRange()) {
    case CTransposeRangePage::kSelectedArea:
        measures = selection ? selection->GetMeasures() : std::vector<CMeasure*>{};
        // Puts the selected measures into the same order as MeasuresOfRange gives: by staff, then
        // by system. A measure without a staff sorts as staff 0.
        std::stable_sort(measures.begin(), measures.end(), [](const CMeasure* a, const CMeasure* b) {
            const int sa = a->GetStaff() ? a->GetStaff()->GetIndex() : 0;
            const int sb = b->GetStaff() ? b->GetStaff()->GetIndex() : 0;
            return sa != sb ? sa < sb : a->GetSystem()->GetIndex() < b->GetSystem()->GetIndex();
        });
        break;
    case CTransposeRangePage::kMeasureRange:
        measures = MeasuresOfRange(*manager, range.GetFirst() - 1, range.GetLast() - 1, staff);
        break;
    default:
        measures = MeasuresOfRange(*manager, 0, manager->GetSystemCount() - 1, staff);
        break;
    }
    if (measures.empty())
        return false;

    TTransposeRun run;
    run.type = settings.type;
    run.strategy = settings.strategy;
    run.oldKey = oldKey;
    // Only a key change has a new key; the other types pass the old one twice.
    run.newKey = settings.type == transpose::kChangeKey ? type.GetKey() : oldKey;
    run.oldClef = oldClef;
    run.voice = range.GetVoiceChoice() - 1;
    run.adjustStems = settings.adjustStems;
    run.moveRests = settings.moveRests;
    run.transposeSymbols = settings.transposeSymbols;
    CTransposeEngine engine(measures, run);
    int amount = 0;
    int direction = settings.direction;
    // The meaning of the two arguments depends on the type. A clef change passes the new clef as
    // amount and the octaves in place of the direction. A key change passes the difference of the
    // signed keys, so going from two sharps to three flats gives -3 - 2 = -5. A pitch change
    // passes the semitones.
    if (settings.type == transpose::kChangeClef) {
        amount = type.GetClef();
        direction = settings.octaves;
    } else if (settings.type == transpose::kChangeKey) {
        amount = type.GetKey() - oldKey;
    } else {
        amount = settings.semitones;
    }
    document.SetBusy(true);
    transaction->Begin(kTransposeStep);
    engine.Transpose(*transaction, amount, direction, settings.askNewChord);
    transaction->End();
    document.SetBusy(false);
    editor.SyncWithScore();
    // The message comes after the transaction is closed and the busy state is off; the result is
    // still true, as the run took place.
    if (engine.Failed())
        platform::MessageBox(kFailedText, platform::Buttons::Ok, platform::Icon::Warning);
    return true;
}
