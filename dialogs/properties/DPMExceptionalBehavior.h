#pragma once

#include <string>

class QWidget;

// The behaviour that a few controls of the Program Preferences need inside the generic properties dialog: the
// zoom-calibration length (edit 49) follows the display-units combo box (48) from inches to centimetres and back,
// and the autosave rule (radio buttons 112 to 115) enables the minutes (116, 117) and actions (118, 119) fields.
// It looks the controls up by id, so in a dialog without them it does nothing.
class CDPMExceptionalBehavior {
public:
    static constexpr int kUnitsCombo = 48;
    static constexpr int kCalibrationEdit = 49;
    static constexpr int kFirstRule = 112;  // "Every" minutes, "Every" actions, "What is first", "Never"
    static constexpr int kRuleCount = 4;
    static constexpr int kMinutesEdit = 116;
    static constexpr int kActionsEdit = 118;

    explicit CDPMExceptionalBehavior(QWidget* dialog) : m_dialog(dialog) {}

    // The length `text` in the other unit, "%.2lf": inches (0) to centimetres (1) and back; the text as it stands
    // when the units are equal.
    static std::string ConvertLength(const std::string& text, int fromUnit, int toUnit);
    // Whether the minutes and the actions fields are enabled under autosave rule `rule` (0 to 3).
    static bool MinutesEnabled(int rule) { return rule == 0 || rule == 2; }
    static bool ActionsEnabled(int rule) { return rule == 1 || rule == 2; }

    // Keeps the unit and the rule shown now as the ones to compare with at the next change.
    void Remember();
    // Converts the length when the unit changed and enables the fields when the rule changed (`force`: the
    // fields follow the rule shown whatever was remembered, and the length is left alone).
    void Update(bool force);
    // A change of the unit or of the rule.
    void OnChange()
    {
        Update(false);
        Remember();
    }

private:
    // The rule shown (the later checked button wins), or -1 when no button of the rule is checked.
    int ShownRule() const;

    QWidget* m_dialog;  // not owned
    int m_unit = -1;
    int m_rule = 0;
};
