// The application's new-document commands (each there only while something can fill the document), the steps
// the score document takes around its new-document hooks, the Help commands, the manual and Print Setup.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include "editor/PaletteSet.h"
#include "midi/Midi.h"
#include "score/Score.h"
#include "shell/ChildFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/shell/DialogDriver.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptedUi;

constexpr unsigned kNewEnf = 57600;
constexpr unsigned kNewMidi = 32923;
constexpr unsigned kMidiInput = 32913;
constexpr unsigned kRecognize = 32863;
// A setting index, not a command: the number of successful recognitions is kept there.
constexpr int kRecognitions = 144;

// Runs each test against a started application. The new-document hooks are static state that
// outlives a test, so they are emptied before the start, nulled again after it and emptied at the
// end; a test then sees no hook but those it sets itself.
class AppCommandsTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        CParlivento4Doc::GetNewDocumentHooks() = {};
        ASSERT_TRUE(Start());
        // The program's own new-score and recognition dialogs would wait for a user: the tests install the hooks
        // they need.
        CParlivento4Doc::GetNewDocumentHooks().newScore = nullptr;
        CParlivento4Doc::GetNewDocumentHooks().recognize = nullptr;
        // The recording commands' new MIDI document is tested with them; here each hook comes from its test.
        CParlivento4Doc::GetNewDocumentHooks().newMidi = nullptr;
    }
    void TearDown() override
    {
        // A hook can hold a reference to a local of the test body, as the one in the MIDI flags
        // test does, so it has to go before anything could call it later.
        CParlivento4Doc::GetNewDocumentHooks() = {};
        StartedAppTest::TearDown();
    }

    // A hook that makes a score of one part, or fails.
    static std::function<bool(CParlivento4Doc&)> ScoreHook(bool succeed)
    {
        // The flag is captured by value because the hook runs after ScoreHook has returned. A
        // failing hook leaves before it touches the document, which then has no score of its
        // making.
        return [succeed](CParlivento4Doc& document) {
            if (!succeed)
                return false;
            document.SetScore(std::make_unique<CScore>());
            scoretest::AddGridPart(*document.GetScore(), 1, 2);
            return true;
        };
    }

    CParlivento4Doc* OnlyScoreDocument() const
    {
        // Null stands for no document, for several, and for one of another class, so a non-null
        // answer also proves that exactly one score document is open.
        const auto& documents = app->GetTemplateByMask(1)->GetDocuments();
        return documents.size() == 1 ? dynamic_cast<CParlivento4Doc*>(documents.front().get()) : nullptr;
    }

    std::vector<ScriptedUi::Request> RequestsOf(ScriptedUi::RequestKind kind) const
    {
        // The requests pile up over a test and are not cleared between commands, so the sizes
        // compared by the callers are running totals.
        std::vector<ScriptedUi::Request> found;
        for (const auto& request : ui.Requests())
            if (request.kind == kind)
                found.push_back(request);
        return found;
    }
};

TEST_F(AppCommandsTest, WithoutHooksTheNewDocumentCommandsAreDisabledAndMakeNothing)
{
    for (unsigned command : {kNewEnf, kNewMidi, kMidiInput, kRecognize}) {
        EXPECT_FALSE(Frame().QueryCommand(command).enabled) << command;
        // Sent straight to the application although the command is disabled: the handler itself
        // must do nothing without a hook, whatever the menu state says.
        app->OnCommand(command);
        // Mask 1 is the score template and mask 2 the MIDI one, so 3 counts the documents of both.
        EXPECT_EQ(app->CountDocuments(3), 0) << command;
        EXPECT_EQ(app->GetFlags() & 0x60001u, 0u) << command;
    }
    // Each comes with its own hook only.
    CParlivento4Doc::GetNewDocumentHooks().newMidi = [](CParlivento4Doc&) { return false; };
    // The hook's presence is what enables a command, not its answer: this one would fail, yet both
    // MIDI commands, which share it, become available.
    EXPECT_FALSE(Frame().QueryCommand(kNewEnf).enabled);
    EXPECT_FALSE(Frame().QueryCommand(kRecognize).enabled);
    EXPECT_TRUE(Frame().QueryCommand(kNewMidi).enabled);
    EXPECT_TRUE(Frame().QueryCommand(kMidiInput).enabled);
}

