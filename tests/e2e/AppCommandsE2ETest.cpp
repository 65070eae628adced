// The application's own commands in the real program, driven as a user drives them: Save As into NIFF and FFIN,
// the task window with the tasks the program cannot do yet, and the Help menu.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VeBaseChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "platform/Folders.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/GuidePictures.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/FileBytes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAppCommandsTimeoutMs = 60000;

TEST(AppCommandsProgram, SaveAsWritesEachScorePartAsNiffAndTheWholeScoreAsFfin)
{
    e2e::ProgramHome home("save-as-niff");
    const fs::path out = home.Folder() / "out";
    fs::create_directories(out);
    const fs::path score = home.Folder() / "duo.enf";
    {
        CScore duo;
        duo.SetTitle("Duo");
        scoretest::AddGridPart(duo, 2, 4);
        scoretest::AddGridPart(duo, 1, 3);
        ASSERT_TRUE(duo.SaveEnfFile(score.string()));
    }
    const QString dir = QString::fromStdString(out.string());
    const QString log = e2e::DriveProgram(home, {QString::fromStdString(score.string())},
                                          "file=" + dir + "/x.nif=4,ok,file=" + dir + "/x.fin=5",
                                          "command=57604;command=57604;state", kAppCommandsTimeoutMs);

    EXPECT_EQ(log.count("driver: command 57604 enabled=1 done=1"), 2) << log.toStdString();
    EXPECT_EQ(log.count("message: This ENF contains 2 score parts."), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("path='" + QString::fromStdString(fs::canonical(score).string()) + "' modified=0"))
        << "an export leaves the document as it was\n" << log.toStdString();
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"x.fin", "x_part1.nif", "x_part2.nif"}));
    for (const char* name : {"x_part1.nif", "x_part2.nif"}) {
        const std::string bytes = testsupport::FileText(out / name);
        ASSERT_GE(bytes.size(), 12u) << name;
        EXPECT_EQ(bytes.substr(0, 4), "RIFX") << name;
        EXPECT_EQ(bytes.substr(8, 4), "NIFF") << name;
        // The long chunk forms: version "6b" in the file information (the last "nnfo": the chunk-length table at
        // the start lists the kind as well).
        const std::size_t info = bytes.rfind("nnfo");
        ASSERT_NE(info, std::string::npos) << name;
        EXPECT_EQ(bytes.substr(info + 8, 2), "6b") << name;
    }
    const std::string ffin = testsupport::FileText(out / "x.fin");
    ASSERT_GE(ffin.size(), 12u);
    EXPECT_EQ(ffin.substr(0, 4), "RIFX");
    EXPECT_EQ(ffin.substr(8, 4), "FFIN");

    // The first part's file comes back as that part: its two staves and four measures.
    CParlivento4Doc back;
    back.SetScore(std::make_unique<CScore>());
    COperationTransaction import(&back, nullptr, &back.GetScore()->GetIdCounter());
    ASSERT_TRUE(back.GetScore()->ImportNiff(import, (out / "x_part1.nif").string()));
    ASSERT_EQ(back.GetScore()->GetPartCount(), 1);
    const CSystemManager& grid = *back.GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 2);
    EXPECT_EQ(grid.GetSystemCount(), 4);
}

