/*
 * Paints a label as a link and opens its target through the application, or directly through the
 * current user interface when there is no application.
 */
#include "shell/LinkStatic.h"

#include <QMouseEvent>

#include "platform/Ui.h"
#include "shell/Parlivento4App.h"

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

QString CLinkStatic::GetTarget() const
{
    if (!m_link.isEmpty())
        return m_link;
    // For example "a@b" becomes "mailto:a@b", while "@b" stays as it is.
    const QString shown = text();
    return shown.indexOf(QLatin1Char('@')) > 0 ? QStringLiteral("mailto:") + shown : shown;
}

void CLinkStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_pressed = true;
    // The grab brings the release here even when the pointer has left the label, so m_pressed and
    // the grab end together.
    grabMouse();
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    m_pressed = false;
    releaseMouse();
    if (!rect().contains(event->position().toPoint()))
        return;
    const std::string target = GetTarget().toStdString();
    if (CParlivento4App* app = GetApp())
        app->OpenExternal(target);
    else
        platform::CurrentUi().OpenExternal(target);
}
