#include "core/Thread.h"

#include <system_error>

CThread::~CThread()
{
    Join();
}

bool CThread::CreateThread(bool suspended, std::size_t /*stackSize*/)
{
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_suspended = suspended;
    }
    // The flag is read before the thread exists: an object that deletes itself may be gone once it has started,
    // so its thread is detached without touching the object again.
    const bool autoDelete = m_autoDelete;
    std::thread thread;
    try {
        thread = std::thread([this] {
            WaitUntilResumed();
            ThreadProc(this);
        });
    } catch (const std::system_error&) {
        return false;
    }
    if (autoDelete)
        thread.detach();
    else
        m_thread = std::move(thread);
    return true;
}

void CThread::ResumeThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_suspended = false;
    }
    m_resumed.notify_all();
}

void CThread::WaitUntilResumed()
{
    std::unique_lock lock(m_mutex);
    m_resumed.wait(lock, [this] { return !m_suspended; });
}

void CThread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

unsigned CThread::ThreadProc(void* parameter)
{
    if (parameter == nullptr)
        return 1;
    auto* thread = static_cast<CThread*>(parameter);
    thread->Run();
    if (thread->m_autoDelete)
        delete thread;
    return 0;
}

