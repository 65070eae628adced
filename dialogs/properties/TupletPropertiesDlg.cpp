/*
 * Edits the two numbers of a tuplet, what of it is shown and how far the change reaches. The
 * constructor copies the caller's values into the controls and into m_values; only accept writes
 * the controls back, so after Cancel GetValues still returns what was passed in. Carrying out the
 * "apply to" choices is left to the caller.
 */
#include "dialogs/properties/TupletPropertiesDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

namespace {

// toInt gives 0 for an empty field or one that is not a number, and the clamp turns that into 1;
// 250 becomes 100. Bad input is therefore corrected without a message.
std::int32_t NumberOf(const QLineEdit& edit)
{
    return std::clamp(edit.text().trimmed().toInt(), CTupletPropertiesDlg::kLowest, CTupletPropertiesDlg::kHighest);
}

}  // namespace

// 3 and 2 give "3" with divisionOnly and "3:2" without it. ShowsDivisionOnly relies on the colon
// to tell the two forms apart.
std::string CTupletPropertiesDlg::TupletText(std::int32_t first, std::int32_t second, bool divisionOnly)
{
    return divisionOnly ? std::to_string(first) : std::to_string(first) + ":" + std::to_string(second);
}

CTupletPropertiesDlg::CTupletPropertiesDlg(const TValues& values, QWidget* parent) : QDialog(parent), m_values(values)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Tuplet Properties:"));
    const platform::TEditWithSpin first = platform::EditWithSpin(kFirst, kFirstSpin, kLowest, kHighest);
    const platform::TEditWithSpin second = platform::EditWithSpin(kSecond, kSecondSpin, kLowest, kHighest);
    m_first = first.edit;
    m_second = second.edit;
    m_first->setText(QString::number(values.first));
    m_second->setText(QString::number(values.second));
    m_divisionOnly = platform::WithControlId(new QCheckBox(QStringLiteral("Division Number")), kDivisionOnly);
    m_divisionOnly->setChecked(values.divisionOnly);
    m_hidden = platform::WithControlId(new QCheckBox(QStringLiteral("Symbol")), kHideSymbol);
    m_hidden->setChecked(values.hidden);
    m_numbersApplyTo = platform::WithControlId(new QComboBox, kNumbersApplyTo);
    m_numbersApplyTo->addItems({"Only this symbol", "All symbols"});
    // Entry 0 is "this symbol" and entry 1 the wider choice in both lists; accept tests for index
    // 1, so the order of the entries must stay.
    m_numbersApplyTo->setCurrentIndex(values.numbersToAll ? 1 : 0);
    m_symbolApplyTo = platform::WithControlId(new QComboBox, kSymbolApplyTo);
    m_symbolApplyTo->addItems({"Only this symbol", "All subsequent symbols"});
    m_symbolApplyTo->setCurrentIndex(values.symbolToFollowing ? 1 : 0);

    auto* numbers = new QGridLayout;
    numbers->addWidget(m_first, 0, 0);
    numbers->addWidget(first.spin, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral(":")), 0, 2);
    numbers->addWidget(m_second, 0, 3);
    numbers->addWidget(second.spin, 0, 4);
    auto* hide = new QGroupBox(QStringLiteral("Hide"));
    auto* hideRows = new QVBoxLayout(hide);
    hideRows->addWidget(m_divisionOnly);
    hideRows->addWidget(m_hidden);
    auto* applyTo = new QGroupBox(QStringLiteral("Apply to:"));
    auto* applyRows = new QVBoxLayout(applyTo);
    applyRows->addWidget(m_numbersApplyTo);
    applyRows->addWidget(m_symbolApplyTo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(hide);
    layout->addWidget(applyTo);
    layout->addWidget(platform::OkCancelButtons(*this));
}

// The numbers are read from the edit fields, not the spin buttons, so typed text counts as it
// stands. m_values must be complete before QDialog::accept ends the dialog.
void CTupletPropertiesDlg::accept()
{
    m_values.first = NumberOf(*m_first);
    m_values.second = NumberOf(*m_second);
    m_values.divisionOnly = m_divisionOnly->isChecked();
    m_values.hidden = m_hidden->isChecked();
    m_values.numbersToAll = m_numbersApplyTo->currentIndex() == 1;
    m_values.symbolToFollowing = m_symbolApplyTo->currentIndex() == 1;
    QDialog::accept();
}
