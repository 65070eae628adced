// Save, Save As and the export dispatcher of the score document: where Save falls back to Save As, the name Save
// As proposes, the types of its lists, the articulation question, and what a failed write leaves.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "score/Score.h"
#include "shell/DocumentFiles.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/support/FileBytes.h"

namespace {

using platform::ScriptedUi;

// The format word of a standard MIDI file's header; -1 when the file is no MIDI file.
int MidiFormatOf(const std::string& path)
{
    const std::string bytes = testsupport::FileText(path);
    // The header is the four-byte tag, a four-byte length and then the format in bytes 8 and 9, so
    // fewer than 10 bytes cannot hold it.
    if (bytes.size() < 10 || bytes.compare(0, 4, "MThd") != 0)
        return -1;
    // The word is big-endian: bytes 00 01 give 1. The casts keep a byte of 0x80 or more from
    // becoming negative where char is signed.
    return (static_cast<unsigned char>(bytes[8]) << 8) | static_cast<unsigned char>(bytes[9]);
}

bool IsEnfFile(const std::string& path)
{
    // The comparison covers at most the bytes present, so an empty or shorter file gives false
    // instead of an exception. The blank is part of the tag.
    return testsupport::FileText(path).compare(0, 4, "ENF ") == 0;
}

// Every test here begins with a started application and works in the fixture's folder. The
// scripted user interface records each dialog in ui and answers it from a queue, so answers must
// be queued before the call that asks.
class ScoreDocumentSaveTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may rely on
        // app being there.
        ASSERT_TRUE(Start());
    }

    // A score document opened from a file with the given title.
    CParlivento4Doc* OpenScore(const std::string& name, const std::string& title = "Sonata")
    {
        // The file is written from a separate CScore and then opened through the application, so
        // the document is held by the application and has a path. The result is null when the
        // opening fails, so callers check it first.
        const std::string path = (folder / name).string();
        CScore score;
        score.SetTitle(title);
        scoretest::AddGridPart(score, 1, 2);
        EXPECT_TRUE(score.SaveEnfFile(path));
        return dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path));
    }

    CParlivento4Doc* OpenMidi(const std::string& name)
    {
        return dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile(name)));
    }

    // A new score document that no file holds yet.
    std::unique_ptr<CParlivento4Doc> NewScore(const std::string& title)
    {
        // Made outside the application's templates and owned by the test: it has no window, and no
        // path until a test sets one or a save names it.
        auto document = std::make_unique<CParlivento4Doc>();
        document->SetScore(std::make_unique<CScore>());
        document->GetScore()->SetTitle(title);
        scoretest::AddGridPart(*document->GetScore(), 1, 1);
        document->CreateTransaction();
        return document;
    }

    // Returns copies in the order of asking, gathered since the start of the test. Counts taken
    // from it therefore add up over several exports instead of starting again at zero.
    std::vector<ScriptedUi::Request> RequestsOf(ScriptedUi::RequestKind kind) const
    {
        std::vector<ScriptedUi::Request> found;
        for (const auto& request : ui.Requests())
            if (request.kind == kind)
                found.push_back(request);
        return found;
    }
};

TEST_F(ScoreDocumentSaveTest, SaveWritesAScoreInPlaceAndClearsModified)
{
    CParlivento4Doc* document = OpenScore("tune.enf");
    ASSERT_NE(document, nullptr);
    const std::string path = document->GetPathName();
    document->GetScore()->SetTitle("Changed");
    document->SetModifiedFlag();
    // Replaces whatever the opening may have stored under this setting, so the path found there
    // later comes from the save.
    app->SetSettingString(265, "");

    // Goes through the command number rather than OnFileSave, so the routing of the command is
    // tested as well.
    ASSERT_TRUE(document->OnCommand(57603));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_TRUE(ui.Requests().empty()) << "Save of a named score asks nothing";
    EXPECT_EQ(app->GetSettingString(265), path);
    EXPECT_EQ(app->GetRecentFiles().front(), path);
    // Reads the file into a second document, so the title compared comes from the disk and not
    // from memory. The score must be set and the file read before LoadEnf can fill that score.
    CParlivento4Doc reread;
    reread.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path, &reread);
    ASSERT_TRUE(reader.ReadFile());
    ASSERT_TRUE(reread.GetScore()->LoadEnf(&reread, reader));
    EXPECT_EQ(reread.GetScore()->GetTitle(), "Changed");
}

