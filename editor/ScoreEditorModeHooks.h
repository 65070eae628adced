#pragma once

#include "editor/ScoreEditorHooks.h"

// The editing code of the press hooks of the band modes, of nudge and of paste: a select band (left or right
// button), a handle dragged in nudge mode, a zoom band or zoom-out click, the band over the notes of a new
// spanning mark with the marks made at its release, and the paste clicks on a barline, a vertical event or a point of a staff. A hook it does not serve goes to the next hooks (not owned, may be
// null), so the editing code of other tools can stand behind it. The program installs one at start-up.
class CScoreEditorModeHooks : public IScoreEditorHooks {
public:
    explicit CScoreEditorModeHooks(IScoreEditorHooks* next = nullptr) : m_next(next) {}
    void SetNext(IScoreEditorHooks* next) { m_next = next; }
    bool Run(CScoreEditor& editor, const TEditorHookCall& call) override;

private:
    IScoreEditorHooks* m_next; // not owned
};
