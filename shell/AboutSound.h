#pragma once

#include <memory>

#include <QByteArray>

class QSoundEffect;

// The About box's greeting: a short chime, made by the program as a WAV file in the user's cache folder and
// played through Qt Multimedia. Without a sound device it stays silent.
class CAboutSound {
public:
    CAboutSound();
    ~CAboutSound();
    CAboutSound(const CAboutSound&) = delete;
    CAboutSound& operator=(const CAboutSound&) = delete;

    // Starts the chime; false when its file could not be written.
    bool Play();
    void Stop();

    // The chime as a complete WAV file: 16-bit mono PCM at 22050 Hz, two falling notes with a soft decay.
    static QByteArray ChimeWave();

private:
    std::unique_ptr<QSoundEffect> m_effect;  // made on the first Play
};
