// The recognition options and the Begin Recognition dialog: which options open as stored and which always open
// the same, that Cancel stores them too; the page list built from TIFF, BMP and PDF files and the files that are
// refused; moving and removing entries; Save As over a listed file; and what Begin Recognition hands over.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "image/Gear.h"
#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/PdfToTiff.h"
#include "image/PreviewWnd.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "recognition/RecogList.h"
#include "shell/RecogOpt.h"
#include "shell/RecognitionDlg.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/CompressedBmp.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own options, output folder and scripted user interface. The dialogs reach
// the options through the pointer set with SetAppProperties, so a test changes `app` before
// opening a dialog and reads it again after closing. File choices are queued in `ui`, which also
// records the requests and messages.
class RecognitionDialogsTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that whatever DefineSets loads comes from this test's own
        // profile.
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testsupport::FreshOutputFolder(std::string("recognition-dialogs/") + info->name());
    }
    // `app` is a member and goes away with the fixture, so the global pointer must not outlive it.
    void TearDown() override { SetAppProperties(nullptr); }

    // A wrong id is reported with its number, but EXPECT does not stop the test: null is still
    // returned, and a caller that dereferences it will crash right after the message.
    template <class T = QWidget>
    static T* Control(const QWidget& dialog, int id)
    {
        T* control = platform::FindControl<T>(&dialog, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // A TIFF file of `pages` bilevel pages, page p being 40 + p pixels wide.
    std::string WriteTiff(const std::string& name, int pages)
    {
        // `images` owns the bitmaps and `list` only points to them in page order, so `images` has
        // to live until the save is done.
        std::vector<ImgBitmapPtr> images;
        std::vector<const ImgBitmap*> list;
        for (int p = 1; p <= pages; ++p) {
            images.emplace_back(ImgNewBilevel(30, 40 + p));
            list.push_back(images.back().get());
        }
        const std::string path = (folder / name).string();
        EXPECT_EQ(ImgSaveTiffPages(path, list.data(), pages, IMG_SAVE_TIFF_G4), 0);
        return path;
    }
    std::string WriteBmp(const std::string& name, int kind)
    {
        ImgBitmapPtr image(ImgNewEmpty());
        // Height comes before width: the image is 20 high and 24 wide. The width differs from
        // those of the TIFF pages (41 and up), so a test can recognise this page after a save.
        EXPECT_EQ(ImgAlloc(image.get(), 20, 24, kind), 0);
        const std::string path = (folder / name).string();
        EXPECT_EQ(ImgWriteBmp(path, image.get()), 0);
        return path;
    }
    // A BMP whose header states run-length compression.
    std::string WriteCompressedBmp(const std::string& name)
    {
        const std::string path = (folder / name).string();
        testsupport::WriteCompressedBmp(path);
        return path;
    }

    static std::vector<std::string> Texts(const CRecognitionDlg& dialog)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog.GetEntryCount(); ++i)
            texts.push_back(dialog.GetEntryText(i));
        return texts;
    }

    CAppSettingsOwner app;
    platform::ScriptedUi ui;
    // Holds a reference to `ui`, so it must be declared after it: members are destroyed in reverse
    // order, and the override ends before the object it refers to.
    platform::UiOverride installUi{ui};
    fs::path folder;
};

// ---------------------------------------------------------------------------------------------------------------
// Options

