#pragma once

#include <cstdint>

#include "editor/ScoreEditorProperties.h"

class QDialog;

// The property dialogs of notation objects that a click in the score editor's properties mode opens: each is
// filled from the clicked object, run, and on OK its result changes the object (or every object of its kind) as
// one named undo step, and keeps a program-wide default when asked. Objects whose dialog is not here answer false
// and the press goes on as without one.
class CNotationPropertyBodies : public IPropertyBodies {
public:
    bool EditObject(CScoreEditor& editor, std::uint32_t tag, CLayoutRect& hot) override;
    bool EditStaff(CScoreEditor& editor, CPageStaff& staff) override;

    // Installs the program's bodies into the score editor.
    static void Install();

protected:
    // Runs a dialog; true for OK. Tests answer in its place.
    virtual bool Run(QDialog& dialog);
};
