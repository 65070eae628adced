#pragma once

#include <QWidget>

class CPVToolBox;

// A control of a tool box: a child window with the size the box's layout gives it. The base answers no command,
// is never checked and has no flyout; buttons, separators and the slider override what they need.
class CPVToolBoxCtrl : public QWidget {
public:
    CPVToolBoxCtrl(CPVToolBox* box, QSize size);

    virtual int GetCommandId() const { return 0; }
    virtual void SetChecked(bool checked) { (void)checked; }
    virtual bool IsChecked() const { return false; }
    // Size hooks run before the grid and the vertical layout place the control.
    virtual void SizeForGrid() {}
    virtual void SizeForVertical() {}
    virtual void Select(int commandId) { (void)commandId; }
    virtual void CloseFlyouts() {}
    virtual CPVToolBox* GetFlyout() const { return nullptr; }

    CPVToolBox* Box() const { return m_box; }
    QSize ControlSize() const { return m_size; }
    void SetControlSize(QSize size);

private:
    CPVToolBox* m_box;
    QSize m_size;
};
