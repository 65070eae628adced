#pragma once

// The question asked when the TIFF file of a PDF conversion exists already (template 302): delete it and convert
// again (choice 0, the default) or use it as it is (choice 1).

#include <QDialog>

class QButtonGroup;
class QLineEdit;

class CPdfToTiffFileExistDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { kTemplateId = 302, kPathId = 1185, kFirstChoiceId = 1179, kOkId = 1, kCancelId = 2 };

    explicit CPdfToTiffFileExistDlg(const QString& path, QWidget* parent = nullptr);

    QString Path() const;
    // 0: "Delete this file and convert PDF again.", 1: "Don't convert PDF, just use this file."
    int Choice() const;
    void SetChoice(int choice);

private:
    QLineEdit* m_path = nullptr;         // owned by the dialog
    QButtonGroup* m_choices = nullptr;   // owned by the dialog
};
