/*
 * Asks the user for a threshold and tells by the number that ends the dialog which button was
 * used. DoModal first puts the stored threshold, the text's visibility and the remembered place
 * into the widgets, then runs the dialog. OK and Preview write the slider back to m_threshold
 * before ending; Cancel leaves it alone. Install hands AskThreshold to the image loader, and each
 * question gets a fresh dialog.
 */
#include "image/ThresholdDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "image/ImgFile.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/UiThread.h"

CThresholdDlg::CThresholdDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Thresholding"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("This image was scanned and saved as a gray image and need to be converted to "
                                       "black and white."),
                        this);
    m_text->setWordWrap(true);
    platform::SetControlId(m_text, kTextId);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Lightest"), this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 255);
    platform::SetControlId(m_slider, kSliderId);
    row->addWidget(m_slider, 1);
    row->addWidget(new QLabel(QStringLiteral("Darkest"), this));
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* preview = buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    platform::SetControlId(preview, kPreviewId);
    platform::SetControlId(buttons->button(QDialogButtonBox::Ok), platform::kIdOk);
    platform::SetControlId(buttons->button(QDialogButtonBox::Cancel), platform::kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with ActionRole raises neither accepted nor rejected, so Preview needs its own
    // connection.
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    layout->addWidget(buttons);
}

void CThresholdDlg::OnInitDialog()
{
    // A default QRect has left 0 and right -1, so it passes the first test and is turned down by
    // isValid().
    if (m_rect.left() != m_rect.right() && m_rect.isValid())
        setGeometry(m_rect);
    m_text->setVisible(m_showText);
    // Only the slider is clamped: a threshold of 300 shows as 255, but m_threshold stays 300 until
    // OK or Preview.
    m_slider->setValue(std::clamp(m_threshold, 0, 255));
}

void CThresholdDlg::accept()
{
    m_threshold = m_slider->value();
    done(platform::kIdOk);
}

void CThresholdDlg::OnPreview()
{
    m_threshold = m_slider->value();
    m_rect = geometry();
    done(kPreviewId);
}

int CThresholdDlg::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}

int CThresholdDlg::AskThreshold(int initial)
{
    return platform::RunOnUiThread([initial] {
        CThresholdDlg dialog;
        dialog.SetThreshold(initial);
        return dialog.DoModal() == platform::kIdOk ? dialog.GetThreshold() : initial;
    });
}

void CThresholdDlg::Install()
{
    ImgSetThresholdChooser(&CThresholdDlg::AskThreshold);
}
