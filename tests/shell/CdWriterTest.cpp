// The CD Writer command: it looks for its library under its Linux name in the program folder, says which file is
// missing or lacks its entry, and hands a library that is there the open scores, which it asks back as MIDI files.
#include <filesystem>
#include <fstream>

#include <QtGlobal>

#include <gtest/gtest.h>

#include "platform/Document.h"
#include "shell/CdWriter.h"
#include "shell/MultiExtDocTemplate.h"
#include "tests/shell/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kCdWriterCommand = 34103;

// A started application whose program folder is a fresh folder of the test (the CD writer's library goes there).
class CdWriterTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        programFolder = folder / "program";
        fs::create_directories(programFolder);
        previous = qgetenv("PARLIVENTO_DATA");
        hadPrevious = qEnvironmentVariableIsSet("PARLIVENTO_DATA");
        ASSERT_TRUE(Start());
        qputenv("PARLIVENTO_DATA", QByteArray::fromStdString(programFolder.string()));
    }
    void TearDown() override
    {
        if (hadPrevious)
            qputenv("PARLIVENTO_DATA", previous);
        else
            qunsetenv("PARLIVENTO_DATA");
        StartedAppTest::TearDown();
    }

    std::string OnlyMessage() const
    {
        const auto requests = ui.Requests();
        if (requests.size() == 1)
            return requests[0].message.text;
        // Names every message drawn, so that a stray one says where it came from.
        std::string all = "(" + std::to_string(requests.size()) + " messages)";
        for (const auto& request : requests)
            all += "\n" + request.message.text;
        return all;
    }

    fs::path programFolder;
    QByteArray previous;
    bool hadPrevious = false;
};

TEST_F(CdWriterTest, LooksForItsSharedObjectInTheProgramFolderAndNamesItWhenMissing)
{
    EXPECT_EQ(CCdWriter::LibraryPath(), (programFolder / "libpvcd.so").string());
    EXPECT_TRUE(Frame().QueryCommand(kCdWriterCommand).enabled);
    EXPECT_TRUE(Frame().ExecuteCommand(kCdWriterCommand));
    EXPECT_EQ(OnlyMessage(), (programFolder / "libpvcd.so").string() +
                                 " is missing.\nPlease install Parlivento CD writer.");
}

TEST_F(CdWriterTest, AFileThatDoesNotLoadCountsAsMissingALibraryWithoutItsEntryAsCorrupted)
{
    const fs::path library = programFolder / "libpvcd.so";
    std::ofstream(library) << "not a shared object";
    EXPECT_TRUE(Frame().ExecuteCommand(kCdWriterCommand));
    EXPECT_EQ(OnlyMessage(), library.string() + " is missing.\nPlease install Parlivento CD writer.");

    fs::copy_file(FAKE_CD_WRITER_WITHOUT_ENTRY, library, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(Frame().ExecuteCommand(kCdWriterCommand));
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].message.text, library.string() + " is corrupted.\nPlease reinstall Parlivento CD writer.");
}

TEST_F(CdWriterTest, TheLibraryGetsTheOpenScoresAndTheProgramExportsEachAsAMidiFileOfFormatOne)
{
    fs::copy_file(FAKE_CD_WRITER, programFolder / "libpvcd.so");
    const std::string score = MakeFile("song.enf");
    ASSERT_NE(app->OpenDocumentFile(score), nullptr);
    EXPECT_TRUE(Frame().ExecuteCommand(kCdWriterCommand));
    EXPECT_TRUE(ui.Requests().empty()) << OnlyMessage();
    const fs::path opened = app->GetTemplateByMask(1)->GetDocuments().front()->GetPathName();
    std::ifstream answer(opened.string() + ".cd");
    int exported = -1;
    answer >> exported;
    EXPECT_EQ(exported, 1);
    std::ifstream midi(opened.string() + ".mid", std::ios::binary);
    char header[10] = {};
    midi.read(header, sizeof header);
    ASSERT_TRUE(midi) << "no MIDI file was written";
    EXPECT_EQ(std::string(header, 4), "MThd");
    EXPECT_EQ(header[9], 1) << "format 1";
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagQuietExport, 0u) << "the quiet flag is cleared again";
}

// The answer the fake library wrote for `score` (-1 when none), and whether a MIDI file of format 1 lies beside it.
int CdAnswer(const std::string& score)
{
    std::ifstream answer(score + ".cd");
    int exported = -1;
    answer >> exported;
    return exported;
}

bool MidiFormatOneBeside(const std::string& score)
{
    std::ifstream midi(score + ".mid", std::ios::binary);
    char header[10] = {};
    midi.read(header, sizeof header);
    return midi && std::string(header, 4) == "MThd" && header[9] == 1;
}

// A score the library asks for that is not open is opened for the export and closed again; a file that is no
// score is answered 0; the open score stays open.
TEST_F(CdWriterTest, AScoreNotOpenIsOpenedExportedAndClosedAgain)
{
    fs::copy_file(FAKE_CD_WRITER, programFolder / "libpvcd.so");
    const std::string open = MakeFile("open.enf");
    const std::string closed = MakeFile("closed.enf");
    const std::string broken = (folder / "broken.enf").string();
    std::ofstream(broken) << "no score";
    ASSERT_NE(app->OpenDocumentFile(open), nullptr);
    const std::string openPath = app->GetTemplateByMask(1)->GetDocuments().front()->GetPathName();
    const QByteArray previousAsk = qgetenv("PVCD_ALSO_ASK");
    qputenv("PVCD_ALSO_ASK", QByteArray::fromStdString(closed + ":" + broken));
    EXPECT_TRUE(Frame().ExecuteCommand(kCdWriterCommand));
    qputenv("PVCD_ALSO_ASK", previousAsk);
    EXPECT_EQ(CdAnswer(openPath), 1);
    EXPECT_TRUE(MidiFormatOneBeside(openPath));
    EXPECT_EQ(CdAnswer(closed), 1);
    EXPECT_TRUE(MidiFormatOneBeside(closed)) << "the score not open was exported";
    EXPECT_EQ(CdAnswer(broken), 0);
    EXPECT_FALSE(fs::exists(broken + ".mid"));
    const auto& documents = app->GetTemplateByMask(1)->GetDocuments();
    ASSERT_EQ(documents.size(), 1u) << "what the export opened is closed again";
    EXPECT_EQ(documents.front()->GetPathName(), openPath);
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagQuietExport, 0u);
}

}  // namespace
