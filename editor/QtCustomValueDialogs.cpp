/*
 * Builds three small number-entry dialogs and runs them modally for the palette code. Each Ask
 * method makes a fresh dialog through its Make function, with the caller's numbers as start
 * values, executes it and reads the numbers back by field index. The order of a Field list
 * therefore decides which number comes back in which place. A dialog that is not accepted gives
 * nullopt, so the caller can tell a cancel from any entered value.
 */
#include "editor/QtCustomValueDialogs.h"

#include "editor/PalCustomValueDlg.h"

namespace {

std::optional<std::pair<int, int>> AskPair(CPalCustomValueDlg& dialog)
{
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return std::pair {dialog.Value(0), dialog.Value(1)};
}

} // namespace

std::unique_ptr<CPalCustomValueDlg> CQtCustomValueDialogs::MakeRestDialog(int count, QWidget* parent)
{
    // Has a single field, which AskMeasureCount reads back as Value(0).
    return std::make_unique<CPalCustomValueDlg>(
        146, QStringLiteral("Multiple-measure Rest"),
        std::vector<CPalCustomValueDlg::Field> {{"Measure &Count:", 1000, 1, 127, count}}, QString(), parent);
}

std::unique_ptr<CPalCustomValueDlg> CQtCustomValueDialogs::MakeTimeSignatureDialog(int numerator, int denominator,
                                                                                   QWidget* parent)
{
    // AskPair returns Value(0) first, so the numerator has to stay ahead of the denominator in
    // this list.
    return std::make_unique<CPalCustomValueDlg>(
        147, QStringLiteral("Time Signature"),
        std::vector<CPalCustomValueDlg::Field> {{"&Numerator:", 1000, 1, 64, numerator},
                                                {"&Denominator:", 1001, 1, 64, denominator}},
        QString(), parent);
}

std::unique_ptr<CPalCustomValueDlg> CQtCustomValueDialogs::MakeRhythmicGroupDialog(int divisions, int value,
                                                                                   QWidget* parent)
{
    return std::make_unique<CPalCustomValueDlg>(
        148, QStringLiteral("Rhythmic Groups"),
        std::vector<CPalCustomValueDlg::Field> {{"&Divisions", 1000, 1, 64, divisions}, {"&Value", 1001, 1, 64, value}},
        QStringLiteral(":"), parent);
}

std::optional<int> CQtCustomValueDialogs::AskMeasureCount(int count)
{
    const auto dialog = MakeRestDialog(count, m_parent);
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog->Value(0);
}

std::optional<std::pair<int, int>> CQtCustomValueDialogs::AskTimeSignature(int numerator, int denominator)
{
    // The dialog is a temporary that lives until the full expression ends, so the reference stays
    // valid while AskPair runs it and reads its values.
    return AskPair(*MakeTimeSignatureDialog(numerator, denominator, m_parent));
}

std::optional<std::pair<int, int>> CQtCustomValueDialogs::AskRhythmicGroup(int divisions, int value)
{
    return AskPair(*MakeRhythmicGroupDialog(divisions, value, m_parent));
}
