// Editing through the MIDI overview in the real program. A score: View > MIDI Overview, Edit > Select by Time and
// Tracks... (the dialog answered with measure 2 of track 1), Erase, Save; then Undo and Save As. Read back, the
// first file holds a whole rest in measure 2 with measures 1 and 3 and their staccato unchanged, the second the
// notes of measure 2 again. A MIDI file: a right click on a row's name renames the track, Select by Time and
// Tracks' "Select All" marks everything, Velocities and Durations halves the velocities and doubles the lengths;
// a double click in the ruler over measure 2 sets its metre, key and tempo, View > File Settings... the default
// tempo; the saved file read back holds all of it. Erasing a MIDI file's time-signature event saves the bars it
// leaves.

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "notation/BeamChunkData.h"
#include "notation/MidiChunkKinds.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VeBaseChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/SmallMidiFile.h"
#include "undo/OperationTransaction.h"

namespace {

namespace fs = std::filesystem;
constexpr int kMidiEditsTimeoutMs = 120000;

// What one measure holds: per duration chunk "n<code>[pitches]" for a stem ("." after it when staccato) or
// "r<code>" for a rest, in position order.
std::string MeasureText(const CMeasure& measure)
{
    std::string text;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v) {
            const CDurationChunk* held = event->GetVoiceChunk(v);
            if (!held)
                continue;
            text += text.empty() ? "" : " ";
            const auto* stem = dynamic_cast<const CStemChunk*>(held);
            if (!stem) {
                text += "r" + std::to_string(held->GetDurationCode());
                continue;
            }
            text += "n" + std::to_string(stem->GetDurationCode()) + "[";
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                text += (n ? "," : "") + std::to_string(stem->GetNote(n)->GetPitch());
            text += "]";
            if (stem->GetArticulations().bytes[0] != 0)
                text += ".";
        }
    }
    return text;
}

std::vector<std::string> SavedMeasures(const fs::path& path)
{
    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    std::vector<std::string> measures;
    for (int m = 0; m < staff->GetMeasureCount(); ++m)
        measures.push_back(staff->GetMeasure(m) ? MeasureText(*staff->GetMeasure(m)) : "-");
    return measures;
}

// The notes of a track, each once (the first piece of a tied note).
std::vector<const CMidiNote*> FirstPieces(const CMidiTrack& track)
{
    std::vector<const CMidiNote*> notes;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (const auto* note = dynamic_cast<const CMidiNote*>(event); note && !note->GetPreviousPiece())
                notes.push_back(note);
    return notes;
}

}  // namespace

