#pragma once

// The window shown while a PDF file is converted to TIFF (template 301): the two paths and a request to wait. It
// has no buttons; the conversion closes it.

#include <QDialog>

class QLineEdit;

class CPDFtoTIFFDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { kTemplateId = 301, kPdfPathId = 1185, kTiffPathId = 1186 };

    CPDFtoTIFFDlg(const QString& pdfPath, const QString& tiffPath, QWidget* parent = nullptr);

    QString PdfPath() const;
    QString TiffPath() const;

private:
    QLineEdit* m_pdfPath = nullptr;   // owned by the dialog
    QLineEdit* m_tiffPath = nullptr;  // owned by the dialog
};
