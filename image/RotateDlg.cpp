/*
 * Asks for the angle and mode of a page rotation in a modal dialog. DoModal loads the two stored
 * values into the widgets and runs the dialog; accept reads them back. A caller sets the values,
 * calls DoModal and then asks for them again. Cancel leaves the stored values as they were.
 */
#include "image/RotateDlg.h"

#include <cmath>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/Ui.h"

CRotateDlg::CRotateDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Rotate"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_edit = new QLineEdit(this);
    platform::SetControlId(m_edit, kAngleId);
    form->addRow(QStringLiteral("Angle (degrees):"), m_edit);
    layout->addLayout(form);
    m_modes = new QButtonGroup(this);
    const QString texts[] = {QStringLiteral("&Clip image"), QStringLiteral("E&xpand image")};
    // The group id i equals the stored mode (0 clip, 1 expand), and kClipId + i gives 1056 and
    // 1057, so the texts must keep this order.
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(texts[i], this);
        platform::SetControlId(button, kClipId + i);
        m_modes->addButton(button, i);
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Ok), platform::kIdOk);
    platform::SetControlId(buttons->button(QDialogButtonBox::Cancel), platform::kIdCancel);
    // QDialog::accept is virtual, so this connection reaches CRotateDlg::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CRotateDlg::OnInitDialog()
{
    m_edit->setText(QString::number(m_angle));
    if (QAbstractButton* button = m_modes->button(m_mode))
        button->setChecked(true);
}

void CRotateDlg::accept()
{
    bool ok = false;
    const double angle = m_edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(angle)) {
        // The dialog stays open on a text that is no number, with the field to mend.
        platform::MessageBox("Please enter a number.", platform::Buttons::Ok, platform::Icon::Warning);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_angle = angle;
    // checkedId is -1 when neither button is checked, as after a stored mode other than 0 or 1;
    // that counts as 0, clip.
    m_mode = std::max(m_modes->checkedId(), 0);
    done(platform::kIdOk);
}

int CRotateDlg::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}