TEST(MidiEditsProgram, ErasingAMeasureInTheOverviewRewritesTheScoreAndUndoBringsItBack)
{
    e2e::ProgramHome home("midi-edits");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    {
        CScore score;
        score.SetTitle("MIDI edits");
        CPart* part = scoretest::AddGridPart(score, 1, 3);
        CSystemManager& grid = *part->GetSystemManager();
        auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
        grid.NewTimeSignature(next(), grid.GetSystem(0))->SetValues(4, 4, false);
        grid.LinkTimeSignatures();
        for (int column = 0; column < 3; ++column) {
            CMeasure* measure = grid.GetStaff(0)->GetMeasure(column);
            for (int beat = 0; beat < 4; ++beat) {
                auto* event = new CVerticalEventChunk(next());
                event->SetPosition(2000 + beat * 7000);
                measure->AddChunk(event);
                auto* stem = new CStemChunk(next(), 4, 0);
                event->AddVoiceChunk(stem, 0);
                stem->AddNote(next(), kStaffPartOwn | (32770 + beat + column));
                if (column == 0 && beat == 1) {
                    CStemArticulations marks = stem->GetArticulations();
                    marks.bytes[0] = -1;
                    stem->SetArticulations(marks);
                }
            }
            measure->UpdateVerticalEvents();
        }
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    const std::vector<std::string> original = SavedMeasures(edited);
    ASSERT_EQ(original.size(), 3u);
    ASSERT_NE(original[0].find("]."), std::string::npos) << original[0];
    ASSERT_EQ(original[1].find('r'), std::string::npos) << original[1];

    // Measure 2 of track 1 (the list's second entry, after the master track), from its first beat to its last.
    const QString steps = QStringLiteral(
        "menu=33133;dialog=20611@21010:1+21006:2:1:0000+21007:2:4:0000+1;menu=22458;menu=57632;menu=57603;"
        "menu=57643;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kMidiEditsTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22458 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20611")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57632 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57643 found=1 enabled=1")) << log.toStdString();

    const std::vector<std::string> erased = SavedMeasures(edited);
    ASSERT_EQ(erased.size(), 3u) << log.toStdString();
    EXPECT_EQ(erased[0], original[0]);
    EXPECT_EQ(erased[1], "r2");
    EXPECT_EQ(erased[2], original[2]);

    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    EXPECT_EQ(SavedMeasures(undone), original);
}

namespace {

// A measure's notation as saved: per vertical event its pitches, "=k" for a stem of the measure's k-th beam and
// "/syllable" when sung.
std::string NotationText(const CMeasure& measure)
{
    std::string text;
    std::vector<const CBeamChunkData*> beams;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        const auto* stem = event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
        if (!stem)
            continue;
        text += text.empty() ? "" : " ";
        for (int n = 0; n < stem->GetNoteCount(); ++n)
            text += (n ? "," : "") + std::to_string(stem->GetNote(n)->GetPitch());
        if (const CBeamChunkData* beam = stem->GetBeam()) {
            auto at = std::find(beams.begin(), beams.end(), beam);
            if (at == beams.end())
                at = beams.insert(beams.end(), beam);
            text += "=" + std::to_string(at - beams.begin() + 1);
        }
        if (event->CountLyricLines() > 0)
            text += "/" + event->GetLyric(0).text;
    }
    return text;
}

// Two bars of 4/4 on one staff: eight eighths beamed in fours sung "la0".."la7", then four quarters sung
// "lo0".."lo3"; with a program, bar 1 changes to it at beat 3 (a MIDI chunk of the first voice).
bool WriteSungScore(const fs::path& path, int program = -1)
{
    CScore score;
    score.SetTitle("Sung");
    CPart* part = scoretest::AddGridPart(score, 1, 2);
    CSystemManager& grid = *part->GetSystemManager();
    auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
    grid.NewTimeSignature(next(), grid.GetSystem(0))->SetValues(4, 4, false);
    grid.LinkTimeSignatures();
    COperationTransaction setup(nullptr, nullptr, &score.GetIdCounter());
    for (int column = 0; column < 2; ++column) {
        CMeasure* measure = grid.GetStaff(0)->GetMeasure(column);
        const int count = column == 0 ? 8 : 4;
        std::vector<CStemChunk*> stems;
        for (int i = 0; i < count; ++i) {
            auto* event = new CVerticalEventChunk(next());
            event->SetPosition(2000 + i * (28000 / count));
            measure->AddChunk(event);
            auto* stem = new CStemChunk(next(), column == 0 ? 5 : 4, 0);
            event->AddVoiceChunk(stem, 0);
            stem->AddNote(next(), kStaffPartOwn | (32770 + i % 5));
            event->SetLyric(CLyricEntry((column == 0 ? "la" : "lo") + std::to_string(i), ' ', 0), 0);
            stems.push_back(stem);
        }
        measure->UpdateVerticalEvents();
        if (column == 0) {
            measure->BeamStems(setup, {stems[0], stems[1], stems[2], stems[3]});
            measure->BeamStems(setup, {stems[4], stems[5], stems[6], stems[7]});
            if (program >= 0) {
                setup.Begin(0);
                const bool made = CreateProgramChangeEventWithUndo(setup, measure, next(), 86016, 0,
                                                                   static_cast<std::uint8_t>(program)) != nullptr;
                setup.End();
                if (!made)
                    return false;
            }
        }
    }
    return score.SaveEnfFile(path.string());
}

// The notation (NotationText) of the first two bars of a saved score read back; empty, with a failure, when the
// file cannot be read.
std::vector<std::string> SavedSungBars(const fs::path& path)
{
    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    return {NotationText(*staff->GetMeasure(0)), NotationText(*staff->GetMeasure(1))};
}

// A sung score written into a fresh home, and the two files the run's Save As answers write: the score undone,
// then redone.
struct TUndoRedoRun {
    explicit TUndoRedoRun(const char* name) : home(name) {}
    // Runs the steps on the score, answering the two Save As questions with the files.
    bool Run(const QString& steps, QString& log)
    {
        const QString answers =
            QString::fromStdString("file=" + undone.string() + "=0,file=" + redone.string() + "=0");
        return e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs,
                                   answers);
    }

    e2e::ProgramHome home;
    fs::path path = home.Folder() / "sung.enf";
    fs::path undone = home.Folder() / "undone.enf";
    fs::path redone = home.Folder() / "redone.enf";
};

}  // namespace

