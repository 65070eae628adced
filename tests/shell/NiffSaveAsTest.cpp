// Save As and Export of a score as NIFF (one file per score part, short or long chunk forms) and as FFIN (every
// score part in one file): what the user is told, which files are written in which form, what a failure shows and
// leaves, and that a written file reads back as the part it came from.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/ScoreMusic.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptedUi;

constexpr int kNiffFilter = 4;
constexpr int kFfinFilter = 5;
const char* const kTwoFiles = "This ENF contains 2 score parts.\nEach one will be saved in a separate file.";

// The RIFF form of a file ("NIFF", "FFIN"), empty when it is no big-endian RIFF file.
std::string FormOf(const std::string& bytes)
{
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFX") == 0 ? bytes.substr(8, 4) : std::string();
}

// The first two characters of the version in the file-information chunk: "6a" for short chunk forms, "6b" for
// long ones ("1." for FFIN).
std::string VersionOf(const std::string& bytes)
{
    // The last one: the chunk-length table at the start lists the kind as well.
    const std::size_t at = bytes.rfind("nnfo");
    return at == std::string::npos || at + 10 > bytes.size() ? std::string() : bytes.substr(at + 8, 2);
}

class NiffSaveAsTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        ASSERT_TRUE(Start());
        doc = std::make_unique<CParlivento4Doc>();
        doc->SetScore(std::make_unique<CScore>());
        doc->GetScore()->SetTitle("Duo");
        // Two score parts of notes, chords and rests: two staves over three columns, one staff over two.
        testsupport::GenerateScore(*doc->GetScore(), {2, 3, 4, 8000, {}});
        testsupport::GenerateScore(*doc->GetScore(), {1, 2, 4, 8000, {}});
        doc->CreateTransaction();
    }

    std::vector<ScriptedUi::Request> Messages() const
    {
        std::vector<ScriptedUi::Request> found;
        for (const auto& request : ui.Requests())
            if (request.kind == ScriptedUi::RequestKind::Message)
                found.push_back(request);
        return found;
    }

    std::size_t CountTwoFilesMessages() const
    {
        std::size_t count = 0;
        for (const auto& request : Messages())
            count += request.message.text == kTwoFiles ? 1 : 0;
        return count;
    }

    std::vector<std::string> FilesWritten() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void TearDown() override
    {
        doc.reset();
        StartedAppTest::TearDown();
    }

    std::unique_ptr<CParlivento4Doc> doc;
};

TEST_F(NiffSaveAsTest, NiffWritesOneLongFormFilePerScorePartAfterSayingSoOnce)
{
    doc->SetRecognised(true);
    ui.QueueFiles({(folder / "x.nif").string()}, kNiffFilter);
    ASSERT_TRUE(doc->OnFileSaveAs());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].message.text, kTwoFiles);
    EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"x_part1.nif", "x_part2.nif"}));
    for (const char* name : {"x_part1.nif", "x_part2.nif"}) {
        const std::string bytes = testsupport::FileText(folder / name);
        EXPECT_EQ(FormOf(bytes), "NIFF") << name;
        EXPECT_EQ(VersionOf(bytes), "6b") << name << ": Save As writes the long chunk forms";
    }
    EXPECT_FALSE(doc->IsRecognised()) << "a good Save As clears the recognised mark";
    EXPECT_EQ(doc->GetPathName(), "") << "only ENF names the document";
}

TEST_F(NiffSaveAsTest, FfinWritesEveryScorePartIntoOneFileWithoutAMessage)
{
    ui.QueueFiles({(folder / "x.fin").string()}, kFfinFilter);
    ASSERT_TRUE(doc->OnFileSaveAs());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(FilesWritten(), std::vector<std::string>{"x.fin"});
    EXPECT_EQ(FormOf(testsupport::FileText(folder / "x.fin")), "FFIN");

    // A name without an extension gets the list's own.
    ui.QueueFiles({(folder / "plain").string()}, kFfinFilter);
    ASSERT_TRUE(doc->OnFileSaveAs());
    EXPECT_EQ(FormOf(testsupport::FileText(folder / "plain.fin")), "FFIN");
}

