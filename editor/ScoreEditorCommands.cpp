// The menu editing commands of the score editor on the selection: beaming, the stem and voice commands, deleting,
// automatic beaming and spacing of the selected measures and moving the selected stems a step. Each is one undo
// step of its name; those that act on a selection record nothing without one.

#include "editor/ScoreEditor.h"

#include "editor/SelectionRect.h"
#include "editor/StepScope.h"
#include "platform/Ui.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kBeamNotesStep = 44016;
constexpr std::int32_t kFlipStemsStep = 44092;
constexpr std::int32_t kSplitVoicesStep = 44099;
constexpr std::int32_t kAlignmentStep = 44136;
constexpr std::int32_t kSwapStemsStep = 44155;
constexpr std::int32_t kHalfBeamStep = 44197;
constexpr std::int32_t kDeleteArticulationsStep = 44199;
constexpr std::int32_t kDefaultVoicesStep = 44100;
constexpr std::int32_t kDeleteSelectionStep = 44043;
constexpr std::int32_t kAutoBeamsStep = 44194;
constexpr std::int32_t kAutoSpaceStep = 44195;
constexpr std::int32_t kShapeAndPositionStep = 44090;
// "Please select measures first."
constexpr unsigned kSelectMeasuresFirst = 44196;

// Whether some part of the score has a whole-selected measure.
bool HasSelectedMeasures(const CScore& score)
{
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k) {
            if (grid->GetSystem(k)->HasWholeSelectedMeasure())
                return true;
        }
    }
    return false;
}


// Automatic beaming or spacing: one step over the selected measures of every part, then the layout again; without
// selected measures the user is told to select some first. False when nothing ran.
bool RunOnSelectedMeasures(CScoreEditor& editor, std::int32_t stepName,
                           bool (CSystemManager::*pass)(COperationTransaction&))
{
    editor.ValidateIfStale();
    CScore* score = editor.GetScore();
    COperationTransaction* transaction = editor.GetTransaction();
    if (!score || !transaction)
        return false;
    if (!HasSelectedMeasures(*score)) {
        platform::MessageBox(kSelectMeasuresFirst, platform::Buttons::Ok, platform::Icon::Information);
        return false;
    }
    {
        CStepScope step(*transaction, stepName);
        for (int p = 0; p < score->GetPartCount(); ++p)
            (score->GetPart(p)->GetSystemManager()->*pass)(*transaction);
    }
    score->Repaginate();
    score->Repaginate();
    return true;
}

} // namespace

void CScoreEditor::BeamSelection()
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return;
    {
        CStepScope step(Transaction(), kBeamNotesStep);
        m_part->BeamSelectedNotes(Transaction());
    }
    ForgetSelection();
    RepaginateCurrentPart();
}

bool CScoreEditor::FlipSelectedStems()
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return false;
    bool flipped = false;
    {
        CStepScope step(Transaction(), kFlipStemsStep);
        flipped = m_part->FlipSelectedStems(Transaction());
        if (flipped)
            RefreshVerticalEvents();
    }
    ForgetSelection();
    RepaginateCurrentPart();
    return flipped;
}

void CScoreEditor::EditSelectionInPart(std::int32_t stepName, void (CPart::*edit)(COperationTransaction&))
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return;
    {
        CStepScope step(Transaction(), stepName);
        (m_part->*edit)(Transaction());
    }
    ForgetSelection();
}

void CScoreEditor::SplitSelectedVoices()
{
    EditSelectionInPart(kSplitVoicesStep, &CPart::SplitSelectedStems);
}

void CScoreEditor::AlignSelectedStems()
{
    EditSelectionInPart(kAlignmentStep, &CPart::AlignSelectedEvents);
}

void CScoreEditor::SwapSelectedStems()
{
    EditSelectionInPart(kSwapStemsStep, &CPart::SwapSelectedStems);
}

void CScoreEditor::FlipSelectedHalfBeams()
{
    EditSelectionInPart(kHalfBeamStep, &CPart::SetHalfBeamDirection);
}

void CScoreEditor::DeleteSelectedArticulations()
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return;
    CStepScope step(Transaction(), kDeleteArticulationsStep);
    m_part->DeleteSelectedArticulations(Transaction());
}

void CScoreEditor::SetDefaultVoices()
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return;
    {
        CStepScope step(Transaction(), kDefaultVoicesStep);
        m_part->ResetSelectedVoices(Transaction());
        RefreshVerticalEvents();
    }
    CommitSelection(true, true);
}

void CScoreEditor::DeleteSelection()
{
    ValidateIfStale();
    if (!m_score || !HasSelection())
        return;
    DeleteSelected();
}

void CScoreEditor::DeleteSelected()
{
    {
        CStepScope step(Transaction(), kDeleteSelectionStep);
        for (int p = 0; p < m_score->GetPartCount(); ++p)
            m_score->GetPart(p)->DeleteSelection(Transaction());
    }
    // The deleted objects are gone: the selection that named them goes with them.
    ForgetSelection();
    RepaginateCurrentPart();
}

void CScoreEditor::ForgetSelection()
{
    m_selection.reset();
    m_pendingSelection.reset();
    SetRubberBand(nullptr);
}

bool CScoreEditor::ApplyAutoBeaming()
{
    return RunOnSelectedMeasures(*this, kAutoBeamsStep, &CSystemManager::RebeamSelectedMeasuresWithUndo);
}

bool CScoreEditor::ApplyAutoSpacing()
{
    return RunOnSelectedMeasures(*this, kAutoSpaceStep, &CSystemManager::RelayoutSelectedSystemsWithUndo);
}

void CScoreEditor::ShiftSelection(int delta, int staves)
{
    ValidateIfStale();
    if (!m_part || !HasSelection())
        return;
    {
        CStepScope step(Transaction(), kShapeAndPositionStep);
        m_part->ShiftSelectedWithUndo(Transaction(), delta, staves);
    }
    RepaginateCurrentPart();
}