// Velocities and Durations on a bar of beamed, sung eighths of a score, through its MIDI overview: Select by Time and
// Tracks over bar 1, the dialog at 50 percent velocity, File > Save. Read back, bar 1 holds its notes at half
// velocity with their syllables and their two beams; bar 2 is as it was.
TEST(MidiEditsProgram, ScalingVelocitiesInTheOverviewKeepsLyricsAndBeams)
{
    e2e::ProgramHome home("midi-edits-notation");
    const fs::path path = home.Folder() / "sung.enf";
    ASSERT_TRUE(WriteSungScore(path));
    std::vector<std::string> original;
    int velocity = 0;
    {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
        ASSERT_NE(document, nullptr);
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        for (int m = 0; m < 2; ++m)
            original.push_back(NotationText(*staff->GetMeasure(m)));
        std::vector<CVerticalEventChunk*> events;
        staff->GetMeasure(0)->CollectVerticalEvents(events);
        velocity = dynamic_cast<const CStemChunk*>(events.front()->GetVoiceChunk(0))->GetNote(0)->GetVelocity();
    }
    // The five staff places of the fixture read G4 up to D5 under the staff's clef.
    ASSERT_EQ(original[0], "67=1/la0 69=1/la1 71=1/la2 72=1/la3 74=2/la4 67=2/la5 69=2/la6 71=2/la7");

    const QString steps = QStringLiteral(
        "menu=33133;dialog=20611@21010:1+21006:1:1:0000+21007:1:4:0000+1;menu=22458;"
        "dialog=20613@20903:50+21017:100+1;menu=22465;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22458 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22465 found=1 enabled=1")) << log.toStdString();

    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    ASSERT_NE(document, nullptr);
    const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    EXPECT_EQ(NotationText(*staff->GetMeasure(0)), original[0]) << log.toStdString();
    EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]);
    std::vector<CVerticalEventChunk*> events;
    staff->GetMeasure(0)->CollectVerticalEvents(events);
    ASSERT_FALSE(events.empty());
    const auto* first = dynamic_cast<const CStemChunk*>(events.front()->GetVoiceChunk(0));
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->GetNote(0)->GetVelocity(), velocity) << "the edit reached the score";
}

// Three sung eighths of a beamed bar erased through the score's MIDI overview: Select by Time and Tracks from beat 2
// to beat 3 of bar 1 (the third to fifth eighths), Erase, File > Save. Read back, they are a rest and stay one; the
// two eighths before them keep their beam, the three after them theirs, every note left keeps its syllable, and
// bar 2 is as it was.
TEST(MidiEditsProgram, EighthsErasedInTheOverviewStayErasedAndTheOthersKeepTheirNotation)
{
    e2e::ProgramHome home("midi-edits-erase-notes");
    const fs::path path = home.Folder() / "sung.enf";
    ASSERT_TRUE(WriteSungScore(path));
    const std::vector<std::string> original = SavedSungBars(path);
    ASSERT_EQ(original.size(), 2u);
    ASSERT_EQ(original[0], "67=1/la0 69=1/la1 71=1/la2 72=1/la3 74=2/la4 67=2/la5 69=2/la6 71=2/la7");

    const QString steps = QStringLiteral(
        "menu=33133;dialog=20611@21010:1+21006:1:2:0000+21007:1:3:0000+1;menu=22458;menu=57632;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57632 found=1 enabled=1")) << log.toStdString();

    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    ASSERT_NE(document, nullptr);
    const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    EXPECT_EQ(NotationText(*staff->GetMeasure(0)), "67=1/la0 69=1/la1 67=2/la5 69=2/la6 71=2/la7")
        << log.toStdString();
    // The erased three eighths are one dotted quarter rest.
    EXPECT_EQ(MeasureText(*staff->GetMeasure(0)), "n5[67] n5[69] r4 n5[67] n5[69] n5[71]");
    for (const CMeasureChunk* chunk : staff->GetMeasure(0)->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        const CDurationChunk* rest = event ? event->GetVoiceChunk(0) : nullptr;
        if (rest && !dynamic_cast<const CStemChunk*>(rest)) {
            EXPECT_EQ(rest->GetDots(), 1);
        }
    }
    EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]);
}

