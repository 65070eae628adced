#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/document/EMFPrevNextDialog.h"
#include "dialogs/document/StaffRowList.h"

class COperationTransaction;
class CPart;
class CScrollListBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QWidget;

// The System Manager: the staves of the current part as a table, with which of them the current line shows and
// which of their voices, their names, abbreviations and instrument templates, the instrument of each voice, and
// the part's staff set (insert above or below, remove). The rows of the other parts are shown greyed. What the
// user changes is collected in the dialog and applied to the score in one undo step (EMFSystemDlgApply.cpp),
// here or, for the choices that may lose notes, to a new document made from the part.
class CEMFSystemDlg : public CEMFPrevNextDialog {
    Q_OBJECT

public:
    enum : int {
        kDialogId = 141,
        kList = 1120,
        kFirstStaffBox = 1040,  // 1040-1047
        kFirstVoiceBox = 1048,  // 1048-1051
        kVisibilityBox = 1052,
        kNamesBox = 1053,
        kVoicesBox = 1054,
        kControllingList = 1136,
        kApplyToList = 1138,
        kNameEditor = 1139,
        kAbbreviationEditor = 1153,
        kVoiceEditor = 1140,
        kInsertAbove = 1024,
        kInsertBelow = 1025,
        kRemove = 1026,
        kApply = 1028,
        kApplyToNew = 1027,
        kTemplates = 2012,
        kConnector = 1088,
        kHidden1137 = 1137,
        kHidden1152 = 1152
    };
    // The dialog's answer when the changes go to a new document.
    static constexpr int kApplyToNewAnswer = 6;
    // Mode codes of the Controlling System and Apply To positions.
    enum : int { kCodeSystem = 128, kCodeSystemOnward = 4, kCodePart = 32, kCodeSuper = 8, kCodeAll = 16 };
    enum EApplyTo : int { kApplySystem = 0, kApplySystemOnward = 1, kApplyPart = 2, kApplySuper = 3, kApplyAll = 4 };
    // Row flags.
    enum : std::uint8_t { kRowChecked = 0x01, kRowOtherPart = 0x10, kRowFixed = 0x20 };
    static constexpr int kMaxRows = 100;
    static constexpr int kVoiceFlags = 400;  // 4 per staff number below 100

    // What the user may do under a controlling system.
    struct TCapabilities {
        bool visibility = false;   // staff check boxes
        bool voiceBoxes = false;
        bool names = false;
        bool instruments = false;
        bool insertAbove = false;
        bool insertBelow = false;
        bool remove = false;
        bool visibilityBox = false;
        bool namesBox = false;
        bool voicesBox = false;
    };
    // The capability row of a controlling system (0 Active, 1 Super), adjusted by the Apply To position.
    static TCapabilities CapabilitiesFor(int controlling, int applyTo);
    static int ApplyToCode(int position);
    // The abbreviation a typed name gets: the name, or its first 14 characters and "." when longer than 15.
    static std::string AbbreviationOf(const std::string& name);

    explicit CEMFSystemDlg(QWidget* parent = nullptr);

    // OK applies (asking about data loss first when notes may be lost) and ends the dialog, or only commits an
    // open cell edit; Cancel drops an open cell edit, or ends the dialog without applying.
    void accept() override;
    void reject() override;

    // The recognition summary asks for the next System Manager to start with "Super".
    static void RequestSuperStart() { s_superStart = true; }

    void OnInitDialog() override;
    void BeginCellEdit(CScrollListBox* list, int controlId, const QRect& cell) override;
    QString FormatRow(int row) override;
    bool CanLeave() override;
    void OnNavigated() override;
    bool ApplyChanges() override;

    // ---- applying (EMFSystemDlgApply.cpp) ----
    // The apply entry: false when an open cell edit was committed instead, a check failed or the user
    // cancelled. With an answer (OK), the data-loss question may set it to kApplyToNewAnswer.
    bool Apply(bool askMode, int* answer);
    // The changes applied to the first part of a new document made from the current part.
    void ApplyToNewDocument(COperationTransaction& transaction, CPart* part);