TEST_F(NiffSaveAsTest, TheFurtherNiffTypesChooseTheChunkForms)
{
    struct Case {
        unsigned type;
        const char* stem;
        const char* version;
    };
    for (const Case& c : {Case{CParlivento4Doc::kExportNiffShort, "short", "6a"},
                          Case{CParlivento4Doc::kExportNiffFull, "full", "6b"},
                          Case{CParlivento4Doc::kExportNiff, "long", "6b"}}) {
        const std::size_t before = CountTwoFilesMessages();
        ASSERT_TRUE(doc->Export((folder / (std::string(c.stem) + ".nif")).string(), c.type, false)) << c.stem;
        EXPECT_EQ(CountTwoFilesMessages(), before + 1) << c.stem << ": told once of the separate files";
        for (const char* part : {"_part1.nif", "_part2.nif"}) {
            const std::string bytes = testsupport::FileText(folder / (std::string(c.stem) + part));
            EXPECT_EQ(FormOf(bytes), "NIFF") << c.stem << part;
            EXPECT_EQ(VersionOf(bytes), c.version) << c.stem << part;
        }
    }
    EXPECT_TRUE(doc->IsReady());
}

TEST_F(NiffSaveAsTest, TheScoreIsPaginatedBeforeItIsWritten)
{
    // The generated parts have their systems but no page list yet: the export lays the score out itself.
    ASSERT_TRUE(doc->GetScore()->GetAllPages().empty());
    ASSERT_TRUE(doc->Export((folder / "x.fin").string(), CParlivento4Doc::kExportFfin, false));
    EXPECT_FALSE(doc->GetScore()->GetAllPages().empty());
}

TEST_F(NiffSaveAsTest, AWrittenPartReadsBackWithItsStavesMeasuresAndNotes)
{
    ASSERT_TRUE(doc->Export((folder / "x.nif").string(), CParlivento4Doc::kExportNiff, false));
    for (int index : {0, 1}) {
        const CPart& written = *doc->GetScore()->GetPart(index);
        CParlivento4Doc back;
        back.SetScore(std::make_unique<CScore>());
        COperationTransaction import(&back, nullptr, &back.GetScore()->GetIdCounter());
        const fs::path file = folder / ("x_part" + std::to_string(index + 1) + ".nif");
        ASSERT_TRUE(back.GetScore()->ImportNiff(import, file.string())) << file;
        ASSERT_EQ(back.GetScore()->GetPartCount(), 1);
        const CSystemManager& was = *written.GetSystemManager();
        const CSystemManager& is = *back.GetScore()->GetPart(0)->GetSystemManager();
        EXPECT_EQ(is.GetStaffCount(), was.GetStaffCount()) << file;
        ASSERT_EQ(is.GetSystemCount(), was.GetSystemCount()) << file;
        for (int staff = 0; staff < was.GetStaffCount(); ++staff)
            EXPECT_EQ(testsupport::MeasureMusic(*is.GetSystem(0)->GetMeasure(staff)),
                      testsupport::MeasureMusic(*was.GetSystem(0)->GetMeasure(staff)))
                << file << " staff " << staff;
    }
}

TEST_F(NiffSaveAsTest, AFailedExportNamesTheFileAndSaveAsKeepsTheRecognisedMark)
{
    doc->SetRecognised(true);
    // A file where a folder should be: nothing can be written below it.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    for (int filter : {kNiffFilter, kFfinFilter}) {
        const std::string name = filter == kNiffFilter ? "lost.nif" : "lost.fin";
        ui.QueueFiles({(folder / "blocker" / name).string()}, filter);
        EXPECT_FALSE(doc->OnFileSaveAs()) << name;
        ASSERT_FALSE(Messages().empty());
        const std::string text = Messages().back().message.text;
        // NIFF names the first part's file, FFIN its one file.
        const std::string named = filter == kNiffFilter ? "lost_part1.nif" : "lost.fin";
        EXPECT_NE(text.find(named), std::string::npos) << text;
        EXPECT_EQ(Messages().back().message.icon, platform::Icon::Error) << name;
        EXPECT_TRUE(doc->IsRecognised()) << name;
    }
    EXPECT_EQ(FilesWritten(), std::vector<std::string>{"blocker"});
    EXPECT_TRUE(doc->IsReady());
}

TEST_F(NiffSaveAsTest, WithoutAScoreNothingIsWritten)
{
    CParlivento4Doc empty;
    empty.CreateTransaction();
    for (unsigned type = CParlivento4Doc::kExportNiff; type <= CParlivento4Doc::kExportNiffFull; ++type)
        EXPECT_FALSE(empty.Export((folder / "none.nif").string(), type, false)) << type;
    EXPECT_TRUE(FilesWritten().empty());
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(NiffSaveAsTest, OneScorePartIsWrittenUnderTheChosenNameWithoutAMessage)
{
    doc->GetScore()->RemovePartAt(1);
    ASSERT_TRUE(doc->Export((folder / "solo.nif").string(), CParlivento4Doc::kExportNiff, false));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(FilesWritten(), std::vector<std::string>{"solo.nif"});
}

}  // namespace