// A range shorter than half a snap step: Select by Time and Tracks from the start of beat 2 of bar 1 to a third of an
// eighth later (the overview snaps to eighths), Erase, Undo, Save As, Redo, Save As. Erase is offered, only the
// third eighth goes, the notes around it keep their syllables (the first two their beam; the fourth, alone after
// the rest, has none) and bar 2 is as it was; undone, the bar is whole again; redone, the eighth is gone again.
TEST(MidiEditsProgram, ARangeInsideOneBeatIsErasedAndUndoneAndRedone)
{
    TUndoRedoRun run("midi-edits-short-range");
    const fs::path& path = run.path;
    const fs::path& undone = run.undone;
    const fs::path& redone = run.redone;
    ASSERT_TRUE(WriteSungScore(path));
    const std::vector<std::string> original = SavedSungBars(path);
    ASSERT_EQ(original.size(), 2u);

    const QString steps = QStringLiteral(
        "menu=33133;dialog=20611@21010:1+21006:1:2:0000+21007:1:2:0020+1;menu=22458;menu=57632;menu=57643;"
        "menu=57604;menu=57644;menu=57604;state");
    QString log;
    ASSERT_TRUE(run.Run(steps, log))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57632 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57644 found=1 enabled=1")) << log.toStdString();

    for (const auto& [file, first] : {std::pair{undone, original[0]},
                                      std::pair{redone, std::string("67=1/la0 69=1/la1 72/la3 74=2/la4 67=2/la5 "
                                                                    "69=2/la6 71=2/la7")}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(file);
        ASSERT_NE(document, nullptr) << file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        EXPECT_EQ(NotationText(*staff->GetMeasure(0)), first) << file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]) << file;
    }
}

namespace {

// The program changes a score measure keeps as MIDI chunks: "time:program" in chunk order.
std::string ProgramChunks(const CMeasure& measure)
{
    std::string text;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* change = dynamic_cast<const CProgramChangeChunk*>(chunk))
            text += (text.empty() ? "" : " ") + std::to_string(change->Event().time) + ":" +
                    std::to_string(change->Event().data1);
    return text;
}

}  // namespace

// A program change inserted in a score's MIDI overview: Edit > Insert Event... (a program change in track 1 at beat 3
// of bar 1), its event dialog sets program 41 (list entry 40), File > Save; then Undo twice, Save As, Redo twice,
// Save As. The saved score keeps the program change at beat 3 (86016 units in) and every note's beam and syllable;
// undone, the bar has no program change and is as it was; redone, it has it again. The twin of the score read back
// plays it.
TEST(MidiEditsProgram, AProgramChangeInsertedInTheOverviewIsSavedAndUndone)
{
    TUndoRedoRun run("midi-edits-insert-event");
    const fs::path& path = run.path;
    const fs::path& undone = run.undone;
    const fs::path& redone = run.redone;
    ASSERT_TRUE(WriteSungScore(path));
    const std::vector<std::string> original = SavedSungBars(path);
    ASSERT_EQ(original.size(), 2u);

    const QString steps = QStringLiteral(
        "menu=33133;dialog=20630@21100:0+21101:1+21102:1:3:0000+1;dialog=1205:40+2;menu=22480;menu=57603;"
        "menu=57643;menu=57643;menu=57604;menu=57644;menu=57644;menu=57604;state");
    QString log;
    ASSERT_TRUE(run.Run(steps, log))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22480 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20630")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();

    struct Saved {
        fs::path file;
        std::string changes;
    };
    for (const Saved& saved : {Saved{path, "86016:40"}, Saved{undone, ""}, Saved{redone, "86016:40"}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(saved.file);
        ASSERT_NE(document, nullptr) << saved.file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        EXPECT_EQ(ProgramChunks(*staff->GetMeasure(0)), saved.changes) << saved.file << "\n" << log.toStdString();
        EXPECT_EQ(ProgramChunks(*staff->GetMeasure(1)), "") << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(0)), original[0]) << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]) << saved.file;
        // The twin made from the file plays program 41 from beat 3.
        int played = 0;
        CMidi twin;
        twin.AttachScore(document->GetScore());
        ASSERT_GT(twin.GetPartCount(), 0);
        const CMidiTrack* track = twin.GetPart(0)->GetTrack(1);
        for (const CMidiTrackEvent* event : track->GetMeasureByIndex(0)->GetEvents())
            if (const auto* change = dynamic_cast<const CMidiProgramChange*>(event);
                change && change->GetProgram() == 40 && change->GetStart() == 240)
                ++played;
        EXPECT_EQ(played, saved.changes.empty() ? 0 : 1) << saved.file;
    }
}