TEST_F(AppCommandsTest, NewEnfOpensOneVisibleUntitledScoreWithItsTwinStylesAndModes)
{
    CParlivento4Doc::GetNewDocumentHooks().newScore = ScoreHook(true);
    // Clears all mode flags and sets the hand mode, so the automatic modes found at the end must
    // have been turned on by the command.
    CPaletteSet::Global().ModifyModeFlags(0xFFFFFFFFu, EditMode::kHand);
    ASSERT_TRUE(Frame().QueryCommand(kNewEnf).enabled);
    ASSERT_TRUE(Frame().ExecuteCommand(kNewEnf));

    CParlivento4Doc* document = OnlyScoreDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), "");
    EXPECT_EQ(document->GetTitle(), app->GetTemplateByMask(1)->GetDocString(2));
    EXPECT_EQ(app->GetTemplateByMask(1)->GetFrames(*document).size(), 1u);
    // The hook has added a part by now, but a freshly made score still counts as unmodified.
    EXPECT_FALSE(document->IsModified());
    ASSERT_NE(document->GetScore(), nullptr);
    EXPECT_EQ(document->GetScore()->GetTextStyles().GetSize(), 5);
    ASSERT_NE(document->GetMidi(), nullptr);
    EXPECT_EQ(document->GetTwinScore(), document->GetScore());
    const std::uint32_t mode = CPaletteSet::Global().GetMode();
    EXPECT_EQ(mode & EditMode::kExclusive, 0u) << std::hex << mode;
    EXPECT_EQ(mode & (EditMode::kAutoBeaming | EditMode::kAutoSpacing), EditMode::kAutoBeaming | EditMode::kAutoSpacing);
}

TEST_F(AppCommandsTest, ANewScoreHookThatFailsLeavesNoDocumentAndNoFrame)
{
    CParlivento4Doc::GetNewDocumentHooks().newScore = ScoreHook(false);
    // True means that the command was handled, not that a document came of it; the failure shows
    // in the document count and the missing frame.
    ASSERT_TRUE(Frame().ExecuteCommand(kNewEnf));
    EXPECT_EQ(app->CountDocuments(3), 0);
    EXPECT_EQ(Frame().GetActiveFrame(), nullptr);
}

TEST_F(AppCommandsTest, RecognizeCountsOnlyASuccessAndTurnsTheAutomaticModesOff)
{
    // The failure has to come first: a document left open by the successful round would break the
    // check that a failed one leaves none.
    for (bool succeed : {false, true}) {
        CParlivento4Doc::GetNewDocumentHooks().recognize = ScoreHook(succeed);
        // Both modes are turned on again for each round, so finding them off shows that the
        // command cleared them, after a failure as well.
        CPaletteSet::Global().ModifyModeFlags(0, EditMode::kAutoBeaming | EditMode::kAutoSpacing);
        const int before = app->GetSettingInt(kRecognitions);
        ASSERT_TRUE(Frame().ExecuteCommand(kRecognize));
        EXPECT_EQ(app->GetSettingInt(kRecognitions), before + (succeed ? 1 : 0)) << succeed;
        EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagRecognize, 0u) << succeed;
        EXPECT_EQ(CPaletteSet::Global().GetMode() & (EditMode::kAutoBeaming | EditMode::kAutoSpacing), 0u) << succeed;
        CParlivento4Doc* document = OnlyScoreDocument();
        EXPECT_EQ(document != nullptr, succeed);
        if (document) {
            EXPECT_TRUE(document->IsRecognised());
        }
    }
}

