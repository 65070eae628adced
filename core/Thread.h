#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// The base of worker threads: a thread object whose thread runs its virtual Run. The creator keeps the object and
// joins the thread (Join, or the destructor as a last resort; a derived class whose Run uses its own members joins
// in its own destructor); with automatic deletion on, the object deletes itself when its thread ends instead.
class CThread {
public:
    CThread() = default;
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the thread, held before Run until ResumeThread when `suspended` is set. False when the thread cannot
    // be created or was created before. The stack size is the system's: `stackSize` is accepted for callers that
    // name one and otherwise ignored.
    bool CreateThread(bool suspended = false, std::size_t stackSize = 0);
    // Lets a thread created suspended go on.
    void ResumeThread();
    // Waits until the thread has ended (nothing to wait for when it was never started or deletes itself).
    void Join();

    // Switched on, the object deletes itself when its thread ends.
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    bool IsAutoDelete() const { return m_autoDelete; }

    // The thread procedure: 1 for a null parameter without running anything; otherwise runs the thread object's
    // work and answers 0.
    static unsigned ThreadProc(void* parameter);

protected:
    // The thread's work, supplied by derived classes.
    virtual void Run() = 0;

private:
    void WaitUntilResumed();

    std::thread m_thread;
    bool m_autoDelete = false;
    std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_suspended = false;
};
