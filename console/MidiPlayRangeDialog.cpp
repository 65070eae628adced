/*
 * Lets the user choose between the whole piece and a range of measures, with a loop switch. Open
 * turns the current range into a CMidiPlayRange, the constructor copies that value into the
 * controls, and GetRange builds a new value from them. On OK, accept runs Check on the new value
 * and closes the dialog only when Check returns an empty string, so m_range keeps the values
 * passed in until then.
 */
#include "console/MidiPlayRangeDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/DialogControls.h"
#include "platform/Ui.h"

namespace {

enum : int {
    kLoop = 1040,
    kPlayRange = 1056,
    kPlayAll = 1057,
    kFrom = 1152,
    kTo = 1153,
    kToFirst = 1024,
    kToLast = 1025,
};

// The framework's message for a number outside its range.
std::string RangeMessage(int low, int high)
{
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

}  // namespace

CMidiPlayRange CMidiPlayRange::Open(int first, int last, int currentFrom, int currentTo)
{
    CMidiPlayRange range;
    range.first = first;
    range.last = last;
    // Only the start decides; currentTo is taken over untested. With first 1 and currentFrom 0 the
    // result is 1 to last with playAll set; with currentFrom 3 and currentTo 5 it is 3 to 5 with
    // playAll cleared. loop keeps its default, false, so a caller that wants it on sets it
    // afterwards.
    if (currentFrom < first) {
        range.from = first;
        range.to = last;
        range.playAll = true;
    } else {
        range.from = currentFrom;
        range.to = currentTo;
        range.playAll = false;
    }
    return range;
}

std::string CMidiPlayRange::Check() const
{
    if (from < first || from > last)
        return RangeMessage(first, last);
    // Reached only when from is valid, so it can serve as the lower limit. With last 20, from 5
    // and to 3, the message names 5 and 20; to equal to from passes.
    if (to < from || to > last)
        return RangeMessage(from, last);
    return {};
}

CMidiPlayRangeDialog::CMidiPlayRangeDialog(const CMidiPlayRange& range, QWidget* parent)
    : QDialog(parent), m_range(range)
{
    setWindowTitle(QStringLiteral("Set MIDI Play Range"));
    setProperty("dialogId", 168);
    auto* group = new QGroupBox;
    auto* grid = new QGridLayout(group);
    m_playRange = platform::WithControlId(new QRadioButton(QStringLiteral("Play &Range")), kPlayRange);
    m_playAll = platform::WithControlId(new QRadioButton(QStringLiteral("Play &All")), kPlayAll);
    // The radio buttons are created without a parent, so this group is what makes them exclusive
    // before the grid takes them.
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_playRange);
    choice->addButton(m_playAll);
    // The spin boxes take any number: the range is checked on OK, as the user typed it.
    m_from = platform::WithControlId(new QSpinBox, kFrom);
    m_to = platform::WithControlId(new QSpinBox, kTo);
    // Must come before setValue: a QSpinBox starts with the range 0 to 99 and clamps what it is
    // given, so measure 150 would become 99.
    for (QSpinBox* box : {m_from, m_to})
        box->setRange(-99999, 99999);
    m_from->setValue(range.from);
    m_to->setValue(range.to);
    m_toFirst = platform::WithControlId(new QPushButton(QStringLiteral("|<")), kToFirst);
    m_toLast = platform::WithControlId(new QPushButton(QStringLiteral(">|")), kToLast);
    m_loop = platform::WithControlId(new QCheckBox(QStringLiteral("&Loop")), kLoop);
    m_loop->setChecked(range.loop);
    (range.playAll ? m_playAll : m_playRange)->setChecked(true);

    grid->addWidget(m_playRange, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("&From")), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(m_toFirst, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("&to")), 2, 0);
    grid->addWidget(m_to, 2, 1);
    grid->addWidget(m_toLast, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("measure")), 2, 3);
    grid->addWidget(m_playAll, 3, 0, 1, 4);

    QDialogButtonBox* buttons = platform::OkCancelButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_loop);
    layout->addWidget(buttons);

    // The end buttons read the dialog's own copy, because the constructor's reference may be gone
    // by the time of a click.
    connect(m_toFirst, &QPushButton::clicked, this, [this] { m_from->setValue(m_range.first); });
    connect(m_toLast, &QPushButton::clicked, this, [this] { m_to->setValue(m_range.last); });
    connect(m_playRange, &QRadioButton::toggled, this, [this] { UpdateRangeControls(); });
    // The starting choice was checked before toggled was connected, so the first enabling has to
    // be done by hand.
    UpdateRangeControls();
}

CMidiPlayRange CMidiPlayRangeDialog::GetRange() const
{
    // Starting from the stored value carries first and last along; no control holds them, and
    // Check needs both.
    CMidiPlayRange range = m_range;
    range.from = m_from->value();
    range.to = m_to->value();
    range.playAll = m_playAll->isChecked();
    range.loop = m_loop->isChecked();
    return range;
}

void CMidiPlayRangeDialog::UpdateRangeControls()
{
    const bool enabled = m_playRange->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
                             static_cast<QWidget*>(m_toFirst), static_cast<QWidget*>(m_toLast)})
        control->setEnabled(enabled);
}

void CMidiPlayRangeDialog::accept()
{
    const CMidiPlayRange range = GetRange();
    const std::string problem = range.Check();
    if (!problem.empty()) {
        platform::MessageBox(problem, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    m_range = range;
    QDialog::accept();
}