TEST_F(AppCommandsTest, TheNewMidiFlagsEndClearedWhateverTheHookAnswers)
{
    for (unsigned command : {kNewMidi, kMidiInput}) {
        for (bool succeed : {false, true}) {
            std::uint32_t seen = 0;
            // The flags are set just while the command runs, so they must be read inside the hook.
            // If the hook were not called, seen would stay 0 and the comparison below would fail.
            CParlivento4Doc::GetNewDocumentHooks().newMidi = [&seen, succeed](CParlivento4Doc&) {
                seen = GetApp()->GetFlags();
                return succeed;
            };
            app->OnCommand(command);
            // MIDI input sets two bits, 0x20000 and 0x40000, where a plain new MIDI document sets
            // 0x20000 alone.
            const std::uint32_t asked = command == kMidiInput ? 0x60000u : 0x20000u;
            EXPECT_EQ(seen & 0x60000u, asked) << command << succeed;
            EXPECT_EQ(app->GetFlags() & 0x60000u, 0u) << command << succeed;
        }
    }
    // Two commands with two outcomes make four runs, of which two succeed.
    EXPECT_EQ(app->CountDocuments(2), 2) << "each successful hook made one MIDI document";
}

TEST_F(AppCommandsTest, HelpPagesGoToTheDesktopAndAPageWithoutAnAddressIsDisabled)
{
    for (unsigned command : {334u, 331u, 336u})
        EXPECT_FALSE(Frame().QueryCommand(command).enabled) << command << ": the program names no page";
    app->helpAddresses = {{334, "https://example.invalid/manual.pdf"},
                          {331, "https://example.invalid/guide"},
                          {336, "https://example.invalid/updates"}};
    for (const auto& [command, address] : app->helpAddresses) {
        ASSERT_TRUE(Frame().QueryCommand(command).enabled) << command;
        ASSERT_TRUE(Frame().ExecuteCommand(command));
        ASSERT_FALSE(ui.Requests().empty());
        EXPECT_EQ(ui.Requests().back().kind, ScriptedUi::RequestKind::External) << command;
        EXPECT_EQ(ui.Requests().back().target, address) << command;
    }
    EXPECT_TRUE(RequestsOf(ScriptedUi::RequestKind::Message).empty());

    // A page the desktop does not take is said, with its address.
    ui.SetExternalOpens(false);
    Frame().ExecuteCommand(336);
    const auto messages = RequestsOf(ScriptedUi::RequestKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    // Looks for the address inside the text, so the wording around it may change.
    EXPECT_NE(messages[0].message.text.find("https://example.invalid/updates"), std::string::npos);
    EXPECT_EQ(messages[0].message.icon, platform::Icon::Warning);
}

TEST_F(AppCommandsTest, TheManualOpensFromTheProgramFolderElseWhereTheUserFindsIt)
{
    const fs::path programFolder = folder / "program";
    fs::create_directories(programFolder);
    // Makes this folder the program folder until the test ends. It holds no manual yet, and the
    // command is enabled all the same.
    testsupport::ScopedEnvironment data("PARLIVENTO_DATA", programFolder.string());
    ASSERT_TRUE(Frame().QueryCommand(335).enabled);

    // Not in the program folder: the chooser starts there with the manual's name; a cancel opens nothing.
    Frame().ExecuteCommand(335);
    auto asked = RequestsOf(ScriptedUi::RequestKind::OpenFiles);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].file.filter, "PDF (*.pdf)");
    EXPECT_EQ(asked[0].file.initialPath, (programFolder / "Using_Parlivento_5.pdf").string());
    EXPECT_TRUE(RequestsOf(ScriptedUi::RequestKind::External).empty());
    EXPECT_EQ(app->GetSettingString(1538), "");

    // The user's choice is opened and remembered; the next chooser starts in its folder.
    const fs::path elsewhere = folder / "docs" / "guide.pdf";
    fs::create_directories(elsewhere.parent_path());
    std::ofstream(elsewhere) << "%PDF-1.4";
    // One queued answer serves one chooser. The call before had none queued and so was cancelled,
    // and the next one will be too.
    ui.QueueFiles({elsewhere.string()});
    Frame().ExecuteCommand(335);
    EXPECT_EQ(app->GetSettingString(1538), elsewhere.string());
    ASSERT_EQ(RequestsOf(ScriptedUi::RequestKind::External).size(), 1u);
    EXPECT_EQ(RequestsOf(ScriptedUi::RequestKind::External)[0].target, elsewhere.string());
    Frame().ExecuteCommand(335);
    asked = RequestsOf(ScriptedUi::RequestKind::OpenFiles);
    // One chooser was cancelled, one answered and one cancelled again: the remembered file is not
    // reopened by itself, it merely gives the chooser its folder.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].file.initialPath, (elsewhere.parent_path() / "Using_Parlivento_5.pdf").string());

    // In the program folder: opened at once, no chooser.
    std::ofstream(programFolder / "Using_Parlivento_5.pdf") << "%PDF-1.4";
    Frame().ExecuteCommand(335);
    // The chooser count stays at 3 while the opened files go from 1 to 2, so a manual in the
    // program folder wins over the remembered choice.
    EXPECT_EQ(RequestsOf(ScriptedUi::RequestKind::OpenFiles).size(), 3u);
    ASSERT_EQ(RequestsOf(ScriptedUi::RequestKind::External).size(), 2u);
    EXPECT_EQ(RequestsOf(ScriptedUi::RequestKind::External)[1].target,
              (programFolder / "Using_Parlivento_5.pdf").string());
}

