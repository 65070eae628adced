#include "editor/MenuListBox.h"

#include <algorithm>

#include <QMouseEvent>

#include "editor/DialogUndoRedo.h"

CMenuListBox::CMenuListBox(CDialogUndoRedo* owner, QWidget* parent) : QListWidget(parent), m_owner(owner)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int CMenuListBox::GetItemHeight() const
{
    const int height = count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    return std::max(1, height);
}

void CMenuListBox::TrackMouse(int y, bool notify)
{
    if (y < 0) {
        clearSelection();
        if (notify && m_owner)
            m_owner->OnListMouseMove(0, 0);
        return;
    }
    const QModelIndex top = indexAt(QPoint(0, 0));
    // Below the last entry the last one stays the one under the mouse: a choice never names more steps than
    // the list holds.
    m_hover = std::min((top.isValid() ? top.row() : 0) + y / GetItemHeight(), count() - 1);
    for (int row = 0; row < count(); ++row)
        item(row)->setSelected(row <= m_hover);
    if (notify && m_owner)
        m_owner->OnListMouseMove(-1, m_hover);
}

void CMenuListBox::mouseMoveEvent(QMouseEvent* event)
{
    TrackMouse(static_cast<int>(event->position().y()), true);
}

void CMenuListBox::mousePressEvent(QMouseEvent* event)
{
    // The choice is made on release; a press neither selects nor starts a drag.
    event->accept();
}

void CMenuListBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    TrackMouse(static_cast<int>(event->position().y()), false);
    if (m_owner)
        m_owner->OnSelectionChange();
}
