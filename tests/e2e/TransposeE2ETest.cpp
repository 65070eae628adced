// Edit > Transpose in the real program: a two-staff score in C major is transposed to D major by key with its
// notes moved to the closest, saved, and read back: every measure of both staves has two sharps and every note
// sounds two semitones higher. Undo and Save As give the notes back as they were. Notes clicked in (three quarters
// and a chord) and transposed by pitch, by key and by clef play, in the MIDI file and in the MusicXML file the
// program exports, the pitches the page prints, and the MusicXML file spells them as the page does. The selection
// is gone after the dialog, whether it was confirmed or cancelled.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/notation/ArcFixture.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/ExportedNotes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTransposeTimeoutMs = 90000;
constexpr int kArcColumns = 3;

// Pitch of every note by staff, column, place in the column and voice.
std::vector<int> Pitches(const CScore& score)
{
    std::vector<int> pitches;
    const CSystemManager& grid = *score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            std::vector<CVerticalEventChunk*> events;
            grid.GetSystem(c)->GetMeasure(s)->CollectVerticalEvents(events);
            for (const CVerticalEventChunk* event : events)
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                        for (int n = 0; n < stem->GetNoteCount(); ++n)
                            pitches.push_back(stem->GetNote(n)->GetPitch());
        }
    return pitches;
}

TEST(TransposeProgram, TheSelectionGoesWhateverTheDialogsAnswer)
{
    e2e::ProgramHome home("transpose-selection");
    const fs::path path = home.Folder() / "selected.enf";
    {
        notationtest::ArcDocument doc(1, kArcColumns);
        for (int c = 0; c < kArcColumns; ++c)
            doc.AddChord(c, 1000, {32768}, 0, 0);
        ASSERT_TRUE(doc.Score().SaveEnfFile(path.string()));
    }
    // Select All; the transposition dialog cancelled; then Select All and the dialog confirmed.
    const QString steps = "keys=Ctrl+A;state;dialog=156@2;menu=32851;state;"
                          "keys=Ctrl+A;state;dialog=156@1;menu=32851;state";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kTransposeTimeoutMs))
        << log.toStdString();
    ASSERT_EQ(log.count("driver: dialog 156"), 2) << log.toStdString();
    const QRegularExpression state("driver: state .* selected=(\\d)");
    QStringList selected;
    for (auto match = state.globalMatch(log); match.hasNext();)
        selected << match.next().captured(1);
    EXPECT_EQ(selected, (QStringList{"1", "0", "1", "0"})) << log.toStdString();
}

TEST(TransposeProgram, KeyChangeToDMajorMovesEveryNoteAndUndoBringsThemBack)
{
    e2e::ProgramHome home("transpose");
    const fs::path path = home.Folder() / "c-major.enf";
    std::vector<int> before;
    {
        notationtest::ArcDocument doc(2, kArcColumns);
        for (int c = 0; c < kArcColumns; ++c) {
            doc.AddChord(c, 1000, {32768, 32770}, 0, 0);  // E and G
            doc.AddChord(c, 5000, {32769 + c}, 0, 0);     // F, G, A
            doc.AddChord(c, 1000, {32766}, 0, 1);         // C
        }
        before = Pitches(doc.Score());
        ASSERT_EQ(before.size(), static_cast<std::size_t>(4 * kArcColumns));
        ASSERT_TRUE(doc.Score().SaveEnfFile(path.string()));
    }
    const fs::path undone = home.Folder() / "undone.enf";
    // Key; the bar to D major (two sharps: position -2); Move notes, Closest; OK. Save; Undo; Save As.
    const QString steps = "dialog=156@156/1057:1+156/1168:-2+156/1040:1+156/1061:1+1;menu=32851;"
                          "command=57603;command=57643;menu=57604";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kTransposeTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32851 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 156")) << log.toStdString();
    EXPECT_FALSE(log.contains("missing")) << log.toStdString();

    const auto transposed = e2e::ReadSavedScore(path);
    ASSERT_NE(transposed, nullptr);
    const CSystemManager& grid = *transposed->GetScore()->GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            const CKeySignatureChunk* key = grid.GetSystem(c)->GetMeasure(s)->GetKeySignature();
            ASSERT_NE(key, nullptr) << s << ',' << c;
            EXPECT_EQ(key->GetCount(), 2) << s << ',' << c;
            EXPECT_FALSE(key->IsFlats());
        }
    const std::vector<int> after = Pitches(*transposed->GetScore());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t n = 0; n < before.size(); ++n)
        EXPECT_EQ(after[n], before[n] + 2) << n;

    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    const auto back = e2e::ReadSavedScore(undone);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pitches(*back->GetScore()), before);
}

// An empty score of one staff and four measures in 4/4, saved as an ENF file.
bool WriteEmptyScore(const fs::path& path)
{
    CScore score;
    score.SetTitle("Clicked");
    CPart* part = scoretest::AddGridPart(score, 1, 4);
    CSystemManager& grid = *part->GetSystemManager();
    grid.NewTimeSignature(score.GetIdCounter().fetch_add(1) + 1, grid.GetSystem(0))->SetValues(4, 4, false);
    grid.LinkTimeSignatures();
    return score.SaveEnfFile(path.string());
}

