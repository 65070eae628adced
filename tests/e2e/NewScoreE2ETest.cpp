// A new score made in the real program: File > New ENF runs the new-score dialog, the score it describes is saved
// through Save As and read back; the task window's "New ENF file" leads to the same dialog.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
constexpr int kNewScoreTimeoutMs = 90000;

// The brace bits of a staff's connection flags: 1 member, 2 starts here, 4 ends here.
std::uint32_t BraceField(const CStaff& staff)
{
    return (staff.GetConnectionFlags() / CStaffConnectionList::kBrace.member) & 7u;
}

TEST(NewScoreProgram, APianoScoreFromTheDialogIsSavedWithItsTitleBraceTempoAndTemplates)
{
    e2e::ProgramHome home("new-score");
    const fs::path saved = home.Folder() / "new.enf";
    // Title "Sonatina", shown; system type 1, the piano; OK. Edit > Instrument Templates names the programs in
    // the Roland GS set. Then File > Save As.
    const QString log = e2e::DriveProgram(home, {}, QString::fromStdString("file=" + saved.string() + "=0"),
                                          "dialog=153@1162:Sonatina+1050:1+1136:1+1;command=57600;"
                                          "dialog=137@1138:2+1;menu=32816;menu=57604",
                                          kNewScoreTimeoutMs);
    EXPECT_TRUE(log.contains("driver: dialog 153")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 57600 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32816 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 137")) << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    const CScore& score = *reread->GetScore();
    EXPECT_EQ(score.GetTitle(), "Sonatina");
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& manager = *score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ(BraceField(*manager.GetStaff(0)), 3u) << "the brace starts at the upper staff";
    EXPECT_EQ(BraceField(*manager.GetStaff(1)), 5u) << "and ends at the lower";
    // Both staves are the piano's: the lower one is no other instrument.
    EXPECT_EQ(manager.GetStaff(0)->GetName(), "Piano");
    EXPECT_EQ(manager.GetStaff(1)->GetName(), "Piano");
    EXPECT_EQ(manager.GetStaff(1)->GetTemplateIndex(), manager.GetStaff(0)->GetTemplateIndex());
    int beat = 0, dots = 0, rate = 0;
    score.GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(rate, 120);
    EXPECT_EQ(score.GetInstrumentTemplates().GetInstrumentNameSet(), 2) << "the templates dialog's change";
}

TEST(NewScoreProgram, InsertPartAboveAddsASoloPartOverThePiano)
{
    e2e::ProgramHome home("new-score-insert-part");
    const fs::path saved = home.Folder() / "parts.enf";
    // A piano score; Edit > Insert Part Above answered with the part form's first type, a one-staff part; Save As.
    const QString log = e2e::DriveProgram(home, {}, QString::fromStdString("file=" + saved.string() + "=0"),
                                          "dialog=153@1162:Duo+1136:1+1;command=57600;"
                                          "dialog=153@1136:0+1;menu=32828;menu=57604",
                                          kNewScoreTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 32828 found=1 enabled=1")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    const CScore& score = *reread->GetScore();
    EXPECT_EQ(score.GetTitle(), "Duo");
    ASSERT_EQ(score.GetPartCount(), 2);
    EXPECT_EQ(score.GetPart(0)->GetSystemManager()->GetStaffCount(), 1) << "the new part is above";
    EXPECT_EQ(score.GetPart(1)->GetSystemManager()->GetStaffCount(), 2) << "the piano part below it";
}

TEST(NewScoreProgram, InstrumentSettingsSavesTheCustomInstrumentNames)
{
    e2e::ProgramHome home("instrument-settings");
    const fs::path names = home.Folder() / "names.CIF";
    // A piano score; Playback > Instrument Settings..., "Save" of the custom names (the chooser answers the file),
    // the Roland GS instrument names for every port, OK.
    const QString log = e2e::DriveProgram(home, {}, QString::fromStdString("file=" + names.string() + "=0"),
                                          "dialog=153@1136:1+1;command=57600;"
                                          "dialog=20614@1024:click+21022:2+1;menu=22468",
                                          kNewScoreTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 22468 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20614")) << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    ASSERT_TRUE(fs::exists(names)) << log.toStdString();
    std::ifstream file(names);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[InstrumentNames]"), std::string::npos);
    EXPECT_NE(text.find("[DrumNames]"), std::string::npos);
    EXPECT_NE(text.find("Grand Piano"), std::string::npos) << "the custom names start as the General MIDI names";
}

TEST(NewScoreProgram, TheTaskWindowsNewEnfFileOpensTheDialogAndCancelMakesNoDocument)
{
    e2e::ProgramHome home("new-score-task");
    // The task window (command 32899) is answered by clicking "New ENF file" (104); the new-score dialog that
    // follows is cancelled; the Save command then has no document to act on.
    const QString log = e2e::DriveProgram(
        home, {}, "", "dialog=348@104:click+2;dialog=153@2;command=32899;command=57603", kNewScoreTimeoutMs);
    EXPECT_TRUE(log.contains("driver: control 104 enabled=1 clicked")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 153")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 57603 enabled=0")) << log.toStdString();
}

}  // namespace

namespace {

TEST(NewScoreProgram, PageSetupOfTheScoreWindowGivesThePartA4LandscapeAndKeepsTheLibrary)
{
    e2e::ProgramHome home("page-setup");
    const fs::path saved = home.Folder() / "a4.enf";
    // A new solo score; File > Page Setup with A4 (0) and Landscape (1); Save As.
    const QString log = e2e::DriveProgram(
        home, {}, QString::fromStdString("file=" + saved.string() + "=0"),
        "dialog=153@1136:0+1;command=57600;dialog=336@2036:0+2055:1+1;menu=32818;menu=57604", kNewScoreTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 32818 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 336")) << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr) << log.toStdString();
    ASSERT_EQ(reread->GetScore()->GetPartCount(), 1);
    const CPageTemplates& templates = reread->GetScore()->GetPart(0)->GetPageTemplates();
    EXPECT_EQ(templates.GetPaperType(), CPageLayout::kA4);
    EXPECT_EQ(templates.GetOrientation(), CPageLayout::kLandscape);
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kCentre).width, 106920);
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kCentre).height, 75600);
    std::ifstream library(home.Folder() / "data" / "Koranel" / "Parlivento" / "Pages" / "pages.pvp", std::ios::binary);
    std::string head(9, '\0');
    library.read(head.data(), 9);
    EXPECT_EQ(head, std::string("\0\7VER 007", 9));
}

}  // namespace
