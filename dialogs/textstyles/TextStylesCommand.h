#pragma once

#include <vector>

class CETextStyleMgr;
class COperationTransaction;
class CScore;
class CTextStylesDlg;
class QWidget;

// Runs the Text Styles dialog on a copy of a score's style set and records what it did as one undoable step
// "Change text styles": the texts of removed styles take the default style, the score's set is replaced, and the
// selected texts take the chosen style. The score and the transaction are the caller's.
class CTextStylesCommand {
public:
    CTextStylesCommand(CScore& score, COperationTransaction& transaction);
    virtual ~CTextStylesCommand() = default;

    // The chosen style's index, or -1 when the dialog was cancelled (the score is then untouched). In restricted
    // mode the style list and the buttons that make or remove styles are off.
    int Run(int initialStyle, bool restricted, QWidget* parent = nullptr);
    // Records the step for a set the dialog left as `styles`, the removed source indices and the chosen index.
    void Apply(const CETextStyleMgr& styles, const std::vector<int>& removed, int chosen);

protected:
    // Runs the dialog; its exec code.
    virtual int RunDialog(CTextStylesDlg& dialog);

private:
    CScore& m_score;                       // not owned
    COperationTransaction& m_transaction;  // not owned
};