TEST_F(ScoreDocumentSaveTest, SaveAsksForANameWhereWritingInPlaceIsWrong)
{
    struct Case {
        const char* what;
        std::function<void(CParlivento4Doc&)> prepare;
    };
    // Each entry spoils one condition of a document that starts out with the path named.enf, so
    // the dialog can be traced to that one change.
    const std::vector<Case> cases = {
        {"no path", [](CParlivento4Doc& d) { d.SetPathName(""); }},
        {"recognised", [](CParlivento4Doc& d) { d.SetRecognised(true); }},
        // A score whose file is no ENF file (an import) is never overwritten with ENF.
        {"imported", [this](CParlivento4Doc& d) { d.SetPathName((folder / "import.nif").string()); }},
    };
    for (const Case& c : cases) {
        auto document = NewScore("Sonata");
        document->SetPathName((folder / "named.enf").string());
        c.prepare(*document);
        const std::string before = document->GetPathName();
        // Requests pile up over the cases, so each one compares with the count just before its own
        // save.
        const std::size_t asked = ui.Requests().size();
        // No file is queued for the dialog, which the scripted interface treats as a cancel.
        EXPECT_FALSE(document->OnFileSave()) << c.what << ": the cancelled dialog writes nothing";
        ASSERT_EQ(ui.Requests().size(), asked + 1) << c.what;
        EXPECT_EQ(ui.Requests().back().kind, ScriptedUi::RequestKind::SaveFile) << c.what;
        EXPECT_EQ(document->GetPathName(), before) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "import.nif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "named.enf"));
}

TEST_F(ScoreDocumentSaveTest, AMidiOnlyDocumentSavesInItsFormatInPlaceAndStaysModified)
{
    CParlivento4Doc* document = OpenMidi("tune.mid");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetMidi()->GetFileFormat(), 1);
    const std::string path = document->GetPathName();
    // With the file gone, the header found afterwards can come only from the save.
    std::filesystem::remove(path);
    document->SetModifiedFlag();

    ASSERT_TRUE(document->OnFileSave());
    EXPECT_EQ(MidiFormatOf(path), 1);
    EXPECT_TRUE(document->IsModified()) << "a MIDI export leaves the modified flag";
    EXPECT_TRUE(RequestsOf(ScriptedUi::RequestKind::Checked).empty()) << "no articulation question without a score";

    // The format of the model decides what Save writes: after 1 above, the same path now gets a
    // format 0 file, and saving does not change the model's setting.
    document->GetMidi()->SetFileFormat(0);
    ASSERT_TRUE(document->OnFileSave());
    EXPECT_EQ(MidiFormatOf(path), 0);
    EXPECT_EQ(document->GetMidi()->GetFileFormat(), 0);
}

TEST_F(ScoreDocumentSaveTest, SaveAsProposesTheTitleUnnamedOrThePathWithoutExtension)
{
    struct Case {
        std::string title;
        std::string path;
        std::string proposed;
    };
    // Cutting at the last dot of the whole path would turn v1.2/tune into v1. The folder need not
    // exist, as the names are compared and nothing is written.
    const std::string dotted = (folder / "v1.2" / "tune").string();
    // A path wins over the title: Sonata with tune.enf proposes tune in its folder. The title
    // counts only without a path, and Unnamed only when both are empty.
    const std::vector<Case> cases = {
        {"Sonata", "", "Sonata"},
        {"", "", "Unnamed"},
        {"Sonata", (folder / "tune.enf").string(), (folder / "tune").string()},
        {"", dotted, dotted},  // a dot in a folder name is no extension
        {"", dotted + ".mid", dotted},
    };
    for (const Case& c : cases) {
        auto document = NewScore(c.title);
        document->SetPathName(c.path);
        EXPECT_EQ(document->GetSaveAsName(), c.proposed);
        // With no file queued the dialog is cancelled; the call is made for the request it leaves,
        // whose initial path must match the proposed name.
        document->OnFileSaveAs();
        ASSERT_FALSE(ui.Requests().empty());
        EXPECT_EQ(ui.Requests().back().file.initialPath, c.proposed);
    }
}

