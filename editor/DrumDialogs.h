#pragma once

#include <optional>

#include "core/drums/DrumPatternList.h"
#include "score/DrumSet.h"

class CPart;
class CScore;
class CScoreEditor;
class QWidget;

// The drum track and the part that plays it, as the Automatic Drum Track dialog leaves them.
struct TDrumTrackChoice {
    CDrumPatternList track;
    CPart* part = nullptr;  // not owned: a part of the score, or none
};

// The dialogs of the score's drum set and automatic drum track. The program installs them (SetDrumDialogs);
// without them the two commands stay off. An answer of nothing is Cancel.
class IDrumDialogs {
public:
    virtual ~IDrumDialogs() = default;
    virtual std::optional<CDrumSet> EditDrumSet(const CDrumSet& shown, QWidget* parent) = 0;
    // Edits a copy of the score's drum track; the score itself is not changed.
    virtual std::optional<TDrumTrackChoice> EditDrumTrack(CScore& score, QWidget* parent) = 0;
};

namespace ScoreDrums {

void SetDrumDialogs(IDrumDialogs* dialogs);
IDrumDialogs* GetDrumDialogs();

// "Drum Set" (32789): the dialog on a copy of the score's drum set; OK records "Change Drum Set". True when a
// step was recorded.
bool EditDrumSet(CScoreEditor& editor, QWidget* parent);
// "Automatic Drum Track" (33174): the dialog on a copy of the score's drum track; OK records "Change automatic
// drum track pattern" with the track and the drum part. True when a step was recorded.
bool EditDrumTrack(CScoreEditor& editor, QWidget* parent);

}  // namespace ScoreDrums