// The notes the user clicks in: "3" takes the quarter note; C, E and G one after another in measure 1, then C, and
// E and G clicked on the same place, in measure 2.
constexpr const char* kClickedNotes = "keys=3;click=left:1,1,4000,32766;click=left:1,1,12000,32768;"
                                      "click=left:1,1,20000,32770;click=left:1,2,8000,32766;"
                                      "click=left:1,2,8000,32768;click=left:1,2,8000,32770;";

struct TExportCase {
    const char* name;
    const char* dialog;               // the Transpose dialog's settings and OK
    std::vector<int> pitches;         // what the six notes sound after it, in order
    std::vector<std::string> spelled; // how the MusicXML file spells them: letter, alteration, octave
};

class TransposeExport : public ::testing::TestWithParam<TExportCase> {};

TEST_P(TransposeExport, TheMidiAndMusicXmlFilesPlayWhatThePagePrints)
{
    const TExportCase& test = GetParam();
    e2e::ProgramHome home(std::string("transpose-export-") + test.name);
    // The MIDI export asks nothing: it keeps the articulations.
    home.AddSettings("5a3=0\n");
    const fs::path path = home.Folder() / "clicked.enf";
    const fs::path midi = home.Folder() / "clicked.mid";
    const fs::path xml = home.Folder() / "clicked.xml";
    ASSERT_TRUE(WriteEmptyScore(path));
    const QString steps = QString::fromLatin1(kClickedNotes) + QString::fromLatin1(test.dialog) +
                          ";menu=32851;menu=57604;menu=57604;keys=Ctrl+S;state";
    const QString answers = QString::fromStdString("file=" + midi.string() + "=2,file=" + xml.string() + "=3");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kTransposeTimeoutMs,
                                    answers))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 156")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=0")) << log.toStdString();

    std::string error;
    const std::vector<testsupport::TPlayedNote> played = testsupport::ReadMidiFileNotes(midi, &error);
    ASSERT_EQ(played.size(), test.pitches.size()) << error << testsupport::Describe(played);
    for (std::size_t n = 0; n < played.size(); ++n)
        EXPECT_EQ(played[n].pitch, test.pitches[n]) << n << testsupport::Describe(played);
    // The chord starts its three notes together.
    EXPECT_EQ(played[3].onset, played[4].onset);
    EXPECT_EQ(played[4].onset, played[5].onset);

    const std::vector<testsupport::TMusicXmlNote> written = testsupport::ReadMusicXmlNotes(xml, &error);
    ASSERT_EQ(written.size(), test.pitches.size()) << error;
    EXPECT_EQ(testsupport::PlayedNotes(written), played)
        << "MusicXML" << testsupport::Describe(testsupport::PlayedNotes(written)) << "\nMIDI"
        << testsupport::Describe(played);
    // The spelling of each note; the chord's notes in any order.
    std::vector<std::string> spelled;
    for (const testsupport::TMusicXmlNote& note : written)
        spelled.push_back(std::string(1, note.step) + std::to_string(note.alter) + "/" + std::to_string(note.octave));
    std::sort(spelled.begin() + 3, spelled.end());
    std::vector<std::string> expected = test.spelled;
    std::sort(expected.begin() + 3, expected.end());
    EXPECT_EQ(spelled, expected);
    // The clicked chord is one chord: its second and third notes are chord notes of the first.
    EXPECT_FALSE(written[3].chord);
    EXPECT_TRUE(written[4].chord);
    EXPECT_TRUE(written[5].chord);
    EXPECT_EQ(written[4].voice, written[3].voice);

    // The score saved afterwards sounds the same.
    const auto saved = e2e::ReadSavedScore(path);
    ASSERT_NE(saved, nullptr);
    std::vector<int> pitches = Pitches(*saved->GetScore());
    std::sort(pitches.begin() + 3, pitches.end());
    EXPECT_EQ(pitches, test.pitches);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, TransposeExport,
    ::testing::Values(
        // Change Pitch, two semitones up: D F# A.
        TExportCase{"pitch", "dialog=156@156/1058:1+156/1152:2+1", {62, 66, 69, 62, 66, 69},
                    {"D0/4", "F1/4", "A0/4", "D0/4", "F1/4", "A0/4"}},
        // Key: to D major (two sharps), Move notes, Closest: D F# A, the sharp from the key.
        TExportCase{"key", "dialog=156@156/1057:1+156/1168:-2+156/1040:1+156/1061:1+1", {62, 66, 69, 62, 66, 69},
                    {"D0/4", "F1/4", "A0/4", "D0/4", "F1/4", "A0/4"}},
        // Clef: to the bass clef, an octave down: C E G an octave lower.
        TExportCase{"clef", "dialog=156@156/1056:1+156/1168:2+156/1153:-1+1", {48, 52, 55, 48, 52, 55},
                    {"C0/3", "E0/3", "G0/3", "C0/3", "E0/3", "G0/3"}}),
    [](const ::testing::TestParamInfo<TExportCase>& info) { return std::string(info.param.name); });

}  // namespace