TEST_F(ScoreDocumentSaveTest, TheSaveAsListsMapToExportTypes)
{
    // Turns an index in the dialog's type list into an export type. In the list of a score the two
    // are equal, and an index outside the list gives -1.
    EXPECT_EQ(SaveAsType(true, 0), 0);
    EXPECT_EQ(SaveAsType(true, 1), 1);
    EXPECT_EQ(SaveAsType(true, 2), 2);
    EXPECT_EQ(SaveAsType(true, 3), 3);
    EXPECT_EQ(SaveAsType(true, 4), 4);
    EXPECT_EQ(SaveAsType(true, 5), 5);
    EXPECT_EQ(SaveAsType(true, 8), -1);
    EXPECT_EQ(SaveAsFilter(true),
              "ENF File (*.enf);;MIDI Format 0 (*.mid);;MIDI Format 1 (*.mid);;Music XML (*.xml);;NIFF (*.nif);;"
              "FFIN for Finale File Format (*.fin)");
    EXPECT_EQ(SaveAsFilter(false), "MIDI Format 0 (*.mid);;MIDI Format 1 (*.mid)");
    // The MIDI-only list has no ENF entry, so its indexes lie one below the export types: 0 gives
    // 1, 1 gives 2, and 2 is already past the end.
    EXPECT_EQ(SaveAsType(false, 0), 1);
    EXPECT_EQ(SaveAsType(false, 1), 2);
    EXPECT_EQ(SaveAsType(false, 2), -1);
    EXPECT_EQ(SaveAsType(true, -1), -1);

    // Turns the articulation question off; the MIDI exports of a score below would otherwise raise
    // it with no answer queued.
    app->SetOptionBool(1443, false);
    struct Case {
        bool score;
        int filter;
        std::string name;
        int midiFormat;  // -1: an ENF file
    };
    // Names with and without an extension are mixed on purpose, to cover both a name kept as typed
    // and one that gets its extension from the chosen type.
    for (const Case& c : {Case{true, 0, "a", -1}, Case{true, 1, "b.mid", 0}, Case{true, 2, "c", 1},
                          Case{false, 0, "d.mid", 0}, Case{false, 1, "e", 1}}) {
        // The prefix keeps source and target apart: the source of "a" is source-a.enf while the
        // export writes a.enf, so the file checked cannot be the one opened.
        CParlivento4Doc* target = c.score ? OpenScore("source-" + c.name + ".enf") : OpenMidi("source-" + c.name + ".mid");
        ASSERT_NE(target, nullptr);
        ui.QueueFiles({(folder / c.name).string()}, c.filter);
        ASSERT_TRUE(target->OnFileSaveAs()) << c.name;
        EXPECT_EQ(ui.Requests().back().file.filter, SaveAsFilter(c.score));
        // The name expected on disk: "a" becomes a.enf, "c" becomes c.mid, and "b.mid" stays as it
        // is.
        const std::string written =
            (folder / (FileExtension(c.name).empty() ? c.name + (c.midiFormat < 0 ? ".enf" : ".mid") : c.name))
                .string();
        if (c.midiFormat < 0) {
            EXPECT_TRUE(IsEnfFile(written)) << written;
            EXPECT_EQ(target->GetPathName(), written) << "ENF is the export that names the document";
        } else {
            EXPECT_EQ(MidiFormatOf(written), c.midiFormat) << written;
        }
    }
}