// A program change of a score opened from its mark in the MIDI overview: a double click on the mark at beat 3 of bar
// 1 (tick 240 of the twin: 60 pixels right of the header column, at the top of the first row) opens its event
// dialog, program 51 (list entry 50) is chosen, File > Save; then Undo, Save As. The saved score changes to
// program 51 there and its notation is as it was; undone, the program is 41 again.
TEST(MidiEditsProgram, AProgramChangeIsOpenedFromItsMarkInTheOverview)
{
    e2e::ProgramHome home("midi-edits-event-mark");
    const fs::path path = home.Folder() / "sung.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    ASSERT_TRUE(WriteSungScore(path, 40));
    std::vector<std::string> original;
    {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
        ASSERT_NE(document, nullptr);
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        ASSERT_EQ(ProgramChunks(*staff->GetMeasure(0)), "86016:40");
        for (int m = 0; m < 2; ++m)
            original.push_back(NotationText(*staff->GetMeasure(m)));
    }

    const QString steps = QStringLiteral(
        "menu=33133;dialog=1205:50+2;viewclick=double:113,23;menu=57603;menu=57643;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: view clicked double")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();

    struct Saved {
        fs::path file;
        std::string changes;
    };
    for (const Saved& saved : {Saved{path, "86016:50"}, Saved{undone, "86016:40"}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(saved.file);
        ASSERT_NE(document, nullptr) << saved.file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        EXPECT_EQ(ProgramChunks(*staff->GetMeasure(0)), saved.changes) << saved.file << "\n" << log.toStdString();
        EXPECT_EQ(NotationText(*staff->GetMeasure(0)), original[0]) << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]) << saved.file;
    }
}

// A note shortened by dragging the end of its bar in a score's MIDI overview: the first quarter of bar 2 (ticks 480
// to 600 of the twin, pixels 170 to 199, pitch 67 at y 63) dragged from its last pixels an eighth (15 pixels) to
// the left, File > Save; then Undo, Save As, Redo, Save As. Saved, it is an eighth and an eighth rest, every note
// keeps its syllable and bar 1 its beams; undone, bar 2 is four quarters again; redone, the eighth again.
TEST(MidiEditsProgram, ANoteShortenedByDraggingItsBarInTheOverview)
{
    TUndoRedoRun run("midi-edits-note-drag");
    const fs::path& path = run.path;
    const fs::path& undone = run.undone;
    const fs::path& redone = run.redone;
    ASSERT_TRUE(WriteSungScore(path));
    std::vector<std::string> notation;
    std::vector<std::string> values;
    {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
        ASSERT_NE(document, nullptr);
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        for (int m = 0; m < 2; ++m) {
            notation.push_back(NotationText(*staff->GetMeasure(m)));
            values.push_back(MeasureText(*staff->GetMeasure(m)));
        }
    }
    ASSERT_EQ(values[1], "n4[67] n4[69] n4[71] n4[72]");

    const QString steps = QStringLiteral(
        "menu=33133;viewdrag=198,63:183,63;menu=57603;menu=57643;menu=57604;menu=57644;menu=57604;state");
    QString log;
    ASSERT_TRUE(run.Run(steps, log))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: view dragged from 198,63 to 183,63")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57643 found=1 enabled=1")) << log.toStdString();

    struct Saved {
        fs::path file;
        std::string bar2;
    };
    for (const Saved& saved : {Saved{path, "n5[67] r5 n4[69] n4[71] n4[72]"}, Saved{undone, values[1]},
                               Saved{redone, "n5[67] r5 n4[69] n4[71] n4[72]"}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(saved.file);
        ASSERT_NE(document, nullptr) << saved.file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        EXPECT_EQ(MeasureText(*staff->GetMeasure(1)), saved.bar2) << saved.file << "\n" << log.toStdString();
        EXPECT_EQ(NotationText(*staff->GetMeasure(1)), notation[1]) << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(0)), notation[0]) << saved.file;
        EXPECT_EQ(MeasureText(*staff->GetMeasure(0)), values[0]) << saved.file;
    }
}

