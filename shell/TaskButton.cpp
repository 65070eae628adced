/*
 * Draws a picture button and turns mouse events into the Hovered and Clicked signals. The handlers
 * move m_state between its three values through SetState, which asks for a repaint, and paintEvent
 * uses the state as the index into the pictures, so it must stay within 0 to 2.
 */
#include "shell/TaskButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

CTaskButton::CTaskButton(unsigned id, const std::array<QPixmap, 3>& pictures, QWidget* parent)
    : QWidget(parent), m_id(id), m_pictures(pictures)
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("ctrlId", id);
}

void CTaskButton::SetState(int state)
{
    m_state = state;
    update();
}

void CTaskButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled()) {
        // The style's greyed form of the resting picture, as a disabled tool button shows.
        QStyleOption option;
        option.initFrom(this);
        painter.drawPixmap(0, 0, style()->generatedIconPixmap(QIcon::Disabled, m_pictures[0], &option));
        return;
    }
    painter.drawPixmap(0, 0, m_pictures[static_cast<std::size_t>(m_state)]);
}

void CTaskButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetState(1);
}

void CTaskButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetState(2);
    // A press dragged off the button and released outside gives no click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT Clicked(m_id);
}

void CTaskButton::enterEvent(QEnterEvent* event)
{
    // Only the change from the resting state is reported, so a repeated enter sends no second
    // signal.
    if (m_state == 0)
        Q_EMIT Hovered(m_id, true);
    SetState(event->buttons() & Qt::LeftButton ? 1 : 2);
}

void CTaskButton::leaveEvent(QEvent*)
{
    if (m_state == 2)
        Q_EMIT Hovered(m_id, false);
    SetState(0);
}
