/*
 * Checks that work handed to RunOnUiThread runs on the Qt application's thread, that its result or
 * exception comes back to the caller, and that a call made on that thread already runs directly. A
 * worker waits for its answer, so the main thread has to keep processing events meanwhile.
 */
#include "platform/UiThread.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs `work` on a worker thread while this (the user-interface) thread keeps handling events.
void OnWorker(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // Joining straight away would deadlock, since the worker waits in RunOnUiThread for an event
    // that this loop handles.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

TEST(UiThread, OnTheUserInterfaceThreadTheCallRunsAtOnce)
{
    EXPECT_TRUE(platform::IsUiThread());
    EXPECT_EQ(platform::RunOnUiThread([] { return 42; }), 42);
}

TEST(UiThread, AWorkersCallRunsOnTheUserInterfaceThreadAndAnswers)
{
    QThread* ranOn = nullptr;
    int answer = 0;
    bool workerIsUi = true;
    OnWorker([&] {
        workerIsUi = platform::IsUiThread();
        answer = platform::RunOnUiThread([&] {
            ranOn = QThread::currentThread();
            return std::string("forty-two").size();
        });
        platform::RunOnUiThread([&] { answer += 1; });
    });
    EXPECT_FALSE(workerIsUi);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    // "forty-two" has 9 characters, and the second call, which returns nothing, adds 1.
    EXPECT_EQ(answer, 10);
}

TEST(UiThread, ExceptionsReachTheCaller)
{
    bool caught = false;
    OnWorker([&] {
        try {
            platform::RunOnUiThread([]() -> int { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_TRUE(caught);
}

}  // namespace
