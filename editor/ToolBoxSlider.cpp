/*
 * Runs a slider that turns its position into a tempo factor and springs back when released.
 * Dragging maps the pointer to a value, and SetValue clamps it, stores it and sends the word built
 * by TempoWord. The release goes through SetValue too, so the return to the middle is sent like
 * any other change, and then the command is posted.
 */
#include "editor/ToolBoxSlider.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "editor/ToolBox.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

namespace {
constexpr int kTrackEnabled = 668;
constexpr int kTrackDisabled = 669;
constexpr int kThumbNormal = 670;
constexpr int kThumbHot = 671;
constexpr int kThumbDisabled = 672;
}  // namespace

CPVToolBoxSlider::CPVToolBoxSlider(CPVToolBox* box, int commandId, TimerMessage send)
    : CPVToolBoxCtrl(box, QSize(120, 16)), m_commandId(commandId), m_send(std::move(send))
{
    if (!m_send)
        m_send = [](std::uint32_t word, std::uint32_t mask) { return MidiMessage(word, mask); };
    setMouseTracking(true);
}

void CPVToolBoxSlider::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum collapses the range to one value. The clamped value is stored
    // without sending a word.
    m_maximum = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    update();
}

std::uint32_t CPVToolBoxSlider::TempoWord(int value) const
{
    // With the range 0 to 100 the middle is 50: value 25 gives 100/200, value 75 gives 200/100. At
    // the middle neither branch runs, which also avoids dividing by zero in a range of one value.
    const int mid = (m_minimum + m_maximum) / 2;
    int numerator = 100;
    int denominator = 100;
    // Both halves measure the distance from the middle, so a range not starting at 0 gives the same factors.
    if (value < mid)
        denominator = 100 - (mid - value) * -200 / (mid - m_minimum);
    else if (value > mid)
        numerator = 100 - (value - mid) * -200 / (m_maximum - mid);
    // Value 0 packs 100 and 300 as 0x06412C; value 100 packs 300 and 100 as 0x12C064.
    const auto fields = static_cast<std::uint32_t>(numerator & 0xFFF) << 12 |
                        static_cast<std::uint32_t>(denominator & 0xFFF);
    return MakeTimerWord(TimerCommand::kTempoFactor, fields);
}

void CPVToolBoxSlider::SetValue(int value)
{
    value = std::clamp(value, m_minimum, m_maximum);
    // Pointer moves that land on the same value send nothing.
    if (value == m_value)
        return;
    m_value = value;
    update();
    // A timer command, consumed by the timer layer's clock: it never reaches a MIDI device.
    m_send(TempoWord(value), 0xFFFFFFFFu);
}

void CPVToolBoxSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press grabs the mouse until the release, inside the slider or not.
    m_pressed = true;
    update();
}

void CPVToolBoxSlider::mouseMoveEvent(QMouseEvent* event)
{
    m_hovered = true;
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        const int x = static_cast<int>(event->position().x());
        // The 7 is half the thumb, so the thumb centres on the pointer. At width 120, x = 7 gives
        // 0 and x = 112 gives 100; positions beyond are clamped by SetValue.
        SetValue(m_minimum + (m_maximum - m_minimum) * (x - 7) / (width() - kThumbWidth));
    }
    update();
}

void CPVToolBoxSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    SetValue((m_minimum + m_maximum) / 2);
    Box()->PostCommand(m_commandId);
}

void CPVToolBoxSlider::leaveEvent(QEvent* event)
{
    (void)event;
    m_hovered = false;
    update();
}

void CPVToolBoxSlider::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    const bool enabled = isEnabled();
    painter.drawPixmap(rect(), Box()->Picture(enabled ? kTrackEnabled : kTrackDisabled));
    // At least 1, so a range of one value does not divide by zero.
    const int span = std::max(1, m_maximum - m_minimum);
    const int x = (m_value - m_minimum) * (width() - kThumbWidth) / span;
    const int thumb = !enabled ? kThumbDisabled : (m_pressed || m_hovered) ? kThumbHot : kThumbNormal;
    painter.drawPixmap(x, 0, Box()->Picture(thumb));
}
