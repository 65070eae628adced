#pragma once

#include <array>

#include <QPixmap>
#include <QWidget>

// One 60 × 60 button of the task window: a picture per state (0 normal, 1 pressed, 2 pointer over it). It tells
// its dialog when the pointer enters and leaves it and when it is clicked.
class CTaskButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 60;

    CTaskButton(unsigned id, const std::array<QPixmap, 3>& pictures, QWidget* parent = nullptr);

    unsigned GetId() const { return m_id; }
    int GetState() const { return m_state; }

Q_SIGNALS:
    void Hovered(unsigned id, bool entered);
    void Clicked(unsigned id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetState(int state);

    unsigned m_id;
    std::array<QPixmap, 3> m_pictures;
    int m_state = 0;
};
