/*
 * Builds the progress window and turns every attempt to dismiss it into a flag that the running
 * conversion polls.
 */
#include "image/PdfToTiffDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

CPDFtoTIFFDlg::CPDFtoTIFFDlg(const QString& pdfPath, const QString& tiffPath, QWidget* parent) : QDialog(parent)
{
    setProperty("ctrlId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("PDF to Tiff conversion"));
    // Only a starting value: the conversion sets application modality itself before it shows the
    // window.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Parlivento is converting to TIFF the PDF file:"), this));
    m_pdfPath = new QLineEdit(pdfPath, this);
    m_pdfPath->setReadOnly(true);
    m_pdfPath->setProperty("ctrlId", static_cast<int>(kPdfPathId));
    layout->addWidget(m_pdfPath);
    layout->addWidget(new QLabel(QStringLiteral("Converted file will be saved as "), this));
    m_tiffPath = new QLineEdit(tiffPath, this);
    m_tiffPath->setReadOnly(true);
    m_tiffPath->setProperty("ctrlId", static_cast<int>(kTiffPathId));
    layout->addWidget(m_tiffPath);
    layout->addWidget(new QLabel(QStringLiteral("Please wait..."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("ctrlId", static_cast<int>(kCancelId));
    connect(buttons, &QDialogButtonBox::rejected, this, &CPDFtoTIFFDlg::reject);
    layout->addWidget(buttons);
}

// Cancel arrives here through the button box, Escape and the title bar's close button through
// QDialog. Because QDialog::reject is not called, none of them hides the window; the flag is never
// cleared, so one request holds for the dialog's lifetime, and the conversion sees it once it has
// processed the waiting events.
void CPDFtoTIFFDlg::reject()
{
    // The window stays until the conversion has ended the interpreter and closes it.
    m_cancelRequested = true;
}

QString CPDFtoTIFFDlg::PdfPath() const
{
    return m_pdfPath->text();
}

QString CPDFtoTIFFDlg::TiffPath() const
{
    return m_tiffPath->text();
}
