/*
 * Lets the user choose how an arpeggio plays on a slider of five positions, each standing for a
 * flag that is a multiple of 32. The constructor turns the given flag into a position, and GetFlag
 * turns the position back after the dialog has run. The two check boxes are only reported, so
 * carrying out those choices is left to the caller.
 */
#include "dialogs/properties/ArpeggioPropDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "platform/DialogControls.h"

int CArpeggioPropDlg::TypeIndexFromFlag(std::int32_t flag)
{
    switch (flag) {
    case 0: return 0;
    case 32: return 1;
    case 96: return 3;
    case 128: return 4;
    // 64 belongs here, and an unknown flag also lands on the middle position.
    default: return 2;
    }
}

std::uint8_t CArpeggioPropDlg::FlagFromTypeIndex(int index)
{
    // Position 3 gives 96. The clamp keeps the product at 128 or below, so it fits the byte.
    return static_cast<std::uint8_t>(std::clamp(index, 0, 4) * 32);
}

CArpeggioPropDlg::CArpeggioPropDlg(std::uint8_t flag, QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Arpeggio properties"));
    m_slider = platform::WithControlId(new QSlider(Qt::Horizontal), kSlider);
    m_slider->setRange(0, 4);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setValue(TypeIndexFromFlag(flag));
    auto* captions = new QGridLayout;
    // Three captions serve five positions: they mark the two ends and the middle, and positions 1
    // and 3 have none.
    captions->addWidget(new QLabel(QStringLiteral("Don't play arpeggio")), 0, 0, Qt::AlignLeft);
    captions->addWidget(new QLabel(QStringLiteral("Half duration arpeggio")), 0, 1, Qt::AlignHCenter);
    captions->addWidget(new QLabel(QStringLiteral("Full duration arpeggio")), 0, 2, Qt::AlignRight);
    m_applyToAll = platform::WithControlId(new QCheckBox(QStringLiteral("Apply these settings to all arpeggios")), kApplyToAll);
    m_future = platform::WithControlId(new QCheckBox(QStringLiteral("Apply these settings in for all future files?")), kFuture);
    auto* back = platform::WithControlId(new QPushButton(QStringLiteral("Back to default")), kBackToDefault);
    auto* reset = platform::WithControlId(new QPushButton(QStringLiteral("Reset Defaults")), kResetDefaults);
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of these two
    // instead of OK.
    back->setAutoDefault(false);
    reset->setAutoDefault(false);
    // Only moves the slider to the stored default; nothing is written.
    connect(back, &QPushButton::clicked, this,
            [this] { m_slider->setValue(TypeIndexFromFlag(AppProperties().GetSettingInt(kDefaultSetting))); });
    // Writes the setting at once, so Cancel does not undo it, and leaves the slider where it is.
    connect(reset, &QPushButton::clicked, this, [] { AppProperties().SetSettingInt(kDefaultSetting, kFactoryFlag); });
    // The controls were made without a parent; this layout hands them to the dialog, which then
    // owns them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_slider);
    layout->addLayout(captions);
    layout->addWidget(back);
    layout->addWidget(m_applyToAll);
    layout->addWidget(m_future);
    layout->addWidget(reset);
    layout->addWidget(platform::OkCancelButtons(*this));
}

std::uint8_t CArpeggioPropDlg::GetFlag() const
{
    return FlagFromTypeIndex(m_slider->value());
}

bool CArpeggioPropDlg::ApplyToAll() const
{
    return m_applyToAll->isChecked();
}

bool CArpeggioPropDlg::Future() const
{
    return m_future->isChecked();
}
