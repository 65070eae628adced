#pragma once

// The angle and mode of a free rotation of a page image (template 11006 "Rotate"): degrees, and whether the turned
// page is clipped to its old size (0) or expanded to hold the whole turn (1).

#include <QDialog>

class QButtonGroup;
class QLineEdit;

class CRotateDlg : public QDialog {
public:
    enum : int { kTemplateId = 11006, kAngleId = 1152, kClipId = 1056, kExpandId = 1057 };

    explicit CRotateDlg(QWidget* parent = nullptr);

    double GetAngle() const { return m_angle; }
    void SetAngle(double angle) { m_angle = angle; }
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }

    void OnInitDialog();
    int DoModal();
    // OK: what the dialog shows is kept (also when a driver or a test accepts it).
    void accept() override;

private:

    double m_angle = 45.0;
    int m_mode = 1;
    QLineEdit* m_edit = nullptr;      // owned by the dialog
    QButtonGroup* m_modes = nullptr;  // owned by the dialog
};
