// The "Graphical Controller" commands of the Playback menu: the style the controller is drawn in (Invisible,
// Background, Filled View, Line View), which controller is shown (Velocity, Tempo), and the score-wide reset and
// normalisation of the note velocities and of the tempo marks.

#include <QApplication>

#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"

namespace {

// Turns the controller menu commands into calls on the score editor. Both entry points filter the
// command number first, so a foreign one is answered with false and left to the caller, and an
// image pane hands its commands to the peer pane. The command side changes the drawing style or
// the shown controller and updates the views, or runs a score-wide reset or normalisation under a
// wait cursor. The update side reads its enabled and checked states back from the same editor.
constexpr unsigned kInvisibleCommand = 32980;
constexpr unsigned kLineViewCommand = 32983;
constexpr unsigned kVelocityCommand = 32988;
constexpr unsigned kTempoCommand = 32989;
constexpr unsigned kResetVelocityCommand = 32991;
constexpr unsigned kResetTempoCommand = 32992;
constexpr unsigned kFirstNormalizeVelocity = 33140;
constexpr unsigned kLastNormalizeVelocity = 33143;
constexpr unsigned kFirstNormalizeTempo = 33144;
constexpr unsigned kLastNormalizeTempo = 33147;

bool IsControllerCommand(unsigned id)
{
    // The two normalise groups are tested as one range because 33140 to 33143 and 33144 to 33147
    // adjoin. Moving either group means changing this test.
    return (id >= kInvisibleCommand && id <= kLineViewCommand) || id == kVelocityCommand || id == kTempoCommand ||
           id == kResetVelocityCommand || id == kResetTempoCommand ||
           (id >= kFirstNormalizeVelocity && id <= kLastNormalizeTempo);
}

// Normalise by 20, 40, 60 or 80 %: the factor 0.2 to 0.8 from the command's place in its group of four.
double NormalizeFactor(unsigned id, unsigned first)
{
    // The place counts from 1: 33142 in the velocity group gives (33142 - 33140 + 1) * 0.2 = 0.6.
    return static_cast<double>(id - first + 1) * 0.2;
}

// The wait cursor while a score-wide change runs on the user-interface thread.
class CWaitCursorScope {
public:
    CWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursorScope() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each set needs exactly one restore; a copied scope would
    // restore twice.
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};

}  // namespace

bool CParlivento4View::OnControllerCommand(unsigned id)
{
    if (!IsControllerCommand(id))
        return false;
    // The peer gets the command through its full OnCommand, busy test included. An image pane
    // without a peer goes on with its own editor.
    if (IsImagePane())
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            return peer->OnCommand(id);
    if (!m_editor)
        return false;
    if (id >= kInvisibleCommand && id <= kLineViewCommand) {
        const int style = static_cast<int>(id - kInvisibleCommand);
        // Choosing the style already in use redraws nothing but still counts as handled.
        if (style != m_editor->GetControllerDisplay()) {
            m_editor->SetControllerDisplay(style);
            m_editor->SyncControllerEditing();
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        }
        return true;
    }
    if (id == kVelocityCommand || id == kTempoCommand) {
        m_editor->ToggleController(id == kVelocityCommand ? CScoreEditor::kVelocityController
                                                          : CScoreEditor::kTempoController);
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        RefreshToolCursor(false);
        return true;
    }
    CWaitCursorScope wait;
    // With the styles, the controller choice and both resets ruled out, only 33140 to 33147
    // remain, so one comparison separates velocity from tempo.
    if (id == kResetVelocityCommand)
        m_editor->ResetControllers();
    else if (id == kResetTempoCommand)
        m_editor->ResetTempo();
    else if (id <= kLastNormalizeVelocity)
        m_editor->NormalizeControllers(NormalizeFactor(id, kFirstNormalizeVelocity));
    else
        m_editor->NormalizeTempo(NormalizeFactor(id, kFirstNormalizeTempo));
    return true;
}

bool CParlivento4View::OnUpdateControllerCommand(unsigned id, platform::CmdUI& ui)
{
    if (!IsControllerCommand(id))
        return false;
    if (IsImagePane())
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            return peer->OnUpdateCommand(id, ui);
    ui.enabled = m_editor != nullptr && m_editor->GetScore() != nullptr;
    // Without an editor the command is still ours: it is reported as handled and disabled.
    if (!m_editor)
        return true;
    if (id >= kInvisibleCommand && id <= kLineViewCommand) {
        ui.checked = m_editor->GetControllerDisplay() == static_cast<int>(id - kInvisibleCommand);
    } else if (id == kVelocityCommand || id == kTempoCommand) {
        ui.checked = id == kVelocityCommand ? m_editor->ShowsVelocityView() : m_editor->ShowsTempoView();
        m_editor->SyncControllerEditing();
    }
    return true;
}
