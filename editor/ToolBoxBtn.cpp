/*
 * Draws a picture button of a tool box and turns mouse input into commands, with an optional
 * flyout box that the button owns. Mouse events set m_state, and paintEvent picks one of four
 * pictures from it. A press arms a timer when there is a flyout; the timer or a drag off the
 * button leads to OpenFlyout, while a plain release goes to Release, which posts the command. A
 * button whose box has an owner button is also handed to AdoptButton on that box.
 */
#include "editor/ToolBoxBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "editor/ToolBox.h"

CPVToolBoxBtn::CPVToolBoxBtn(CPVToolBox* box, QSize size, int commandId)
    : CPVToolBoxCtrl(box, size), m_commandId(commandId)
{
    // Without tracking, Qt sends moves only while a button is held, and the hot state would not
    // follow a free pointer.
    setMouseTracking(true);
}

CPVToolBoxBtn::~CPVToolBoxBtn() = default;

void CPVToolBoxBtn::SetBitmaps(int normal, int hot, int disabled, int pressed)
{
    m_bitmapIds = {normal, hot, disabled, pressed};
    ReloadPictures();
}

void CPVToolBoxBtn::ReloadPictures()
{
    // The pictures stay in the order of the ids, so an index into one array is valid for the
    // other.
    for (std::size_t i = 0; i < m_bitmapIds.size(); ++i)
        m_pictures[i] = Box()->Picture(m_bitmapIds[i]);
    update();
}

CPVToolBox* CPVToolBoxBtn::CreateFlyout(QWidget* frame, const QString& caption)
{
    // The button keeps ownership and the caller gets a plain pointer; a second call destroys the
    // earlier flyout.
    m_flyout = std::make_unique<CPVToolBox>(frame, caption);
    m_flyout->SetButtonSize(ControlSize());
    m_flyout->SetOwnerButton(this);
    m_flyout->hide();
    m_flyoutMark = Box()->Picture(kFlyoutMarkPicture);
    update();
    return m_flyout.get();
}

void CPVToolBoxBtn::TakeFace(const CPVToolBoxBtn& button)
{
    m_bitmapIds = button.m_bitmapIds;
    m_commandId = button.m_commandId;
    m_checked = button.m_checked;
    setToolTip(button.toolTip());
    // Must follow the copy of the ids, since the pictures are looked up from them.
    ReloadPictures();
}

void CPVToolBoxBtn::Select(int commandId)
{
    // A button with a flyout passes the search down; one without compares its own command, and
    // only matters if its box hangs from an owner button.
    if (m_flyout) {
        m_flyout->SelectButton(commandId);
        return;
    }
    CPVToolBox* box = Box();
    if (commandId == m_commandId && box->OwnerButton())
        box->AdoptButton(*this, false);
}

void CPVToolBoxBtn::CloseFlyouts()
{
    if (m_flyout)
        m_flyout->CloseFlyouts();
}

void CPVToolBoxBtn::Release()
{
    if (!Active())
        return;
    m_state = kNormal;
    update();
    // Reads what it needs before adopting: the face changes this button's owner, not this button.
    const int command = m_commandId;
    CPVToolBox* box = Box();
    if (box->OwnerButton())
        box->AdoptButton(*this, true);
    m_flyoutTimer.stop();
    m_mouseDown = false;
    box->PostCommand(command);
}

void CPVToolBoxBtn::OpenFlyout()
{
    if (!m_flyout)
        return;
    Release();
    m_flyout->LayoutGrid();
    // The frame's caption sits above the client area, so the frame starts that much higher than the button.
    m_flyout->winId();
    // With the client top at 130 and the frame top at 100 this is 30, so the frame is moved to 30
    // above the button's top.
    const int caption = m_flyout->geometry().top() - m_flyout->frameGeometry().top();
    m_flyout->move(mapToGlobal(QPoint(width(), -caption)));
    m_flyout->show();
    m_flyout->SetOpenedRect(m_flyout->frameGeometry());
}

CPVToolBoxBtn* CPVToolBoxBtn::FlyoutButtonAt(QPoint global) const
{
    if (!m_flyout || !m_flyout->isVisible())
        return nullptr;
    for (CPVToolBoxCtrl* control : m_flyout->Controls()) {
        // Controls that are not buttons, such as separators, give null here and are skipped.
        auto* button = dynamic_cast<CPVToolBoxBtn*>(control);
        if (button && button->rect().contains(button->mapFromGlobal(global)))
            return button;
    }
    return nullptr;
}

void CPVToolBoxBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Active())
        return;
    m_state = kPressed;
    update();
    if (m_flyout)
        m_flyoutTimer.start(kFlyoutDelayMs, this);
    // Marks a press not yet acted on; Release clears it, so one press opens the flyout once.
    m_mouseDown = true;
}

void CPVToolBoxBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press that opened the flyout keeps the mouse: a release over a flyout button chooses that button.
    if (CPVToolBoxBtn* chosen = FlyoutButtonAt(event->globalPosition().toPoint())) {
        chosen->Release();
        return;
    }
    // OpenFlyout already posted the face's command through Release, so letting go elsewhere must
    // not post it again.
    if (m_flyout && m_flyout->isVisible() && !m_mouseDown)
        return;
    Release();
}

void CPVToolBoxBtn::mouseMoveEvent(QMouseEvent* event)
{
    m_state = (event->buttons() & Qt::LeftButton) ? kPressed : kHot;
    update();
    // Dragged off while held: the flyout opens at once.
    if (m_flyout && m_mouseDown && !rect().contains(event->position().toPoint())) {
        OpenFlyout();
        m_state = kNormal;
    }
}

void CPVToolBoxBtn::enterEvent(QEnterEvent* event)
{
    (void)event;
    m_state = kHot;
    update();
}

void CPVToolBoxBtn::leaveEvent(QEvent* event)
{
    (void)event;
    if (m_flyout && m_mouseDown)
        OpenFlyout();
    m_state = kNormal;
    update();
}

void CPVToolBoxBtn::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_flyoutTimer.timerId())
        return;
    // A QBasicTimer repeats until stopped.
    m_flyoutTimer.stop();
    OpenFlyout();
}

void CPVToolBoxBtn::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    std::size_t index = 0;
    if (!isEnabled())
        index = 2;
    else if (m_checked || m_state == kPressed)
        index = 3;
    else if (m_state == kHot)
        index = 1;
    // The index follows the order of SetBitmaps, and disabled wins over checked or pressed.
    painter.drawPixmap(0, 0, m_pictures[index]);
    if (m_flyout && !m_flyoutMark.isNull())
        painter.drawPixmap(width() - 10, height() - 10, m_flyoutMark, 0, 0, 10, 10);
}