TEST_F(RecognitionDialogsTest, OptionsOpenAsStoredExceptThoseThatAlwaysOpenTheSame)
{
    app.SetSettingBool(521, true);  // Heavy beams
    app.SetSettingBool(520, true);  // Hymnal Fonts
    app.SetSettingInt(525, 3);      // Join Offset Voices
    app.SetSettingBool(514, true);  // Endings
    app.SetSettingBool(522, false); // Pedals
    app.SetSettingInt(524, 1);      // Part Linking
    app.SetSettingInt(513, 6);      // Fretboard Strings
    struct Row {
        int control;
        bool checked;
        bool enabled;
    };
    // Heavy Beams and Hymnal Fonts were stored as true but must open clear, while Endings and
    // Pedals open as stored. Implied is clear but enabled because Triplets opens checked. Text,
    // Lyrics and Chord Names are clear and cannot be changed.
    const Row rows[] = {
        {CRecogOpt::kTextId, false, false},       {CRecogOpt::kHeavyBeamsId, false, true},
        {CRecogOpt::kHymnalFontsId, false, true}, {CRecogOpt::kEndingsId, true, true},
        {CRecogOpt::kPedalsId, false, true},      {CRecogOpt::kTripletsId, true, true},
        {CRecogOpt::kImpliedId, false, true},     {CRecogOpt::kLyricsId, false, false},
        {CRecogOpt::kChordNamesId, false, false},
    };
    CRecogOpt options;
    options.OnInitDialog();
    for (const Row& row : rows) {
        auto* box = Control<QCheckBox>(options, row.control);
        EXPECT_EQ(box->isChecked(), row.checked) << row.control;
        EXPECT_EQ(box->isEnabled(), row.enabled) << row.control;
    }
    EXPECT_EQ(Control<QComboBox>(options, CRecogOpt::kJoinVoicesId)->currentText(), "Within 1/8 of a notehead");
    EXPECT_EQ(Control<QComboBox>(options, CRecogOpt::kPartLinkingId)->currentIndex(), 1);
    auto* strings = Control<QComboBox>(options, CRecogOpt::kFretboardId);
    // isHidden is used because the dialog is not shown: isVisible would be false for every child,
    // whereas isHidden is true only for a control that was hidden itself.
    EXPECT_FALSE(strings->isHidden());
    EXPECT_FALSE(Control(options, CRecogOpt::kFretboardLabelId)->isHidden());
    EXPECT_EQ(strings->currentText(), "6");
    // Implied follows Triplets.
    Control<QCheckBox>(options, CRecogOpt::kTripletsId)->setChecked(false);
    EXPECT_FALSE(Control(options, CRecogOpt::kImpliedId)->isEnabled());
    Control<QCheckBox>(options, CRecogOpt::kTripletsId)->setChecked(true);
    EXPECT_TRUE(Control(options, CRecogOpt::kImpliedId)->isEnabled());

    // Cancel stores what the dialog shows, the string count as the number its item begins with.
    strings->setCurrentText("10 ");
    // setCurrentText leaves a non-editable box as it was when no item matches, so the index
    // confirms that the item "10 ", with its trailing blank, was really chosen.
    ASSERT_EQ(strings->currentIndex(), 0);
    Control<QCheckBox>(options, CRecogOpt::kOssiasId)->setChecked(true);
    options.reject();
    EXPECT_EQ(options.result(), platform::kIdCancel);
    EXPECT_EQ(app.GetSettingInt(513), 10);
    EXPECT_TRUE(app.GetSettingBool(529));
    EXPECT_FALSE(app.GetSettingBool(521)) << "opened unchecked, stored unchecked";
    EXPECT_FALSE(app.GetSettingBool(520));
    // The 3 stored at the start is lost: the box opened on its fixed choice, and closing wrote
    // that choice back as 1.
    EXPECT_EQ(app.GetSettingInt(525), 1);
    EXPECT_TRUE(app.GetSettingBool(514));
}

