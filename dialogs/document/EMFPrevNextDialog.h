#pragma once

#include <array>
#include <cstdint>

#include <QDialog>
#include <QRect>
#include <QString>

class CScoreEditor;
class CScrollListBox;
class QBoxLayout;
class QPushButton;

// The base of the score-document dialogs that work where the score editor stands: the editor they act on (set
// by the opener before the dialog runs), six buttons that move the editor to the previous or next part, page or
// line without closing the dialog, the flag of changes not yet applied with the question that guards every move,
// and the protocol of the editors placed over the cells of their tables.
class CEMFPrevNextDialog : public QDialog {
    Q_OBJECT

public:
    // Navigation buttons, in order: previous part, page, line; next line, page, part.
    enum : int { kPrevPart = 1029, kPrevPage = 1030, kPrevSystem = 1031, kNextSystem = 1032, kNextPage = 1033,
                 kNextPart = 1034 };
    // Application option: what a move does with pending changes (0 ask, 1 apply, 2 discard).
    static constexpr int kPendingOption = 769;

    CEMFPrevNextDialog(int dialogId, QWidget* parent);

    void SetEditor(CScoreEditor* editor) { m_editor = editor; }
    CScoreEditor* GetEditor() const { return m_editor; }

    // The dialog's own set-up, then the navigation buttons; the opener (or a test) calls it once before the
    // dialog is used. DoModal sets up and runs the dialog.
    virtual void OnInitDialog();
    int DoModal();

    // Enables each navigation button from the editor's predicates; with `ask` false all are disabled.
    void UpdateNavButtons(bool ask);
    // A navigation button's work: asks CanLeave, moves the editor, repaints its view, OnNavigated.
    virtual void Navigate(int buttonId);
    void InvalidateEditorView();
    int DlgUnitsToPixelsX(int units) const;

    bool IsPending() const { return m_pending != 0; }
    void SetPending(bool pending) { m_pending = pending ? 1 : 0; }
    bool IsInitialised() const { return m_initialised != 0; }

    // Shows the editor control `controlId` over the cell rectangle (dialog coordinates), its text selected, the
    // list disabled and unselected.
    virtual void BeginCellEdit(CScrollListBox* list, int controlId, const QRect& cell);
    // Hides the editor control and puts the row's text back from FormatRow, selected, the list enabled.
    virtual void EndCellEdit(CScrollListBox* list, int controlId, int row);
    virtual QString FormatRow(int row);
    // Asked before every move; true lets the move go on.
    virtual bool CanLeave();
    // The question about pending changes; true when the dialog may go on.
    virtual bool ConfirmPendingChanges();
    virtual void OnNavigated();
    // Applies the pending changes; true when they were applied.
    virtual bool ApplyChanges();

    // The cell under a point of the list's viewport in the selected row: its column (-1 for none) and its
    // rectangle in dialog coordinates, grown as the cell editors need it.
    int HitTestCell(CScrollListBox* list, QPoint point, QRect& cell) const;

protected:
    // A row of the six navigation buttons, made on first use.
    QBoxLayout* NavigationRow();
    void SetInitialised() { m_initialised = 1; }

    CScoreEditor* m_editor = nullptr;  // not owned
    int m_pending = 0;
    std::uint8_t m_initialised = 0;

private:
    std::array<QPushButton*, 6> m_nav{};
    QBoxLayout* m_navRow = nullptr;
};
