#pragma once

#include <QPoint>
#include <QTimer>

#include <memory>

class QWidget;

// Press-and-hold repetition for a skinned control: while the left button is held, a 50 ms timer counts ticks and
// the action repeats after 350 ms, then 150 ms, then every 50 ms. Ticks while the pointer is outside the owner's
// area count nothing; releasing the button, or the owner being deactivated or disabled, stops it.
class CXWRepetition {
public:
    static constexpr int kTickMs = 50;

    virtual ~CXWRepetition();

    // Starts counting with the pointer inside `owner`.
    void Start(QWidget* owner);
    void Stop();
    // One timer tick (the timer calls it; tests drive it directly).
    void OnTimerTick();
    // A move with the button down: whether the pointer is inside the owner's area.
    void OnMouseMove(const QPoint& point);
    void OnDeactivate() { Stop(); }
    void OnDisable() { Stop(); }

    bool IsRepeating() const { return m_active; }
    int GetFires() const { return m_fires; }

protected:
    // The repeated action.
    virtual void OnRepeat() = 0;

private:
    int m_ticks = 0;
    int m_fires = 0;
    int m_sinceFire = 0;
    int m_threshold = 7;
    bool m_inside = false;
    bool m_active = false;
    QWidget* m_owner = nullptr;  // not owned
    std::unique_ptr<QTimer> m_timer;
};
