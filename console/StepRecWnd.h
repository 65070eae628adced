#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QRect>
#include <QWidget>

#include "console/StepKeypadPicture.h"

class QCheckBox;
class QKeyEvent;

// A picture whose rectangles are buttons (the keypad drawn by StepKeypadPicture): hover and pressed frames, a button held through the keyboard, and a
// latched button (the chosen step length). A click tells the owner the button's command when the mouse is released
// over the button it went down on.
class CBtnBmpStatic final : public QWidget {
public:
    struct TButton {
        QRect rect;  // in picture pixels, right and bottom inclusive
        int command;
        int key;     // Qt key
        bool ctrl;
        stepkeypad::TFace face;  // what the picture shows on the key
    };
    static constexpr int kLengthButtons = 13;  // buttons 0-12 choose a step length and latch

    explicit CBtnBmpStatic(QWidget* parent = nullptr);

    void AddButton(const TButton& button) { m_buttons.push_back(button); }
    int HitTest(QPoint point) const;
    int FindKey(int key, bool ctrl) const;
    // The button of the key goes down (a length button latches) or comes up.
    void ShowKey(int key, bool ctrl, bool down);
    void SetClickHandler(std::function<void(int command)> handler) { m_onClick = std::move(handler); }

    int GetLatched() const { return m_latched; }
    int GetKeyButton() const { return m_keyButton; }
    int GetPressed() const { return m_pressed; }
    const std::vector<TButton>& GetButtons() const { return m_buttons; }
    QSize sizeHint() const override { return {300, 236}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Press(int index);

    std::vector<TButton> m_buttons;
    bool m_pressedVisible = false;
    int m_pressed = -1;
    int m_hover = -1;
    int m_keyButton = -1;
    int m_latched = 10;  // the quarter note
    std::function<void(int)> m_onClick;
};

// "Step Time Recording Keyboard": the keypad of step-time recording. Its buttons and the matching keys, pressed
// anywhere in the program while step time records, send step commands 310-327 to the recorder. Close hides it; its
// check box "Do not display this window in the future" keeps it hidden at the later step recordings of the run.
// The recorder owns it while step time records.
class CStepRecWnd final : public QDialog {
public:
    explicit CStepRecWnd(QWidget* parent = nullptr);
    ~CStepRecWnd() override;

    // The window that shows, when one does.
    static CStepRecWnd* Current();
    // Whether the window is to be shown at the next step recording.
    static bool IsShownAgain();
    // The command of a key (a Qt key with its keypad and Ctrl modifiers); 0 when the key has none.
    static int CommandOfKey(int key, Qt::KeyboardModifiers modifiers);
    // The application's key filter: while step time records into a recorder with its window, a key with a
    // command shows on the keypad and (pressed) sends the command; eaten. Other keys, and every key outside step
    // time, pass.
    static bool FilterKey(QKeyEvent& event);
    // Where the commands go (the step recorder unless a test says otherwise).
    static void SetCommandSink(std::function<void(int command)> sink);

    CBtnBmpStatic* GetStrip() const { return m_strip; }
    void reject() override;

private:
    static void Send(int command);

    CBtnBmpStatic* m_strip = nullptr;
    QCheckBox* m_check = nullptr;
};
