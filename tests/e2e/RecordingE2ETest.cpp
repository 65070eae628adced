// Recording in the real program: Realtime > Recording > Record Virtual Drum Kit arms a MIDI file's track, Space
// starts the recording, the PC keyboard's Z and X play the bass and the other bass drum after two measures of
// count-in (and the comma, which is Rewind otherwise, the open hi-hat), Space ends it, and File > Save writes the
// drums into the file. Record New Track and Step Time Recording arm a track that the MIDI overview marks, and
// what the MIDI keyboard plays goes to the channel the track plays on; Record New Track on a score adds a staff.
#include <algorithm>
#include <filesystem>
#include <map>

#include <QImage>

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiOverView.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/KeyPictureInk.h"
#include "tests/support/QuarterScore.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRecordingTimeoutMs = 120000;

struct TRecorded {
    std::int32_t tick;
    int key;
    int channel;
    int track;  // counted over the parts' tracks in order
};

// The notes of a saved MIDI file (a tied note once, at its start); none when it cannot be read.
std::vector<TRecorded> ReadNotes(const fs::path& path)
{
    CMidi midi;
    CMidiFileReader reader(path.string());
    std::vector<TRecorded> notes;
    if (!reader.Read(&midi))
        return notes;
    int serial = 0;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t, ++serial) {
            const CMidiTrack* track = midi.GetPart(p)->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m)
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* note = dynamic_cast<const CMidiNote*>(event);
                    if (note && !note->GetPreviousPiece())
                        notes.push_back({note->GetMeasure()->GetSystem()->GetStart() + note->GetStart(),
                                         note->GetKey(), note->GetChannel(), serial});
                }
        }
    return notes;
}

// Where a MIDI overview's row headers (the 50 pixels at the left) show the red record mark: the y of the lowest
// pixel of its colour, -1 when there is none.
int MarkedHeaderY(const QImage& picture)
{
    int found = -1;
    const QRgb mark = CMidiOverView::kRecordMarkColour;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 50 && x < picture.width(); ++x)
            if (picture.pixel(x, y) == mark)
                found = y;
    return found;
}

TEST(RecordingProgram, TheVirtualDrumKitRecordsZAndXOnTheFirstTwoBeats)
{
    e2e::ProgramHome home("record-drum-kit");
    const fs::path path = home.Folder() / "tune.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Tune", 0, 0);
        file.AddNote(track, 72, 960, 120);  // in measure 3: the first measures are free for the drums
        ASSERT_TRUE(file.WriteTo(path));
    }
    const fs::path wav = home.Folder() / "drums.wav";
    // 120 quarters a minute: a 4/4 measure lasts two seconds, the count-in four; Z at beat 1, X at beat 2, each a
    // little late as a hand plays them (the end of the recording puts them on the grid).
    const QString steps =
        QStringLiteral("nullmidi=%1;dialog=347@1;menu=32883;keys=Space;render=4.01;keydown=Z;render=0.2;"
                       "keyup=Z;render=0.3;keydown=X;render=0.2;keyup=X;render=0.3;keydown=,;render=0.2;keyup=,;render="
                       "0.5;keys=Space;menu=57603;state")
            .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kRecordingTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32883 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 347")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57603 found=1 enabled=1")) << log.toStdString();

    std::vector<TRecorded> drums;
    bool tuneKept = false;
    for (const TRecorded& note : ReadNotes(path)) {
        if (note.key == 72)
            tuneKept = note.tick == 960;
        else
            drums.push_back(note);
    }
    EXPECT_TRUE(tuneKept) << log.toStdString();
    ASSERT_EQ(drums.size(), 3u) << log.toStdString();
    std::sort(drums.begin(), drums.end(), [](const TRecorded& a, const TRecorded& b) { return a.tick < b.tick; });
    EXPECT_EQ(drums[0].key, 35);
    EXPECT_EQ(drums[0].tick, 0);
    EXPECT_EQ(drums[1].key, 36);
    EXPECT_EQ(drums[1].tick, 120) << "one beat later";
    // The comma is a drum too (46), not the Rewind key, while the drum keyboard records.
    EXPECT_EQ(drums[2].key, 46);
    EXPECT_EQ(drums[2].tick, 240);
    for (const TRecorded& drum : drums)
        EXPECT_EQ(drum.channel, 9) << "status 0x99";
}

