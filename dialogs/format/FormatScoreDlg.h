#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// What "Format Score" applies to the current part, each part only when its box is ticked: lines of a number of
// measures, the measures' contents spaced afresh, the first line's indent, and the space over and below the staves
// and between the lines. Lengths are in the display unit (centimetres or inches), with three decimals.
struct TFormatScoreValues {
    int measuresPerLine = 4;
    bool setMeasures = false;
    bool punctuation = false;
    bool indents = false;
    bool spacing = false;
    double firstIndent = 0;
    double overStaff = 0;
    double belowStaff = 0;
    double betweenSystems = 0;
};

// "Format Score": the part-wide layout settings above. The unit labels read "mm" until the opener names the unit.
class CFormatScoreDlg : public QDialog {
public:
    enum : int {
        kDialogId = 346,
        kSetMeasures = 1158,
        kMeasuresEdit = 1185,
        kMeasuresSpin = 1168,
        kPunctuation = 1182,
        kIndents = 2008,
        kSpacing = 2009,
        kIndentEdit = 1162,
        kOverEdit = 1163,
        kBelowEdit = 1164,
        kBetweenEdit = 1165,
        kFirstUnitLabel = 2079
    };

    explicit CFormatScoreDlg(QWidget* parent = nullptr);

    void SetValues(const TFormatScoreValues& values) { m_values = values; }
    const TFormatScoreValues& GetValues() const { return m_values; }
    // The unit the four lengths are shown in ("cm" or "inches").
    void SetUnitText(const QString& unit) { m_unit = unit; }

    // A length in page units (9144 an inch, 3600 a centimetre) as shown, to the nearest thousandth (halves up),
    // and a shown length back in page units (truncated).
    static double ToShown(std::int32_t units, bool metric);
    static std::int32_t FromShown(double shown, bool metric);

    void OnInitDialog();
    int DoModal();
    void accept() override;

private:
    void TakeData();
    void UpdateEnabling();

    TFormatScoreValues m_values;
    QString m_unit = QStringLiteral("mm");
    QCheckBox* m_setMeasures = nullptr;
    QLineEdit* m_measures = nullptr;
    QSpinBox* m_measuresSpin = nullptr;
    QCheckBox* m_punctuation = nullptr;
    QCheckBox* m_indents = nullptr;
    QCheckBox* m_spacing = nullptr;
    QLineEdit* m_lengths[4] = {};
    QLabel* m_units[4] = {};
    QLabel* m_labels[4] = {};
};
