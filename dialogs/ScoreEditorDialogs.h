#pragma once

#include "editor/ScoreEditorHooks.h"

// The dialogs the score editor's insertion tools ask their values in: the tempo dialog for a metronome mark and
// the Repeats dialog for an alternative ending. The program installs one at start-up.
class CScoreEditorDialogs final : public IScoreEditorDialogs {
public:
    std::optional<TTempoMarkValues> AskTempoMark() override;
    std::optional<int> AskAltEndingNumber(int current) override;

    // Installs the program's dialogs into the score editor.
    static void Install();
};