TEST(RecordingProgram, RecordNewTrackOnAScoreAddsAStaffThatIsSaved)
{
    e2e::ProgramHome home("record-new-track-score");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 2);
    const fs::path wav = home.Folder() / "silence.wav";
    const fs::path armed = home.Folder() / "armed.png";
    // With a MIDI input open, Realtime > Recording > Record New Track arms a new track, which a score gets with a
    // staff of its own, and opens the overview of the score's part, which marks it; File > Save keeps the staff.
    const QString steps = QStringLiteral("nullmidiin=%1;menu=33176;grab=%2;menu=57603;state")
                              .arg(QString::fromStdString(wav.string()), QString::fromStdString(armed.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kRecordingTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33176 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57603 found=1 enabled=1")) << log.toStdString();
    const QImage overview(QString::fromStdString(armed.string()));
    ASSERT_FALSE(overview.isNull()) << log.toStdString();
    EXPECT_GE(MarkedHeaderY(overview), 0) << "the overview marks the new track";

    const auto saved = e2e::ReadSavedScore(score);
    ASSERT_NE(saved, nullptr) << log.toStdString();
    const CSystemManager& grid = *saved->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2) << "the quarters' staff and the new track's";
    const CStaff* added = grid.GetStaff(1);
    EXPECT_EQ(added->GetName(), "new track");
    ASSERT_EQ(added->GetMeasureCount(), 2);
    for (int m = 0; m < added->GetMeasureCount(); ++m)
        EXPECT_TRUE(added->GetMeasure(m)->IsVisible()) << m;
}

TEST(RecordingProgram, RecordedNotesGoToTheChannelsTheOverviewShows)
{
    e2e::ProgramHome home("record-values");
    const fs::path path = home.Folder() / "tune.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Tune", 3, 40);  // the fourth channel
        file.AddNote(track, 72, 1920, 120);
        ASSERT_TRUE(file.WriteTo(path));
    }
    const fs::path wav = home.Folder() / "silence.wav";
    const fs::path armedNew = home.Folder() / "armed-new.png";
    const fs::path armedTune = home.Folder() / "armed-tune.png";
    // Realtime > Recording > Record New Track arms a new track, which the overview marks; the MIDI keyboard plays
    // C on beat 1 after the count-in, Space ends it. Then Step Time Recording, with the tune chosen in the track
    // dialog, arms the tune; the keyboard plays E as the first step. Saved.
    const QString steps =
        QStringLiteral("nullmidiin=%1;menu=33176;grab=%2;keys=Space;render=4.02;midiin=90,3C,5A;render=0.4;"
                       "midiin=80,3C,00;render=0.2;keys=Space;dialog=347@2089:0+1;menu=22459;grab=%3;keys=Space;"
                       "render=0.2;midiin=90,40,5A;render=0.2;midiin=80,40,00;render=0.2;keys=Space;menu=57603")
            .arg(QString::fromStdString(wav.string()), QString::fromStdString(armedNew.string()),
                 QString::fromStdString(armedTune.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kRecordingTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33176 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 347")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22459 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(log.count("taken=1"), 4) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57603 found=1 enabled=1")) << log.toStdString();

    // The overview marks the armed track's row: first the new track's (the third row), then the tune's above it.
    const QImage first(QString::fromStdString(armedNew.string()));
    const QImage second(QString::fromStdString(armedTune.string()));
    ASSERT_FALSE(first.isNull()) << log.toStdString();
    ASSERT_FALSE(second.isNull()) << log.toStdString();
    const int newRow = MarkedHeaderY(first);
    const int tuneRow = MarkedHeaderY(second);
    EXPECT_GE(newRow, 0);
    EXPECT_GE(tuneRow, 0);
    EXPECT_LT(tuneRow, newRow);

    std::map<int, TRecorded> notes;  // by key
    for (const TRecorded& note : ReadNotes(path))
        notes[note.key] = note;
    ASSERT_EQ(notes.size(), 3u) << log.toStdString();
    ASSERT_TRUE(notes.count(60) && notes.count(64) && notes.count(72)) << log.toStdString();
    // The new track had no channel: it took the first free one. The tune records on its own channel.
    EXPECT_EQ(notes[60].channel, 0);
    EXPECT_EQ(notes[60].tick, 0);
    EXPECT_NE(notes[60].track, notes[72].track);
    EXPECT_EQ(notes[64].channel, 3);
    EXPECT_EQ(notes[64].tick, 0);
    EXPECT_EQ(notes[64].track, notes[72].track) << "the tune's own track";
    EXPECT_EQ(notes[72].tick, 1920);
}

