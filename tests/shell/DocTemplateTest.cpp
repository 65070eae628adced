// Document templates and child frames: which template opens a path, what happens with a path already open,
// frame titles, and the score frame's splitter.
#include <filesystem>

#include <QMdiArea>

#include <gtest/gtest.h>

#include "platform/Document.h"
#include "shell/ChildFrame.h"
#include "shell/EMFFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// One row of the template table. The name is only a path text joined to the test folder; the test
// creates no file for it, so the choice rests on the path alone.
struct TemplatePathCase {
    const char* name;
    unsigned templateId;  // the template that takes it
    int midiConfidence;   // the MIDI template's answer
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TemplatePathCase. A failing case then prints its path instead of the raw bytes of the struct.
void PrintTo(const TemplatePathCase& c, std::ostream* os)
{
    *os << c.name;
}

class TemplateChoiceTest : public StartedAppTest, public ::testing::WithParamInterface<TemplatePathCase> {};

TEST_P(TemplateChoiceTest, PicksTheTemplateByExtensionInAnyCase)
{
    const TemplatePathCase& c = GetParam();
    ASSERT_TRUE(Start());
    const std::string path = (folder / c.name).string();
    // The template the application picks and the answer of the MIDI template are checked
    // separately: "a.pdf" goes to template 130 while the MIDI template still answers 3 for it,
    // below the 4 it gives "a.MID".
    const CMultiExtDocTemplate* chosen = app->FindTemplateForPath(path);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetResourceId(), c.templateId);
    // Starts as null and must remain so, because no document is open that could match the path.
    platform::Document* open = nullptr;
    EXPECT_EQ(app->GetTemplateByMask(2)->MatchDocType(path, open), c.midiConfidence);
    EXPECT_EQ(open, nullptr);
}

// The rows mix letter cases to show that the extension is compared without regard to case. In the
// last row the only dot belongs to the folder, so a search for the last dot in the whole path
// would wrongly find an extension there.
INSTANTIATE_TEST_SUITE_P(Paths, TemplateChoiceTest,
                         ::testing::Values(TemplatePathCase{"a.MID", 20753, 4}, TemplatePathCase{"a.midi", 20753, 4},
                                           TemplatePathCase{"a.Rmi", 20753, 4}, TemplatePathCase{"a.pdf", 130, 3},
                                           TemplatePathCase{"a.TIF", 130, 3}, TemplatePathCase{"a.enf", 129, 3},
                                           TemplatePathCase{"a.nif", 129, 3}, TemplatePathCase{"noextension", 129, 3},
                                           TemplatePathCase{"dotted.dir/noextension", 129, 3}));

TEST_F(StartedAppTest, AnOpenPathAnswersFiveByItsCanonicalFormOnly)
{
    ASSERT_TRUE(Start());
    const std::string path = MakeFile("Song.mid");
    platform::Document* document = app->OpenDocumentFile(path);
    ASSERT_NE(document, nullptr);
    CMultiExtDocTemplate& midi = *app->GetTemplateByMask(2);

    platform::Document* found = nullptr;
    // The path leaves the folder and enters it again, as in x/./../x/Song.mid, so its text differs
    // from the opened path while it names the same file.
    const std::string roundabout = (folder / "." / ".." / folder.filename() / "Song.mid").string();
    EXPECT_EQ(midi.MatchDocType(roundabout, found), CMultiExtDocTemplate::kAlreadyOpen);
    EXPECT_EQ(found, document);

    const std::string link = (folder / "link.mid").string();
    // A symbolic link with a relative target is resolved from the link's own folder, so the target
    // given here has to be valid from there. The link has another file name, hence only following
    // it can lead to the open document.
    std::filesystem::create_symlink(path, link);
    EXPECT_EQ(midi.MatchDocType(link, found), CMultiExtDocTemplate::kAlreadyOpen);

    // Another letter case is another file on this system.
    EXPECT_EQ(midi.MatchDocType((folder / "song.mid").string(), found), CMultiExtDocTemplate::kNative);
    // The pointer still held the document from the previous call, so null here shows that a path
    // that is not open clears the result instead of leaving an old one.
    EXPECT_EQ(found, nullptr);
}

