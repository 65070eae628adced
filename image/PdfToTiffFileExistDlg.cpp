/*
 * Asks what to do with a TIFF file that is already there, using two radio buttons whose group ids
 * are the choice values themselves. The caller reads Choice() only after exec() was accepted; a
 * rejected dialog counts as a cancelled conversion.
 */
#include "image/PdfToTiffFileExistDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CPdfToTiffFileExistDlg::CPdfToTiffFileExistDlg(const QString& path, QWidget* parent) : QDialog(parent)
{
    setProperty("ctrlId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File already exists:"), this));
    m_path = new QLineEdit(path, this);
    m_path->setReadOnly(true);
    m_path->setProperty("ctrlId", static_cast<int>(kPathId));
    layout->addWidget(m_path);
    layout->addWidget(new QLabel(QStringLiteral("It seems to be previously converted version of this pdf."), this));
    m_choices = new QButtonGroup(this);
    const QString texts[] = {QStringLiteral("Delete this file and convert PDF again."),
                             QStringLiteral("Don't convert PDF, just use this file.")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(texts[i], this);
        button->setProperty("ctrlId", kFirstChoiceId + i);
        // The id given here is what Choice() returns, so the order of the texts fixes the meaning
        // of 0 and 1; the ctrlId values run alongside as 1179 and 1180.
        m_choices->addButton(button, i);
        layout->addWidget(button);
    }
    // With no button checked, checkedId() would answer -1, which is neither choice.
    SetChoice(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("ctrlId", static_cast<int>(kOkId));
    buttons->button(QDialogButtonBox::Cancel)->setProperty("ctrlId", static_cast<int>(kCancelId));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CPdfToTiffFileExistDlg::Path() const
{
    return m_path->text();
}

int CPdfToTiffFileExistDlg::Choice() const
{
    return m_choices->checkedId();
}

// The group is exclusive, so checking one button clears the other. A value without a button, such
// as 2, leaves the selection as it was.
void CPdfToTiffFileExistDlg::SetChoice(int choice)
{
    if (QAbstractButton* button = m_choices->button(choice))
        button->setChecked(true);
}
