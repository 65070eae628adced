#pragma once

// The System Report after a recognition run (template 281 "System Report "): how many systems were found on how
// many pages, the largest and the smallest system, advice on why systems are joined or split wrongly, and the way
// on: the score (OK, and Cancel likewise), the page images (3) or the largest system (4). A ticked "Do not show
// System Reports anymore" asks the caller to turn the report off.

#include <string>

#include <QDialog>

#include "editor/Parlivento4View.h"
#include "recognition/RecogStatistics.h"

class CParlivento4Doc;

class QCheckBox;
class QPlainTextEdit;

class CSummaryAfterRecogDlg : public QDialog {
public:
    enum : int {
        kTemplateId = 281,
        kDoNotShowId = 1187,
        kReportId = 1190,
        kAdviceId = 1191,
        kOpenImagesResult = 3,
        kOpenSuperSystemResult = 4,
    };

    explicit CSummaryAfterRecogDlg(QWidget* parent = nullptr);

    void SetStatistics(const TRecogStatistics& statistics) { m_statistics = statistics; }
    const TRecogStatistics& GetStatistics() const { return m_statistics; }
    bool IsDoNotShowChecked() const;

    // The report's lines, each ended by "\r\n".
    static std::string BuildReport(const TRecogStatistics& statistics);
    void OnInitDialog();
    // 1 (OK), 2 (Cancel), 3 or 4.
    int DoModal();

private:
    TRecogStatistics m_statistics;
    QCheckBox* m_doNotShow = nullptr;    // owned by the dialog
    QPlainTextEdit* m_report = nullptr;  // owned by the dialog
    QPlainTextEdit* m_advice = nullptr;  // owned by the dialog
};

// The System Report for a recognised document, owned by the main window: what the score view does next (Cancel
// counts as OK) and whether the report is to be turned off.
TRecognitionSummaryResult RunSystemReport(CParlivento4Doc& document);
