/*
 * Asks for a page's horizontal and vertical resolution in a modal dialog. The constructor builds
 * the controls, and DoModal fills them from the members just before it shows them, so
 * SetResolution has to be called earlier to have an effect. The edits are read back into m_x and
 * m_y only in accept.
 */
#include "image/DlgImgRes.h"

#include <limits>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Controls.h"
#include "platform/ModalResult.h"

CDlgImgRes::CDlgImgRes(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Image Resolution Correction"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("These values seems to be improper. Recognition can fail. Set new values."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    auto* file = new QLabel(this);
    // OnInitDialog finds the two labels again by these ids, while the edits are kept as members.
    platform::SetControlId(file, kFileId);
    form->addRow(QStringLiteral("File:"), file);
    auto* page = new QLabel(this);
    platform::SetControlId(page, kPageId);
    form->addRow(QStringLiteral("Page:"), page);
    const auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        // The range covers all of int, so zero and negative numbers can be typed too.
        edit->setValidator(new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), edit));
        platform::SetControlId(edit, id);
        return edit;
    };
    m_xEdit = makeEdit(kXResolutionId);
    m_yEdit = makeEdit(kYResolutionId);
    form->addRow(QStringLiteral("Horizontal resolution (dpi):"), m_xEdit);
    form->addRow(QStringLiteral("Vertical resolution (dpi):"), m_yEdit);
    layout->addLayout(form);
    // Most pages have one resolution both ways: the vertical follows the horizontal as it is typed.
    connect(m_xEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_yEdit->setText(QString::number(text.toInt())); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Ok), platform::kIdOk);
    platform::SetControlId(buttons->button(QDialogButtonBox::Cancel), platform::kIdCancel);
    // QDialog::accept is virtual, so the connection reaches the override below and OK stores the
    // values.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CDlgImgRes::SetResolution(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CDlgImgRes::OnInitDialog()
{
    platform::FindControl<QLabel>(this, kFileId)->setText(QString::fromStdString(m_file));
    platform::FindControl<QLabel>(this, kPageId)->setText(QString::number(m_page));
    // The horizontal value must be set first: its change signal copies it into the vertical edit.
    // With 300 and 200 the vertical edit briefly shows 300 before the next line puts 200 there; in
    // reverse order the 200 would be lost.
    m_xEdit->setText(QString::number(m_x));
    m_yEdit->setText(QString::number(m_y));
}

void CDlgImgRes::accept()
{
    // toInt gives 0 for text that is no number, such as an empty edit or a lone minus sign.
    m_x = m_xEdit->text().toInt();
    m_y = m_yEdit->text().toInt();
    // Ends the dialog with the platform's OK id, where QDialog::accept would use Qt's own Accepted
    // code.
    done(platform::kIdOk);
}

int CDlgImgRes::DoModal()
{
    // Each run refills the controls, so edits left over from an earlier run do not reappear unless
    // they were accepted.
    OnInitDialog();
    return platform::RunModal(*this);
}
