/*
 * Builds a tree of tool boxes, in which a control may own a flyout that is itself a box. Searches,
 * closing and state updates run down the tree through the controls, while commands and pictures
 * are resolved upwards, at the box that TopBox finds. The sink and picture source therefore matter
 * only on that top box. Layout is not automatic: a layout method has to run after controls are
 * added or the columns change.
 */
#include "editor/ToolBox.h"

#include <algorithm>

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>

#include "editor/ToolBoxBtn.h"
#include "editor/ToolBoxCtrl.h"
#include "editor/ToolBoxSeparator.h"
#include "platform/CommandTarget.h"

CPVToolBox::CPVToolBox(QWidget* frame, const QString& caption)
    : QWidget(frame, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setGeometry(0, 0, 100, 200);
}

CPVToolBox::~CPVToolBox() = default;

CPVToolBoxBtn* CPVToolBox::AddButton(int commandId, int normal, int hot, int disabled, int pressed)
{
    auto* button = new CPVToolBoxBtn(this, m_buttonSize, commandId);
    button->SetBitmaps(normal, hot, disabled, pressed);
    AddControl(button);
    return button;
}

CPVToolBoxCtrl* CPVToolBox::AddSeparator()
{
    auto* separator = new CPVToolBoxSeparator(this, m_buttonSize.height());
    AddControl(separator);
    return separator;
}

void CPVToolBox::AddControl(CPVToolBoxCtrl* control)
{
    // Qt leaves a child hidden when it is created after its parent was shown, so the control is
    // shown explicitly.
    control->show();
    m_controls.push_back(control);
}

CPVToolBoxCtrl* CPVToolBox::FindButton(int commandId) const
{
    for (CPVToolBoxCtrl* control : m_controls) {
        // The control's own id is tested before its flyout, so an owner button that has taken over
        // a flyout command is found ahead of the button inside.
        if (control->GetCommandId() == commandId)
            return control;
        if (CPVToolBox* flyout = control->GetFlyout())
            if (CPVToolBoxCtrl* found = flyout->FindButton(commandId))
                return found;
    }
    return nullptr;
}

void CPVToolBox::SelectButton(int commandId)
{
    for (CPVToolBoxCtrl* control : m_controls)
        control->Select(commandId);
}

void CPVToolBox::CloseFlyouts()
{
    for (CPVToolBoxCtrl* control : m_controls)
        control->CloseFlyouts();
    // Only a flyout has an owner; a top-level box stays open.
    if (m_owner)
        hide();
}

void CPVToolBox::AdoptButton(const CPVToolBoxBtn& button, bool hide)
{
    if (!m_owner)
        return;
    m_owner->TakeFace(button);
    // A flyout the user has dragged elsewhere no longer matches the rectangle it opened at and
    // stays open.
    if (hide && frameGeometry() == m_openedRect)
        this->hide();
}

QSize CPVToolBox::LayoutGrid()
{
    int x = 2;
    int y = 2;
    int column = 0;
    int right = 0;
    int bottom = 0;
    for (CPVToolBoxCtrl* control : m_controls) {
        control->SizeForGrid();
        const QSize size = control->ControlSize();
        control->move(x, y);
        right = std::max(right, x + size.width());
        bottom = std::max(bottom, y + size.height());
        x += size.width();
        // With 2 columns and three 40 by 40 controls, the positions are (2, 2), (42, 2) and (2,
        // 42), and the box becomes 84 by 84. The border of 2 is added on all sides, so a box
        // without controls ends up 2 by 2.
        if (++column == m_columns) {
            column = 0;
            x = 2;
            y += size.height();
        }
    }
    m_computedSize = QSize(right + 2, bottom + 2);
    resize(m_computedSize);
    return m_computedSize;
}

QSize CPVToolBox::LayoutVertical()
{
    int y = 2;
    int right = 0;
    int bottom = 0;
    for (CPVToolBoxCtrl* control : m_controls) {
        control->SizeForVertical();
        const QSize size = control->ControlSize();
        control->move(2, y);
        // The widest control sets the width of the box; the column count plays no part here.
        right = std::max(right, 2 + size.width());
        bottom = std::max(bottom, y + size.height());
        y += size.height();
    }
    m_computedSize = QSize(right + 2, bottom + 2);
    resize(m_computedSize);
    return m_computedSize;
}

void CPVToolBox::UpdateCommands(platform::CommandTarget& router, bool disableWithoutHandler)
{
    for (CPVToolBoxCtrl* control : m_controls) {
        const int id = control->GetCommandId();
        if (id > 0) {
            platform::CmdUI ui;
            ui.id = static_cast<unsigned>(id);
            // The state starts from what the control shows now, so a router that answers without
            // changing a field leaves that part as it is.
            ui.enabled = control->isEnabled();
            ui.checked = control->IsChecked();
            if (router.OnUpdateCommand(ui.id, ui)) {
                // Comparing first avoids a repaint when nothing has changed.
                if (control->isEnabled() != ui.enabled) {
                    control->setEnabled(ui.enabled);
                    control->update();
                }
                if (control->IsChecked() != ui.checked) {
                    control->SetChecked(ui.checked);
                    control->update();
                }
            } else if (disableWithoutHandler && control->isEnabled()) {
                control->setEnabled(false);
                control->update();
            }
        }
        // This stands outside the id test, so a flyout is updated even when its owner has no
        // command of its own.
        if (CPVToolBox* flyout = control->GetFlyout())
            flyout->UpdateCommands(router, disableWithoutHandler);
    }
}

const CPVToolBox* CPVToolBox::TopBox() const
{
    const CPVToolBox* box = this;
    while (box->m_owner && box->m_owner->Box())
        box = box->m_owner->Box();
    return box;
}

void CPVToolBox::PostCommand(int commandId) const
{
    const CPVToolBox* top = TopBox();
    if (!top->m_sink)
        return;
    // The queued lambda holds its own copy of the sink, so it still works if the box is destroyed
    // before the event loop runs it.
    CommandSink sink = top->m_sink;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [sink, commandId] { sink(commandId); }, Qt::QueuedConnection);
}

QPixmap CPVToolBox::Picture(int id) const
{
    const CPVToolBox* top = TopBox();
    if (!top->m_pictures)
        return {};
    QPixmap picture = top->m_pictures(id);
    // Pixels of exactly this magenta become transparent; a null picture has nothing to mask and is
    // returned unchanged.
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(QColor(0xFF, 0x00, 0xFF)));
    return picture;
}
