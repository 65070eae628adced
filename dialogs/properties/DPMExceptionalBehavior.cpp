/*
 * Keeps two groups of controls in step in a dialog that knows nothing about them. Each change runs
 * Update() first, which compares the controls with the remembered unit and rule, and then
 * Remember(), which makes the new state the base for the next change. Reversing the two would hide
 * every change.
 */
#include "dialogs/properties/DPMExceptionalBehavior.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>

#include "platform/Controls.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kInchesPerCentimetre = 0.39370078740157477;

void EnablePair(QWidget* dialog, int firstId, bool enabled)
{
    // A field and its companion have consecutive ids, so 116 also covers 117. Controls that are
    // not found are skipped.
    for (int id : {firstId, firstId + 1})
        if (QWidget* control = platform::FindControl(dialog, id))
            control->setEnabled(enabled);
}

}  // namespace

std::string CDPMExceptionalBehavior::ConvertLength(const std::string& text, int fromUnit, int toUnit)
{
    if (fromUnit == toUnit)
        return text;
    double length = QString::fromStdString(text).trimmed().toDouble();
    // With two units, the target alone settles the factor: "10" inches becomes "25.40"
    // centimetres, and "25.40" goes back to "10.00".
    length *= toUnit == 1 ? kCentimetresPerInch : kInchesPerCentimetre;
    return QString::asprintf("%.2f", length).toStdString();
}

int CDPMExceptionalBehavior::ShownRule() const
{
    int rule = -1;
    for (int k = 0; k < kRuleCount; ++k) {
        const auto* button = platform::FindControl<QRadioButton>(m_dialog, kFirstRule + k);
        if (button && button->isChecked())
            rule = k;
    }
    return rule;
}

void CDPMExceptionalBehavior::Remember()
{
    if (const auto* units = platform::FindControl<QComboBox>(m_dialog, kUnitsCombo))
        m_unit = units->currentIndex();
    if (const int rule = ShownRule(); rule >= 0)
        m_rule = rule;
}

void CDPMExceptionalBehavior::Update(bool force)
{
    const auto* units = platform::FindControl<QComboBox>(m_dialog, kUnitsCombo);
    auto* length = platform::FindControl<QLineEdit>(m_dialog, kCalibrationEdit);
    // The remembered unit is -1 until the first Remember(), and a combo box without a choice gives
    // -1 too; neither names a unit to convert from or to.
    if (!force && units && length && units->currentIndex() != m_unit && units->currentIndex() >= 0 && m_unit >= 0)
        length->setText(QString::fromStdString(ConvertLength(length->text().toStdString(), m_unit,
                                                             units->currentIndex())));
    const int rule = ShownRule();
    if (rule < 0 || (!force && rule == m_rule))
        return;
    EnablePair(m_dialog, kMinutesEdit, MinutesEnabled(rule));
    EnablePair(m_dialog, kActionsEdit, ActionsEnabled(rule));
}