TEST_F(RecognitionDialogsTest, WithoutAStringCountTheFretboardChoiceIsHiddenAndKept)
{
    // The count decides whether the box is shown: 0 and -2 hide it together with its label, 7
    // shows it.
    struct Case {
        int strings;
        int linking;
        bool shown;
        int openedLinking;
    };
    // 7 strings match no item: nothing is chosen and the count stays; a linking index beyond the items opens on
    // the first.
    const Case cases[] = {{0, 0, false, 0}, {-2, 1, false, 1}, {7, 9, true, 0}};
    for (const Case& c : cases) {
        app.SetSettingInt(513, c.strings);
        app.SetSettingInt(524, c.linking);
        CRecogOpt options;
        options.OnInitDialog();
        EXPECT_EQ(Control(options, CRecogOpt::kFretboardId)->isHidden(), !c.shown) << c.strings;
        EXPECT_EQ(Control(options, CRecogOpt::kFretboardLabelId)->isHidden(), !c.shown) << c.strings;
        EXPECT_EQ(Control<QComboBox>(options, CRecogOpt::kPartLinkingId)->currentIndex(), c.openedLinking);
        options.accept();
        EXPECT_EQ(options.result(), platform::kIdOk);
        // With no item chosen there is no number to store, so 0, -2 and 7 all survive OK. Part
        // linking has no such exception: the 9 opened as index 0 and is written back as 0.
        EXPECT_EQ(app.GetSettingInt(513), c.strings);
        EXPECT_EQ(app.GetSettingInt(524), c.openedLinking);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The page list

TEST_F(RecognitionDialogsTest, FilesAreListedPageByPageAndRefusedFilesAddNothing)
{
    const std::string a = WriteTiff("a.tif", 3);
    const std::string b = WriteBmp("b.bmp", IMG_KIND_BILEVEL);
    const std::string colour = WriteBmp("colour.bmp", IMG_KIND_RGB);
    const std::string rle = WriteCompressedBmp("rle.bmp");
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.AddFileToList(a), 3);
    EXPECT_EQ(dialog.AddFileToList(b), 1);
    // Pages of the TIFF file are numbered from 1, with the number padded by a blank. The one-page
    // BMP is listed by its name alone, though its item still says page 1.
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"a.tif p  1", "a.tif p  2", "a.tif p  3", "b.bmp"}));
    EXPECT_EQ(dialog.GetEntryItem(2)->GetPath(), a);
    EXPECT_EQ(dialog.GetEntryItem(2)->GetPage(), 3);
    EXPECT_EQ(dialog.GetEntryItem(3)->GetPage(), 1);

    struct Refused {
        std::string path;
        unsigned message;
    };
    // A colour image and a file that does not exist give the same message, 63041; run-length
    // compression has its own, 63057. The message caption is the path of the refused file.
    const Refused refused[] = {{colour, 63041}, {rle, 63057}, {(folder / "missing.tif").string(), 63041}};
    for (const Refused& r : refused) {
        // The count is taken before the call, so a message left over from the previous file cannot
        // pass for this one, and back() is reached only when there is a request.
        const std::size_t before = ui.Requests().size();
        EXPECT_EQ(dialog.AddFileToList(r.path), 0) << r.path;
        ASSERT_GT(ui.Requests().size(), before) << r.path;
        const platform::MessageRequest message = ui.Requests().back().message;
        EXPECT_EQ(message.text, platform::LoadString(r.message)) << r.path;
        EXPECT_EQ(message.caption, r.path);
        EXPECT_EQ(message.icon, platform::Icon::Warning);
    }
    EXPECT_EQ(dialog.GetEntryCount(), 4);
}

// Keeps the TIFF file that an earlier conversion left beside a PDF file.
class KeepEarlierConversion final : public PdfConversionUi {
public:
    std::optional<int> AskExistingFile(const std::string& tiff) override
    {
        asked = tiff;
        return 1;
    }
    void ShowProgress(const std::string&, const std::string&) override {}
    bool CancelRequested() override { return false; }
    void CloseProgress() override {}
    std::string asked;
};

TEST_F(RecognitionDialogsTest, APdfFileListsThePagesOfItsTiffFile)
{
    // This PDF holds a header and an end marker but no page, so the two listed pages can only come
    // from c.tif beside it.
    std::ofstream(folder / "c.pdf") << "%PDF-1.4\n%%EOF\n";
    WriteTiff("c.tif", 2);
    KeepEarlierConversion conversion;
    PdfConversionUi* previous = SetPdfConversionUi(&conversion);
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.AddFileToList((folder / "c.pdf").string()), 2);
    // `conversion` is local to the test, so the earlier handler is put back before it goes out of
    // scope.
    SetPdfConversionUi(previous);
    EXPECT_EQ(conversion.asked, (folder / "c.tif").string());
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"c.tif p  1", "c.tif p  2"}));
    EXPECT_EQ(dialog.GetEntryItem(1)->GetPath(), (folder / "c.tif").string());
}

