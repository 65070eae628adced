/*
 * Builds a one-field dialog and keeps the name in a member apart from the edit, so typed text
 * counts only once OK is pressed.
 */
#include "dialogs/PartNameDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

CPartNameDlg::CPartNameDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Part Name"));
    setProperty("dialogId", kDialogId);
    m_edit = platform::WithControlId(new QLineEdit, kNameEdit);
    m_edit->setMaxLength(kMaxLength);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Part &Name"), m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CPartNameDlg::SetName(const QString& name)
{
    m_name = name.left(kMaxLength);
    m_edit->setText(m_name);
}

// Takes the text before the base class closes the dialog; Cancel bypasses this and leaves the name
// from SetName.
void CPartNameDlg::accept()
{
    m_name = m_edit->text().left(kMaxLength);
    QDialog::accept();
}
