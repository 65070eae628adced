#include "dialogs/tempo/TempoCtrl.h"

#include <QPainter>
#include <QPalette>

#include "render/QPainterDevice.h"
#include "render/ScorePainter.h"

namespace {
// Pixels per staff space of the preview, and where the mark stands: its left and its baseline above the bottom.
constexpr int kPreviewSpacing = 12;
constexpr int kMarkLeft = 10;
constexpr int kBaselineAboveBottom = 20;
}  // namespace

CTempoCtrl::CTempoCtrl(QWidget* parent) : QWidget(parent), m_colour(palette().color(QPalette::WindowText))
{
    setMinimumSize(140, 48);
}

void CTempoCtrl::SetMark(int beatValue, int dots, int tempo, const QColor& colour)
{
    m_beatValue = beatValue;
    m_dots = dots;
    m_tempo = tempo;
    m_colour = colour;
    update();
}

QImage CTempoCtrl::Render(QSize size) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    CQPainterDevice device(painter);
    CScorePainter score;
    score.InitFonts();
    score.SetDC(&device, kPreviewSpacing);
    score.PushTextColor(ToColorRef(m_colour));
    score.DrawMetronomeGlyphs(kMarkLeft, image.height() - kBaselineAboveBottom, m_beatValue, m_dots, m_tempo);
    score.PopTextColor(1);
    score.DeleteFonts();
    return image;
}

void CTempoCtrl::paintEvent(QPaintEvent*)
{
    // Drawn whole into a picture first, inside a one-pixel border, so the mark never flickers while it changes.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(inner.topLeft(), Render(inner.size()));
}