TEST_F(RecognitionDialogsTest, MovesAndRemovalActOnEverySelectedEntry)
{
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    dialog.AddFileToList(WriteTiff("a.tif", 3));
    dialog.AddFileToList(WriteBmp("b.bmp", IMG_KIND_BILEVEL));
    const std::vector<std::string> start = Texts(dialog);

    dialog.SetSelection({0});
    EXPECT_FALSE(Control(dialog, CRecognitionDlg::kUpId)->isEnabled());
    // Called directly, past the disabled button: the method itself has to refuse the move too.
    dialog.OnMoveUp();
    EXPECT_EQ(Texts(dialog), start) << "the first entry does not move up";

    dialog.SetSelection({1, 2});
    EXPECT_TRUE(Control(dialog, CRecognitionDlg::kDownId)->isEnabled());
    dialog.OnMoveDown();
    // The selected pair moves as a block: b.bmp goes from place 3 to place 1, and the pair lands
    // on 2 and 3. The selection follows the entries, so the same call can be repeated until the
    // end is reached.
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"a.tif p  1", "b.bmp", "a.tif p  2", "a.tif p  3"}));
    EXPECT_EQ(dialog.GetSelection(), (std::vector<int>{2, 3}));
    // The page 2 item stood here before the move, so page 1 shows that the item of b.bmp came
    // along.
    EXPECT_EQ(dialog.GetEntryItem(1)->GetPage(), 1) << "the item moves with its text";
    EXPECT_FALSE(Control(dialog, CRecognitionDlg::kDownId)->isEnabled());
    dialog.OnMoveDown();
    EXPECT_EQ(dialog.GetSelection(), (std::vector<int>{2, 3}));

    dialog.OnMoveUp();
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"a.tif p  1", "a.tif p  2", "a.tif p  3", "b.bmp"}));
    EXPECT_EQ(dialog.GetSelection(), (std::vector<int>{1, 2}));

    dialog.SetSelection({1, 3});
    dialog.OnRemove();
    // Places 1 and 3 refer to the list before the removal. Taking out 1 first shifts the later
    // entries up, so the second removal must allow for that.
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"a.tif p  1", "a.tif p  3"}));
    EXPECT_EQ(dialog.GetSelection(), std::vector<int>{1}) << "the entry now at the first removed place";
    dialog.SetSelection({1});
    dialog.OnRemove();
    EXPECT_EQ(dialog.GetSelection(), std::vector<int>{0}) << "past the end: the last entry";
    dialog.OnRemove();
    EXPECT_EQ(dialog.GetEntryCount(), 0);
    EXPECT_FALSE(Control(dialog, platform::kIdOk)->isEnabled());
    EXPECT_FALSE(Control(dialog, CRecognitionDlg::kSaveAsId)->isEnabled());
    EXPECT_FALSE(Control(dialog, CRecognitionDlg::kRemoveId)->isEnabled());
}

