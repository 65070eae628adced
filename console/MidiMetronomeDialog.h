#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The metronome and count-in settings of recording (settings 1431 to 1441), read from the settings and written
// back as a whole. Velocities are kept within 0-127 and the count-in within 0-99, the values the timer can use.
struct CMidiMetronomeSettings {
    bool metronomeOn = false;   // 1431
    bool voice1On = true;       // 1432
    bool voice2On = true;       // 1433
    int voice1Note = 0;         // 1434
    int voice2Note = 0;         // 1435
    int voice1Velocity = 0;     // 1436
    int voice2Velocity = 0;     // 1437
    int port = 0;               // 1438
    int channel = 0;            // 1439
    bool synchroStart = false;  // 1440
    int countIn = 0;            // 1441, read as 0 while synchro start is on

    static constexpr int kMaxVelocity = 127;
    static constexpr int kMaxCountIn = 99;

    static CMidiMetronomeSettings Load();
    void Save() const;
};

// The metronome dialog: metronome on or off, its two voices (note and velocity each), port and channel, synchro
// start and the count-in measures. Checking synchro start sets the count-in to 0; a count-in raised above 0
// clears synchro start. On a percussion channel the note lists name drums, else pitches. OK stores everything.
class CMidiMetronomeDialog final : public QDialog {
public:
    explicit CMidiMetronomeDialog(QWidget* parent = nullptr);

    // The settings as the controls show them.
    CMidiMetronomeSettings GetSettings() const;
    void accept() override;

private:
    // Both note lists for the chosen port and channel, the voices' notes selected again.
    void FillNoteLists();

    CMidiMetronomeSettings m_settings;
    QCheckBox* m_on = nullptr;
    QCheckBox* m_off = nullptr;
    QCheckBox* m_voice1 = nullptr;
    QCheckBox* m_voice2 = nullptr;
    QCheckBox* m_synchro = nullptr;
    QSpinBox* m_countIn = nullptr;
    QSpinBox* m_velocity1 = nullptr;
    QSpinBox* m_velocity2 = nullptr;
    QComboBox* m_note1 = nullptr;
    QComboBox* m_note2 = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_channel = nullptr;
};
