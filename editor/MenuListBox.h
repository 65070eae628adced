#pragma once

#include <QListWidget>

class CDialogUndoRedo;

// The list of the undo and redo history popup: moving the mouse selects every entry from the top down to the one
// under the mouse and tells the popup how many that is; releasing the button there chooses them. A press does
// nothing by itself. Owned by its popup (a Qt child), which receives its notifications.
class CMenuListBox : public QListWidget {
    Q_OBJECT

public:
    explicit CMenuListBox(CDialogUndoRedo* owner, QWidget* parent = nullptr);

    int GetHoverIndex() const { return m_hover; }
    // The height of one entry in pixels (at least 1).
    int GetItemHeight() const;
    // The selection of a mouse at list y (negative: above the list); with `notify` the owner is told.
    void TrackMouse(int y, bool notify);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CDialogUndoRedo* m_owner;  // not owned
    int m_hover = 0;
};
