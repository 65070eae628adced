#pragma once

#include "editor/DrumDialogs.h"
#include "editor/ScoreEditorHooks.h"
#include "editor/ScoreEditorProperties.h"

// The dialogs the score editor's insertion tools ask their values in: the tempo dialog for a metronome mark and
// the Repeats dialog for an alternative ending; and, for a metronome mark clicked in Properties mode, the tempo
// dialog showing its values; for an expression, the Expression dialog; for the text being typed, the Text Styles
// dialog;
// the Drum Set and Automatic Drum Track dialogs. The program installs one at start-up.
class CScoreEditorDialogs final : public IScoreEditorDialogs, public IPropertyDialogs, public IDrumDialogs {
public:
    std::optional<TTempoMarkValues> AskTempoMark() override;
    std::optional<int> AskAltEndingNumber(int current) override;
    std::optional<TTempoMarkValues> EditTempoMark(const TTempoMarkValues& shown) override;
    std::optional<std::string> EditExpressionText(const std::string& text) override;
    std::optional<int> AskTextStyle(CScore& score, COperationTransaction& transaction, int current, bool lyric) override;
    std::optional<CDrumSet> EditDrumSet(const CDrumSet& shown, QWidget* parent) override;
    std::optional<TDrumTrackChoice> EditDrumTrack(CScore& score, QWidget* parent) override;

    // Installs the program's dialogs into the score editor.
    static void Install();
};