// Save As MusicXML from the running program: each chord's mark and the accidental of its auxiliary note come out
// as the element of the sign the score shows, on its side.
TEST(AppCommandsProgram, SaveAsMusicXmlWritesEachOrnamentAndAccentOfTheScore)
{
    e2e::ProgramHome home("save-as-musicxml");
    const fs::path out = home.Folder() / "out";
    fs::create_directories(out);
    const fs::path score = home.Folder() / "marks.enf";
    {
        struct Mark {
            std::size_t byte;
            std::int8_t value;
            std::int8_t upper;  // accidental of the upper auxiliary note
            std::int8_t lower;  // accidental of the lower auxiliary note
        };
        constexpr auto kSharp = static_cast<std::int8_t>(CNoteChunk::kSharp);
        constexpr auto kFlat = static_cast<std::int8_t>(CNoteChunk::kFlat);
        constexpr auto kNatural = static_cast<std::int8_t>(CNoteChunk::kNatural);
        const Mark marks[] = {{5, -1, kSharp, kFlat}, {6, 1, kSharp, kFlat}, {2, -1, 0, 0}, {3, 1, kNatural, kSharp}};
        CScore ornaments;
        ornaments.SetTitle("Marks");
        CPart* part = scoretest::AddGridPart(ornaments, 1, 1);
        CSystemManager& grid = *part->GetSystemManager();
        auto next = [&ornaments] { return ornaments.GetIdCounter().fetch_add(1) + 1; };
        grid.NewTimeSignature(next(), grid.GetSystem(0))->SetValues(4, 4, false);
        grid.LinkTimeSignatures();
        CMeasure* measure = grid.GetStaff(0)->GetMeasure(0);
        for (std::size_t beat = 0; beat < std::size(marks); ++beat) {
            auto* event = new CVerticalEventChunk(next());
            event->SetPosition(2000 + static_cast<std::int32_t>(beat) * 7000);
            measure->AddChunk(event);
            auto* stem = new CStemChunk(next(), 4, 0);
            event->AddVoiceChunk(stem, 0);
            stem->AddNote(next(), kStaffPartOwn | 32772);
            CStemArticulations record = stem->GetArticulations();
            record.bytes[marks[beat].byte] = marks[beat].value;
            record.bytes[13] = marks[beat].upper;
            record.bytes[14] = marks[beat].lower;
            stem->SetArticulations(record);
        }
        ASSERT_TRUE(ornaments.SaveEnfFile(score.string()));
    }
    const QString dir = QString::fromStdString(out.string());
    const QString log = e2e::DriveProgram(home, {QString::fromStdString(score.string())}, "file=" + dir + "/x.xml=3",
                                          "command=57604;state", kAppCommandsTimeoutMs);
    EXPECT_EQ(log.count("driver: command 57604 enabled=1 done=1"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(out))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u) << "one part, one file";
    EXPECT_EQ(written[0].extension(), ".xml");
    const std::string xml = testsupport::FileText(written[0]);

    // The notes in order; within each, the listed texts in order.
    std::vector<std::string> notes;
    for (std::size_t at = xml.find("<note>"); at != std::string::npos; at = xml.find("<note>", at + 1))
        notes.push_back(xml.substr(at, xml.find("</note>", at) - at));
    ASSERT_EQ(notes.size(), 4u) << xml;
    const std::vector<std::vector<std::string>> expected = {
        {"<inverted-mordent placement=\"above\"/>", "<accidental-mark>sharp</accidental-mark>"},
        {"<mordent placement=\"below\"/>", "<accidental-mark>flat</accidental-mark>"},
        {"<articulations>", "<strong-accent placement=\"above\"/>"},
        {"<turn placement=\"below\"/>", "<accidental-mark placement=\"above\">natural</accidental-mark>",
         "<accidental-mark placement=\"below\">sharp</accidental-mark>"},
    };
    for (std::size_t n = 0; n < notes.size(); ++n) {
        std::size_t from = 0;
        for (const std::string& text : expected[n]) {
            const std::size_t found = notes[n].find(text, from);
            EXPECT_NE(found, std::string::npos) << "note " << n + 1 << " lacks " << text << " in\n" << notes[n];
            from = found == std::string::npos ? from : found + text.size();
        }
    }
    // Each mordent writes only its own accidental; the turn both.
    auto accidentalMarks = [](const std::string& note) {
        int count = 0;
        for (std::size_t at = note.find("<accidental-mark"); at != std::string::npos;
             at = note.find("<accidental-mark", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(accidentalMarks(notes[0]), 1);
    EXPECT_EQ(accidentalMarks(notes[1]), 1);
    EXPECT_EQ(accidentalMarks(notes[2]), 0);
    EXPECT_EQ(accidentalMarks(notes[3]), 2);
    EXPECT_EQ(notes[0].find("<mordent"), std::string::npos) << "the sign without a stroke only";
    EXPECT_EQ(notes[1].find("<inverted-mordent"), std::string::npos) << "the sign with a stroke only";
}

TEST(AppCommandsProgram, TheTaskWindowGreysWhatCannotBeDoneAndStaysOpenWhenItIsClicked)
{
    e2e::ProgramHome home("task-window");
    const fs::path picture = home.Folder() / "task.png";
    // MIDI Record (106) is clicked: it has no command, so it is grey and the window stays. Recognize Scans (103),
    // New ENF (104) and MIDI to ENF (105) can run and are not grey. The X (2) closes.
    const QString log = e2e::DriveProgram(
        home, {}, "", "dialog=348@grab:" + QString::fromStdString(picture.string()) + "+106:click+2;command=32899",
        kAppCommandsTimeoutMs);
    EXPECT_TRUE(log.contains("driver: dialog 348")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 106 enabled=0 clicked open=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 2")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 32899 enabled=1 done=1")) << log.toStdString();
    const QImage shown(QString::fromStdString(picture.string()));
    EXPECT_FALSE(shown.isNull()) << "the window was grabbed";
}

// Runs the driver's steps on a desktop whose "xdg-mime" names `viewer` as the program for every kind of file
// (none when empty), answering its log.
QString DriveOnDesktop(e2e::ProgramHome& home, const std::string& viewer, const QString& steps)
{
    const std::filesystem::path bin = home.Folder() / "desktop-bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path tool = bin / "xdg-mime";
    {
        std::ofstream out(tool);
        out << "#!/bin/sh\n" << (viewer.empty() ? std::string() : "echo " + viewer + "\n");
    }
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    e2e::ProgramHome::Options options;
    options.program = QStringLiteral(PARLIVENTO_DRIVER);
    options.environment = {{"PARLIVENTO_DRIVER_STEPS", steps},
                           {"PATH", QString::fromStdString(bin.string()) + ":" + qEnvironmentVariable("PATH")}};
    auto program = home.Start({}, options);
    QString log;
    EXPECT_TRUE(e2e::WaitForLog(*program, "driver: done", log, kAppCommandsTimeoutMs)) << log.toStdString();
    program->waitForFinished(kAppCommandsTimeoutMs);
    log += QString::fromUtf8(program->readAllStandardError());
    return log;
}

TEST(AppCommandsProgram, HelpOpensTheManualOfTheProgramFolderAndPagesWithoutAddressesAreGrey)
{
    e2e::ProgramHome home("help");
    const QString log =
        DriveOnDesktop(home, "pdfviewer.desktop", "command=335;command=334;command=331;command=336");
    EXPECT_TRUE(log.contains("driver: command 335 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("external: [^\\n]*/Using_Parlivento_5\\.pdf"))) << log.toStdString();
    for (const char* command : {"334", "331", "336"})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: command %1 enabled=0").arg(command)))
            << command << "\n" << log.toStdString();
    const auto manual = QRegularExpression("external: ([^\\n]*Using_Parlivento_5\\.pdf)").match(log);
    ASSERT_TRUE(manual.hasMatch());
    const std::string pdf = testsupport::FileText(manual.captured(1).toStdString());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << "the manual set at build time is a PDF";
    // Each picture of the guide is an image of the PDF.
    std::size_t images = 0;
    for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1))
        ++images;
    const std::size_t pictures = testsupport::PicturesNamedIn(testsupport::SourceFile("docs/manual.md")).size();
    EXPECT_GE(pictures, 10u);
    EXPECT_EQ(images, pictures);
}

// Help > Manual on a desktop without a PDF viewer: nothing is handed to the desktop, and a message says so with
// the manual's path.
TEST(AppCommandsProgram, HelpManualWithoutAPdfViewerSaysWhereTheManualIs)
{
    e2e::ProgramHome home("help-no-viewer");
    const QString log = DriveOnDesktop(home, "", "menu=335");
    EXPECT_TRUE(log.contains("driver: menu 335 found=1 enabled=1")) << log.toStdString();
    EXPECT_FALSE(log.contains("external:")) << log.toStdString();
    const auto said = QRegularExpression("message: No program of this desktop shows PDF files[^\\n]*\\n[^\\n]*\\n"
                                         "([^\\n]*/Using_Parlivento_5\\.pdf)")
                          .match(log);
    ASSERT_TRUE(said.hasMatch()) << log.toStdString();
    EXPECT_TRUE(std::filesystem::is_regular_file(said.captured(1).toStdString())) << said.captured(1).toStdString();
}

// Help > About, a double-click on its picture: the credits open on their first page; Next turns the pages (the
// second shows the toolkit's link, which a click hands to the desktop; the third and sixth retitle the window;
// the sixth's button reads OK and closes the credits), and the About box is left open behind them.
TEST(AppCommandsProgram, TheAboutBoxPictureOpensTheCreditsWhosePagesTurnAndWhoseLinkOpens)
{
    e2e::ProgramHome home("about-credits");
    const QString credits = QStringLiteral(
        "dialog=199@title+1152:show+1153:show+1:click+1152:show+1153:show+1153:click+1:click+title+1:click+1:click+"
        "1:click+title+1:show+1:click+1");
    const QString log = DriveOnDesktop(home, "browser.desktop", "dialog=100@1076:double+1;" + credits + ";menu=57664");
    EXPECT_TRUE(log.contains("driver: menu 57664 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 100")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 199")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1152 shown=1 text=Parlivento\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1153 shown=0")) << "no link on the first page\n" << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1152 shown=1 text=Built on free software:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1153 shown=1 text=https://www.qt.io/")) << log.toStdString();
    EXPECT_TRUE(log.contains("external: https://www.qt.io/")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog title Publisher")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog title Developers")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog title Music")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1 shown=1 text=OK")) << log.toStdString();
    // The last Next closes the credits; the About box's own OK then ends it.
    EXPECT_TRUE(log.contains("driver: control 1 enabled=1 clicked open=0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1076 enabled=1 double-clicked open=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 1")) << log.toStdString();
}

