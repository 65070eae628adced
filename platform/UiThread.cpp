#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform {

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void detail::RunOnUiThreadAndWait(const std::function<void()>& call)
{
    if (IsUiThread()) {
        call();
        return;
    }
    // A blocking queued call posts the call as an event to the application object's thread and waits for it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

}  // namespace platform
