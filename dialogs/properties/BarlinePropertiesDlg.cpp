/*
 * Shows a barline's settings for editing and hands back the result. The constructor copies the
 * given values and fills the controls from them; the controls are read back in accept(), so a
 * dialog closed any other way still returns the values it was opened with. The static helpers tell
 * which fields apply to a barline, but the constructor does not call them: it takes the three
 * enabled flags as given, so the caller must set them first.
 */
#include "dialogs/properties/BarlinePropertiesDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

bool CBarlinePropertiesDlg::RepeatEnabled(std::int32_t kind)
{
    return kind == 4 || kind == 6 || kind == 7 || kind == 8;
}

bool CBarlinePropertiesDlg::SplitEnabled(std::uint32_t rectFlags)
{
    // The mask 0x0C tests flags 4 and 8 together: 5 & 12 is 4, so the split is refused, while 3 &
    // 12 is 0 and allows it.
    return (rectFlags & 0x0Cu) == 0;
}

CBarlinePropertiesDlg::CBarlinePropertiesDlg(const TValues& values, QWidget* parent)
    : QDialog(parent), m_values(values)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Barline Properties"));
    m_playback = platform::WithControlId(new QComboBox, kPlayback);
    m_playback->addItems({"Current Time Signature", "As written"});
    // A value outside the list is pulled to the nearest entry, so one of them is always selected.
    m_playback->setCurrentIndex(std::clamp(values.playback, 0, 1));
    m_playback->setEnabled(values.playbackEnabled);
    m_pageLayout = platform::WithControlId(new QComboBox, kPageLayout);
    m_pageLayout->addItems({"Default", "Break page at this barline", "Never break system at this barline"});
    m_pageLayout->setCurrentIndex(std::clamp(values.pageLayout, 0, 2));
    m_invisible = platform::WithControlId(new QCheckBox(QStringLiteral("Make invisible")), kInvisible);
    m_invisible->setChecked(values.invisible);
    m_repeat = platform::WithControlId(new QComboBox, kRepeat);
    m_repeat->addItems({"2 (Default)", "3", "4", "5", "6", "7", "8"});
    // The entry index is the repeat count less 2: index 0 shows "2 (Default)" and index 6 shows
    // "8".
    m_repeat->setCurrentIndex(std::clamp(values.repeat, 0, 6));
    m_repeat->setEnabled(values.repeatEnabled);
    m_split = platform::WithControlId(new QCheckBox(QStringLiteral("Split Systems")), kSplit);
    m_split->setChecked(values.split);
    m_split->setEnabled(values.splitEnabled);

    auto* properties = new QGroupBox(QStringLiteral("Properties:"));
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Playback:\n(number of beats in measure)"), m_playback);
    form->addRow(QStringLiteral("Page layout:"), m_pageLayout);
    form->addRow(m_invisible);
    form->addRow(QStringLiteral("Repeat Section:"), m_repeat);
    auto* actions = new QGroupBox(QStringLiteral("Actions:"));
    auto* actionRows = new QVBoxLayout(actions);
    actionRows->addWidget(m_split);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(properties);
    layout->addWidget(actions);
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CBarlinePropertiesDlg::accept()
{
    m_values.playback = m_playback->currentIndex();
    m_values.pageLayout = m_pageLayout->currentIndex();
    m_values.invisible = m_invisible->isChecked();
    m_values.repeat = m_repeat->currentIndex();
    // A check mark passed in along with a disabled box does not come back as a split.
    m_values.split = m_split->isChecked() && m_values.splitEnabled;
    QDialog::accept();
}
