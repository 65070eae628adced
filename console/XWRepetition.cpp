/*
 * Counts timer ticks while a control is held and calls OnRepeat when the ticks since the last
 * firing reach a threshold that shrinks each time. Start resets the counters and reuses one timer;
 * OnMouseMove sets the flag that lets OnTimerTick count.
 */
#include "console/XWRepetition.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

CXWRepetition::~CXWRepetition() = default;

void CXWRepetition::Start(QWidget* owner)
{
    m_ticks = 0;
    m_fires = 0;
    m_sinceFire = 0;
    m_threshold = 7;
    m_inside = true;
    m_active = true;
    m_owner = owner;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimerTick(); });
    }
    m_timer->start(kTickMs);
}

void CXWRepetition::Stop()
{
    if (m_timer)
        m_timer->stop();
    m_active = false;
}

void CXWRepetition::OnTimerTick()
{
    if (!m_active || !m_inside)
        return;
    ++m_ticks;
    if (++m_sinceFire < m_threshold)
        return;
    OnRepeat();
    ++m_fires;
    // The threshold then loses its half, rounded up: 7 - 4 = 3, 3 - 2 = 1, and 1 - 1 = 0 is held
    // at 1.
    m_sinceFire = 0;
    // 7, 3, then 1 tick: 350 ms, 150 ms, then every 50 ms.
    m_threshold = std::max(1, m_threshold - (m_threshold + 1) / 2);
}

void CXWRepetition::OnMouseMove(const QPoint& point)
{
    if (m_owner)
        m_inside = m_owner->rect().contains(point);
}
