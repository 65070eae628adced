#pragma once

#include <QDialog>

class QTimer;

// The splash shown during start-up: a 436 × 436 picture at the top left of the screen. It closes when start-up
// calls Close or, while events are processed, after 3 seconds, whichever comes first. Owned by the application.
class CSplash final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSize = 436;
    static constexpr int kTimeoutMs = 3000;

    explicit CSplash(QWidget* parent = nullptr);
    void Close();
    bool IsTimerRunning() const;

private:
    QTimer* m_timer;  // owned (Qt child)
};
