// Playback in the real program: a score plays from the mini console's Play button into the built-in synthesizer,
// rendered into a WAV file on a clock the test moves, and Playback > Stop silences it; the play range chosen in
// Playback > Set Play Range plays only those measures.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramRunner.h"
#include "tests/support/QuarterScore.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPlaybackTimeoutMs = 120000;
using testsupport::kQuarterPitches;
constexpr double kBeat = testsupport::kQuarterSeconds;

// The first channel of a 16-bit PCM WAV file, with its sample rate.
std::vector<double> ReadWav(const fs::path& path, int& rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    std::vector<double> samples;
    int channels = 0;
    rate = 0;
    if (bytes.size() < 12)
        return samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        const std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16) {
            channels = bytes[body + 2] | bytes[body + 3] << 8;
            rate = static_cast<int>(u32(body + 4));
        }
        if (id == "data" && channels > 0)
            for (std::size_t s = body; s + 1 < std::min(body + size, bytes.size());
                 s += 2 * static_cast<std::size_t>(channels))
                samples.push_back(static_cast<std::int16_t>(bytes[s] | bytes[s + 1] << 8));
        at = body + size + (size & 1);
    }
    return samples;
}

// Where notes begin, in seconds. The loudness of 20 ms windows, taken every 2.5 ms, is compared with the
// window just before: a window at least 1.7 times as loud, and loud in itself, holds an onset (placed at the
// window's middle); one onset per 100 ms.
std::vector<double> Onsets(const std::vector<double>& samples, int rate)
{
    const std::size_t length = static_cast<std::size_t>(rate / 50);
    const std::size_t hop = static_cast<std::size_t>(rate / 400);
    std::vector<double> sums(samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        sums[i + 1] = sums[i] + samples[i] * samples[i];
    auto level = [&](std::size_t start, std::size_t before) {
        if (start < before)
            return 0.0;
        start -= before;
        const std::size_t end = std::min(samples.size(), start + length);
        return std::sqrt((sums[end] - sums[start]) / static_cast<double>(length));
    };
    double loudest = 0;
    for (std::size_t i = 0; i + length <= samples.size(); i += hop)
        loudest = std::max(loudest, level(i, 0));
    std::vector<double> onsets;
    double last = -1;
    for (std::size_t i = 0; i + length <= samples.size(); i += hop) {
        const double time = static_cast<double>(i) / rate;
        const double now = level(i, 0);
        if (now > 0.2 * loudest && now > 1.7 * level(i, length) + 1 && (last < 0 || time - last > 0.1)) {
            onsets.push_back(time + 0.01);
            last = time;
        }
    }
    return onsets;
}

// The fundamental of the sound from `from` for 80 ms: the shortest lag whose normalised autocorrelation comes
// near the best one between 150 and 1000 Hz.
double Fundamental(const std::vector<double>& samples, int rate, double from)
{
    const std::size_t start = static_cast<std::size_t>(from * rate);
    const std::size_t length = static_cast<std::size_t>(rate * 0.08);
    const int shortest = rate / 1000;
    const int longest = rate / 150;
    if (start + length + static_cast<std::size_t>(longest) > samples.size())
        return 0;
    std::vector<double> scores(static_cast<std::size_t>(longest) + 1, 0.0);
    double best = 0;
    for (int lag = shortest; lag <= longest; ++lag) {
        double sum = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const double x = samples[start + i];
            const double y = samples[start + i + static_cast<std::size_t>(lag)];
            sum += x * y;
            a += x * x;
            b += y * y;
        }
        scores[static_cast<std::size_t>(lag)] = a > 0 && b > 0 ? sum / std::sqrt(a * b) : 0;
        best = std::max(best, scores[static_cast<std::size_t>(lag)]);
    }
    for (int lag = shortest + 1; lag < longest; ++lag) {
        const double score = scores[static_cast<std::size_t>(lag)];
        if (score > 0.9 * best && score >= scores[static_cast<std::size_t>(lag - 1)] &&
            score >= scores[static_cast<std::size_t>(lag + 1)]) {
            // Between samples: the peak of the parabola through the three scores.
            const double l = scores[static_cast<std::size_t>(lag - 1)];
            const double r = scores[static_cast<std::size_t>(lag + 1)];
            const double shift = (l - r) / (2 * (l - 2 * score + r));
            return rate / (lag + (std::isfinite(shift) ? shift : 0));
        }
    }
    return 0;
}

