/*
 * Lets the user choose layout settings for a part and converts lengths between page units and the
 * shown unit. SetValues and SetUnitText come first, then DoModal fills the controls from m_values
 * and runs the dialog. Each toggled box, and OK, reads all controls back through TakeData, and
 * UpdateEnabling greys out fields by what m_values then holds. Since a toggle already changes
 * m_values, a caller must look at the result of DoModal before using GetValues.
 */
#include "dialogs/format/FormatScoreDlg.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

namespace {

constexpr double kUnitsPerInch = 9144.0;
constexpr double kUnitsPerCentimetre = 3600.0;

double Typed(const QLineEdit* edit, double fallback)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

}  // namespace

CFormatScoreDlg::CFormatScoreDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Format Score"));
    setProperty("dialogId", kDialogId);
    m_setMeasures = platform::WithControlId(new QCheckBox(QStringLiteral("Set num of measures per system to")),
                                            kSetMeasures);
    auto measures = platform::EditWithSpin(kMeasuresEdit, kMeasuresSpin, 1, 10);
    m_measures = measures.edit;
    m_measuresSpin = measures.spin;
    m_punctuation = platform::WithControlId(new QCheckBox(QStringLiteral("Apply punctuation")), kPunctuation);
    m_indents = platform::WithControlId(new QCheckBox(QStringLiteral("Setup idents")), kIndents);
    m_spacing = platform::WithControlId(new QCheckBox(QStringLiteral("Setup spacing")), kSpacing);

    auto* grid = new QGridLayout;
    grid->addWidget(m_setMeasures, 0, 0);
    grid->addWidget(m_measures, 0, 1);
    grid->addWidget(m_measuresSpin, 0, 2);
    grid->addWidget(m_punctuation, 1, 0, 1, 3);
    grid->addWidget(m_indents, 2, 0, 1, 3);
    const char* const texts[4] = {"Indent of first system:", "Over staff:", "Below staff:", "Between systems:"};
    const int edits[4] = {kIndentEdit, kOverEdit, kBelowEdit, kBetweenEdit};
    const int labels[4] = {2078, 2083, 2084, 2085};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = platform::WithControlId(new QLabel(QString::fromUtf8(texts[i])), labels[i]);
        m_lengths[i] = platform::WithControlId(new QLineEdit, edits[i]);
        m_units[i] = platform::WithControlId(new QLabel, kFirstUnitLabel + i);
        // The first indent goes to row 3 and the spacing box to row 4, so the three spacing
        // lengths (i = 1 to 3) land on rows 5 to 7.
        const int row = i == 0 ? 3 : 4 + i;
        grid->addWidget(m_labels[i], row, 0);
        grid->addWidget(m_lengths[i], row, 1);
        grid->addWidget(m_units[i], row, 2);
        if (i == 0)
            grid->addWidget(m_spacing, 4, 0, 1, 3);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(platform::OkCancelButtons(*this));
    // TakeData must run before UpdateEnabling, which looks at m_values and not at the boxes.
    for (QCheckBox* box : {m_setMeasures, m_punctuation, m_indents, m_spacing})
        connect(box, &QCheckBox::toggled, this, [this] {
            TakeData();
            UpdateEnabling();
        });
}

double CFormatScoreDlg::ToShown(std::int32_t units, bool metric)
{
    const double per = metric ? kUnitsPerCentimetre : kUnitsPerInch;
    // Rounds in thousandths: 1000 units in centimetres give 277.78, plus 0.5 and floored 278,
    // shown as 0.278.
    return std::floor(units * 1000.0 / per + 0.5) * 0.001;
}

std::int32_t CFormatScoreDlg::FromShown(double shown, bool metric)
{
    const double per = metric ? kUnitsPerCentimetre : kUnitsPerInch;
    // The clamp keeps the product inside the range of a 32-bit integer, since converting a larger
    // double is undefined. The cast drops the fraction: 0.278 cm is 1000.8 units and gives 1000.
    return static_cast<std::int32_t>(std::clamp(shown * per, -2.0e9, 2.0e9));
}

void CFormatScoreDlg::OnInitDialog()
{
    // Without the blockers the first setChecked that changes a box would run TakeData, which would
    // overwrite the rest of m_values from controls not yet filled.
    const QSignalBlocker a(m_setMeasures), b(m_punctuation), c(m_indents), d(m_spacing);
    m_setMeasures->setChecked(m_values.setMeasures);
    m_punctuation->setChecked(m_values.punctuation);
    m_indents->setChecked(m_values.indents);
    m_spacing->setChecked(m_values.spacing);
    m_measures->setText(QString::number(m_values.measuresPerLine));
    const double lengths[4] = {m_values.firstIndent, m_values.overStaff, m_values.belowStaff, m_values.betweenSystems};
    for (int i = 0; i < 4; ++i) {
        // QString::number writes up to six significant digits with a decimal point, the form that
        // Typed reads back.
        m_lengths[i]->setText(QString::number(lengths[i]));
        m_units[i]->setText(m_unit);
    }
    UpdateEnabling();
}

int CFormatScoreDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CFormatScoreDlg::TakeData()
{
    m_values.setMeasures = m_setMeasures->isChecked();
    m_values.punctuation = m_punctuation->isChecked();
    m_values.indents = m_indents->isChecked();
    m_values.spacing = m_spacing->isChecked();
    bool ok = false;
    const int measures = m_measures->text().trimmed().toInt(&ok);
    // A typed 25 becomes 10 and a 0 becomes 1; text that is no whole number leaves the former
    // count.
    if (ok)
        m_values.measuresPerLine = std::clamp(measures, 1, 10);
    m_values.firstIndent = Typed(m_lengths[0], m_values.firstIndent);
    m_values.overStaff = Typed(m_lengths[1], m_values.overStaff);
    m_values.belowStaff = Typed(m_lengths[2], m_values.belowStaff);
    m_values.betweenSystems = Typed(m_lengths[3], m_values.betweenSystems);
}

void CFormatScoreDlg::UpdateEnabling()
{
    m_measures->setEnabled(m_values.setMeasures);
    m_measuresSpin->setEnabled(m_values.setMeasures);
    m_labels[0]->setEnabled(m_values.indents);
    m_lengths[0]->setEnabled(m_values.indents);
    m_units[0]->setEnabled(m_values.indents);
    // Index 0 is the first system's indent and follows its own box; the other three lengths share
    // the spacing box.
    for (int i = 1; i < 4; ++i) {
        m_labels[i]->setEnabled(m_values.spacing);
        m_lengths[i]->setEnabled(m_values.spacing);
        m_units[i]->setEnabled(m_values.spacing);
    }
}

void CFormatScoreDlg::accept()
{
    TakeData();
    QDialog::accept();
}
