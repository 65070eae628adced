/*
 * Computes a two-note chime as WAV bytes, keeps it as a file in the cache folder and plays it from
 * there. The first successful Play creates the effect, which later calls reuse; Stop does nothing
 * before that.
 */
#include "shell/AboutSound.h"

#include <cmath>
#include <numbers>

#include <QDir>
#include <QSaveFile>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int kSampleRate = 22050;

// Low byte first, as WAV requires, whatever the byte order of the machine.
void PutU16(QByteArray& bytes, quint16 value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}

void PutU32(QByteArray& bytes, quint32 value)
{
    PutU16(bytes, static_cast<quint16>(value & 0xFFFF));
    PutU16(bytes, static_cast<quint16>(value >> 16));
}

}  // namespace

CAboutSound::CAboutSound() = default;
CAboutSound::~CAboutSound() = default;

QByteArray CAboutSound::ChimeWave()
{
    // Two notes, E6 then B5, each with an exponential decay.
    const double notes[] = {1318.51, 987.77};
    // 22050 * 3 / 10 is 6615 samples, 0.3 seconds a note.
    const int noteSamples = kSampleRate * 3 / 10;
    QByteArray samples;
    for (const double frequency : notes)
        for (int i = 0; i < noteSamples; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            // t restarts with each note, and the peak stays below 0.35 * 32767, about 11468,
            // inside 16 bits.
            const double value = 0.35 * std::exp(-6.0 * t) * std::sin(2 * std::numbers::pi * frequency * t);
            PutU16(samples, static_cast<quint16>(static_cast<qint16>(std::lround(value * 32767))));
        }
    QByteArray wave("RIFF");
    // 36 counts the header bytes after this field: 4 + 24 + 8.
    PutU32(wave, static_cast<quint32>(36 + samples.size()));
    wave.append("WAVEfmt ");
    PutU32(wave, 16);
    PutU16(wave, 1);  // PCM
    PutU16(wave, 1);  // mono
    PutU32(wave, kSampleRate);
    PutU32(wave, kSampleRate * 2);
    PutU16(wave, 2);
    PutU16(wave, 16);
    wave.append("data");
    PutU32(wave, static_cast<quint32>(samples.size()));
    wave.append(samples);
    return wave;
}

bool CAboutSound::Play()
{
    if (!m_effect) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString path = folder + QStringLiteral("/about-chime.wav");
        // An existing file is reused unread, so a changed ChimeWave is heard only once the old
        // file is gone.
        if (!QFile::exists(path)) {
            QDir().mkpath(folder);
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(ChimeWave()) < 0 || !file.commit())
                return false;
        }
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(path));
    }
    m_effect->play();
    return true;
}

void CAboutSound::Stop()
{
    if (m_effect)
        m_effect->stop();
}
