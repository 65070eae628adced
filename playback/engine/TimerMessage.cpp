/*
 * Carries timer messages to a window as Qt events.
 */
#include "playback/engine/TimerMessage.h"

#include <QCoreApplication>

CTimerMessageEvent::CTimerMessageEvent(int id, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType()), m_id(id), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type CTimerMessageEvent::EventType()
{
    // Registered at the first call, then kept for the rest of the run.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostTimerMessage(QObject* window, int id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The event queue takes ownership of the event.
    if (window)
        QCoreApplication::postEvent(window, new CTimerMessageEvent(id, wParam, lParam));
}
