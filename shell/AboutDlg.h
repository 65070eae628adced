#pragma once

#include <functional>

#include <QDialog>

#include "shell/AboutSound.h"

class QLabel;
class QPlainTextEdit;
class QTimer;

// The About box: the program's picture and version, with a hidden information panel (usage counters and the
// running time) that Shift+Ctrl+double-click shows and hides. It greets with a sound unless Shift is held; OK
// with Shift held plays it again and keeps the box open. Shown at the first run it closes by itself after 15
// seconds. A double-click on its picture opens the credits.
class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFirstRunTimeoutMs = 15000;

    // What plays the greeting; tests replace it.
    struct Sound {
        std::function<bool()> play;
        std::function<void()> stop;
    };

    explicit CAboutDlg(bool firstRun, QWidget* parent = nullptr);

    void SetSound(Sound sound) { m_sound = std::move(sound); }
    // Where the dialog reads the held modifier keys (tests replace it).
    void SetModifierSource(std::function<Qt::KeyboardModifiers()> source) { m_modifiers = std::move(source); }

    bool IsInfoPanelShown() const;
    void ToggleInfoPanel();
    bool IsTimerRunning() const;

    // The information panel's text (string 24): version, run count, total running time as hours:minutes:seconds
    // (earlier runs' seconds plus this run's), recognitions, MIDI conversions and the build date.
    static QString InfoText(int runs, long long totalSeconds, int recognitions, int conversions);

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PlaySound();
    void StopSound();
    bool Held(Qt::KeyboardModifiers keys) const;

    bool m_firstRun;
    bool m_opened = false;
    QLabel* m_picture = nullptr;  // owned (Qt child); a double-click on it opens the credits
    QPlainTextEdit* m_info;  // owned (Qt child)
    QTimer* m_timer;         // owned (Qt child)
    CAboutSound m_chime;
    Sound m_sound;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};
