#pragma once

#include <array>
#include <cstdint>

#include "dialogs/document/EMFPrevNextDialog.h"

class COperationTransaction;
class CPageSystem;
class CSystem;
class CScrollListBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The Spacing dialog: the vertical spacing of the current line, each staff's space above and below and its line
// distance, and the line's system spacing and top offset. Every change shows in the score at once: it is made in
// an undo step "Change spacing" that stays open while the user works on the line; OK, a move and Copy keep the
// step, Cancel takes it back. Values are shown in tenths of the display unit (inches or centimetres).
class CENFSpacingDlg : public CEMFPrevNextDialog {
    Q_OBJECT

public:
    enum : int {
        kDialogId = 312,
        kList = 1120,
        kTopEdit = 1152,
        kBottomEdit = 1153,
        kLineEdit = 1154,
        kSystemSpacingEdit = 1155,
        kTopOffsetEdit = 1156,
        kTopSpin = 2061,
        kBottomSpin = 2062,
        kLineSpin = 2063,
        kSystemSpacingSpin = 2064,
        kTopOffsetSpin = 2065,
        kCopyTarget = 1138,
        kCopy = 1028
    };
    static constexpr std::int32_t kSpacingStep = 44114;
    // Application option: display units (0 inches, 1 cm).
    static constexpr int kDisplayUnitsOption = 48;

    explicit CENFSpacingDlg(QWidget* parent = nullptr);
    ~CENFSpacingDlg() override;

    // OK keeps the open step (or only ends an open cell edit); Cancel takes the open step back.
    void accept() override;
    void reject() override;

    // A length in page units as the dialog shows it (tenths of an inch or millimetres), and back (truncated).
    static double ToShown(std::int32_t units, bool metric);
    static std::int32_t FromShown(double value, bool metric);
    // The text a spin position gives its edit: whole numbers for the top offset, hundredths for the line
    // distance, tenths otherwise.
    static QString SpinText(int spinId, int position);
    // The range of a spin control, which typed values are kept within too (in shown units).
    static void SpinRange(int spinId, int& low, int& high);
    static double SpinScale(int spinId);

    void OnInitDialog() override;
    bool CanLeave() override;
    bool ConfirmPendingChanges() override { return CanLeave(); }
    void OnNavigated() override;

    // Opens the cell editor of column 3, 4 or 5 of a row, as a click there does; false when none opens.
    bool EditCell(int row, int column);
    void EndEdit();
    // Applies the dialog's values to the current line only (or with `onward` to it and the following lines),
    // replacing what the open step holds.
    void ApplySpacing(bool onward);
    // Lays the part out after the changes recorded since the last time, and keeps the editor on the line.
    void FlushLayout();
    void OnCopy();
    int GetEditedRow() const { return m_editedRow; }
    CScrollListBox* GetList() const { return m_list; }

private:
    bool Metric() const;
    void FillList();
    void UpdateControls();
    void SetSpinPositions();
    void OnTextChanged(int editId);
    void OnSpin(int spinId, int position);
    void OnListClick(int row, QPoint point);
    // The typed value of an edit, kept within its spin's range.
    double TypedValue(int editId, double fallback) const;
    QLineEdit* Edit(int id) const;
    QSpinBox* Spin(int id) const;
    CPageSystem* System() const;

    CScrollListBox* m_list = nullptr;
    QComboBox* m_copyTarget = nullptr;
    double m_top = 10.0;
    double m_bottom = 10.0;
    double m_line = 10.0;
    double m_systemSpacing = 0.0;
    double m_topOffset = 0.0;
    int m_editedRow = -1;
    COperationTransaction* m_transaction = nullptr;  // not owned: the editor document's
    bool m_layoutPending = false;
    const CSystem* m_anchor = nullptr;  // not owned: the first column of the line being changed
    int m_anchorColumn = -1;
    bool m_stepOpen = false;  // the step "Change spacing" is open on the transaction
    bool m_updating = false;
};
