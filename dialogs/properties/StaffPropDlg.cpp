/*
 * Shows the staff settings in a dialog and hands them back as one value struct. The constructor
 * fills the controls from the given values; after that each change of a check box or of the range
 * reads the controls back into a struct, derives from it which controls may act, and applies that.
 * OK reads them once more, may ask for confirmation before a staff is hidden, and only then
 * replaces the stored values. Until that moment GetValues still returns what the dialog was opened
 * with.
 */
#include "dialogs/properties/StaffPropDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "platform/CheckedMessageBox.h"
#include "platform/DialogControls.h"

namespace {

constexpr unsigned kProgramTitle = 57344;
constexpr unsigned kHideStaffWarning = 52037;
constexpr unsigned kDoNotDisplayAgain = 124;
// Flags in the numbering of the Windows message box: Yes and No buttons (0x04) with the warning
// icon (0x30). The answer 6 below is Yes in the same numbering.
constexpr unsigned kYesNoWarning = 0x04 | 0x30;
constexpr int kYes = 6;

}  // namespace

// Works on values alone, without touching a control, so the rules can be checked without a dialog.
// With visibility ticked and the range set to every staff and system, hide is off while show and
// forceShow are on: hiding is not offered for the whole score at once.
CStaffPropDlg::TEnabling CStaffPropDlg::Enabling(const TValues& values)
{
    TEnabling enabling;
    enabling.lineSpacing = values.lineSpacingEnabled;
    enabling.hide = values.visibility && values.applyTo != kAllStavesAllSystems;
    enabling.show = values.visibility;
    enabling.measures = values.setMeasures;
    enabling.forceShow = values.visibility && values.applyTo == kAllStavesAllSystems;
    return enabling;
}

CStaffPropDlg::CStaffPropDlg(const TValues& values, QWidget* parent) : QDialog(parent), m_values(values)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Staff properties"));
    auto* name = platform::WithControlId(new QLabel(QString::fromStdString(values.partName)), kPartName);
    m_visibility = platform::WithControlId(new QCheckBox(QStringLiteral("Visibility")), kVisibility);
    m_visibility->setChecked(values.visibility);
    m_hide = platform::WithControlId(new QRadioButton(QStringLiteral("Hide Staff")), kHide);
    m_show = platform::WithControlId(new QRadioButton(QStringLiteral("Show Staff")), kShow);
    (values.show ? m_show : m_hide)->setChecked(true);
    m_lineSpacing = platform::WithControlId(new QCheckBox(QStringLiteral("Apply current line spacing")), kLineSpacing);
    // A tick makes no sense when the clicked line has no row for the staff, so it is dropped here
    // and again in Read.
    m_lineSpacing->setChecked(values.lineSpacing && values.lineSpacingEnabled);
    m_setMeasures = platform::WithControlId(new QCheckBox(QStringLiteral("Set number of measures")), kSetMeasures);
    m_setMeasures->setChecked(values.setMeasures);
    const platform::TEditWithSpin measures =
        platform::EditWithSpin(kMeasures, kMeasuresSpin, kFewestMeasures, kMostMeasures);
    m_measures = measures.edit;
    // Brings the number into 1 to 20 before it is shown: 0 appears as 1 and 35 as 20.
    m_measures->setText(QString::number(std::clamp(values.measures, kFewestMeasures, kMostMeasures)));
    m_applyTo = platform::WithControlId(new QComboBox, kApplyTo);
    // The entries stand in the order of EApplyTo, because the index is used directly as the enum
    // value.
    m_applyTo->addItems({"All parts in all systems", "Entire part", "System+", "Current staffline or system"});
    m_applyTo->setCurrentIndex(std::clamp(values.applyTo, 0, 3));

    auto* nameRow = new QGridLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Part name:")), 0, 0);
    nameRow->addWidget(name, 0, 1);
    auto* visibility = new QGroupBox;
    auto* visibilityRows = new QVBoxLayout(visibility);
    visibilityRows->addWidget(m_visibility);
    visibilityRows->addWidget(m_hide);
    visibilityRows->addWidget(m_show);
    auto* measureRow = new QGridLayout;
    measureRow->addWidget(m_setMeasures, 0, 0);
    measureRow->addWidget(m_measures, 0, 1);
    measureRow->addWidget(measures.spin, 0, 2);
    auto* applyRow = new QGridLayout;
    applyRow->addWidget(new QLabel(QStringLiteral("Apply to:")), 0, 0);
    applyRow->addWidget(m_applyTo, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(visibility);
    layout->addWidget(m_lineSpacing);
    layout->addLayout(measureRow);
    layout->addLayout(applyRow);
    layout->addWidget(platform::OkCancelButtons(*this));

    // Connected last, since UpdateControls reads nearly all the controls and they must exist and
    // be filled by then. The direct call below sets the first state, as no signal has reported it.
    for (QCheckBox* box : {m_visibility, m_lineSpacing, m_setMeasures})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_applyTo, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

CStaffPropDlg::TValues CStaffPropDlg::Read() const
{
    // Starting from the stored values carries over the part name and lineSpacingEnabled, which no
    // control can change.
    TValues values = m_values;
    values.visibility = m_visibility->isChecked();
    values.show = m_show->isChecked();
    values.lineSpacing = m_lineSpacing->isChecked() && m_values.lineSpacingEnabled;
    values.setMeasures = m_setMeasures->isChecked();
    // Text that is not a number converts to 0 and so ends up as 1 measure.
    values.measures = std::clamp(m_measures->text().trimmed().toInt(), kFewestMeasures, kMostMeasures);
    values.applyTo = m_applyTo->currentIndex();
    return values;
}

void CStaffPropDlg::UpdateControls()
{
    const TEnabling enabling = Enabling(Read());
    m_lineSpacing->setEnabled(enabling.lineSpacing);
    m_hide->setEnabled(enabling.hide);
    m_show->setEnabled(enabling.show);
    m_measures->setEnabled(enabling.measures);
    // Both radio buttons sit in the same group box, so checking this one also clears "Hide Staff".
    // Read then reports show, and the hiding warning is not raised for this range.
    if (enabling.forceShow)
        m_show->setChecked(true);
}

void CStaffPropDlg::accept()
{
    const TValues values = Read();
    if (values.visibility && !values.show && AppProperties().GetOptionBool(kHideWarningOption)) {
        bool ticked = false;
        const int answer =
            CheckedMessageBoxIds(kProgramTitle, kHideStaffWarning, kDoNotDisplayAgain, kYesNoWarning, &ticked);
        // The tick is saved whatever the answer, so choosing No with it set still turns the
        // warning off for the next time.
        if (ticked)
            AppProperties().SetOptionBool(kHideWarningOption, false);
        if (answer != kYes)
            return;
    }
    m_values = values;
    QDialog::accept();
}