// Accepts the next modal dialog of the given class as soon as it is up.
void AcceptNext(const char* className)
{
    // Has to be called before the command that opens the dialog, since a modal dialog holds up
    // that command until it is closed. The class name is captured as a bare pointer, so pass a
    // string literal or something that lives as long.
    testsupport::WhenReady(
        [className] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->inherits(className) && modal->isVisible();
        },
        [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
}

TEST_F(AppCommandsTest, PrintSetupWorksOnThePrinterThatPrintThenUses)
{
    ASSERT_TRUE(Frame().QueryCommand(57606).enabled);
    // Kept as a reference: the output file set on it further down must reach the very printer that
    // Print uses.
    QPrinter& printer = Frame().GetPrinter();
    EXPECT_EQ(&printer, &Frame().GetPrinter()) << "one printer for the run";
    AcceptNext("QPageSetupDialog");
    ASSERT_TRUE(Frame().ExecuteCommand(57606));

    // With an output file set on that printer, Print writes the score's pages into it.
    const fs::path score = folder / "print.enf";
    {
        CScore written;
        scoretest::AddGridPart(written, 2, 3);
        ASSERT_TRUE(written.SaveEnfFile(score.string()));
    }
    ASSERT_NE(app->OpenDocumentFile(score.string()), nullptr);
    const fs::path pdf = folder / "printed.pdf";
    // Qt writes PDF when the output file name ends in .pdf, so no real printer is needed.
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // The earlier call dealt with one dialog, so the print dialog needs its own.
    AcceptNext("QPrintDialog");
    ASSERT_TRUE(Frame().ExecuteCommand(57607));
    // Opened as binary so that the bytes arrive without any line-end translation.
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
}

TEST_F(AppCommandsTest, FileOpenRemembersTheFolderOfAScoreAndOfAMidiFile)
{
    const fs::path scores = folder / "scores";
    const fs::path tunes = folder / "tunes";
    fs::create_directories(scores);
    fs::create_directories(tunes);
    CScore().SaveEnfFile((scores / "a.enf").string());
    fs::copy_file(MakeFile("b.mid"), tunes / "b.mid");
    // The order matters: the score comes last, so its window is the active one when the next File
    // Open picks its starting folder.
    ui.QueueFiles({(tunes / "b.mid").string(), (scores / "a.enf").string()});
    ASSERT_TRUE(Frame().ExecuteCommand(57601));
    // Each kind of file has its own setting, 266 for scores and 267 for MIDI files, so opening
    // both in one go overwrites neither.
    EXPECT_EQ(app->GetSettingString(266), scores.string());
    EXPECT_EQ(app->GetSettingString(267), tunes.string());
    auto* score = dynamic_cast<CParlivento4Doc*>(app->GetTemplateByMask(1)->GetDocuments().front().get());
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(score->HasMidi()) << "a score's twin is the document's own";

    // The next File Open, with the score window active (opened last), starts in the score folder.
    ASSERT_TRUE(Frame().ExecuteCommand(57601));
    const auto asked = RequestsOf(ScriptedUi::RequestKind::OpenFiles);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].file.initialPath, scores.string());
}

}  // namespace
