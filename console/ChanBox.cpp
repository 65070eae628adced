/*
 * Fills a box with one colour and centres a channel number on it. Create attaches the box to its
 * parent and goes through both setters, which store their value and ask for a repaint. The id is
 * kept as the object name, where a click reads it back.
 */
#include "console/ChanBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "console/XWResourceCache.h"

namespace {
constexpr std::uint32_t kIndicatorCursor = 219;
}  // namespace

CChanBox::CChanBox(QWidget* parent) : QWidget(parent)
{
}

bool CChanBox::Create(int channel, const QColor& colour, const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    SetColor(colour);
    if (const QCursor* cursor = CXWResourceCache::Instance().GetCursor(kIndicatorCursor))
        setCursor(*cursor);
    SetChannel(channel);
    // Needed because setParent hides the widget.
    show();
    return true;
}

QColor CChanBox::TextColorFor(const QColor& colour)
{
    // Pure red sums to 255 and gets white, pure green to 510 and gets black.
    return colour.red() + 2 * colour.green() + colour.blue() <= 384 ? QColor(Qt::white) : QColor(Qt::black);
}

void CChanBox::SetColor(const QColor& colour)
{
    m_colour = colour.toRgb();
    m_textColour = TextColorFor(m_colour);
    update();
}

void CChanBox::SetChannel(int channel)
{
    m_channel = channel;
    update();
}

QString CChanBox::GetText() const
{
    return m_channel < 0 ? QString() : QString::asprintf("%2d", m_channel + 1);
}

void CChanBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colour);
    const QString text = GetText();
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("Liberation Sans"));
    // Two thirds of a one-pixel height is 0, which setPixelSize does not accept.
    font.setPixelSize(std::max(1, height() * 2 / 3));
    font.setWeight(QFont::Light);
    painter.setFont(font);
    painter.setPen(m_textColour);
    painter.drawText(rect(), Qt::AlignCenter, text);
}

void CChanBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that took the press also gets the release, so letting go outside the box cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_sink)
        m_sink(objectName().toInt());
}
