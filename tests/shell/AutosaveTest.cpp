// The autosave of score documents: recovery numbers, the save rules by edits and by minutes, the private folder,
// the deletion on closing, and the offer of left-over files at start-up.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/Strings.h"
#include "score/Score.h"
#include "shell/Autosave.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a cache folder of its own, so that the recovery folders of tests do not meet.
class AutosaveTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        cache = folder / "cache";
        previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    }
    void TearDown() override
    {
        StartedAppTest::TearDown();
        qputenv("XDG_CACHE_HOME", previousCache);
    }

    fs::path RecoveryFolder() const { return cache / "Koranel" / "Parlivento" / "Autosave"; }

    // Starts the application with the save rule and its two counts.
    void StartWithRule(int rule, int minutes, int actions)
    {
        {
            CAppSettingsOwner seed;
            seed.DefineSets();
            seed.SetOptionInt(112, rule);
            seed.SetOptionInt(116, minutes);
            seed.SetOptionInt(118, actions);
        }
        ASSERT_TRUE(Start());
    }

    // A score document with a transaction, whose edits change the default tempo.
    std::unique_ptr<CParlivento4Doc> NewScore()
    {
        auto document = std::make_unique<CParlivento4Doc>();
        document->SetScore(std::make_unique<CScore>());
        scoretest::AddGridPart(*document->GetScore(), 1, 2);
        document->CreateTransaction();
        return document;
    }

    static void Edit(CParlivento4Doc& document, int rate)
    {
        document.GetScore()->SetDefaultTempoWithUndo(*document.GetTransaction(), 4, 0, rate);
    }

    // Whether the document's recovery file exists; it is removed, so that the next save shows.
    static bool TakeSave(CParlivento4Doc& document)
    {
        const std::string path = document.GetAutosave().GetRecoveryPath();
        const bool saved = !path.empty() && fs::exists(path);
        if (saved)
            fs::remove(path);
        return saved;
    }

    fs::path cache;
    QByteArray previousCache;
};

TEST_F(AutosaveTest, RecoveryNumbersContinueAndWrapAfter9999)
{
    ASSERT_TRUE(Start());
    app->SetSettingInt(1537, 9998);
    CParlivento4Doc first;
    EXPECT_EQ(first.GetAutosave().GetRecoveryNumber(), 9999);
    EXPECT_EQ(first.GetAutosave().GetFileName(), "recover9999.enf");
    CParlivento4Doc second;
    EXPECT_EQ(second.GetAutosave().GetFileName(), "recover0000.enf");
    EXPECT_EQ(app->GetSettingInt(1537), 0);
    CParlivento4Doc third;
    EXPECT_EQ(third.GetAutosave().GetFileName(), "recover0001.enf");
    EXPECT_EQ(third.GetAutosave().GetRecoveryPath(), (RecoveryFolder() / "recover0001.enf").string());
}