// File > CD Writer with one score open, the library asking also for a score that is not open: both are written
// as MIDI files of format 1; the score not open was opened for it and closed again. The program folder is the
// program's own, seen through links, with the stand-in CD-writer library beside them.
TEST(AppCommandsProgram, TheCdWriterExportsAScoreThatIsNotOpenAndClosesItAgain)
{
    e2e::ProgramHome home("cd-writer");
    const fs::path programFolder = home.Folder() / "program";
    fs::create_directories(programFolder);
    const fs::path own = platform::FindProgramFolder(fs::path(PARLIVENTO_PROGRAM).parent_path().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(own))
        fs::create_symlink(entry.path(), programFolder / entry.path().filename());
    fs::copy_file(FAKE_CD_WRITER, programFolder / "libpvcd.so", fs::copy_options::overwrite_existing);
    const fs::path open = home.Folder() / "open.enf";
    const fs::path closed = home.Folder() / "closed.enf";
    for (const fs::path& path : {open, closed}) {
        CScore score;
        score.SetTitle(path.stem().string());
        scoretest::AddGridPart(score, 1, 2);
        ASSERT_TRUE(score.SaveEnfFile(path.string()));
    }
    home.SetEnvironment("PARLIVENTO_DATA", QString::fromStdString(programFolder.string()));
    home.SetEnvironment("PVCD_ALSO_ASK", QString::fromStdString(closed.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(open.string())}, "menu=34103;documents", log,
                                    kAppCommandsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 34103 found=1 enabled=1")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: message")) << log.toStdString();
    for (const fs::path& score : {fs::canonical(open), closed}) {
        EXPECT_EQ(testsupport::FileText(score.string() + ".cd"), "1\n") << score;
        const std::string midi = testsupport::FileText(score.string() + ".mid");
        ASSERT_GE(midi.size(), 10u) << score << "\n" << log.toStdString();
        EXPECT_EQ(midi.substr(0, 4), "MThd") << score;
        EXPECT_EQ(midi[9], 1) << score << ": format 1";
    }
    const QString documents = log.section("driver: documents ", 1).section('\n', 0, 0);
    EXPECT_TRUE(documents.contains("open.enf")) << log.toStdString();
    EXPECT_FALSE(documents.contains("closed.enf")) << "closed again\n" << log.toStdString();
}

}  // namespace
