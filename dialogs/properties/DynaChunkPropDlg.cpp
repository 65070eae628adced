/*
 * Builds the widgets from a CDynaChunkPropValues held by reference and keeps both sides in step.
 * Slider moves and "Back to default" change the values first, and ShowValues then copies the
 * result into the widgets, so the ordering rules stay in the values class. The apply-to-all and
 * future switches and the name are read in accept(). Slider moves and the "None" switch reach the
 * values at once, so after a cancel the caller has to disregard them. The values object must
 * outlive the dialog.
 */
#include "dialogs/properties/DynaChunkPropDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/DialogControls.h"
#include "platform/Strings.h"

namespace {

constexpr int kCaption1 = 1159;
constexpr int kCaption2 = 1160;
constexpr int kNameCaption = 2075;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

CDynaChunkPropDlg::CDynaChunkPropDlg(CDynaChunkPropValues& values, QWidget* parent)
    : QDialog(parent), m_values(values)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(Text(values.title));
    auto* grid = new QGridLayout;
    // The number field comes back through the reference parameter and the slider as the result.
    // Hidden rows are still built, so ShowValues can write to both sliders and numbers without
    // null checks.
    auto makeSlider = [&](int id, int numberId, int captionId, const std::string& caption, int row, bool hidden,
                          QLineEdit*& number) {
        auto* label = platform::WithControlId(new QLabel(Text(caption)), captionId);
        auto* slider = platform::WithControlId(new QSlider(Qt::Horizontal), id);
        slider->setRange(values.minimum, values.maximum);
        number = platform::WithControlId(new QLineEdit, numberId);
        number->setReadOnly(true);
        number->setFixedWidth(48);
        grid->addWidget(label, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(number, row, 2);
        for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(slider), static_cast<QWidget*>(number)})
            widget->setVisible(!hidden);
        return slider;
    };
    m_slider1 = makeSlider(kSlider1, kNumber1, kCaption1, values.caption1, 0, values.hideSlider1, m_number1);
    m_slider2 = makeSlider(kSlider2, kNumber2, kCaption2, values.caption2, 1, values.hideSlider2, m_number2);
    m_none = platform::WithControlId(new QCheckBox(Text(values.noneText)), kNone);
    m_none->setVisible(!values.noneHidden);
    grid->addWidget(m_none, 2, 1);
    auto* back = platform::WithControlId(new QPushButton(QStringLiteral("Back to default")), kBackToDefault);
    // Without this, Enter in the name field could press this button instead of OK.
    back->setAutoDefault(false);
    grid->addWidget(back, 2, 2);

    auto* nameCaption =
        platform::WithControlId(new QLabel(QStringLiteral("Uncommon name:\n (leave empty for default)")), kNameCaption);
    m_name = platform::WithControlId(new QLineEdit(Text(values.uncommonName)), kName);
    nameCaption->setVisible(values.showName);
    m_name->setVisible(values.showName);
    grid->addWidget(nameCaption, 3, 0);
    grid->addWidget(m_name, 3, 1, 1, 2);

    m_applyToAll = platform::WithControlId(new QCheckBox(Text(values.applyToAllText)), kApplyToAll);
    m_applyToAll->setChecked(values.applyToAll);
    m_applyToAll->setVisible(values.showApplyToAll);
    m_future = platform::WithControlId(
        new QCheckBox(QStringLiteral("Apply these settings in for all future files?")), kFuture);
    m_future->setChecked(values.future);
    m_future->setVisible(values.showFuture);
    auto* reset = platform::WithControlId(new QPushButton(QStringLiteral("Reset Defaults")), kResetDefaults);
    reset->setAutoDefault(false);
    reset->setVisible(values.showReset);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_applyToAll);
    layout->addWidget(m_future);
    layout->addWidget(reset);
    layout->addWidget(platform::OkCancelButtons(*this));

    // Moving one slider can move the other: with a rising pair of 60 and 70, dragging slider 1 to
    // 80 makes both values 80, and ShowValues then brings slider 2 and the numbers along.
    connect(m_slider1, &QSlider::valueChanged, this, [this](int position) {
        m_values.MoveSlider1(position);
        ShowValues();
    });
    connect(m_slider2, &QSlider::valueChanged, this, [this](int position) {
        m_values.MoveSlider2(position);
        ShowValues();
    });
    connect(m_none, &QCheckBox::toggled, this, [this](bool checked) {
        m_values.none = checked;
        m_slider2->setEnabled(m_values.Slider2Enabled());
    });
    connect(back, &QPushButton::clicked, this, [this] {
        m_values.BackToDefault();
        ShowValues();
    });
    // This changes the defaults and not the shown values, so nothing needs redrawing; a later
    // "Back to default" brings the factory values into the sliders.
    connect(reset, &QPushButton::clicked, this, [this] { m_values.ResetDefaults(); });
    ShowValues();
}

void CDynaChunkPropDlg::ShowValues()
{
    // The blockers hold until the end of the method. Without them setValue and setChecked would
    // run the connected handlers, which would write into the values and call ShowValues again
    // while half of the widgets are still out of date.
    const QSignalBlocker quiet1(m_slider1);
    const QSignalBlocker quiet2(m_slider2);
    const QSignalBlocker quietNone(m_none);
    m_slider1->setValue(m_values.value1);
    m_slider2->setValue(m_values.value2);
    m_number1->setText(QString::number(m_values.value1));
    m_number2->setText(QString::number(m_values.value2));
    m_none->setChecked(m_values.none);
    m_slider2->setEnabled(m_values.Slider2Enabled());
}

void CDynaChunkPropDlg::accept()
{
    // The values must be complete before QDialog::accept ends the dialog, and Finish has to follow
    // the copy of the name because it trims that copy.
    m_values.applyToAll = m_applyToAll->isChecked();
    m_values.future = m_future->isChecked();
    m_values.none = m_none->isChecked();
    m_values.uncommonName = m_name->text().toStdString();
    m_values.Finish();
    QDialog::accept();
}
