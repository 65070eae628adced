/*
 * Asks for two counts, lines and measures per line. The setters store them, DoModal copies them
 * into the edits and accept reads them back, so they must be set before DoModal. After Cancel the
 * members keep what they held.
 */
#include "dialogs/navigation/AddEmptyPagesDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

namespace {

// With a limit of 100, "250" gives 100 and "0" gives 1. A text that is no number, or one too large
// for an int, gives the fallback, which is held to the limits too.
int Typed(const QLineEdit* edit, int fallback, int high)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return std::clamp(ok ? value : fallback, 1, high);
}

}  // namespace

CAddEmptyPagesDlg::CAddEmptyPagesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add empty pages"));
    setProperty("dialogId", kDialogId);
    auto lines = platform::EditWithSpin(kLinesEdit, kLinesSpin, 1, kMaxLines);
    auto measures = platform::EditWithSpin(kMeasuresEdit, kMeasuresSpin, 1, kMaxMeasures);
    m_linesEdit = lines.edit;
    m_measuresEdit = measures.edit;
    auto* form = new QFormLayout;
    auto* linesRow = new QHBoxLayout;
    linesRow->addWidget(lines.edit);
    linesRow->addWidget(lines.spin);
    auto* measuresRow = new QHBoxLayout;
    measuresRow->addWidget(measures.edit);
    measuresRow->addWidget(measures.spin);
    form->addRow(QStringLiteral("Number of systems"), linesRow);
    form->addRow(QStringLiteral("Number of measures per system"), measuresRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CAddEmptyPagesDlg::OnInitDialog()
{
    m_linesEdit->setText(QString::number(m_lines));
    m_measuresEdit->setText(QString::number(m_measures));
}

int CAddEmptyPagesDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

// No text is refused here: each edit falls back on the value its member had, and the dialog
// closes.
void CAddEmptyPagesDlg::accept()
{
    m_lines = Typed(m_linesEdit, m_lines, kMaxLines);
    m_measures = Typed(m_measuresEdit, m_measures, kMaxMeasures);
    QDialog::accept();
}