// A program change and a volume controller copied from a MIDI file's overview and pasted into a score's through the
// running program: the MIDI file (program 20 and volume 100 at its start, a note in bar 2) and the score open side by
// side; in the file's overview Select by Time and Tracks takes track 1 from 1:1:0000 to 1:1:0010 and Copy copies
// the two events; the score's window is activated, View > MIDI Overview, Paste (at the start), File > Save; then
// Undo, Save As. Saved, bar 1 keeps the program change as a MIDI chunk at its start and every note its beam and
// syllable, and the twin made from the file plays program 20 there; undone, there is no program change.
TEST(MidiEditsProgram, AProgramChangePastedFromAMidiFileIsKeptByTheScore)
{
    e2e::ProgramHome home("midi-edits-paste-program");
    const fs::path score = home.Folder() / "sung.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    const fs::path organ = home.Folder() / "organ.mid";
    ASSERT_TRUE(WriteSungScore(score));
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Organ", 0, 19);
        file.AddController(track, 0, 7, 100);
        file.AddNote(track, 60, 480, 120);
        ASSERT_TRUE(file.WriteTo(organ));
    }
    const std::vector<std::string> original = SavedSungBars(score);
    ASSERT_EQ(original.size(), 2u);

    const QString steps = QStringLiteral(
        "activate=1;dialog=20611@21010:1+21006:1:1:0000+21007:1:1:0010+1;menu=22458;menu=57634;activate=2;"
        "menu=33133;menu=57637;menu=57603;menu=57643;menu=57604;documents");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home,
                                    {QString::fromStdString(organ.string()), QString::fromStdString(score.string())},
                                    steps, log, kMidiEditsTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57634 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57637 found=1 enabled=1")) << log.toStdString();

    struct Saved {
        fs::path file;
        std::string changes;
    };
    for (const Saved& saved : {Saved{score, "0:19"}, Saved{undone, ""}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(saved.file);
        ASSERT_NE(document, nullptr) << saved.file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        EXPECT_EQ(ProgramChunks(*staff->GetMeasure(0)), saved.changes) << saved.file << "\n" << log.toStdString();
        EXPECT_EQ(ProgramChunks(*staff->GetMeasure(1)), "") << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(0)), original[0]) << saved.file;
        EXPECT_EQ(NotationText(*staff->GetMeasure(1)), original[1]) << saved.file;
        CMidi twin;
        twin.AttachScore(document->GetScore());
        ASSERT_GT(twin.GetPartCount(), 0);
        int played = 0;
        for (const CMidiTrackEvent* event : twin.GetPart(0)->GetTrack(1)->GetMeasureByIndex(0)->GetEvents())
            if (const auto* change = dynamic_cast<const CMidiProgramChange*>(event);
                change && change->GetProgram() == 19)
                ++played;
        EXPECT_EQ(played, saved.changes.empty() ? 0 : 1) << saved.file;
    }
}

TEST(MidiEditsProgram, ATrackIsRenamedAndMarkedNotesAreScaledInAMidiFile)
{
    e2e::ProgramHome home("midi-file-edits");
    const fs::path path = home.Folder() / "tune.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Tune", 0, 0);
        for (int i = 0; i < 8; ++i)
            file.AddNote(track, 60 + i, i * 120, 60);
        const std::vector<std::uint8_t> bytes = file.Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    int velocity = 0;
    {
        CMidi midi;
        CMidiFileReader reader(path.string());
        ASSERT_TRUE(reader.Read(&midi));
        const std::vector<const CMidiNote*> notes = FirstPieces(*midi.GetPart(0)->GetTrack(1));
        ASSERT_FALSE(notes.empty());
        velocity = notes.front()->GetVelocity();
    }

    // The first row's name lies left of the bars, below the ruler.
    const QString steps = QStringLiteral(
        "dialog=20594@20928:Melody+1;viewclick=right:10,50;"
        "dialog=20611@20483;menu=22458;"
        "dialog=20613@20903:50+21017:200+1;menu=22465;"
        "dialog=313@20949:2+20950:2+20951:9+20953:1+20959:90+1;viewclick=double:230,10;"
        "dialog=20595@20959:100+1;menu=22418;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20594")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22465 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 313")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 22418 found=1 enabled=1")) << log.toStdString();

    CMidi midi;
    CMidiFileReader reader(path.string());
    ASSERT_TRUE(reader.Read(&midi));
    const CMidiTrack* track = midi.GetPart(0)->GetTrack(1);
    EXPECT_EQ(track->GetName(), "Melody");
    const std::vector<const CMidiNote*> notes = FirstPieces(*track);
    ASSERT_EQ(notes.size(), 8u) << log.toStdString();
    for (const CMidiNote* note : notes) {
        EXPECT_EQ(note->GetVelocity(), (velocity + 1) / 2);
        EXPECT_EQ(note->GetTiedChainDuration(0), 120);
    }

    // The ruler's double click over measure 2 gave its column 3/4, two sharps in minor and 90 beats a minute; the
    // file settings the default tempo 100 (their division left as it was).
    EXPECT_EQ(midi.GetDivision(), 120);
    const CMidiPart* part = midi.GetPart(0);
    int threeFour = 0;
    for (int s = 0; s < part->GetSystemCount(); ++s)
        threeFour += part->GetSystem(s)->GetNumerator() == 3 && part->GetSystem(s)->GetDenominator() == 4 ? 1 : 0;
    EXPECT_GT(threeFour, 0) << log.toStdString();
    const auto* first = dynamic_cast<const CMidiTempo*>(midi.FindTempoEvent(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetBpm(), 100);
    int keys = 0;
    int tempos = 0;
    for (int t = 0; t < part->GetTrackCount(); ++t)
        for (int m = 0; m < part->GetTrack(t)->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : part->GetTrack(t)->GetMeasureByIndex(m)->GetEvents()) {
                if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(event)) {
                    EXPECT_EQ(key->GetKey(), 2);
                    EXPECT_EQ(key->GetMode(), 1);
                    ++keys;
                }
                if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event); tempo && tempo->GetBpm() == 90)
                    ++tempos;
            }
    EXPECT_EQ(keys, part->GetTrackCount());
    EXPECT_EQ(tempos, 1);
}

