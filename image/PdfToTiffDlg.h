#pragma once

// The window shown while a PDF file is converted to TIFF (template 301): the two paths, a request to wait and a
// Cancel button (closing the window cancels as well); the conversion asks whether Cancel was chosen and closes it.

#include <QDialog>

class QLineEdit;

class CPDFtoTIFFDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { kTemplateId = 301, kPdfPathId = 1185, kTiffPathId = 1186, kCancelId = 2 };

    CPDFtoTIFFDlg(const QString& pdfPath, const QString& tiffPath, QWidget* parent = nullptr);

    QString PdfPath() const;
    QString TiffPath() const;
    bool CancelRequested() const { return m_cancelRequested; }

protected:
    void reject() override;

private:
    QLineEdit* m_pdfPath = nullptr;   // owned by the dialog
    QLineEdit* m_tiffPath = nullptr;  // owned by the dialog
    bool m_cancelRequested = false;
};
