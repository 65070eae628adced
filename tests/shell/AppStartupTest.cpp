// Start-up of the application object: the order of its steps, the run counter with the About box and the
// congratulation, the task window preference, and a command whose exception escapes.
#include <thread>

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"

#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// The recorded list mixes two sources: RecordingApp's OnStartupStep adds the named steps, while
// its ShowSplash and CloseSplash overrides add "splash" and "splash closed" themselves. The whole
// vector is compared, so a step that is added, dropped or moved must be changed here as well.
TEST_F(StartedAppTest, StartsInTheOrderOfItsSteps)
{
    ASSERT_TRUE(Start(5, true));
    // No "command line" entry is expected because Start gets no files here; "task window" is there
    // because the preference is on.
    const std::vector<std::string> expected{
        "framework",   "program folder", "splash",     "profile key", "music font",    "recent files",
        "application pointer", "settings", "cursors",  "templates",   "main frame",    "midi",
        "splash closed", "show",        "run counter", "twain",       "recovery",      "task window"};
    EXPECT_EQ(app->steps, expected);
    EXPECT_EQ(GetApp(), app.get());
    EXPECT_EQ(&AppProperties(), static_cast<IPropertiesOwner*>(app.get()));
    EXPECT_EQ(app->GetExitCode(), 0);
    EXPECT_TRUE(app->GetFlags() & CParlivento4App::kFlagTwain) << "the scanner library initialised";
}

TEST_F(StartedAppTest, OpensTheCommandLineFilesBeforeClosingTheSplash)
{
    const std::string score = MakeFile("song.enf");
    ASSERT_TRUE(Start(5, false, {QString::fromStdString(score)}));
    // Gives the position of a step, or the list's size if it was not recorded. A missing "command
    // line" would therefore pass the first comparison below but fail the second.
    const auto at = [&](const std::string& step) {
        return std::find(app->steps.begin(), app->steps.end(), step) - app->steps.begin();
    };
    EXPECT_LT(at("midi"), at("command line"));
    EXPECT_LT(at("command line"), at("splash closed"));
    EXPECT_EQ(app->CountDocuments(1), 1);
    EXPECT_EQ(app->GetRecentFiles().front(), CanonicalPath(score));
}

// A file named on the command line that is refused is said, with its name and why, and the program starts without
// it. The case names the file, what is written into it (a folder when empty) and a word the message must hold.
struct RefusedFile {
    const char* name;
    // Two values are markers and are not written: "<folder>" makes a directory of that name and
    // "<missing>" leaves the path absent. Other content goes into the file byte for byte, zeros
    // included, which is why this is a std::string.
    std::string content;
    const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct.
void PrintTo(const RefusedFile& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class RefusedCommandLineFileTest : public StartedAppTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedCommandLineFileTest, IsSaidWithItsNameAndStartUpGoesOn)
{
    const RefusedFile& c = GetParam();
    const auto path = folder / c.name;
    if (c.content == "<folder>")
        std::filesystem::create_directories(path);
    else if (c.content != "<missing>")
        std::ofstream(path, std::ios::binary) << c.content;
    ASSERT_TRUE(Start(5, true, {QString::fromStdString(path.string())}));
    EXPECT_EQ(app->GetExitCode(), 0);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(app->CountDocuments(7), 0);
    const auto requests = ui.Requests();
    // An ASSERT, since the lines below index the first request. It also proves that the refusal is
    // said a single time.
    ASSERT_EQ(requests.size(), 1u);
    const std::string& text = requests[0].message.text;
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_EQ(requests[0].message.icon, platform::Icon::Error);
    // Without a document the task window still comes.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->taskWindows, 1);
}

// The explicit length 10 keeps the zeros of short.mid; without it the string would end after
// "MThd". Its header announces 6 bytes of data but 2 follow, so reading fails inside the file.
// NOTES.TXT expects ".txt" because the message gives the extension in lower case.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedCommandLineFileTest,
    ::testing::Values(RefusedFile{"missing.enf", "<missing>", "does not exist"},
                      RefusedFile{"folder.enf", "<folder>", "is a folder"},
                      RefusedFile{"header.enf", "RIFF\x02\x12 not a score", "not an ENF score file"},
                      RefusedFile{"short.mid", std::string("MThd\0\0\0\x06\0\x01", 10), "at position"},
                      RefusedFile{"notes.txt", "some text", "unknown file type: .txt"},
                      RefusedFile{"NOTES.TXT", "some text", "unknown file type: .txt"},
                      RefusedFile{"README", "some text", "no extension"}));