// The second document is opened so that the first is no longer the active one; otherwise the check
// on the active frame would hold even if nothing were activated.
TEST_F(StartedAppTest, OpeningAnOpenUnmodifiedDocumentActivatesIt)
{
    ASSERT_TRUE(Start());
    const std::string first = MakeFile("first.enf");
    platform::Document* document = app->OpenDocumentFile(first);
    app->OpenDocumentFile(MakeFile("second.enf"));
    ASSERT_EQ(Frame().GetMdiArea()->subWindowList().size(), 2);

    EXPECT_EQ(app->OpenDocumentFile(first), document);
    EXPECT_EQ(Frame().GetMdiArea()->subWindowList().size(), 2);
    // Same document, same two frames and no question asked: reopening an unmodified document only
    // changes which frame is active.
    EXPECT_EQ(Frame().GetActiveFrame()->GetDocument(), document);
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(StartedAppTest, OpeningAnOpenModifiedDocumentAsksWhetherToReload)
{
    ASSERT_TRUE(Start());
    const std::string path = MakeFile("tune.enf");
    platform::Document* document = app->OpenDocumentFile(path);
    document->SetModifiedFlag();

    // The answer is queued before the call because the question is asked and answered inside
    // OpenDocumentFile.
    ui.QueueAnswer(platform::Answer::No);
    // Answering No yields null although the document stays open, so a null result does not by
    // itself mean that the path is closed.
    EXPECT_EQ(app->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Document \"tune.enf\" has been modified since last saving.\nReload ?");
    EXPECT_EQ(ui.Requests()[0].message.buttons, platform::Buttons::YesNo);
    EXPECT_EQ(app->CountDocuments(1), 1);
    // The document is fetched again through its template, which shows that the one still listed
    // there has kept its unsaved change.
    EXPECT_TRUE(app->GetTemplateByMask(1)->GetDocuments().front()->IsModified());

    ui.QueueAnswer(platform::Answer::Yes);
    platform::Document* reloaded = app->OpenDocumentFile(path);
    // The result is not compared with the earlier pointer: a reload promises an unmodified
    // document for the path, not the same object. The old pointer is not used from here on.
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->IsModified());
    EXPECT_EQ(app->CountDocuments(1), 1);
    // Runs pending events before the frames are counted, so that window removal left to the event
    // loop is done by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame().GetMdiArea()->subWindowList().size(), 1);
}

TEST_F(StartedAppTest, AnUnreadableFileFailsWithAMessageAndOpensNothing)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->OpenDocumentFile((folder / "gone.tif").string()), nullptr);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("gone.tif"), std::string::npos);
    // The mask 7 joins 1, 2 and 4, which the other tests use one at a time for score, MIDI and
    // image documents, so this counts all three kinds together.
    EXPECT_EQ(app->CountDocuments(7), 0);
    EXPECT_TRUE(Frame().GetMdiArea()->subWindowList().isEmpty());
}

TEST_F(StartedAppTest, FramesOfOneDocumentAreNumberedAndCarryTheSuffix)
{
    ASSERT_TRUE(Start());
    platform::Document* document = app->OpenDocumentFile(MakeFile("doc.enf"));
    ASSERT_NE(document, nullptr);
    CChildFrame* first = Frame().GetActiveFrame();
    EXPECT_EQ(first->windowTitle(), "doc.enf");
    // A maximised child puts its own title in brackets into the main window's title.
    EXPECT_EQ(Frame().windowTitle(), "Parlivento 5.3.4 - [doc.enf]") << "the first score frame opens maximised";

    Frame().ExecuteCommand(57648);  // New Window
    CChildFrame* second = Frame().GetActiveFrame();
    ASSERT_NE(second, first);
    // The first frame gains its ":1" only when a second frame of the same document exists; alone
    // it shows the bare title.
    EXPECT_EQ(first->windowTitle(), "doc.enf:1");
    // The suffix goes after the window number, giving "doc.enf:2 [MIDI]".
    second->SetTitleSuffix(" [MIDI]");
    EXPECT_EQ(second->windowTitle(), "doc.enf:2 [MIDI]");

    second->close();
    // The close is carried through before the titles are checked, and the second frame's pointer
    // is not used again. With one frame left, the number disappears from its title.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->windowTitle(), "doc.enf");
    EXPECT_EQ(app->CountDocuments(1), 1) << "the document lives while one of its frames does";
}

TEST_F(StartedAppTest, ALongTitleKeepsItsNumberWithinTheTitleLimit)
{
    ASSERT_TRUE(Start());
    platform::Document* document = app->OpenDocumentFile(MakeFile("x.enf"));
    document->SetTitle(std::string(600, 'a'));
    CChildFrame* frame = Frame().GetActiveFrame();
    // The title is checked directly after this call, so setting the number must itself rebuild the
    // title.
    frame->SetWindowNumber(2);
    // The 600-character title is cut to 515 characters and the ":2" does not appear. With the
    // 100-character title below, the number fits and the result has 102 characters.
    EXPECT_EQ(frame->windowTitle(), QString(515, u'a'));
    document->SetTitle(std::string(100, 'b'));
    frame->OnUpdateFrameTitle();
    EXPECT_EQ(frame->windowTitle(), QString(100, u'b') + ":2");
}