// A double click on a note's bar in the overview opens "Event" with the note's values; a new channel chosen in its
// list is applied at once and saved with the file. A cluster of every pitch from 40 to 90 fills the first measure's
// cell, so the click lands on one of its bars.
TEST(MidiEditsProgram, ANotesChannelIsChangedInItsEventDialog)
{
    e2e::ProgramHome home("midi-event-dialog");
    const fs::path path = home.Folder() / "cluster.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Cluster", 0, 0);
        for (int pitch = 40; pitch <= 90; ++pitch)
            file.AddNote(track, pitch, 0, 480);
        const std::vector<std::uint8_t> bytes = file.Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The channel's list (column 1 of the event), channel 4, then Close; File > Save.
    const QString steps = QStringLiteral("dialog=1201:3+2;viewclick=double:130,50;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: view clicked double")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();

    CMidi midi;
    CMidiFileReader reader(path.string());
    ASSERT_TRUE(reader.Read(&midi));
    int moved = 0;
    int kept = 0;
    for (int t = 0; t < midi.GetPart(0)->GetTrackCount(); ++t)
        for (const CMidiNote* note : FirstPieces(*midi.GetPart(0)->GetTrack(t)))
            (note->GetChannel() == 3 ? moved : kept) += 1;
    EXPECT_EQ(moved, 1) << log.toStdString();
    EXPECT_EQ(kept, 50) << log.toStdString();
}

namespace {

// A saved MIDI file read back: the metre of each of its first four measures ("*" where it has its own event) and
// each note of track 1 as measure:offset, in order.
struct CSavedMetres {
    std::string metres;
    std::vector<std::string> places;
};

// Writes a MIDI file of division 120 in 4/4 that changes to 3/4 at measure 2 (tick 480), with a track of short
// notes at the starts and every track ending at 1560; runs the steps on it (they save it) and reads it back.
void EditMetreFile(const std::string& name, std::initializer_list<std::int32_t> starts, const QString& steps,
                   CSavedMetres& saved, QString& log)
{
    e2e::ProgramHome home(name);
    const fs::path path = home.Folder() / (name + ".mid");
    testsupport::SmallMidiFile file(120);
    file.Meter(0, 4, 4);
    file.Meter(480, 3, 4);
    const int track = file.AddTrack("Tune", 0, 0);
    for (const std::int32_t start : starts)
        file.AddNote(track, 60, start, 60);
    file.EndOfTrack(1560);
    ASSERT_TRUE(file.WriteTo(path));
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs))
        << log.toStdString();

    CMidi midi;
    CMidiFileReader reader(path.string());
    ASSERT_TRUE(reader.Read(&midi));
    const CMidiPart* part = midi.GetPart(0);
    for (int s = 0; s < std::min(part->GetSystemCount(), 4); ++s) {
        const CMidiSystem* system = part->GetSystem(s);
        saved.metres += std::to_string(system->GetNumerator()) + "/" + std::to_string(system->GetDenominator()) +
                        (system->GetTimeSignatureEvent() ? "* " : " ");
    }
    for (const CMidiNote* note : FirstPieces(*part->GetTrack(1)))
        saved.places.push_back(std::to_string(note->GetSystem()->GetIndex() + 1) + ":" +
                               std::to_string(note->GetStart()));
    std::sort(saved.places.begin(), saved.places.end());
}

}  // namespace