TEST_F(RecognitionDialogsTest, SaveAsOverAListedFileReplacesItWithEveryPageAndListsIt)
{
    const std::string a = WriteTiff("a.tif", 3);
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    dialog.AddFileToList(a);
    dialog.AddFileToList(WriteBmp("b.bmp", IMG_KIND_BILEVEL));
    // The target is also the source of three of the four pages, so they must all be read before
    // the old file is replaced.
    ui.QueueFiles({a}, 1);
    ASSERT_TRUE(dialog.OnSaveAs());
    const auto requests = ui.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().file.filterIndex, 1) << "Group 4 proposed";
    // The list now refers to the saved file alone: the former b.bmp has become page 4 of a.tif.
    EXPECT_EQ(Texts(dialog),
              (std::vector<std::string>{"a.tif p  1", "a.tif p  2", "a.tif p  3", "a.tif p  4"}));
    int count = 0;
    ASSERT_EQ(GearGetFilePageCount(a, &count), 0);
    EXPECT_EQ(count, 4);
    // The pages in list order: the BMP page (24 pixels wide) last.
    for (int page = 1; page <= 4; ++page) {
        CGear gear;
        ASSERT_EQ(gear.LoadPage(a, page, false), 0);
        int width = 0, height = 0, bits = 0;
        gear.GetImageInfo(&width, &height, &bits);
        // The widths identify the pages: 41, 42 and 43 for the TIFF pages, then 24.
        EXPECT_EQ(width, page < 4 ? 40 + page : 24) << page;
    }
    // rfind with position 0 tests for a prefix. No file whose name starts with PVT may remain in
    // the folder after the save.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind("PVT", 0), 0u) << entry.path();
}

TEST_F(RecognitionDialogsTest, AFailedSaveAsKeepsTheListAndTheFiles)
{
    const std::string a = WriteTiff("a.tif", 2);
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    dialog.AddFileToList(a);
    // The parent folder does not exist. The save must report this with a message and must not
    // create the folder.
    ui.QueueFiles({(folder / "no-such-folder" / "out.tif").string()}, 0);
    EXPECT_FALSE(dialog.OnSaveAs());
    EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"a.tif p  1", "a.tif p  2"}));
    EXPECT_EQ(ui.Requests().back().kind, platform::ScriptedUi::RequestKind::Message);
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
    // A page that cannot be read any more fails the save too, and the target is not touched.
    const std::string target = (folder / "kept.tif").string();
    std::ofstream(target) << "kept";
    // The entries stay listed although their source is gone, so the failure only appears when the
    // save reads the pages. The target already has content, which must survive.
    fs::remove(a);
    ui.QueueFiles({target}, 1);
    EXPECT_FALSE(dialog.OnSaveAs());
    EXPECT_EQ(dialog.GetEntryCount(), 2);
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept");
}

TEST(RecognitionSaveName, TheExtensionIsReplacedOnTheFileNameOnly)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // An extension that differs only in case is kept as written, but ".tiff" is not equal to
    // ".TIF" and is replaced. A dot in a folder name does not count, with either kind of slash:
    // "/scans.d/out" gets the extension appended.
    const Case cases[] = {
        {"/scans/out.png", ".TIF", "/scans/out.TIF"},   {"/scans/out.tif", ".TIF", "/scans/out.tif"},
        {"/scans/out.Tif", ".TIF", "/scans/out.Tif"},   {"/scans/out", ".TIF", "/scans/out.TIF"},
        {"/scans.d/out", ".TIF", "/scans.d/out.TIF"},   {"C:\\a.b\\out", ".TIF", "C:\\a.b\\out.TIF"},
        {"/scans/c.pdf", ".tif", "/scans/c.tif"},       {"/scans/out.tiff", ".TIF", "/scans/out.TIF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.result) << c.path;
}

TEST_F(RecognitionDialogsTest, BeginRecognitionHandsAHeaderAndThePagesInOrderAndCancelFreesThem)
{
    const std::string a = WriteTiff("a.tif", 3);
    CRecogList list;
    CRecognitionDlg dialog;
    dialog.SetRecogList(&list);
    dialog.OnInitDialog();
    dialog.AddFileToList(a);
    dialog.SetSelection({2});
    // Page 3 moves ahead of page 2, which gives the order 1, 3, 2 expected below.
    dialog.OnMoveUp();
    Control<QCheckBox>(dialog, CRecogOpt::kEndingsId)->setChecked(true);
    Control<QAbstractButton>(dialog, platform::kIdOk)->click();
    EXPECT_EQ(dialog.result(), platform::kIdOk);
    EXPECT_TRUE(app.GetSettingBool(514)) << "the options are stored";
    ASSERT_EQ(list.GetCount(), 4);
    // The entry in front of the pages is a group header: the file name without its extension, page
    // 0 and an empty group. The pages themselves start at index 1.
    const CRecogItem* header = list.GetAt(0);
    EXPECT_EQ(header->GetPath(), "a");
    EXPECT_EQ(header->GetPage(), 0);
    ASSERT_TRUE(header->IsGroup());
    EXPECT_TRUE(header->GetGroup()->IsEmpty());
    const int pages[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetAt(i + 1)->GetPath(), a);
        EXPECT_EQ(list.GetAt(i + 1)->GetPage(), pages[i]);
        EXPECT_FALSE(list.GetAt(i + 1)->IsGroup());
    }
    EXPECT_EQ(dialog.GetEntryCount(), 0) << "handed over";

    CRecogList untouched;
    CRecognitionDlg cancelled;
    cancelled.SetRecogList(&untouched);
    cancelled.OnInitDialog();
    cancelled.AddFileToList(a);
    // The first dialog stored this option as true, so finding it false afterwards proves that
    // Cancel wrote it.
    Control<QCheckBox>(cancelled, CRecogOpt::kEndingsId)->setChecked(false);
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), platform::kIdCancel);
    EXPECT_EQ(cancelled.GetEntryCount(), 0);
    EXPECT_TRUE(untouched.IsEmpty());
    EXPECT_FALSE(app.GetSettingBool(514)) << "Cancel stores the options too";
}