double Frequency(int pitch)
{
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

double Loudness(const std::vector<double>& samples, int rate, double from, double to)
{
    double loudest = 0;
    for (std::size_t i = static_cast<std::size_t>(from * rate);
         i < std::min(samples.size(), static_cast<std::size_t>(to * rate)); ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

TEST(PlaybackProgram, TheMiniConsolePlaysTheScoreAndStopSilencesIt)
{
    e2e::ProgramHome home("playback-mini-console");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 2);
    const fs::path wav = home.Folder() / "played.wav";
    // Play from the mini console, 2.25 s of music (into the second measure's first note), Stop from the Playback
    // menu, 0.75 s more.
    const QString steps = QStringLiteral("nullmidi=%1;press=1173;render=2.25;menu=32870;render=0.75")
                              .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kPlaybackTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: press 1173 enabled=1 checked=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32870 found=1 enabled=1")) << log.toStdString();

    int rate = 0;
    const std::vector<double> samples = ReadWav(wav, rate);
    ASSERT_GT(rate, 0);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(rate * 2.9));
    const std::vector<double> onsets = Onsets(samples, rate);
    // The first measure and the first note of the second before Stop: C4 E4 G4 C5 C4 at 0, 0.5, ... 2.0 s.
    ASSERT_EQ(onsets.size(), 5u) << "onsets " << ::testing::PrintToString(onsets);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_NEAR(onsets[i], static_cast<double>(i) * kBeat, 0.03) << "note " << i;
        const double expected = Frequency(kQuarterPitches[i % 4]);
        const double heard = Fundamental(samples, rate, onsets[i] + 0.05);
        EXPECT_NEAR(heard / expected, 1.0, 0.03) << "note " << i << " heard " << heard << " Hz";
    }
    // After Stop (at 2.25 s, inside the second measure's C4; its E4 would begin at 2.5 s) the sound dies away.
    EXPECT_LT(Loudness(samples, rate, 2.6, 3.0), Loudness(samples, rate, 0.0, 2.25) * 0.05);
}

TEST(PlaybackProgram, APlayRangeChosenInItsDialogPlaysThoseMeasuresAlone)
{
    e2e::ProgramHome home("playback-range");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 4);
    const fs::path wav = home.Folder() / "range.wav";
    // Set Play Range: Play Range, from 2 to 3, OK; then Play-Pause from the Playback menu for 4.5 s.
    const QString steps =
        QStringLiteral("nullmidi=%1;dialog=168@1056:1+1152:2+1153:3+1;menu=32881;menu=32869;render=4.5")
            .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kPlaybackTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 168")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1152 enabled=1 set 2")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32869 found=1 enabled=1")) << log.toStdString();

    int rate = 0;
    const std::vector<double> samples = ReadWav(wav, rate);
    ASSERT_GT(rate, 0);
    const std::vector<double> onsets = Onsets(samples, rate);
    // Measures 2 and 3 from the start, then nothing: the range ends after eight quarters.
    ASSERT_EQ(onsets.size(), 8u) << "onsets " << ::testing::PrintToString(onsets);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_NEAR(onsets[i], static_cast<double>(i) * kBeat, 0.03) << "note " << i;
        EXPECT_NEAR(Fundamental(samples, rate, onsets[i] + 0.05) / Frequency(kQuarterPitches[i % 4]), 1.0, 0.03)
            << "note " << i;
    }
    EXPECT_LT(Loudness(samples, rate, 4.2, 4.5), Loudness(samples, rate, 0.0, 4.0) * 0.05);
}

