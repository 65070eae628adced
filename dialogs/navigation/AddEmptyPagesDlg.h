#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

// "Add empty pages": how many lines of empty measures to append to the part, and how many measures each holds.
// Typed values are held within the spins' ranges (1-100 lines, 1-10 measures), so a huge number cannot make the
// part grow without end.
class CAddEmptyPagesDlg : public QDialog {
public:
    enum : int { kDialogId = 345, kMeasuresEdit = 1162, kLinesSpin = 1168, kMeasuresSpin = 1170, kLinesEdit = 1185 };
    static constexpr int kMaxLines = 100;
    static constexpr int kMaxMeasures = 10;

    explicit CAddEmptyPagesDlg(QWidget* parent = nullptr);

    void SetLines(int lines) { m_lines = lines; }
    void SetMeasuresPerLine(int measures) { m_measures = measures; }
    int GetLines() const { return m_lines; }
    int GetMeasuresPerLine() const { return m_measures; }

    void OnInitDialog();
    int DoModal();
    void accept() override;

private:
    int m_lines = 3;
    int m_measures = 3;
    QLineEdit* m_linesEdit = nullptr;
    QLineEdit* m_measuresEdit = nullptr;
};