TEST_F(AutosaveTest, TheRecoveryFolderIsPrivate)
{
    ASSERT_TRUE(Start());
    const std::string made = CAutosave::GetRecoveryFolder();
    EXPECT_EQ(made, RecoveryFolder().string());
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder left open to others is narrowed; a link in its place is not used.
    fs::permissions(made, fs::perms::all);
    EXPECT_EQ(CAutosave::GetRecoveryFolder(), made);
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove(made);
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", made);
    EXPECT_EQ(CAutosave::GetRecoveryFolder(), "");
    auto document = NewScore();
    EXPECT_FALSE(document->GetAutosave().SaveRecoveryFile());
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

TEST_F(AutosaveTest, TheActionsRuleSavesEveryNthRecordedUndoneOrRedoneOperation)
{
    StartWithRule(1, 10, 30);
    auto document = NewScore();
    std::vector<int> saves;
    for (int i = 1; i <= 60; ++i) {
        // Pushes, undos and redos all count.
        if (i % 3 == 0)
            document->GetUndoStack().Undo();
        else if (i % 3 == 1 && document->GetUndoStack().CanRedo())
            document->GetUndoStack().Redo();
        else
            Edit(*document, 60 + i);
        if (TakeSave(*document))
            saves.push_back(i);
    }
    EXPECT_EQ(saves, (std::vector<int>{30, 60}));
    for (int tick = 0; tick < 20; ++tick)
        document->OnTimer(1);
    EXPECT_FALSE(TakeSave(*document)) << "the minutes rule is off";
}

TEST_F(AutosaveTest, TheMinutesRuleSavesOnTheNthTickAndNeverOnEdits)
{
    StartWithRule(0, 10, 30);
    auto document = NewScore();
    for (int i = 0; i < 40; ++i)
        Edit(*document, 100 + i);
    EXPECT_FALSE(TakeSave(*document));
    std::vector<int> saves;
    for (int tick = 1; tick <= 20; ++tick) {
        document->OnTimer(1);
        if (TakeSave(*document))
            saves.push_back(tick);
    }
    EXPECT_EQ(saves, (std::vector<int>{10, 20}));
    document->OnTimer(2);
    EXPECT_FALSE(TakeSave(*document)) << "only timer 1 is the autosave's";
}

TEST_F(AutosaveTest, RuleTwoSavesOnEitherCountAndRuleThreeNever)
{
    StartWithRule(2, 2, 3);
    auto document = NewScore();
    Edit(*document, 61);
    Edit(*document, 62);
    document->OnTimer(1);
    EXPECT_FALSE(TakeSave(*document));
    Edit(*document, 63);
    EXPECT_TRUE(TakeSave(*document));
    document->OnTimer(1);
    EXPECT_TRUE(TakeSave(*document)) << "the tick count runs on its own";

    app->SetOptionInt(112, 3);
    for (int i = 0; i < 12; ++i) {
        Edit(*document, 70 + i);
        document->OnTimer(1);
    }
    EXPECT_FALSE(TakeSave(*document));
}

// While the document is busy (a job changes its score on another thread) a save that falls due, by the tick or by
// the edits, waits: the end of the job makes it, once, with the finished score.
TEST_F(AutosaveTest, ABusyDocumentDefersItsDueSaveToTheEndOfTheJob)
{
    StartWithRule(2, 2, 3);
    auto document = NewScore();
    document->SetBusy(true);
    for (int tick = 0; tick < 4; ++tick)
        document->OnTimer(1);
    for (int i = 0; i < 3; ++i)
        Edit(*document, 61 + i);
    EXPECT_FALSE(TakeSave(*document)) << "nothing is written while busy";
    document->SetBusy(false);
    ASSERT_TRUE(TakeSave(*document));
    // Free again, the counts go on as before: the next tick is the second of its round.
    document->OnTimer(1);
    EXPECT_FALSE(TakeSave(*document));
    document->OnTimer(1);
    EXPECT_TRUE(TakeSave(*document));
    // A job without a due save writes nothing at its end.
    document->SetBusy(true);
    document->SetBusy(false);
    EXPECT_FALSE(TakeSave(*document));
}

TEST_F(AutosaveTest, CountsOfZeroInTheProfileNeverStopTheSaves)
{
    // Values the preferences dialog would not allow, as a damaged profile may hold them: the counts in effect
    // stay positive and the saves come at them.
    StoreRaw("Settings", "74", 0);
    StoreRaw("Settings", "76", 0);
    StoreRaw("Settings", "70", 2);
    ASSERT_TRUE(Start());
    const int actions = app->GetOptionInt(118);
    const int minutes = app->GetOptionInt(116);
    ASSERT_GE(actions, 1);
    ASSERT_GE(minutes, 1);
    auto document = NewScore();
    for (int i = 1; i < actions; ++i)
        Edit(*document, 60 + i);
    EXPECT_FALSE(TakeSave(*document));
    Edit(*document, 59);
    EXPECT_TRUE(TakeSave(*document));
    for (int tick = 0; tick < minutes; ++tick)
        document->OnTimer(1);
    EXPECT_TRUE(TakeSave(*document));
}

TEST_F(AutosaveTest, TheRecoveryFileHoldsTheScoreAndLeavesTheDocumentAlone)
{
    StartWithRule(1, 10, 1);
    auto document = NewScore();
    document->SetPathName((folder / "mine.enf").string());
    Edit(*document, 77);
    const std::string recovery = document->GetAutosave().GetRecoveryPath();
    ASSERT_TRUE(fs::exists(recovery));
    EXPECT_EQ(document->GetPathName(), (folder / "mine.enf").string());
    EXPECT_TRUE(document->IsModified());
    EXPECT_FALSE(fs::exists(folder / "mine.enf"));

    CParlivento4Doc reread;
    reread.SetScore(std::make_unique<CScore>());
    CEnfReader reader(recovery, &reread);
    ASSERT_TRUE(reader.ReadFile());
    ASSERT_TRUE(reread.GetScore()->LoadEnf(&reread, reader));
    int beat = 0, dots = 0, rate = 0;
    reread.GetScore()->GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(rate, 77);
}

TEST_F(AutosaveTest, ClosingADocumentDeletesOnlyItsOwnFile)
{
    StartWithRule(1, 10, 1);
    auto first = NewScore();
    auto second = NewScore();
    Edit(*first, 61);
    Edit(*second, 62);
    const std::string firstFile = first->GetAutosave().GetRecoveryPath();
    const std::string secondFile = second->GetAutosave().GetRecoveryPath();
    ASSERT_NE(firstFile, secondFile);
    ASSERT_TRUE(fs::exists(firstFile));
    ASSERT_TRUE(fs::exists(secondFile));
    first.reset();
    EXPECT_FALSE(fs::exists(firstFile));
    EXPECT_TRUE(fs::exists(secondFile));
}

// A recovery file with its title file, as a document of that title and path leaves them.
void LeaveRecoveryFile(const fs::path& file, const std::string& title, const std::string& source, int rate)
{
    CScore score;
    score.SetTitle("Lost work");
    score.SetDefaultTempo(4, 0, rate);
    scoretest::AddGridPart(score, 2, 3);
    ASSERT_TRUE(score.SaveEnfFile(file.string()));
    std::ofstream(CAutosave::TitleFileOf(file.string())) << title << '\n' << source << '\n';
}

TEST_F(AutosaveTest, LeftOverFilesAreOfferedInOneQuestionAndOpenedUnderTheirOwnTitles)
{
    fs::create_directories(RecoveryFolder());
    const fs::path hymn = RecoveryFolder() / "recover0007.enf";
    const fs::path untitled = RecoveryFolder() / "recover0008.enf";
    const fs::path broken = RecoveryFolder() / "recover0009.enf";
    LeaveRecoveryFile(hymn, "hymn.enf", "/music/hymn.enf", 99);
    LeaveRecoveryFile(untitled, "Untitled2", "", 98);
    std::ofstream(broken) << "not a score";
    std::ofstream(RecoveryFolder() / "notes.txt") << "kept";
    fs::create_directories(RecoveryFolder() / "recover0010.enf");

    ui.QueueAnswer(platform::Answer::Yes);
    // The broken file is refused with a word.
    ui.QueueAnswer(platform::Answer::Ok);
    // The score view of each retrieved document asks once, a second after it opened, whether to save it anew.
    ui.QueueAnswer(platform::Answer::No);
    ui.QueueAnswer(platform::Answer::No);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.Requests().size() >= 4; }, 5000));

    std::vector<std::string> questions;
    for (const auto& request : ui.Requests())
        questions.push_back(request.message.text);
    const std::string question = "Parlivento 5.3.4 ended abnormally.\nWould you like to retrieve your latest job?\n"
                                 "\nhymn.enf\nUntitled2\nrecover0009.enf";
    const std::string saveAnew = platform::LoadString(50036);
    const std::string refused = "The file \"" + broken.string() + "\" cannot be opened: it is not an ENF score file.";
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0], question) << "one question, only recover????.enf files";
    EXPECT_EQ(questions[1], refused);
    // Each save question names its document.
    std::vector<std::string> named = {questions[2], questions[3]};
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"Untitled2\n\n" + saveAnew, "hymn.enf\n\n" + saveAnew}));
    EXPECT_EQ(ui.UnscriptedCount(), 0);
    EXPECT_FALSE(fs::exists(hymn));
    EXPECT_FALSE(fs::exists(CAutosave::TitleFileOf(hymn.string())));
    EXPECT_FALSE(fs::exists(untitled));
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_TRUE(fs::exists(broken.string() + ".failed")) << "a file that did not open is kept";
    EXPECT_TRUE(fs::exists(RecoveryFolder() / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(RecoveryFolder() / "recover0010.enf"));

    ASSERT_EQ(app->CountDocuments(1), 2);
    std::vector<std::string> titles;
    CParlivento4Doc* recovered = nullptr;
    for (const auto& document : app->GetTemplateByMask(1)->GetDocuments()) {
        titles.push_back(document->GetTitle());
        if (document->GetTitle() == "hymn.enf")
            recovered = dynamic_cast<CParlivento4Doc*>(document.get());
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Untitled2", "hymn.enf"}));
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered->GetScore()->GetTitle(), "Lost work");
    int beat = 0, dots = 0, rate = 0;
    recovered->GetScore()->GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(rate, 99);
    EXPECT_EQ(recovered->GetPathName(), "");
    EXPECT_TRUE(recovered->IsModified());
    // The view's question took the retrieved mark; No left the document as it was.
    EXPECT_FALSE(recovered->IsRetrieved());
    EXPECT_EQ(app->GetSettingString(265), "") << "a recovery file is not the last score file";
    EXPECT_TRUE(app->GetRecentFiles().empty());
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagRecover, 0u);

    // Save asks for a name.
    const std::size_t asked = ui.Requests().size();
    recovered->OnFileSave();
    ASSERT_EQ(ui.Requests().size(), asked + 1);
    EXPECT_EQ(ui.Requests().back().kind, platform::ScriptedUi::RequestKind::SaveFile);
}

// Three files of one document (it was saved, the program ended, its recovery ended too): one line in the question,
// the newest file opened once; No to the question leaves nothing behind.
TEST_F(AutosaveTest, FilesOfOneDocumentAreOfferedOnceAndNoDeletesThemAll)
{
    fs::create_directories(RecoveryFolder());
    std::vector<fs::path> files;
    for (int n = 0; n < 3; ++n) {
        files.push_back(RecoveryFolder() / ("recover000" + std::to_string(n + 1) + ".enf"));
        LeaveRecoveryFile(files.back(), "tune.enf", "/music/tune.enf", 90 + n);
        fs::last_write_time(files.back(), fs::file_time_type::clock::now() - std::chrono::hours(3 - n));
    }
    ui.QueueAnswer(platform::Answer::No);
    ASSERT_TRUE(Start());
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests().front().message.text,
              "Parlivento 5.3.4 ended abnormally.\nWould you like to retrieve your latest job?\n\ntune.enf");
    EXPECT_EQ(app->CountDocuments(1), 0);
    for (const fs::path& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_FALSE(fs::exists(CAutosave::TitleFileOf(file.string()))) << file;
    }
}

}  // namespace
