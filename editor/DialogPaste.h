#pragma once

#include <QDialog>

#include "score/PasteContext.h"

class QCheckBox;
class QRadioButton;

// The paste options dialog shown before a barline paste: merge, insert or replace bars, the side of the barline
// for inserted bars, and whether the dialog comes again before each paste. Every click changes the paste
// context's choices at once; Cancel only skips the paste. It keeps a pointer to the context (not owned).
class CDialogPaste : public QDialog {
public:
    static constexpr int kDialogId = 308;
    enum ControlId : int {
        kShowAgain = 2041,
        kBefore = 2042,
        kAfter = 2043,
        kInsert = 2044,
        kMerge = 2045,
        kReplace = 2099,
    };

    explicit CDialogPaste(CPasteContext& context, QWidget* parent = nullptr);

    // The dialog the paste context asks through: runs a CDialogPaste modally over the active window.
    class Asker : public CPasteContext::IOptionsDialog {
    public:
        bool Ask(CPasteContext& context) override;
    };

private:
    void OnModeClicked();
    void OnSideClicked();

    CPasteContext& m_context;
    QRadioButton* m_merge = nullptr;
    QRadioButton* m_insert = nullptr;
    QRadioButton* m_replace = nullptr;
    QRadioButton* m_before = nullptr;
    QRadioButton* m_after = nullptr;
    QCheckBox* m_showAgain = nullptr;
};
