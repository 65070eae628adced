#pragma once

#include <cstdint>

#include <QEvent>

class QObject;

// A message of the MIDI timer, posted from its clock thread to the window given to the timer, where it arrives
// as a queued event on the user-interface thread. `id` is one of TimerMessageId.
class CTimerMessageEvent : public QEvent {
public:
    CTimerMessageEvent(int id, std::uintptr_t wParam, std::intptr_t lParam);

    // The one event type of every timer message.
    static QEvent::Type EventType();

    int GetId() const { return m_id; }
    std::uintptr_t GetWParam() const { return m_wParam; }
    std::intptr_t GetLParam() const { return m_lParam; }

private:
    int m_id;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Posts a timer message to `window` (nothing when it is null).
void PostTimerMessage(QObject* window, int id, std::uintptr_t wParam, std::intptr_t lParam);