TEST_F(StartedAppTest, AFileThatCannotBeReadIsSaidAsPermissionDenied)
{
    // Permission bits do not stop the superuser, so the file would open and no message would come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    const std::string path = MakeFile("locked.enf");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    ASSERT_TRUE(Start(5, false, {QString::fromStdString(path)}));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("Permission denied"), std::string::npos)
        << ui.Requests()[0].message.text;
}

TEST_F(StartedAppTest, TheTaskWindowStaysAwayWhenTheCommandLineOpenedADocument)
{
    const std::string score = MakeFile("song.enf");
    // One file opens and the other does not exist: a single opened document is enough to keep the
    // task window away.
    ASSERT_TRUE(Start(5, true, {QString::fromStdString(score), QString::fromStdString((folder / "gone.enf").string())}));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->CountDocuments(1), 1);
    EXPECT_EQ(app->taskWindows, 0);
    // The step itself must be absent, which shows that the window was not merely put off.
    EXPECT_EQ(std::count(app->steps.begin(), app->steps.end(), "task window"), 0);
}

TEST_F(StartedAppTest, EmptyCommandLineOpensNoDocument)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->CountDocuments(7), 0);
    EXPECT_EQ(std::count(app->steps.begin(), app->steps.end(), "command line"), 0);
}

TEST_F(StartedAppTest, ANewDocumentMadeForAConversionTakesTheConvertedScore)
{
    ASSERT_TRUE(Start());
    CParlivento4Doc source;
    source.CreateTransaction();
    auto model = std::make_unique<CMidi>();
    // The raw pointer stays valid after the move below, because only ownership passes to the
    // document.
    CMidi* midi = model.get();
    source.SetMidi(std::move(model));
    midi->SetDocument(&source);
    CMidiFileReader reader(testsupport::TestDataFile("midi/test-c-major-scale.mid").string());
    ASSERT_TRUE(reader.Read(midi)) << reader.FormatFailure();
    {
        // No conversion in progress: no document, and the flag is used up.
        app->SetFlags(CParlivento4App::kFlagConvertMidi);
        CParlivento4Doc document;
        EXPECT_FALSE(document.OnNewDocument());
        EXPECT_EQ(document.GetScore(), nullptr);
        EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagConvertMidi, 0u);
    }
    // The session is what differs from the block above: with the same flag and the same call,
    // OnNewDocument now succeeds. It is declared before the document and so outlives it.
    CMidiToScoreSession session(*midi, CMidiToScoreOptions());
    ASSERT_TRUE(session.IsReady());
    // Set again because the failed attempt above cleared the flag.
    app->SetFlags(CParlivento4App::kFlagConvertMidi);
    CParlivento4Doc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagConvertMidi, 0u);
    ASSERT_NE(document.GetScore(), nullptr);
    ASSERT_EQ(document.GetScore()->GetPartCount(), 1);
    const CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
    // Eight quarters at four to a bar fill two bars, hence 2.
    EXPECT_EQ(grid.GetSystemCount(), 2) << "eight quarters in 4/4";
    EXPECT_EQ(grid.GetStaffCount(), 1);
    EXPECT_NE(document.GetMidi(), nullptr) << "the new score has its MIDI twin";
}

struct RunCase {
    // The counter as the profile holds it before the start. The start adds one, so 999 stored is
    // the 1000th run.
    int storedRuns;
    std::vector<int> congratulations;
    std::vector<bool> aboutBoxes;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << "stored " << c.storedRuns;
}

class RunCounterTest : public StartedAppTest, public ::testing::WithParamInterface<RunCase> {};