TEST_F(StartedAppTest, ASplitPutsTheNewViewOnTopAndKeepsRowsEqual)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("split.enf"));
    auto* frame = qobject_cast<CEMFFrame*>(Frame().GetActiveFrame());
    ASSERT_NE(frame, nullptr);
    // The first score frame opens maximised, so it is restored before a size of its own is given
    // to it.
    frame->showNormal();
    frame->resize(500, 400);
    CEMFSplitter& splitter = frame->GetSplitter();
    QWidget* original = splitter.GetView(0);
    ASSERT_EQ(splitter.GetRowCount(), 1);

    EXPECT_TRUE(Frame().ExecuteCommand(57653));
    ASSERT_EQ(splitter.GetRowCount(), 2);
    EXPECT_NE(splitter.GetView(0), original);
    EXPECT_EQ(splitter.GetView(1), original);
    EXPECT_EQ(splitter.GetActivePane(), splitter.GetView(0));
    // The view reads its place from these properties, so a split must renumber the old view as
    // well: it moves from row 0 of 1 to row 1 of 2.
    EXPECT_EQ(splitter.GetView(0)->property("splitterRow").toInt(), 0);
    EXPECT_EQ(original->property("splitterRow").toInt(), 1);
    EXPECT_EQ(original->property("splitterRows").toInt(), 2);
    EXPECT_FALSE(Frame().QueryCommand(57653).enabled) << "at most two rows";

    frame->resize(500, 640);
    const QList<int> sizes = splitter.sizes();
    ASSERT_EQ(sizes.size(), 2);
    // An odd height cannot be halved evenly, hence the tolerance of one pixel.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    // In the earlier frame height of 400 neither of two equal rows could exceed 200, so a larger
    // row shows that the rows were laid out again for 640.
    EXPECT_GT(sizes[0], 200);

    // Removing the upper view moves the original back to row 0 of 1, the state before the split.
    EXPECT_TRUE(splitter.DeleteView(0));
    EXPECT_EQ(splitter.GetRowCount(), 1);
    EXPECT_EQ(original->property("splitterRow").toInt(), 0);
    EXPECT_EQ(original->property("splitterRows").toInt(), 1);
}

}  // namespace

namespace {

TEST_F(StartedAppTest, FileOpenPreselectsTheFilterOfTheActiveViewsKind)
{
    ASSERT_TRUE(Start());
    const std::string image = MakeFile("page.tif");
    // Filter indexes count from zero, so 2 is "Image Files", the third entry of the list.
    ui.QueueFiles({image}, 2);
    EXPECT_TRUE(Frame().ExecuteCommand(57601));
    ASSERT_EQ(ui.Requests().size(), 1u);
    // The double semicolon is Qt's separator between filters; the order of the entries fixes the
    // indexes checked below.
    EXPECT_EQ(ui.Requests()[0].file.filter,
              "Parlivento Files (*.enf);;MIDI Files (*.rmi *.mid);;Image Files (*.tif *.pdf *.bmp);;NIFFs (*.nif);;"
              "All files (*.*)");
    EXPECT_TRUE(ui.Requests()[0].multiple);
    EXPECT_EQ(app->CountDocuments(4), 1);
    // The stored setting is one more than the zero-based index: 2 was chosen and 3 is kept.
    EXPECT_EQ(app->GetSettingInt(177), 3);

    // With the image view active, File Open starts on "Image Files"; several chosen files open in order.
    const std::string a = MakeFile("a.enf");
    const std::string b = MakeFile("b.mid");
    ui.QueueFiles({a, b}, 0);
    Frame().ExecuteCommand(57601);
    ASSERT_EQ(ui.Requests().size(), 2u);
    EXPECT_EQ(ui.Requests()[1].file.filterIndex, 2);
    EXPECT_EQ(app->CountDocuments(1), 1);
    EXPECT_EQ(app->CountDocuments(2), 1);
    // The files open in the order chosen, so the last one heads the recent list, and it is listed
    // in canonical form.
    EXPECT_EQ(app->GetRecentFiles().front(), CanonicalPath(b));
}

TEST_F(StartedAppTest, NavigatorOpenFileStartsOnTheScoreFilterWhateverTheActiveView)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("page.bmp"));
    EXPECT_TRUE(Frame().ExecuteCommand(32914));
    ASSERT_EQ(ui.Requests().size(), 1u);
    // The active image view would make File Open start on index 2; this command starts on 0
    // regardless.
    EXPECT_EQ(ui.Requests()[0].file.filterIndex, 0);
    EXPECT_FALSE(app->GetFlags() & CParlivento4App::kFlagOpenFilterChosen);
}

}  // namespace