// Erasing the time-signature event of a MIDI file's second measure (3/4 after 4/4): Select by Time and Tracks with
// the master track over measure 2, Erase, Save. The bars that followed the 3/4 follow the 4/4 before it, and the
// saved file read back gives the same bars: every measure is 4/4 and every note still opens its measure.
TEST(MidiEditsProgram, ErasingATimeSignatureEventSavesTheBarsItLeaves)
{
    CSavedMetres saved;
    QString log;
    EditMetreFile("midi-erase-metre", {0, 480, 840, 1200},
                  QStringLiteral("dialog=20611@21010:0+21006:2:1:0000+21007:2:2:0000+1;menu=22458;menu=57632;"
                                 "menu=57603;state"),
                  saved, log);
    EXPECT_TRUE(log.contains("driver: menu 57632 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(saved.metres, "4/4* 4/4 4/4 4/4 ") << log.toStdString();
    EXPECT_EQ(saved.places, (std::vector<std::string>{"1:0", "2:0", "3:0", "4:0"})) << log.toStdString();
}

// An insert paste before a MIDI file's change to 3/4: the two notes of measure 1 (a half note apart) are copied,
// then Paste Special inserts them at measure 2 ("Insert", the fourth placement). The 3/4 change is pushed into the
// measure after it and the saved file holds the metre where the model moved it: measures 1 and 2 in 4/4, 3/4 from
// measure 3, and every note where the insertion put it.
TEST(MidiEditsProgram, AnInsertPasteSavesTheTimeSignatureWhereItMoved)
{
    CSavedMetres saved;
    QString log;
    EditMetreFile("midi-insert-metre", {0, 240, 480, 840, 1200},
                  QStringLiteral("dialog=20611@21010:1+21006:1:1:0000+21007:1:4:0000+1;menu=22458;menu=57634;"
                                 "dialog=20610@20993:2:1:0000+21010:1+1;menu=22457;menu=57603;state"),
                  saved, log);
    EXPECT_TRUE(log.contains("driver: menu 22457 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(saved.metres, "4/4* 4/4 3/4* 3/4 ") << log.toStdString();
    // Measure 1 as it was; the copies at the start of measure 2 and a half note after, where the note that opened
    // measure 2 now stands too; the notes that opened measures 3 and 4 a half note on.
    EXPECT_EQ(saved.places, (std::vector<std::string>{"1:0", "1:240", "2:0", "2:240", "2:240", "3:240", "4:240"}))
        << log.toStdString();
}

// A key set on a column of a score's MIDI overview keeps its mode: a double click in the ruler over bar 2 (ticks 480
// to 960 of the twin, pixels 170 to 290) opens Measure Settings, two sharps (entry 9) in minor, OK; File > Save,
// then Undo and Save As. The saved score's bar 2 starts two sharps in minor; bar 1 keeps its key; undone, bar 2 is
// in the key before it again, major.
TEST(MidiEditsProgram, AKeySetInAScoresOverviewKeepsMinor)
{
    e2e::ProgramHome home("midi-edits-key-mode");
    const fs::path path = home.Folder() / "sung.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    ASSERT_TRUE(WriteSungScore(path, 40));
    int keyBefore = 0;
    {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
        ASSERT_NE(document, nullptr);
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        const CKeySignatureChunk* key = staff->GetMeasure(0)->GetKeySignature();
        keyBefore = key ? key->GetMidiKey() : 0;
        ASSERT_NE(keyBefore, 2) << "the test needs another key";
    }
    const QString steps = QStringLiteral(
        "menu=33133;dialog=313@20951:9+20953:1+1;viewclick=double:230,10;menu=57603;menu=57643;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMidiEditsTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 313")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 20953 enabled=1 set 1")) << log.toStdString();

    struct Saved {
        fs::path file;
        int key;
        bool minor;
    };
    for (const Saved& saved : {Saved{path, 2, true}, Saved{undone, keyBefore, false}}) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(saved.file);
        ASSERT_NE(document, nullptr) << saved.file << "\n" << log.toStdString();
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        const CKeySignatureChunk* first = staff->GetMeasure(0)->GetKeySignature();
        EXPECT_EQ(first ? first->GetMidiKey() : 0, keyBefore) << saved.file;
        EXPECT_FALSE(first && first->IsMinor()) << saved.file;
        const CKeySignatureChunk* second = staff->GetMeasure(1)->GetKeySignature();
        EXPECT_EQ(second ? second->GetMidiKey() : 0, saved.key) << saved.file << "\n" << log.toStdString();
        EXPECT_EQ(second && second->IsMinor(), saved.minor) << saved.file << "\n" << log.toStdString();
    }
}
