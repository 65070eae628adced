#pragma once

#include <array>
#include <memory>

#include <QBasicTimer>

#include "editor/ToolBoxCtrl.h"

// A picture button of a tool box. Held for half a second (or dragged off while held) it opens its flyout box, a
// tool box of buttons whose chosen one becomes this button's face.
class CPVToolBoxBtn final : public CPVToolBoxCtrl {
public:
    enum State { kNormal = 0, kHot = 1, kPressed = 3 };
    static constexpr int kFlyoutMarkPicture = 334;
    static constexpr int kFlyoutDelayMs = 500;

    CPVToolBoxBtn(CPVToolBox* box, QSize size, int commandId);
    ~CPVToolBoxBtn() override;

    int GetCommandId() const override { return m_commandId; }
    void SetChecked(bool checked) override { m_checked = checked; }
    bool IsChecked() const override { return m_checked; }
    void Select(int commandId) override;
    void CloseFlyouts() override;
    CPVToolBox* GetFlyout() const override { return m_flyout.get(); }

    // Pictures in the order normal, under the pointer, disabled, pressed or checked.
    void SetBitmaps(int normal, int hot, int disabled, int pressed);
    std::array<int, 4> Bitmaps() const { return m_bitmapIds; }
    // Creates the (hidden) flyout box: buttons of this button's size, floating only.
    CPVToolBox* CreateFlyout(QWidget* frame, const QString& caption = {});
    // Takes pictures, command and check of a flyout button.
    void TakeFace(const CPVToolBoxBtn& button);
    // Floats the flyout at this button's right edge, its client area level with the button's top; the face
    // tool's command is posted first.
    void OpenFlyout();
    int State() const { return m_state; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Active() const { return isEnabled() && m_commandId != -1; }
    void Release();
    void ReloadPictures();
    // The flyout button under a screen point, when the flyout is open.
    CPVToolBoxBtn* FlyoutButtonAt(QPoint global) const;

    std::array<int, 4> m_bitmapIds{};
    std::array<QPixmap, 4> m_pictures;
    QPixmap m_flyoutMark;
    int m_state = kNormal;
    int m_commandId;
    bool m_checked = false;
    bool m_mouseDown = false;
    std::unique_ptr<CPVToolBox> m_flyout;
    QBasicTimer m_flyoutTimer;
};
