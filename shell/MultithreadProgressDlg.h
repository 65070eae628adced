#pragma once

#include <string>
#include <vector>

#include "shell/PleaseWaitDialog.h"

class QGroupBox;

// The "Please Wait" dialog of a job that several worker threads share: the overall bar and times, and one
// labelled row with its own bar per thread inside a group box. The dialog grows about its centre by 50 pixels a
// row. CMultiProgress fills it; a plain dialog only shows what it holds.
class CMultithreadProgressDlg : public CPleaseWaitDialog {
    Q_OBJECT

public:
    enum : int { kGroup = 2100, kFirstRowBar = 2043, kRowLabel = 0xFFFF };
    static constexpr int kRowHeight = 50;

    CMultithreadProgressDlg(int rows, QWidget* parent);

    int GetRowCount() const { return m_rowCount; }
    double GetOverallFraction() const { return m_overall; }
    double GetRowFraction(int row) const { return m_rowFractions.at(row); }
    const std::string& GetRowLabelText(int row) const { return m_rowTexts.at(row); }
    QProgressBar* RowBar(int row) const { return m_rowBars.at(row); }
    QLabel* RowLabel(int row) const { return m_rowLabels.at(row); }

protected:
    double Gather() override;
    // Reads the job's overall fraction, row fractions and row texts (the plain dialog keeps what it holds).
    virtual void GatherRows() {}

    int m_rowCount = 0;
    double m_overall = 0.0;
    std::vector<double> m_rowFractions;
    std::vector<std::string> m_rowTexts;

private:
    QGroupBox* m_group = nullptr;
    std::vector<QProgressBar*> m_rowBars;
    std::vector<QLabel*> m_rowLabels;
};
