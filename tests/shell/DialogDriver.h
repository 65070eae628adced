#pragma once

// Drives dialogs from inside their own event loops, so no test ever waits for a person.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace testsupport {

// Runs `action` on the user-interface thread as soon as `ready` answers true, looking every 5 ms from whatever
// event loop runs. After about ten seconds it gives up, fails the test and closes the active modal dialog so
// that the test ends.
inline void WhenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, attempts, ready = std::move(ready), action = std::move(action)] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            action();
            return;
        }
        if (++*attempts < 2000)
            return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "the dialog never came to the state the test waited for";
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(-100);
    });
    timer->start(5);
}

// Waits on a worker thread until `flag` is set, for at most ten seconds; answers whether it was set.
inline bool WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 2000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag.load();
}

inline void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QObject* watched) { watched->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

}  // namespace testsupport