TEST(PlaybackProgram, AMidiFilePlaysFromTheRealtimeMenu)
{
    e2e::ProgramHome home("playback-midi-file");
    const fs::path midi = home.Folder() / "arpeggio.mid";
    testsupport::SmallMidiFile file(120);
    const int track = file.AddTrack("Arpeggio", 0, 0);
    for (int i = 0; i < 3; ++i)
        file.AddNote(track, kQuarterPitches[i], i * 120, 120);
    const std::vector<std::uint8_t> bytes = file.Bytes();
    std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const fs::path wav = home.Folder() / "midi.wav";
    // The MIDI window's Realtime > Play-Pause; the mini console stays off without a score view.
    const QString steps = QStringLiteral("nullmidi=%1;press=1173;menu=32869;render=2.0")
                              .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(midi.string())}, steps, log, kPlaybackTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: press 1173 enabled=0 checked=0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32869 found=1 enabled=1")) << log.toStdString();
    int rate = 0;
    const std::vector<double> samples = ReadWav(wav, rate);
    ASSERT_GT(rate, 0);
    const std::vector<double> onsets = Onsets(samples, rate);
    ASSERT_EQ(onsets.size(), 3u) << "onsets " << ::testing::PrintToString(onsets);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_NEAR(onsets[i], static_cast<double>(i) * kBeat, 0.03) << "note " << i;
        EXPECT_NEAR(Fundamental(samples, rate, onsets[i] + 0.05) / Frequency(kQuarterPitches[i]), 1.0, 0.03)
            << "note " << i;
    }
}

TEST(PlaybackProgram, MidiDevicesFromTheOptionsMenuStoresTheChosenDevices)
{
    e2e::ProgramHome home("playback-devices");
    const fs::path wav = home.Folder() / "devices.wav";
    // Without a document: Options > Midi Devices, the first output (the synthesizer), OK.
    const QString steps = QStringLiteral("nullmidi=%1;dialog=20602@20978:0+1;menu=22433")
                              .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, steps, log, kPlaybackTimeoutMs)) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22433 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20602")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    std::ifstream profile(home.Folder() / "config/Koranel/Parlivento.ini");
    const std::string text((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Midi%20Devs]"), std::string::npos) << text;
    EXPECT_NE(text.find("OutDevNames=Synth\\n"), std::string::npos) << text;
}

TEST(PlaybackProgram, TheMetronomeDialogStoresTheCountIn)
{
    e2e::ProgramHome home("playback-metronome");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 1);
    // Playback > Metronome: synchro start off, a count-in of 3 measures, OK.
    const QString steps = QStringLiteral("dialog=20618@21035:0+21036:3+1;menu=22474");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kPlaybackTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22474 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 21036 enabled=1 set 3")) << log.toStdString();
    std::ifstream profile(home.Folder() / "config/Koranel/Parlivento.ini");
    const std::string text((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
    // Setting 1441 (0x5a1) holds the count-in.
    EXPECT_NE(text.find("5a1=3"), std::string::npos) << text;
}

TEST(PlaybackProgram, TheConsoleFromCtrl9MutesTheTrack)
{
    e2e::ProgramHome home("playback-console");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 2);
    const fs::path wav = home.Folder() / "console.wav";
    const fs::path picture = home.Folder() / "console.png";
    // Ctrl+9 in the score view opens the console; a click on the first row's mute box mutes it; then the mini
    // console's Play.
    const QString steps = QStringLiteral("nullmidi=%1;keys=Ctrl+9;window=20609@21208;"
                                         "grabwindow=PLAYBACK CONSOLE=%2;press=1173;render=1.5")
                              .arg(QString::fromStdString(wav.string()), QString::fromStdString(picture.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kPlaybackTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: typed Ctrl+9")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: window 20609 control 21208 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: press 1173 enabled=1 checked=1")) << log.toStdString();
    const QImage shown(QString::fromStdString(picture.string()));
    ASSERT_FALSE(shown.isNull()) << log.toStdString();
    EXPECT_GT(shown.width(), 700);

    // The muted track sounds nothing.
    int rate = 0;
    const std::vector<double> samples = ReadWav(wav, rate);
    ASSERT_GT(rate, 0);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(rate * 1.4));
    EXPECT_TRUE(Onsets(samples, rate).empty());
    EXPECT_LT(Loudness(samples, rate, 0.0, 1.5), 50.0);
}

}  // namespace
