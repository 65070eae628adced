/*
 * Keeps a control's stored size and its widget size in step, and gives separators their shape for
 * each layout by swapping width and height as needed.
 */
#include "editor/ToolBoxCtrl.h"

#include <algorithm>

#include "editor/ToolBox.h"
#include "editor/ToolBoxSeparator.h"

CPVToolBoxCtrl::CPVToolBoxCtrl(CPVToolBox* box, QSize size) : QWidget(box), m_box(box), m_size(size)
{
    resize(size);
}

void CPVToolBoxCtrl::SetControlSize(QSize size)
{
    m_size = size;
    resize(size);
}

CPVToolBoxSeparator::CPVToolBoxSeparator(CPVToolBox* box, int buttonHeight)
    : CPVToolBoxCtrl(box, QSize(10, buttonHeight))
{
    // Presses pass through to the box, so the box can be dragged by its separators.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CPVToolBoxSeparator::SizeForGrid()
{
    // A 24 by 10 separator becomes 10 by 24; one already upright is unchanged, so repeated layouts
    // are harmless.
    const QSize s = ControlSize();
    SetControlSize(QSize(std::min(s.width(), s.height()), std::max(s.width(), s.height())));
}

void CPVToolBoxSeparator::SizeForVertical()
{
    const QSize s = ControlSize();
    SetControlSize(QSize(std::max(s.width(), s.height()), std::min(s.width(), s.height())));
}
