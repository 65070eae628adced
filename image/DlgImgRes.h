#pragma once

// The question for a page's resolution when recognition finds the stated one implausible (template 252 "Image
// Resolution Correction"). The caller fills the file, page and both resolutions, runs it, and after OK reads the
// two resolutions back. Typing the horizontal resolution writes the same number into the vertical one.

#include <string>

#include <QDialog>

class QLineEdit;

class CDlgImgRes : public QDialog {
public:
    enum : int { kTemplateId = 252, kFileId = 1088, kPageId = 1089, kXResolutionId = 1152, kYResolutionId = 1153 };

    explicit CDlgImgRes(QWidget* parent = nullptr);

    void SetFile(const std::string& file) { m_file = file; }
    void SetPage(int page) { m_page = page; }
    void SetResolution(int x, int y);
    int GetXResolution() const { return m_x; }
    int GetYResolution() const { return m_y; }

    // Writes the members into the controls.
    void OnInitDialog();
    int DoModal();
    // OK: what the dialog shows is kept (also when a driver or a test accepts it).
    void accept() override;

private:

    std::string m_file;
    int m_page = 0;
    int m_x = 0;  // dots per inch
    int m_y = 0;
    QLineEdit* m_xEdit = nullptr;  // owned by the dialog
    QLineEdit* m_yEdit = nullptr;  // owned by the dialog
};