// Stored 0 becomes run 1 and shows the About box alone; 998 becomes 999 and shows nothing; 999
// becomes 1000 and brings both the box and the congratulation.
TEST_P(RunCounterTest, ShowsTheAboutBoxOnTheFirstAndEveryThousandthRun)
{
    const RunCase& c = GetParam();
    ASSERT_TRUE(Start(c.storedRuns));
    EXPECT_EQ(app->GetSettingInt(146), c.storedRuns + 1);
    EXPECT_EQ(app->congratulations, c.congratulations);
    // The recorded flag is true on the thousandth runs too, not just on the very first.
    EXPECT_EQ(app->aboutBoxes, c.aboutBoxes);
    if (!c.congratulations.empty()) {
        ASSERT_FALSE(ui.Requests().empty());
        // RecordingApp passes the congratulation on to the real method, so its message reaches the
        // scripted interface, whereas the About box is merely recorded.
        EXPECT_EQ(ui.Requests().back().message.text, std::to_string(c.congratulations[0]) + "!\nCongratulations!");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunCounterTest,
                         ::testing::Values(RunCase{0, {}, {true}}, RunCase{1, {}, {}}, RunCase{998, {}, {}},
                                           RunCase{999, {1000}, {true}}, RunCase{1999, {2000}, {true}}));

TEST_F(StartedAppTest, TaskWindowOpensOnlyWithItsPreference)
{
    ASSERT_TRUE(Start(5, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->taskWindows, 0);
    app->ExitInstance();
    // Start builds the new application before it assigns the pointer, so without this reset two
    // application objects would exist at once.
    app.reset();

    ASSERT_TRUE(Start(5, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->taskWindows, 1);
}

TEST_F(StartedAppTest, AnExceptionEscapingACommandIsReportedOnceAndTheProgramGoesOn)
{
    ASSERT_TRUE(Start());
    // The command counts as handled although it threw. RecordingApp's OnUpdateCommand reports it
    // as enabled.
    EXPECT_TRUE(Frame().ExecuteCommand(apptest::kThrowingCommand));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, platform::LoadString(1176));
    EXPECT_EQ(ui.Requests()[0].message.icon, platform::Icon::Error);
    // The frame still answers commands.
    EXPECT_TRUE(Frame().ExecuteCommand(32912));
    // The hidden bar shows that the command took effect and was not just accepted.
    EXPECT_TRUE(Frame().GetBar(505)->isHidden());
    EXPECT_EQ(ui.Requests().size(), 1u);
}

TEST_F(StartedAppTest, WorkerCallsRunOnTheUserInterfaceThreadOneAfterTheOther)
{
    ASSERT_TRUE(Start());
    ui.QueueAnswer(platform::Answer::Ok);
    ui.QueueAnswer(platform::Answer::Cancel);
    // One slot per thread, so the workers never write the same element. The two answers must add
    // up to 3 in either order.
    std::vector<int> results(2, -1);
    std::thread first([&] { results[0] = app->MessageBoxFromWorker("first", "caption"); });
    std::thread second([&] { results[1] = app->MessageBoxFromWorker("second", "caption"); });
    // This thread has to keep handling events, since the workers' boxes are answered on it;
    // joining first would leave both sides waiting.
    while (ui.Requests().size() < 2)
        QCoreApplication::processEvents();
    first.join();
    second.join();
    // Whichever came first got Ok, the other Cancel.
    EXPECT_EQ(results[0] + results[1], 3);
}

}  // namespace

namespace {

TEST_F(StartedAppTest, KeyFiltersSeeKeysBeforeAnyWindowTheMapNeverTheSpaceBar)
{
    ASSERT_TRUE(Start());
    std::vector<int> mapped;
    std::vector<int> stepped;
    // Each filter is asked with the shortcut override before the press as well; only the presses are counted.
    app->SetKeyboardMapFilter([&](QKeyEvent& key) {
        if (key.type() == QEvent::KeyPress)
            mapped.push_back(key.key());
        // True takes the key: neither the step filter nor the window gets that press.
        return key.key() == Qt::Key_A;
    });
    app->SetStepRecordingFilter([&](QKeyEvent& key) {
        if (key.type() == QEvent::KeyPress)
            stepped.push_back(key.key());
        // False lets the key travel on, so this filter watches without taking anything.
        return false;
    });
    QLineEdit edit;
    edit.show();
    // A goes to the map and stops there. B passes the map, then the step filter, and is typed. The
    // space bar skips the map, but the step filter and the window still get it.
    for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_B, "b"}, {Qt::Key_Space, " "}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(mapped, std::vector<int>({Qt::Key_A, Qt::Key_B}));
    EXPECT_EQ(stepped, std::vector<int>({Qt::Key_B, Qt::Key_Space}));
    EXPECT_EQ(edit.text(), "b ") << "the key the map took never reached the window";

    // An empty function removes the map filter, so the next A is typed after the "b " already in
    // the field.
    app->SetKeyboardMapFilter({});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(edit.text(), "b a");
}

}  // namespace