TEST_F(ScoreDocumentSaveTest, TheArticulationQuestionComesOnlyForAScoreAndDecidesTheOption)
{
    CParlivento4Doc* score = OpenScore("tune.enf");
    ASSERT_NE(score, nullptr);
    const std::string out = (folder / "out.mid").string();

    // Asked, first button (6) chosen with the box ticked: articulations removed, the question turned off.
    app->SetOptionInt(1442, 1);
    app->SetOptionBool(1443, true);
    // The answer is the button's number and the state of the box. It decides both options: 6 sets
    // 1442 to 0, and the ticked box sets 1443 to false.
    ui.QueueChecked(6, true);
    ASSERT_TRUE(score->Export(out, 2, false));
    auto asked = RequestsOf(ScriptedUi::RequestKind::Checked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].checked.caption, "Parlivento");
    EXPECT_EQ(asked[0].checked.defaultButton, 2) << "with articulations the second button is the default";
    EXPECT_EQ(asked[0].checked.buttonTexts[0], "Remove Articulations\n(For notation programs)");
    EXPECT_EQ(app->GetOptionInt(1442), 0);
    EXPECT_FALSE(app->GetOptionBool(1443));
    EXPECT_EQ(app->GetRecentFiles().front(), out);

    // Turned off: no question, the stored choice holds.
    ASSERT_TRUE(score->Export(out, 1, false));
    // Still the one request from the first export, since the list covers the whole test. Type 1
    // writes format 0, type 2 format 1.
    EXPECT_EQ(RequestsOf(ScriptedUi::RequestKind::Checked).size(), 1u);
    EXPECT_EQ(MidiFormatOf(out), 0);

    // Asked again, second button: articulations kept, default was button 1, the question stays on.
    app->SetOptionBool(1443, true);
    ui.QueueChecked(7, false);
    ASSERT_TRUE(score->Export(out, 2, false));
    asked = RequestsOf(ScriptedUi::RequestKind::Checked);
    ASSERT_EQ(asked.size(), 2u);
    // The default follows the choice stored before the question: 1442 was 1 the first time, giving
    // button 2, and is 0 now, giving button 1.
    EXPECT_EQ(asked[1].checked.defaultButton, 1);
    EXPECT_EQ(app->GetOptionInt(1442), 1);
    EXPECT_TRUE(app->GetOptionBool(1443));

    // Quiet: no question, and the recent-file list is left alone.
    const std::string quiet = (folder / "quiet.mid").string();
    // Option 1443 is on again at this point, so the missing question is due to the quiet export
    // and not to the option.
    EXPECT_TRUE(score->ExportMidiFormat1(quiet));
    EXPECT_EQ(RequestsOf(ScriptedUi::RequestKind::Checked).size(), 2u);
    EXPECT_EQ(MidiFormatOf(quiet), 1);
    for (const std::string& recent : app->GetRecentFiles())
        EXPECT_NE(recent, quiet);
    EXPECT_FALSE(score->IsModified());
    EXPECT_NE(score->GetPathName(), out) << "MIDI exports do not rename the document";
}

TEST_F(ScoreDocumentSaveTest, TypesAboveSevenAreNotImplemented)
{
    auto document = NewScore("Sonata");
    const std::string path = (folder / "x.out").string();
    // The refusal comes before any writing: one message, no file, and a document that is ready for
    // the next command.
    EXPECT_FALSE(document->Export(path, 8, false));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Not Implemented!");
    EXPECT_EQ(ui.Requests()[0].message.caption, "");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(document->IsReady());
}

