#pragma once

#include <cstdint>
#include <functional>

#include "editor/ToolBoxCtrl.h"

// The spring-loaded tempo slider: dragging sets a tempo factor in the timer layer, releasing springs back to the
// middle (factor 1). Left end 1/3, right end 3 with the default range 0-100.
class CPVToolBoxSlider final : public CPVToolBoxCtrl {
public:
    // The timer layer's message call: a 32-bit word and the output-port mask.
    using TimerMessage = std::function<int(std::uint32_t word, std::uint32_t portMask)>;
    static constexpr int kThumbWidth = 15;

    // Without a message call the slider talks to the loaded timer library.
    CPVToolBoxSlider(CPVToolBox* box, int commandId, TimerMessage send = {});

    int GetCommandId() const override { return m_commandId; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Value() const { return m_value; }
    // Clamps to the range; a changed value sends the tempo-factor word to the timer layer.
    void SetValue(int value);
    // The tempo-factor word for a value: numerator in bits 12-23, denominator in 0-11.
    std::uint32_t TempoWord(int value) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_commandId;
    TimerMessage m_send;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 50;
    bool m_pressed = false;
    bool m_hovered = false;
};
