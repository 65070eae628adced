/*
 * Keeps a beat note, a typed tempo, a slider and a preview in step, with the edit field's text as
 * the meeting point. The slider and the beat list write their result into the field, whose change
 * handler clamps the number, stores it, moves the slider and redraws the preview. The change
 * handlers do nothing until OnInitDialog sets m_ready, so callers set the values first and then
 * run DoModal. On OK the values are read from the controls once more.
 */
#include "dialogs/tempo/TempoDlg.h"

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/tempo/TempoCtrl.h"
#include "notation/TempoMarkChunk.h"
#include "platform/DialogControls.h"

namespace {

// The beat notes offered, with their item data (dots x 256 + value code).
struct TBeatItem {
    const char* text;
    int data;
};
constexpr TBeatItem kBeatItems[] = {{"eighth", 5}, {"quarter", 4}, {"dotted quarter", 260}, {"half", 3}};
constexpr int kQuarterItem = 1;

int ItemData(int value, int dots)
{
    // Taken apart again with data % 256 for the value and data / 256 for the dots: a dotted
    // quarter is 1 * 256 + 4 = 260, which splits back into 4 and 1.
    return dots * 256 + value;
}

}  // namespace

CTempoDlg::CTempoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tempo"));
    setProperty("dialogId", kDialogId);
    auto [edit, spin] = platform::EditWithSpin(kTempoEdit, kSpin, kMinTempo, kMaxTempo);
    m_edit = edit;
    m_spin = spin;
    m_slider = platform::WithControlId(new QSlider(Qt::Horizontal), kSlider);
    // One step is ten beats per minute, so 3 to 20 covers 30 to 200.
    m_slider->setRange(3, 20);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_baseNote = platform::WithControlId(new QComboBox, kBaseNote);
    for (const TBeatItem& item : kBeatItems)
        m_baseNote->addItem(QString::fromUtf8(item.text), item.data);
    m_visibility = platform::WithControlId(new QCheckBox(QStringLiteral("&Metronome Mark Visibility")), kVisibility);
    m_visibility->hide();
    m_preview = platform::WithControlId(new CTempoCtrl, kPreview);

    auto* grid = new QGridLayout;
    auto* tempoLabel = new QLabel(QStringLiteral("&Tempo value"));
    tempoLabel->setBuddy(m_edit);
    auto* noteLabel = new QLabel(QStringLiteral("&Base note"));
    noteLabel->setBuddy(m_baseNote);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(m_edit);
    editRow->addWidget(m_spin);
    grid->addWidget(noteLabel, 0, 0);
    grid->addWidget(m_baseNote, 0, 1);
    grid->addWidget(tempoLabel, 1, 0);
    grid->addLayout(editRow, 1, 1);
    auto* scale = new QHBoxLayout;
    for (const char* mark : {"30", "50", "100", "150", "200"}) {
        scale->addWidget(new QLabel(QString::fromUtf8(mark)));
        scale->addStretch();
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_slider);
    layout->addLayout(scale);
    layout->addWidget(m_preview);
    layout->addWidget(m_visibility);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(position); });
    connect(m_baseNote, &QComboBox::currentIndexChanged, this, [this](int index) { OnBaseNoteChanged(index); });
}

void CTempoDlg::SetTempo(int beatValue, int dots, int tempo)
{
    m_beatValue = beatValue;
    m_dots = dots;
    m_tempo = tempo;
}

void CTempoDlg::OfferVisibility(bool visible)
{
    m_visibility->setChecked(visible);
    m_visibility->show();
}

bool CTempoDlg::GetVisibility() const
{
    return m_visibility->isChecked();
}

int CTempoDlg::ClampTempo(int tempo)
{
    return std::clamp(tempo, kMinTempo, kMaxTempo);
}

int CTempoDlg::ConvertTempo(int tempo, int fromValue, int fromDots, int toValue, int toDots)
{
    const std::int64_t from = TempoBeatLength(fromValue, fromDots);
    const std::int64_t to = TempoBeatLength(toValue, toDots);
    // A beat without a length would divide by zero, so the number is kept and only clamped.
    if (to <= 0)
        return ClampTempo(tempo);
    // Rounded to the nearest, as a multiply-then-divide of the lengths does.
    const std::int64_t converted = (static_cast<std::int64_t>(tempo) * from + to / 2) / to;
    // With the dotted quarter one and a half times the quarter, 120 quarters become 80 and 100
    // become 67. The 64-bit result is bounded before the cast so that it fits an int, then held to
    // the dialog's range.
    return ClampTempo(static_cast<int>(std::clamp<std::int64_t>(converted, 0, 1000000)));
}

int CTempoDlg::EditNumber() const
{
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    // Text that is no whole number counts as 0, which OnEditChanged and accept clamp up to
    // kMinTempo.
    return ok ? value : 0;
}

void CTempoDlg::OnInitDialog()
{
    // Set before the field is filled, since OnEditChanged has to run then to place the slider.
    m_ready = true;
    int index = m_baseNote->findData(ItemData(m_beatValue, m_dots));
    // A beat the list does not offer shows as a quarter; the caller's beat stays until the list changes.
    if (index < 0)
        index = kQuarterItem;
    {
        const QSignalBlocker quiet(m_baseNote);
        m_baseNote->setCurrentIndex(index);
    }
    if (EditNumber() != m_tempo || m_edit->text().isEmpty())
        m_edit->setText(QString::number(m_tempo));
    UpdatePreview();
}

int CTempoDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CTempoDlg::OnEditChanged()
{
    if (!m_ready)
        return;
    m_tempo = ClampTempo(EditNumber());
    // Nearest ten: 124 gives 12 and 125 gives 13. The slider is moved silently, or OnSliderMoved
    // would write 120 over a typed 124.
    const int position = (m_tempo + 5) / 10;
    if (m_slider->value() != position) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(position);
    }
    UpdatePreview();
}

void CTempoDlg::OnSliderMoved(int position)
{
    if (!m_ready)
        return;
    m_edit->setText(QString::number(position * 10));
}

void CTempoDlg::OnBaseNoteChanged(int index)
{
    if (!m_ready || index < 0)
        return;
    const int data = m_baseNote->itemData(index).toInt();
    const int value = data % 256;
    const int dots = data / 256;
    // Converted while the members still hold the old beat; they change before setText, whose
    // handler already draws with the new one.
    const int tempo = ConvertTempo(m_tempo, m_beatValue, m_dots, value, dots);
    m_beatValue = value;
    m_dots = dots;
    m_edit->setText(QString::number(tempo));
    // Needed when the text stays the same and no signal comes, as with 200 quarters turned into
    // eighths, where the result is clamped back to 200.
    UpdatePreview();
}

void CTempoDlg::UpdatePreview()
{
    const QColor colour = m_previewEnabled ? palette().color(QPalette::WindowText) : QColor(Qt::gray);
    m_preview->SetMark(m_beatValue, m_dots, m_tempo, colour);
}

void CTempoDlg::accept()
{
    if (m_ready) {
        const int data = m_baseNote->currentData().toInt();
        m_beatValue = data % 256;
        m_dots = data / 256;
        // The field may still hold a number outside the range, as typing clamps m_tempo and not
        // the text.
        m_tempo = ClampTempo(EditNumber());
    }
    QDialog::accept();
}