TEST_F(ScoreDocumentSaveTest, MusicXmlIsWrittenOneFilePerScorePart)
{
    auto document = NewScore("Sonata");
    const std::string single = (folder / "single.xml").string();
    ASSERT_TRUE(document->Export(single, CParlivento4Doc::kExportMusicXml, false));
    EXPECT_TRUE(ui.Requests().empty()) << "one score part: no message";
    EXPECT_NE(testsupport::FileText(single).find("<score-partwise version=\"1.1\">"), std::string::npos);
    EXPECT_NE(document->GetPathName(), single) << "an export does not rename the document";

    // Adds a second score part, which turns the next export from one file into several.
    scoretest::AddGridPart(*document->GetScore(), 2, 1);
    const std::string several = (folder / "several.xml").string();
    ASSERT_TRUE(document->Export(several, CParlivento4Doc::kExportMusicXml, false));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text,
              "This ENF contains 2 score parts.\nEach one will be saved in a separate file.");
    // The part number goes in before the extension, so several.xml yields several_part1.xml and
    // several_part2.xml, and no file appears under the chosen name itself.
    EXPECT_TRUE(std::filesystem::exists(folder / "several_part1.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder / "several_part2.xml"));
    EXPECT_FALSE(std::filesystem::exists(several));

    // A file that cannot be written is reported with its name.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    // The parent of this path is a regular file, so creating the output fails whatever rights the
    // user has.
    const std::string blocked = (folder / "blocker" / "out.xml").string();
    EXPECT_FALSE(document->Export(blocked, CParlivento4Doc::kExportMusicXml, false));
    // The message names the file of the part, not the path passed in: out.xml has become
    // out_part2.xml.
    EXPECT_NE(ui.Requests().back().message.text.find("out_part2.xml"), std::string::npos)
        << ui.Requests().back().message.text;
    EXPECT_TRUE(document->IsReady());
}

TEST_F(ScoreDocumentSaveTest, AFailedSaveAsNamesTheFileAndKeepsTheRecognisedMark)
{
    auto document = NewScore("Scanned");
    document->SetRecognised(true);
    document->SetModifiedFlag();
    // The folder "missing" is never created, so the dialog succeeds and the write after it fails.
    const std::string nowhere = (folder / "missing" / "scan.enf").string();
    ui.QueueFiles({nowhere}, 0);
    EXPECT_FALSE(document->OnFileSaveAs());
    EXPECT_TRUE(document->IsRecognised()) << "only a good write clears the mark";
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), "");
    // Looks at messages alone, because the file dialog is recorded in the same list.
    ASSERT_FALSE(RequestsOf(ScriptedUi::RequestKind::Message).empty());
    EXPECT_NE(RequestsOf(ScriptedUi::RequestKind::Message).back().message.text.find("scan.enf"), std::string::npos);

    const std::string good = (folder / "scan.enf").string();
    // The same document is saved again to a folder that exists, which shows that the failed
    // attempt left it usable.
    ui.QueueFiles({good}, 0);
    EXPECT_TRUE(document->OnFileSaveAs());
    EXPECT_FALSE(document->IsRecognised());
    EXPECT_EQ(document->GetPathName(), good);
}

TEST_F(ScoreDocumentSaveTest, ClosingAModifiedDocumentAsksAndSavesItInItsOwnKind)
{
    CParlivento4Doc* midi = OpenMidi("song.mid");
    ASSERT_NE(midi, nullptr);
    const std::string path = midi->GetPathName();
    std::filesystem::remove(path);
    midi->SetModifiedFlag();

    ui.QueueAnswer(platform::Answer::Cancel);
    // False tells the caller to give up the close; nothing has been written and the document stays
    // open.
    EXPECT_FALSE(midi->SaveModified());
    EXPECT_EQ(ui.Requests().back().message.text, "Save changes to song.mid?");
    EXPECT_FALSE(std::filesystem::exists(path));

    // A MIDI-only document has no score to write as ENF: it is written as MIDI and is then unmodified.
    ui.QueueAnswer(platform::Answer::Yes);
    EXPECT_TRUE(midi->SaveModified());
    EXPECT_EQ(MidiFormatOf(path), 1);
    // Here the flag is cleared, unlike after OnFileSave on a MIDI-only document, which leaves it
    // set.
    EXPECT_FALSE(midi->IsModified());

    // Through the window: No closes without writing.
    midi->SetModifiedFlag();
    std::filesystem::remove(path);
    ui.QueueAnswer(platform::Answer::No);
    // This closes the document, so midi must not be used after it; the checks go through the
    // application and the file system.
    Frame().ExecuteCommand(57602);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->CountDocuments(2), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

// Opening a score also builds a MIDI model from it, so an export to MIDI can follow without a
// further step.
TEST_F(ScoreDocumentSaveTest, AnOpenedScoreHasItsMidiTwinBuiltForExport)
{
    CParlivento4Doc* score = OpenScore("twin.enf");
    ASSERT_NE(score, nullptr);
    ASSERT_NE(score->GetMidi(), nullptr);
    // Pointers are compared here and in the next check: document and MIDI model must refer to the
    // very score that was opened, not to a copy of it.
    EXPECT_EQ(score->GetTwinScore(), score->GetScore());
    EXPECT_EQ(score->GetMidi()->GetScore(), score->GetScore()) << "the twin follows the opened score";
    EXPECT_EQ(score->GetMidi()->GetPartCount(), score->GetScore()->GetPartCount());
    // Equal part counts alone would also hold for parts without content, so the model must have
    // measures too.
    EXPECT_GT(score->GetMidi()->GetMeasureCount(), 0);
}