// Step Time Recording on a MIDI file: the keypad window comes out and shows its picture, each length key with its
// note: the quarter note's filled head and stem, the whole note's open head without one, the sixty-fourth's flags.
TEST(RecordingProgram, TheStepTimeKeypadShowsTheNoteOfEachLength)
{
    e2e::ProgramHome home("step-keypad");
    const fs::path path = home.Folder() / "tune.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Tune", 0, 0);
        file.AddNote(track, 72, 0, 480);
        ASSERT_TRUE(file.WriteTo(path));
    }
    const fs::path wav = home.Folder() / "silence.wav";
    const fs::path keypad = home.Folder() / "keypad.png";
    const QString steps = QStringLiteral("nullmidiin=%1;dialog=347@2089:0+1;menu=22459;keys=Space;render=0.2;"
                                         "grabwindow=Step Time Recording Keyboard=%2;keys=Space")
                              .arg(QString::fromStdString(wav.string()), QString::fromStdString(keypad.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kRecordingTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22459 found=1 enabled=1")) << log.toStdString();
    ASSERT_TRUE(log.contains("driver: grabbed window Step Time Recording Keyboard")) << log.toStdString();
    const QImage window = QImage(QString::fromStdString(keypad.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(window.isNull());
    // The keypad's panel (the darker grey the keys sit in) places the picture in the window: its top edge is row 9
    // of the picture, the arrow panel's left edge column 3.
    int top = window.height();
    int left = window.width();
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (window.pixel(x, y) == qRgb(0x9A, 0x98, 0x92)) {
                top = std::min(top, y);
                left = std::min(left, x);
            }
    ASSERT_LT(top, window.height()) << "no keypad panel in the window";
    const QPoint origin(left - 3, top - 9);
    // The keys of the quarter (2), the whole note (0) and the sixty-fourth (6), as the keypad places them.
    const testsupport::TKeyInk quarter = testsupport::MeasureKeyInk(window, QRect(150, 150, 49, 49).translated(origin));
    const testsupport::TKeyInk whole = testsupport::MeasureKeyInk(window, QRect(101, 200, 98, 34).translated(origin));
    const testsupport::TKeyInk shortest =
        testsupport::MeasureKeyInk(window, QRect(200, 101, 49, 48).translated(origin));
    EXPECT_TRUE(quarter.solidBlock) << "a filled head";
    EXPECT_GE(quarter.longestStroke, 16) << "a stem";
    EXPECT_FALSE(whole.solidBlock) << "an open head";
    EXPECT_LT(whole.longestStroke, 10) << "no stem";
    EXPECT_GT(whole.pixels, 20);
    EXPECT_GT(shortest.pixels, quarter.pixels) << "four flags";
}

}  // namespace