    // ---- what the tests and the driver look at ----
    CScrollListBox* GetList() const { return m_list; }
    int GetFirstRow() const { return m_firstRow; }
    int GetTotalRows() const { return m_totalRows; }
    std::uint8_t GetRowFlags(int row) const;
    const TCapabilities& GetCapabilities() const { return m_caps; }
    const CStaffRowList& GetWorkingRows() const { return m_workRows; }
    CStaffRowList& GetWorkingRows() { return m_workRows; }
    bool IsChecked(int row) const { return m_checked.at(static_cast<std::size_t>(row)) != 0; }
    bool IsPresent(int row) const { return m_present.at(static_cast<std::size_t>(row)) != 0; }
    bool HasDataLoss() const { return m_dataLoss; }
    bool IsSuper() const { return m_super; }
    int GetOpenEditor() const { return m_editControl; }
    bool GetApplyFlag(int box) const;
    // Opens the cell editor of a column in the selected row, as a click there does; false when none opens.
    bool EditCell(int row, int column);
    // Commits the open cell edit (OK or Apply while an editor is open).
    void CommitEdit();
    // The staff-set buttons: a new staff above or below the selected row (without a selection at the top or
    // the bottom of the part), and removing the selected row's staff with its ossia staves.
    void InsertStaff(bool below);
    void RemoveStaff();
    // "Add New Part..." of the name editor: a template picked in the instrument templates dialog becomes the
    // edited row's part; a cancel leaves the row's name in the editor.
    void AddNewPart();

private:
    void BuildControls();
    void LoadRows(bool rebuildWorking);
    void FillList();
    void ComputeRowFlags();
    void Refresh();
    void ApplyCapabilities();
    void PlaceStaffBoxes();
    void UpdateVoiceBoxes();
    void ShowApplyBoxes();
    void UpdateButtons();
    void OnStaffBox(int k, bool checked);
    void OnVoiceBox(int voice, bool checked);
    void OnApplyBox(int box, bool checked);
    void OnListClick(int row, QPoint point);
    void OnApplyToNew();
    void CancelEdit();
    int WorkingRowOf(int listRow) const;
    int VoiceFlagIndex(int workingRow, int voice) const;
    bool VoicePresent(int workingRow, int voice) const;
    void ReadApplyBoxes();

    // Apply steps (EMFSystemDlgApply.cpp).
    bool CheckVisibility();
    void ApplyNamesAndVoices(COperationTransaction& transaction, CPart& part, bool names, bool voices);
    void ApplyVoiceVisibility(COperationTransaction& transaction, int code);
    void ApplyStaffVisibility(COperationTransaction& transaction, int applyTo);
    void DeleteUncheckedStaves(COperationTransaction& transaction, CPart& part);

    static bool s_superStart;

    CScrollListBox* m_list = nullptr;
    std::array<QCheckBox*, 8> m_staffBoxes{};
    std::array<QCheckBox*, 4> m_voiceBoxes{};
    QCheckBox* m_visibilityBox = nullptr;
    QCheckBox* m_namesBox = nullptr;
    QCheckBox* m_voicesBox = nullptr;
    QComboBox* m_controllingList = nullptr;
    QComboBox* m_applyToList = nullptr;
    QComboBox* m_nameEditor = nullptr;
    QLineEdit* m_abbreviationEditor = nullptr;
    QComboBox* m_voiceEditor = nullptr;
    QWidget* m_boxStrip = nullptr;
    QFrame* m_connector = nullptr;

    CStaffRowList m_systemRows;
    CStaffRowList m_workRows;
    CStaffRowList m_mergedRows;
    int m_partIndex = 0;
    int m_rowCount = 0;
    std::vector<std::uint8_t> m_present = std::vector<std::uint8_t>(kMaxRows, 0);
    std::vector<std::uint8_t> m_checked = std::vector<std::uint8_t>(kMaxRows, 0);
    std::vector<int> m_loadedIndex = std::vector<int>(kMaxRows, -1);
    std::vector<std::int32_t> m_voiceVisible = std::vector<std::int32_t>(kVoiceFlags, 1);
    std::vector<std::int32_t> m_partVoices = std::vector<std::int32_t>(kVoiceFlags, 0);
    std::vector<std::int32_t> m_systemVoices = std::vector<std::int32_t>(kVoiceFlags, 0);
    std::vector<std::uint8_t> m_rowFlags;
    int m_firstRow = 0;
    int m_totalRows = 0;
    bool m_applyVisibility = false;
    bool m_applyNames = false;
    bool m_applyVoices = false;
    int m_controlling = 0;
    int m_applyTo = kApplyAll;
    TCapabilities m_caps;
    bool m_super = false;
    bool m_dataLoss = false;
    int m_editColumn = 0;
    int m_editRow = -1;
    int m_editControl = 0;
    std::vector<std::string> m_programNames;
    bool m_updating = false;  // controls are being set by the dialog, not by the user
};