TEST_F(RecognitionDialogsTest, AddFilesRemembersTheFilterAndTheFolderAndThePreviewShowsOnePage)
{
    const std::string a = WriteTiff("a.tif", 2);
    const std::string b = WriteBmp("b.bmp", IMG_KIND_BILEVEL);
    app.SetSettingString(CRecognitionDlg::kFolderSetting, folder.string());
    // The setting counts filters from 1 while the file request counts from 0: the stored 2 opens
    // as index 1, and the chosen index 0 is stored as 1.
    app.SetSettingInt(CRecognitionDlg::kFilterSetting, 2);
    CRecognitionDlg dialog;
    dialog.OnInitDialog();
    ui.QueueFiles({a, b}, 0);
    dialog.OnAddFiles();
    const auto request = ui.Requests().back();
    EXPECT_EQ(request.kind, platform::ScriptedUi::RequestKind::OpenFiles);
    EXPECT_TRUE(request.multiple);
    EXPECT_EQ(request.file.filterIndex, 1);
    EXPECT_EQ(request.file.initialPath, folder.string());
    // Two pages from a.tif and one from b.bmp.
    EXPECT_EQ(dialog.GetEntryCount(), 3);
    EXPECT_EQ(app.GetSettingInt(CRecognitionDlg::kFilterSetting), 1);
    EXPECT_EQ(app.GetSettingString(CRecognitionDlg::kFolderSetting), folder.string()) << "several: the folder";
    ui.QueueFiles({b}, 1);
    dialog.OnAddFiles();
    EXPECT_EQ(app.GetSettingString(CRecognitionDlg::kFolderSetting), b) << "one: the file";

    // The options tab hides the thumbnail; on the Preview tab one selected entry shows its page.
    EXPECT_TRUE(dialog.GetPreview()->isHidden());
    // Tab 0 is the Preview tab; the dialog opens on the options tab, where the thumbnail is
    // hidden.
    Control<QTabBar>(dialog, CRecognitionDlg::kTabsId)->setCurrentIndex(0);
    EXPECT_FALSE(dialog.GetPreview()->isHidden());
    dialog.SetSelection({1});
    EXPECT_TRUE(dialog.GetPreview()->HasThumbnail());
    // With two entries selected there is no single page to show, so the thumbnail is dropped.
    dialog.SetSelection({0, 1});
    EXPECT_FALSE(dialog.GetPreview()->HasThumbnail());
}

}  // namespace
