#pragma once

#include <array>
#include <vector>

#include "dialogs/document/EMFPrevNextDialog.h"

class QCheckBox;
class QComboBox;
class QWidget;

// "Re-link parts": which staves of the current part the current line shows. One row per main staff of the part,
// ticked when the line shows it; the user ticks as many as the line shows and applies, to this line ("System") or
// to it and the lines after ("System +"). With "Merge with" ticked, the previous- and next-line buttons merge the
// line's columns with the neighbouring line's instead of moving. Check boxes beside the first ten rows shown
// follow the list's scrolling.
class CRelinkDlg : public CEMFPrevNextDialog {
    Q_OBJECT

public:
    enum : int {
        kDialogId = 183,
        kFirstBox = 1040,
        kList = 1120,
        kApplyTo = 1136,
        kMergeWith = 1165,
        kApply = 1028
    };
    static constexpr int kBoxes = 10;
    static constexpr int kMaxStaves = 100;
    // Apply To codes: this line only, or this line and the following ones.
    static constexpr int kApplySystem = 128;
    static constexpr int kApplySystemOnward = 8;
    static constexpr int kRelinkStep = 44102;
    static constexpr int kMergeStep = 44101;

    explicit CRelinkDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    QString FormatRow(int row) override;
    bool CanLeave() override { return ConfirmPendingChanges(); }
    // Apply: the relink, then the part laid out and every view updated whatever the relink answered.
    bool ApplyChanges() override;
    void Navigate(int buttonId) override;
    void OnNavigated() override { LoadRows(); }
    void accept() override;

    // The relink itself: false (with the message that says how many to tick or untick) when the ticked count
    // differs from the line's, else one undo step "Relink parts".
    bool ApplyRelink();
    // Clicking box k of the rows shown.
    void OnBox(int k, bool checked);
    // Fills the rows and the ticks from the current line.
    void LoadRows();
    void PlaceBoxes();

    bool IsChecked(int row) const { return m_checked.at(static_cast<std::size_t>(row)) != 0; }
    int GetLinkedCount() const { return m_linkedCount; }
    int GetCheckedCount() const { return m_checkedCount; }
    int GetStaffCount() const { return m_staffCount; }
    CScrollListBox* GetList() const { return m_list; }
    QCheckBox* Box(int k) const { return m_boxes.at(static_cast<std::size_t>(k)); }

private:
    int ApplyToCode() const;
    bool MergeWithNeighbour(bool next);

    CScrollListBox* m_list = nullptr;
    QWidget* m_boxStrip = nullptr;
    std::array<QCheckBox*, kBoxes> m_boxes{};
    QComboBox* m_applyTo = nullptr;
    QCheckBox* m_mergeWith = nullptr;
    std::vector<int> m_checked;
    int m_linkedCount = 0;
    int m_staffCount = 0;
    int m_checkedCount = 0;
    bool m_placing = false;
};
