/*
 * Lets the user pick a trill's permutation level with a slider and shows at once how many subnotes
 * that level gives on five note lengths. The slider holds the only copy of the level: each change
 * runs ShowLevel, which refills the read-only fields through Examples, and GetLevel reads the
 * slider back. The stored default is read or written only by the two default buttons and by OK
 * with the "future" box checked.
 */
#include "dialogs/properties/TrillPropDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "platform/DialogControls.h"

namespace {

// Divides rounding up, then doubles, so the result is even and at least 2 for a level of 1 or
// more. Level 5 gives 2 * ((5 + 1) / 2) = 6 for divisor 2.
int HalvesUp(int level, int divisor)
{
    return 2 * ((level + divisor - 1) / divisor);
}

}  // namespace

std::array<int, 5> CTrillPropDlg::Examples(int level)
{
    // Level 5 gives 20, 10, 6, 4 and 2.
    return {4 * level, 2 * level, HalvesUp(level, 2), HalvesUp(level, 4), HalvesUp(level, 8)};
}

CTrillPropDlg::CTrillPropDlg(std::int32_t level, QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Trill Properties"));
    m_slider = platform::WithControlId(new QSlider(Qt::Horizontal), kSlider);
    m_slider->setRange(1, 32);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_level = platform::WithControlId(new QLineEdit, kLevelField);
    m_level->setReadOnly(true);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Permutation Level")), 0, 0);
    top->addWidget(m_slider, 0, 1);
    top->addWidget(m_level, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("4th  8th  16th  32nd  64th  128th")), 1, 1);
    auto* examples = new QGridLayout;
    const char* const names[] = {"Whole note", "Half note", "Quarter note", "Eighth note", "16th"};
    for (int i = 0; i < 5; ++i) {
        m_examples.at(static_cast<std::size_t>(i)) = platform::WithControlId(new QLineEdit, kFirstExample + i);
        m_examples.at(static_cast<std::size_t>(i))->setReadOnly(true);
        examples->addWidget(new QLabel(QString::fromLatin1(names[i])), i, 0);
        examples->addWidget(new QLabel(QStringLiteral("will create")), i, 1);
        examples->addWidget(m_examples.at(static_cast<std::size_t>(i)), i, 2);
        examples->addWidget(new QLabel(QStringLiteral("subnotes.")), i, 3);
    }
    m_applyToAll = platform::WithControlId(new QCheckBox(QStringLiteral("Apply this settings to all trills")), kApplyToAll);
    m_future = platform::WithControlId(new QCheckBox(QStringLiteral("Apply these settings in for all future files?")), kFuture);
    auto* back = platform::WithControlId(new QPushButton(QStringLiteral("Back to default")), kBackToDefault);
    auto* reset = platform::WithControlId(new QPushButton(QStringLiteral("Reset Defaults")), kResetDefaults);
    back->setAutoDefault(false);
    reset->setAutoDefault(false);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { ShowLevel(value); });
    // Moves the slider only; the stored default is read at the click, so a reset made just before
    // counts.
    connect(back, &QPushButton::clicked, this,
            [this] { m_slider->setValue(AppProperties().GetSettingInt(kDefaultSetting) & kLevelMask); });
    // Writes the factory level at once, so Cancel does not undo it, and leaves the slider where it
    // is.
    connect(reset, &QPushButton::clicked, this, [] { AppProperties().SetSettingInt(kDefaultSetting, kFactoryLevel); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(examples);
    layout->addWidget(back);
    layout->addWidget(m_applyToAll);
    layout->addWidget(m_future);
    layout->addWidget(reset);
    QDialogButtonBox* buttons = platform::OkCancelButtons(*this);
    layout->addWidget(buttons);
    // OK is not the default button: Enter does not end the dialog.
    for (QPushButton* button : buttons->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The mask lets through 0 to 63, and the slider then holds the value within 1 to 32. A level
    // of 1 equals the slider's starting value and sends no valueChanged, so ShowLevel is called
    // directly to fill the fields.
    m_slider->setValue(level & kLevelMask);
    ShowLevel(m_slider->value());
}

void CTrillPropDlg::ShowLevel(int level)
{
    m_level->setText(QString::number(level));
    const std::array<int, 5> counts = Examples(level);
    for (std::size_t i = 0; i < counts.size(); ++i)
        m_examples.at(i)->setText(QString::number(counts.at(i)));
}

std::int32_t CTrillPropDlg::GetLevel() const
{
    return m_slider->value() & kLevelMask;
}

bool CTrillPropDlg::ApplyToAll() const
{
    return m_applyToAll->isChecked();
}

void CTrillPropDlg::accept()
{
    if (m_future->isChecked())
        AppProperties().SetSettingInt(kDefaultSetting, GetLevel());
    QDialog::accept();
}
