#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// "Staff properties": shows or hides a staff, gives it the line spacing of the clicked line and lays lines out
// with a number of measures each, over a range chosen in "Apply to:" (every staff and system, the staff in every
// system, the staff from the clicked line on, or the clicked line only).
class CStaffPropDlg final : public QDialog {
public:
    static constexpr int kDialogId = 314;
    static constexpr int kPartName = 2054;
    static constexpr int kVisibility = 1158;
    static constexpr int kHide = 1179;
    static constexpr int kShow = 1180;
    static constexpr int kLineSpacing = 1182;
    static constexpr int kSetMeasures = 2008;
    static constexpr int kMeasures = 1185;
    static constexpr int kMeasuresSpin = 1168;
    static constexpr int kApplyTo = 2053;
    static constexpr int kFewestMeasures = 1;
    static constexpr int kMostMeasures = 20;
    // The do-not-show-again switch of the warning before a staff is hidden.
    static constexpr int kHideWarningOption = 1063;

    enum EApplyTo { kAllStavesAllSystems = 0, kEntirePart = 1, kSystemAndAfter = 2, kCurrentLine = 3 };

    struct TValues {
        std::string partName;
        bool visibility = false;
        bool show = true;           // "Show Staff", else "Hide Staff"
        bool lineSpacing = false;
        bool lineSpacingEnabled = true;  // the clicked line has a row for the staff
        bool setMeasures = false;
        int measures = 4;
        int applyTo = kCurrentLine;
    };

    // Which controls act for these values, and the radio choice they force.
    struct TEnabling {
        bool lineSpacing = false;
        bool hide = false;
        bool show = false;
        bool measures = false;
        bool forceShow = false;
    };
    static TEnabling Enabling(const TValues& values);

    CStaffPropDlg(const TValues& values, QWidget* parent = nullptr);

    const TValues& GetValues() const { return m_values; }
    // OK: hiding a staff loses its notes, so the user is warned first (unless turned off); No keeps the dialog.
    void accept() override;

private:
    TValues Read() const;
    void UpdateControls();

    TValues m_values;
    QCheckBox* m_visibility;
    QRadioButton* m_hide;
    QRadioButton* m_show;
    QCheckBox* m_lineSpacing;
    QCheckBox* m_setMeasures;
    QLineEdit* m_measures;
    QComboBox* m_applyTo;
};
