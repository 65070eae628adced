// What a new user meets converting a piano piece from a MIDI file in the real program: File > Open of the file,
// Convert MIDI to ENF with the "MIDI To ENF" dialog's defaults, File > Save As ENF. The piece has a right hand and
// a left hand on the piano, a pickup of one beat (a bar of 1/4 in the file) and tempo changes over high beamed
// notes; the saved score names the two staves apart, prints the pickup as a one-beat bar of 4/4 and puts the tempo
// marks above the notes.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 120000;
constexpr int kDivision = 480;
constexpr std::int32_t kTopLine = 0x8008;  // the staff step of a staff's top line
constexpr std::int32_t kScoreQuarter = 172032 / 4;  // score ticks

// A quarter-note pickup (1/4), then two measures of 4/4: eighths high in the right hand, quarters in the left, a
// tempo change at the first full measure and another on its third beat.
testsupport::SmallMidiFile PianoWithPickup()
{
    testsupport::SmallMidiFile file(kDivision);
    file.Meter(0, 1, 4);
    file.Meter(kDivision, 4, 4);
    file.Tempo(0, 500000);
    file.Tempo(kDivision, 400000);
    file.Tempo(3 * kDivision, 600000);
    const int right = file.AddTrack("Right Hand", 0, 0);
    const int left = file.AddTrack("Left Hand", 1, 0);
    file.AddNote(right, 84, 0, kDivision);
    for (int i = 0; i < 16; ++i)
        file.AddNote(right, 84 + (i % 4) * 2, kDivision + i * kDivision / 2, kDivision / 2);
    file.AddNote(left, 48, 0, kDivision);
    for (int i = 0; i < 8; ++i)
        file.AddNote(left, 43 + (i % 2) * 5, kDivision + i * kDivision, kDivision);
    return file;
}

TEST(MidiFirstDayProgram, APianoPieceConvertsWithItsStavesNamedApartItsPickupAndItsTempoMarksAboveTheNotes)
{
    e2e::ProgramHome home("midi-first-day");
    const fs::path opened = home.Folder() / "piano.mid";
    const fs::path saved = home.Folder() / "piano.enf";
    ASSERT_TRUE(PianoWithPickup().WriteTo(opened));

    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, QStringLiteral("menu=57601;dialog=1;menu=32890;menu=57604"), log,
                                    kTimeoutMs,
                                    QString::fromStdString("file=" + opened.string() + "=1,file=" + saved.string() +
                                                           "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 1")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();
    const auto document = e2e::ReadSavedScore(saved);
    ASSERT_NE(document, nullptr);
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    const std::string upper = grid.GetStaff(0)->GetName();
    const std::string lower = grid.GetStaff(1)->GetName();
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper, "Right Hand");
    EXPECT_EQ(lower, "Left Hand");

    // The pickup: a first column in 4/4 that plays as written, holding the one quarter; the meter is not printed
    // again at the first full measure.
    ASSERT_GE(grid.GetSystemCount(), 3);
    CSystem& first = *grid.GetSystem(0);
    const CTimeSignatureChunk* meter = first.GetTimeSignature();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetNumerator(), 4);
    EXPECT_EQ(meter->GetDenominator(), 4);
    EXPECT_EQ(first.GetParam(CSystem::kTimeLock), 0);
    first.UpdateMeasures();
    EXPECT_EQ(first.GetContentDuration(), kScoreQuarter);
    EXPECT_FALSE(grid.GetSystem(1)->TimeSignatureStartsHere());

    // Every tempo mark stands above the staff and clear of the top of every chord of its measure (its highest
    // head, or the end of its stem where that points up to a beam or flag).
    int marks = 0;
    for (int column = 0; column < grid.GetSystemCount(); ++column) {
        const CMeasure* measure = grid.GetStaff(0)->GetMeasure(column);
        std::int32_t top = kTopLine;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int v = 0; event && v < CVerticalEventChunk::kVoiceSlots; ++v) {
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                    top = std::max(top, (stem->GetTopWord(false) & 0xFFFFFF) >> 8);
            }
        }
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk);
            if (!mark)
                continue;
            ++marks;
            const auto step = static_cast<std::int32_t>((mark->GetWord() & 0xFFFFFF) >> 8);
            EXPECT_GE(step, top + 2) << "column " << column;
            EXPECT_LE(step, top + 4) << "column " << column << ": no higher than it needs";
        }
    }
    EXPECT_EQ(marks, 3) << "the opening tempo and its two changes";
}

}  // namespace
