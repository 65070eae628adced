#pragma once

// The scanner's own settings dialog ("Scanner Settings"): built before a scan from the open device's options
// (resolution, mode, depth, source, brightness, contrast and the scan area), each with the control its kind
// needs; OK sets the values shown on the device, Cancel scans nothing. Each control's id is 1000 plus the
// option's number.

#include <vector>

#include <QDialog>
#include <sane/sane.h>

class IScanBackend;
class QWidget;

class CScanOptionsDlg : public QDialog {
public:
    enum : int { kTemplateId = 64920, kFirstControlId = 1000 };

    CScanOptionsDlg(IScanBackend& backend, SANE_Handle handle, QWidget* parent = nullptr);
    // The values shown go to the device.
    void accept() override;

private:
    struct Row {
        SANE_Int option = 0;
        QWidget* control = nullptr;
    };

    IScanBackend& m_backend;
    SANE_Handle m_handle;
    std::vector<Row> m_rows;
};

// Runs the dialog over the open device; false when the user cancelled.
bool RunScanOptionsDialog(QWidget* parent, IScanBackend& backend, SANE_Handle handle);
