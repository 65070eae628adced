// The page-image document: opening and saving its files, its pages, undo and redo, rotation, deskew, conversion
// to black and white, the tool settings and the commands' states.
#include <cmath>
#include <fstream>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QAbstractButton>

#include <tiffio.h>

#include "image/ImageInfoDlg.h"
#include "image/ImgOps.h"
#include "image/RotateDlg.h"
#include "image/ThresholdDlg.h"
#include "imageview/ImageDoc.h"
#include "platform/CommandTarget.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"
#include "tests/imageview/ImageFixture.h"
#include "tests/shell/DialogDriver.h"
#include "tests/support/CompressedBmp.h"

namespace {

using imagetest::Bilevel;
using imagetest::CountInk;
using imagetest::Grey;
using imagetest::Ink;
using imagetest::Paint;

// Drives whole documents through their public calls and command numbers, with the dialogs answered
// by a script. Pages are made in memory or written to the test's own folder, and the scripted
// interface records each request, so a test can check which message or file dialog came and in
// what order. The two writers here make files that the document's own save kinds do not cover: an
// LZW TIFF and a compressed BMP.
class ImageDocTest : public imagetest::ImageFolderTest {
protected:
    // A document holding the given pages (taken over).
    static void Fill(CImageDoc& doc, std::vector<ImgBitmapPtr> pages)
    {
        // AddPage empties each pointer it accepts. A failed ASSERT here leaves Fill alone, not the
        // test that called it, so the test would go on with fewer pages.
        for (ImgBitmapPtr& page : pages)
            ASSERT_TRUE(doc.AddPage(page));
    }

    // A TIFF file of `pages` bilevel pages compressed with LZW, written through libtiff.
    std::string WriteLzw(const std::string& name, int pages)
    {
        const std::string path = Path(name);
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function returns a string.
        EXPECT_NE(tif, nullptr);
        for (int p = 0; p < pages; ++p) {
            // The tags describe the page being built and must be set before its first scanline is
            // written. Eight rows per strip puts the whole page into one strip.
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // With MINISWHITE a set bit is black, so each row has ink in columns 0 to 3 and 12 to
            // 15.
            std::uint8_t row[2] = {0xF0, 0x0F};
            for (std::uint32_t y = 0; y < 8; ++y)
                TIFFWriteScanline(tif, row, y, 0);
            // Ends this page and starts an empty one, which is why every pass of the loop sets all
            // the tags again.
            TIFFWriteDirectory(tif);
        }
        TIFFClose(tif);
        return path;
    }

    // A BMP whose header states run-length compression.
    std::string WriteCompressedBmp(const std::string& name)
    {
        const std::string path = Path(name);
        testsupport::WriteCompressedBmp(path);
        return path;
    }
};

// Open --------------------------------------------------------------------------------------------------------

TEST_F(ImageDocTest, AFileOfFortyPagesOpensThirtyTwoWarnsAndSaveGoesThroughTheFileDialog)
{
    std::vector<ImgBitmapPtr> pages;
    std::vector<const ImgBitmap*> list;
    for (int i = 0; i < 40; ++i) {
        // Each page has its own width, so a width tells which page was loaded: page 31, the last
        // one kept, must be 47 pixels wide.
        pages.push_back(Bilevel(16 + i, 8));
        list.push_back(pages.back().get());
    }
    const std::string path = WritePages("forty.tif", list);
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The document holds at most kMaxPages pages; the other eight are dropped with one warning
    // that names the file and its real page count.
    EXPECT_EQ(doc.GetPageCount(), 32);
    EXPECT_EQ(ImgGetWidth(doc.GetPage(31)), 16 + 31);
    EXPECT_TRUE(doc.IsTruncated());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("forty.tif"), std::string::npos);
    EXPECT_NE(Messages()[0].find("40"), std::string::npos);

    // Save does not write the file without its last eight pages: it asks for a file first.
    doc.SetPathName(path);
    // The second argument is the chosen row of the file type list, counted from 0: 2 is Group 4.
    // The answer must be queued before the command, which asks for it while it runs.
    ui.QueueFiles({Path("first32.tif")}, 2);
    ASSERT_TRUE(doc.OnCommand(57603));
    ASSERT_EQ(ui.Requests().back().kind, platform::ScriptedUi::RequestKind::SaveFile);
    std::uint16_t format = 0;
    ImgShellPtr original(ImgLoadFile(path, &format));
    EXPECT_EQ(ImgShellGetCount(original.get()), 40) << "the opened file keeps its pages";
    ImgShellPtr saved(ImgLoadFile(Path("first32.tif"), &format));
    ASSERT_TRUE(saved);
    EXPECT_EQ(ImgShellGetCount(saved.get()), 32);
    // The document now stands for the new file, which holds all of its 32 pages, so a later save
    // has nothing to lose.
    EXPECT_FALSE(doc.IsTruncated());
}

TEST_F(ImageDocTest, AFileThatCannotBeShownIsRefusedWithTheMessageOfItsKindAndTheFileAsCaption)
{
    // An RGB bitmap is well formed but of a kind the document does not show; it gets the same
    // message as a file that is no picture at all. Only the compressed BMP has a message of its
    // own.
    ImgBitmapPtr colour(ImgNewEmpty());
    ASSERT_EQ(ImgAlloc(colour.get(), 4, 4, IMG_KIND_RGB), IMG_OK);
    const std::string colourPath = Path("colour.bmp");
    ASSERT_EQ(ImgWriteBmp(colourPath, colour.get()), 0);
    std::ofstream(Path("text.tif")) << "not a picture";
    struct Case {
        std::string path;
        unsigned message;
    };
    const Case cases[] = {{WriteCompressedBmp("rle.bmp"), 63057}, {colourPath, 63052}, {Path("text.tif"), 63052}};
    for (const Case& c : cases) {
        CImageDoc doc;
        // The requests pile up over the cases, so each case counts from where the last one ended
        // and expects exactly one more.
        const std::size_t before = ui.Requests().size();
        EXPECT_FALSE(doc.OnOpenDocument(c.path)) << c.path;
        EXPECT_EQ(doc.GetPageCount(), 0);
        ASSERT_EQ(ui.Requests().size(), before + 1) << c.path;
        EXPECT_EQ(ui.Requests().back().message.text, platform::LoadString(c.message)) << c.path;
        EXPECT_EQ(ui.Requests().back().message.caption, c.path);
        EXPECT_EQ(ui.Requests().back().message.icon, platform::Icon::Warning);
    }
}

TEST_F(ImageDocTest, SaveProposesAFileTypeForAKindThatCameFromLoading)
{
    struct Case {
        int pages;
        int proposedRow;  // 1 PackBits, 2 Group 4
    };
    // LZW can be read but is not among the offered file types, so the dialog has to propose
    // another: PackBits for the single page, Group 4 for the three pages.
    for (const Case c : {Case{1, 1}, Case{3, 2}}) {
        CImageDoc doc;
        const std::string path = WriteLzw("lzw" + std::to_string(c.pages) + ".tif", c.pages);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_EQ(doc.GetPageCount(), c.pages);
        EXPECT_EQ(doc.GetSaveKind(), static_cast<std::uint32_t>(COMPRESSION_LZW));
        doc.SetPathName(path);
        // No file is queued, so the dialog comes back as cancelled and DoSave returns false. The
        // request is still recorded and shows what was proposed.
        const std::size_t before = ui.Requests().size();
        EXPECT_FALSE(doc.DoSave(path, true)) << "cancelled";
        ASSERT_EQ(ui.Requests().size(), before + 1);
        EXPECT_EQ(ui.Requests().back().kind, platform::ScriptedUi::RequestKind::SaveFile);
        // Rows count from 0 in the filter string checked below: 0 is uncompressed, 1 PackBits, 2
        // Group 4 and 3 Bitmap.
        EXPECT_EQ(ui.Requests().back().file.filterIndex, c.proposedRow) << c.pages;
        EXPECT_EQ(ui.Requests().back().file.filter,
                  "Tiff Uncompressed (*.tif);;Tiff Packbits (*.tif);;Tiff CCITT G4 (*.tif);;Bitmap (*.bmp)");
    }
}

TEST_F(ImageDocTest, AKindThePagesCannotTakeIsSaidAndTheFileDialogComesAgain)
{
    struct Case {
        bool grey;
        int pages;
        std::uint32_t kind;
        unsigned message;
    };
    // Group 4 holds bilevel pages only, so a grey page cannot take it; a BMP holds one picture, so
    // two pages cannot take it.
    for (const Case c : {Case{true, 1, CImageDoc::kTiffG4, 63058}, Case{false, 2, CImageDoc::kBmp, 63059}}) {
        CImageDoc doc;
        for (int i = 0; i < c.pages; ++i) {
            ImgBitmapPtr page = c.grey ? Grey(8, 8) : Bilevel(8, 8);
            ASSERT_TRUE(doc.AddPage(page));
        }
        doc.SetSaveKind(c.kind);
        const std::string path = Path("kind.tif");
        const std::size_t before = ui.Requests().size();
        // The dialog proposes the same kind again: the message comes once more, then the user cancels.
        ui.QueueFiles({path}, c.kind == CImageDoc::kBmp ? 3 : 2);
        // One answer is queued but two dialogs come. The path given with the refused kind brings
        // message and dialog, the queued answer picks the same kind and brings both again, and the
        // second dialog finds no answer and counts as cancelled: four requests in all.
        EXPECT_FALSE(doc.DoSave(path, true));
        const auto requests = ui.Requests();
        ASSERT_EQ(requests.size(), before + 4);
        EXPECT_EQ(requests[before].message.text, platform::LoadString(c.message));
        EXPECT_EQ(requests[before + 1].kind, platform::ScriptedUi::RequestKind::SaveFile);
        EXPECT_EQ(requests[before + 2].message.text, platform::LoadString(c.message));
        EXPECT_EQ(requests[before + 3].kind, platform::ScriptedUi::RequestKind::SaveFile);
        // The kind is checked before anything is written, so a refusal leaves no file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ImageDocTest, TheSavedNameTakesTheExtensionOfTheChosenFileType)
{
    struct Case {
        const char* chosen;
        std::uint32_t kind;
        const char* saved;
    };
    // An extension that already fits is kept as typed, whatever its case. Only the part after the
    // last dot of the file name is replaced, so x.y.pdf becomes x.y.tif, and the dot in the folder
    // a.b is not taken for an extension.
    const Case cases[] = {
        {"/a/scan.tif", CImageDoc::kBmp, "/a/scan.bmp"},  {"/a/scan.BMP", CImageDoc::kBmp, "/a/scan.BMP"},
        {"/a.b/scan", CImageDoc::kTiffG4, "/a.b/scan.tif"}, {"/a/scan.TIF", CImageDoc::kTiffNone, "/a/scan.TIF"},
        {"/a/x.bmp", CImageDoc::kTiffPackBits, "/a/x.tif"}, {"/a/x.y.pdf", CImageDoc::kTiffG4, "/a/x.y.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageSaveName(c.chosen, c.kind), c.saved) << c.chosen;

    // Through the dialog: "scan.tif" chosen as Bitmap writes scan.bmp and the document takes its name.
    CImageDoc doc;
    ImgBitmapPtr page = Bilevel(8, 8);
    ASSERT_TRUE(doc.AddPage(page));
    // Row 3 is Bitmap, which disagrees with the typed .tif; the file type wins.
    ui.QueueFiles({Path("scan.tif")}, 3);
    ASSERT_TRUE(doc.DoSave("", true));
    EXPECT_TRUE(std::filesystem::exists(Path("scan.bmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("scan.tif")));
    // Path, save kind and modified flag change together once the file is written; the save after
    // this one then starts from the name that is really on disk.
    EXPECT_EQ(doc.GetPathName(), Path("scan.bmp"));
    EXPECT_EQ(doc.GetSaveKind(), CImageDoc::kBmp);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(settings.GetSettingString(268), folder.string()) << "the folder is kept for the next dialog";
}

TEST_F(ImageDocTest, AFailedSaveSaysSoAndKeepsTheDocumentModified)
{
    CImageDoc doc;
    ImgBitmapPtr page = Bilevel(8, 8);
    ASSERT_TRUE(doc.AddPage(page));
    doc.SetModifiedFlag();
    // One bilevel page fits Group 4, so the kind check passes and the missing folder alone makes
    // the save fail.
    doc.SetSaveKind(CImageDoc::kTiffG4);
    const std::string path = Path("missing-folder/page.tif");
    EXPECT_FALSE(doc.DoSave(path, true));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], platform::LoadString(24680));
    EXPECT_TRUE(doc.IsModified());
    // A failed save must not hand its path to the document, or the next save would take a file
    // that was never written for the document's own.
    EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(ImageDocTest, APdfIsConvertedBesideItselfOrIntoThePrivateCacheWhenItsFolderCannotBeWritten)
{
    // The extension is matched without regard to case and only the last one is replaced, so
    // x.y.PDF gives x.y.tif.
    EXPECT_EQ(PdfConversionTarget(Path("x.pdf")), Path("x.tif"));
    EXPECT_EQ(PdfConversionTarget(Path("x.y.PDF")), Path("x.y.tif"));
    const std::string elsewhere = PdfConversionTarget("/no-such-folder/score.pdf");
    EXPECT_EQ(std::filesystem::path(elsewhere).filename(), "score.tif");
    // Searching backwards from position 0 can match only at the start, so a result other than 0
    // means the path does not begin with the folder that cannot be written.
    EXPECT_NE(elsewhere.rfind("/no-such-folder/", 0), 0u);
    // The fallback folder must exist by the time the call returns, since the converter is to write
    // into it.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(elsewhere).parent_path()));
}

// Pages -------------------------------------------------------------------------------------------------------

TEST_F(ImageDocTest, AddPageAndSetPageKeepTheLimitOfThirtyTwoPages)
{
    CImageDoc doc;
    for (int i = 0; i < CImageDoc::kMaxPages; ++i) {
        ImgBitmapPtr page = Bilevel(8 + i, 8);
        ASSERT_TRUE(doc.AddPage(page));
        EXPECT_FALSE(page) << "taken over";
    }
    // A refused page must stay with the caller: the pointer is passed by reference and is emptied
    // only on success.
    ImgBitmapPtr extra = Bilevel(4, 4);
    EXPECT_FALSE(doc.AddPage(extra));
    EXPECT_TRUE(extra) << "the caller keeps a refused page";

    ImgBitmapPtr replacement = Bilevel(5, 5);
    // SetPage takes a plain pointer and stores a copy, so the same replacement can be used again
    // for the calls below.
    EXPECT_TRUE(doc.SetPage(3, replacement.get()));
    EXPECT_NE(doc.GetPage(3), replacement.get()) << "a copy";
    EXPECT_EQ(ImgGetWidth(doc.GetPage(3)), 5);
    // Index 32 equals the page count here, which would normally append, but the document is full.
    EXPECT_FALSE(doc.SetPage(32, replacement.get()));
    EXPECT_FALSE(doc.SetPage(-1, replacement.get()));
    // Adding and replacing pages leave the modified flag alone; a caller that wants the change to
    // count as unsaved must set it itself.
    EXPECT_FALSE(doc.IsModified());

    CImageDoc small;
    ImgBitmapPtr first = Bilevel(4, 4);
    ASSERT_TRUE(small.AddPage(first));
    EXPECT_FALSE(small.SetPage(2, replacement.get())) << "beyond the end";
    // An index below the count replaces, an index equal to the count appends, and a larger one is
    // refused because it would leave a gap.
    EXPECT_TRUE(small.SetPage(1, replacement.get())) << "appended at the count";
    EXPECT_EQ(small.GetPageCount(), 2);
    EXPECT_EQ(small.GetPage(2), nullptr);
}

TEST_F(ImageDocTest, APageChangeFreesUndoAndRedoKeepsTheFloatingSelectionAndMakesAGreyPageOpaque)
{
    CImageDoc doc;
    ImgBitmapPtr second = Bilevel(40, 40);
    // The mark lies wholly within the area lifted below, so the floating selection must carry all
    // of its 10 x 10 = 100 ink pixels.
    Paint(second.get(), QRect(5, 5, 10, 10));
    std::vector<ImgBitmapPtr> pages;
    pages.push_back(Bilevel(40, 40));
    pages.push_back(std::move(second));
    pages.push_back(Grey(40, 40));
    Fill(doc, std::move(pages));
    // The middle page gives room to move both ways: 32808 goes to the next page and 32807 to the
    // previous one.
    ASSERT_TRUE(doc.SetCurrentPage(1));
    doc.SetSelectionMode(CImageDoc::kTransparent);
    ASSERT_TRUE(doc.LiftSelection(0, 0, 20, 20));
    EXPECT_TRUE(doc.HasUndo());
    ASSERT_NE(doc.GetFloating(), nullptr);

    // Hides the fixture's scripted interface of the same name for the rest of this test.
    platform::CmdUI ui;
    ASSERT_TRUE(doc.OnUpdateCommand(32808, ui));
    EXPECT_TRUE(ui.enabled);
    ASSERT_TRUE(doc.OnCommand(32808));
    EXPECT_EQ(doc.GetCurrentPage(), 2);
    EXPECT_FALSE(doc.HasUndo());
    EXPECT_FALSE(doc.HasRedo());
    ASSERT_NE(doc.GetFloating(), nullptr) << "carried to the next page";
    EXPECT_EQ(CountInk(doc.GetFloating()), 100);
    // Transparent mode was set on a bilevel page; arriving at the grey page turns it back to
    // opaque.
    EXPECT_EQ(doc.GetSelectionMode(), CImageDoc::kOpaque);
    doc.OnUpdateCommand(32808, ui);
    EXPECT_FALSE(ui.enabled) << "no page after the last";
    ASSERT_TRUE(doc.OnCommand(32807));
    EXPECT_EQ(doc.GetCurrentPage(), 1);
}

TEST_F(ImageDocTest, UndoAndRedoTakeOneStepEachAndANewChangeEndsTheRedo)
{
    CImageDoc doc;
    ImgBitmapPtr page = Bilevel(16, 4);
    Paint(page.get(), QRect(0, 0, 4, 4));
    ASSERT_TRUE(doc.AddPage(page));
    // The page has 16 x 4 = 64 pixels, 16 of them ink, so an inverted page must count 48. The
    // unequal halves make each inversion visible in the count.
    const int ink = CountInk(doc.GetCurrentImage());
    ASSERT_TRUE(doc.OnCommand(32771));  // Invert
    EXPECT_EQ(CountInk(doc.GetCurrentImage()), 64 - ink);
    EXPECT_TRUE(doc.IsModified());
    // Cleared so that the check after the undo can only pass if the undo itself sets the flag; the
    // same is done before the redo.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.OnCommand(57643));
    EXPECT_EQ(CountInk(doc.GetCurrentImage()), ink);
    EXPECT_TRUE(doc.IsModified()) << "undo changes the page from what was saved";
    EXPECT_FALSE(doc.HasUndo());
    EXPECT_TRUE(doc.HasRedo());
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.OnCommand(57644));
    EXPECT_EQ(CountInk(doc.GetCurrentImage()), 64 - ink);
    EXPECT_TRUE(doc.IsModified());
    // This undo leaves a redo step waiting, so that the Invert after it has something to drop.
    ASSERT_TRUE(doc.OnCommand(57643));
    ASSERT_TRUE(doc.HasRedo());
    ASSERT_TRUE(doc.OnCommand(32771));
    EXPECT_FALSE(doc.HasRedo()) << "a new change drops the redo step";
    EXPECT_TRUE(doc.HasUndo());
}

TEST_F(ImageDocTest, ALonePageStaysAndDeletingTheLastOfThreeMakesTheFirstCurrent)
{
    CImageDoc doc;
    ImgBitmapPtr only = Bilevel(8, 8);
    ASSERT_TRUE(doc.AddPage(only));
    platform::CmdUI ui;
    // Command 365 deletes the current page. It is disabled for a single page, and the direct call
    // refuses too, so a document with pages never loses its last one this way.
    doc.OnUpdateCommand(365, ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(doc.DeleteCurrentPage());
    EXPECT_EQ(doc.GetPageCount(), 1);

    CImageDoc three;
    std::vector<ImgBitmapPtr> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(Bilevel(10 + i, 8));
    Fill(three, std::move(pages));
    ASSERT_TRUE(three.SetCurrentPage(2));
    // Gives the page an undo step before it is deleted; kept any longer, that step could put the
    // deleted page's image into another page.
    ASSERT_TRUE(three.OnCommand(32771));
    ASSERT_TRUE(three.HasUndo());
    ASSERT_TRUE(three.OnCommand(365));
    EXPECT_EQ(three.GetPageCount(), 2);
    // Index 2 no longer exists after the deletion, and the document goes to the first page, not to
    // the new last one.
    EXPECT_EQ(three.GetCurrentPage(), 0);
    EXPECT_EQ(ImgGetWidth(three.GetCurrentImage()), 10);
    EXPECT_FALSE(three.HasUndo()) << "the undo image was the deleted page's";
    EXPECT_TRUE(three.IsModified());

    // A middle page: the later pages move down and the current index stays.
    ASSERT_TRUE(three.SetCurrentPage(1));
    // The widths are now 10 and 11 with index 1 current. Adding 20 and deleting index 1 leaves 10
    // and 20, so the same index shows the page 20 wide.
    ImgBitmapPtr fourth = Bilevel(20, 8);
    ASSERT_TRUE(three.AddPage(fourth));
    ASSERT_TRUE(three.DeleteCurrentPage());
    EXPECT_EQ(three.GetCurrentPage(), 1);
    EXPECT_EQ(ImgGetWidth(three.GetCurrentImage()), 20);
}

// Rotation and deskew -----------------------------------------------------------------------------------------

TEST_F(ImageDocTest, QuarterTurnsExpandSwapTheResolutionsAndTurnBothKindsTheSameWay)
{
    for (const bool grey : {false, true}) {
        for (const unsigned command : {142u, 143u}) {
            CImageDoc doc;
            ImgBitmapPtr page = grey ? Grey(60, 40) : Bilevel(60, 40);
            // Unequal resolutions make the swap visible: what was 300 across and 200 down must
            // become 200 across and 300 down.
            ImgSetXDpi(page.get(), 300);
            ImgSetYDpi(page.get(), 200);
            Paint(page.get(), QRect(0, 0, 6, 4));  // a mark at the top-left corner
            ASSERT_TRUE(doc.AddPage(page));
            // Set so that the check at the end can tell a reset tool from one that was never
            // changed.
            doc.SetTool(CImageDoc::kToolZoom);
            ASSERT_TRUE(doc.OnCommand(command));
            const ImgBitmap* turned = doc.GetCurrentImage();
            EXPECT_EQ(ImgGetWidth(turned), 40) << grey << command;
            EXPECT_EQ(ImgGetHeight(turned), 60);
            EXPECT_EQ(ImgGetXDpi(turned), 200);
            EXPECT_EQ(ImgGetYDpi(turned), 300);
            EXPECT_EQ(ImgGetKind(turned), grey ? IMG_KIND_GREY : IMG_KIND_BILEVEL);
            // Left turns counter-clockwise: the top-left corner goes to the bottom-left; Right to the top-right.
            const bool left = command == 142;
            // The 6 x 4 mark becomes 4 x 6. On the turned page, 40 wide and 60 high, it starts at
            // row 60 - 6 = 54 after a left turn and at column 40 - 4 = 36 after a right turn.
            const QRect corner = left ? QRect(0, 54, 4, 6) : QRect(36, 0, 4, 6);
            EXPECT_EQ(CountInk(turned, corner), 24) << (grey ? "grey " : "bilevel ") << command;
            // The same 24 pixels over the whole page: the turn added no ink outside the mark, for
            // example along the edges.
            EXPECT_EQ(CountInk(turned), 24);
            EXPECT_EQ(doc.GetTool(), CImageDoc::kToolBrush) << "the zoom tool is reset";
            EXPECT_TRUE(doc.HasUndo());
        }
    }
}

// Serves the next rotation dialog with an angle and a mode button.
void ServeRotate(const QString& angle, int modeButton)
{
    // Must be called before the command that opens the dialog: the modal dialog holds the caller
    // until it closes, so the answer has to be waiting already. The values are captured by copy
    // because this function has returned by the time they are used.
    testsupport::WhenReady([] { return dynamic_cast<CRotateDlg*>(QApplication::activeModalWidget()) != nullptr; },
                           [=] {
                               auto* dialog = dynamic_cast<CRotateDlg*>(QApplication::activeModalWidget());
                               platform::FindControl<QLineEdit>(dialog, CRotateDlg::kAngleId)->setText(angle);
                               platform::FindControl<QAbstractButton>(dialog, modeButton)->click();
                               platform::FindControl<QAbstractButton>(dialog, platform::kIdOk)->click();
                           });
}

TEST_F(ImageDocTest, RotateAnyTruncatesToWholeDegreesAndClipKeepsTheSizeOfAGreyPage)
{
    CImageDoc doc;
    ImgBitmapPtr page = Grey(80, 50, 200);
    ASSERT_TRUE(doc.AddPage(page));
    // Truncation makes 0.9 a turn of 0 degrees, which is left out altogether, without an undo
    // step; rounding would have turned the page by 1 degree.
    ServeRotate("0.9", CRotateDlg::kExpandId);
    ASSERT_TRUE(doc.OnCommand(141));
    EXPECT_FALSE(doc.HasUndo()) << "nothing happened";
    EXPECT_FALSE(doc.IsModified());

    ServeRotate("45", CRotateDlg::kClipId);
    ASSERT_TRUE(doc.OnCommand(141));
    EXPECT_EQ(ImgGetWidth(doc.GetCurrentImage()), 80);
    EXPECT_EQ(ImgGetHeight(doc.GetCurrentImage()), 50);
    EXPECT_TRUE(doc.HasUndo());

    ServeRotate("45", CRotateDlg::kExpandId);
    ASSERT_TRUE(doc.OnCommand(141));
    // At 45 degrees an 80 x 50 page spans about (80 + 50) x 0.707 = 92 columns, so expanding must
    // make it wider.
    EXPECT_GT(ImgGetWidth(doc.GetCurrentImage()), 80);
}

// The slope of the ink in a page: the mean row of the ink in a band of columns at the left and at the right.
double InkSlope(const ImgBitmap* page, int x0, int x1, int band)
{
    // Averages the row numbers of all ink pixels in one band of columns. A band without ink gives
    // -1, which is no valid row.
    auto meanRow = [&](int from) {
        double sum = 0;
        int count = 0;
        for (int x = from; x < from + band; ++x)
            for (int y = 0; y < ImgGetHeight(page); ++y)
                if (Ink(page, x, y)) {
                    sum += y;
                    ++count;
                }
        return count ? sum / count : -1.0;
    };
    // Both means belong to the same place within their bands, so the run is the distance between
    // the band starts. For 300, 2100 and 20 that is 2080 - 300 = 1780 columns; a line falling 1 in
    // 10 drops 178 rows, which gives 0.1.
    return (meanRow(x1 - band) - meanRow(x0)) / (x1 - band - x0);
}

TEST_F(ImageDocTest, ADeskewLineLevelsTheLineItFollows)
{
    for (const bool grey : {false, true}) {
        CImageDoc doc;
        // The long page makes the measurement fine enough: an error of 0.1 degree is about 3 rows
        // over the 1780 columns measured.
        ImgBitmapPtr page = grey ? Grey(2400, 700) : Bilevel(2400, 700);
        // A line 3 pixels thick, falling 1 pixel every 10 to the right, as the line drawn from (0, 0) to (100, 10).
        for (int x = 100; x < 2300; ++x)
            Paint(page.get(), QRect(x, 240 + (x - 100) / 10, 1, 3));
        ASSERT_TRUE(doc.AddPage(page));
        ASSERT_NEAR(InkSlope(doc.GetCurrentImage(), 300, 2100, 20), 0.1, 0.01);
        // Only the direction of the followed line counts: it runs nowhere near the drawn one but
        // has the same slope of 0.1, about 5.7 degrees.
        ASSERT_TRUE(doc.DeskewAlongLine(0, 0, 100, 10)) << grey;
        EXPECT_EQ(ImgGetWidth(doc.GetCurrentImage()), 2400);
        const double slope = InkSlope(doc.GetCurrentImage(), 300, 2100, 20);
        EXPECT_LT(std::abs(std::atan(slope) * 180 / M_PI), 0.1) << (grey ? "grey " : "bilevel ") << slope;
        EXPECT_TRUE(doc.HasUndo());
    }
    CImageDoc doc;
    ImgBitmapPtr page = Bilevel(20, 20);
    ASSERT_TRUE(doc.AddPage(page));
    EXPECT_FALSE(doc.DeskewAlongLine(5, 0, 5, 10)) << "a vertical line turns nothing";
    EXPECT_FALSE(doc.HasUndo());
}

// Black and white ------------------------------------------------------------------------------------------------

// Serves the next threshold dialog with a slider value and a button; `during` runs first, while it is open.
void ServeThreshold(int slider, int button, std::function<void()> during = {})
{
    // Like the rotation helper, to be called before the command that opens the dialog.
    testsupport::WhenReady(
        [] {
            auto* dialog = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        },
        [=] {
            // Runs with the dialog still open, so it can look at the page behind it or arm the
            // answer for the dialog that follows this one.
            if (during)
                during();
            auto* dialog = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget());
            platform::FindControl<QSlider>(dialog, CThresholdDlg::kSliderId)->setValue(slider);
            if (button == platform::kIdCancel)
                dialog->reject();
            else
                platform::FindControl<QAbstractButton>(dialog, button)->click();
        });
}

TEST_F(ImageDocTest, ConvertToBlackAndWhitePreviewsCancelsAndReplaces)
{
    CImageDoc doc;
    ImgBitmapPtr page = Grey(64, 4);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y)
            ImgGetRow(page.get(), y)[x] = static_cast<std::uint8_t>(x * 4);  // dark at the left
    // Taken before AddPage empties the pointer, so that the test can later check for the very same
    // image and not just an equal one.
    const ImgBitmap* source = page.get();
    ASSERT_TRUE(doc.AddPage(page));
    platform::CmdUI ui;
    doc.OnUpdateCommand(34107, ui);
    EXPECT_TRUE(ui.enabled);

    int previewKind = -1;
    int previewInk = -1;
    // Two answers, one inside the other: the first dialog is answered with Preview, and while it
    // is open the second answer is armed. When the dialog opens again, the inner one records the
    // page as previewed and then cancels.
    ServeThreshold(100, CThresholdDlg::kPreviewId, [&] { ServeThreshold(100, platform::kIdCancel, [&] {
                                                             previewKind = ImgGetKind(doc.GetCurrentImage());
                                                             previewInk = CountInk(doc.GetCurrentImage());
                                                         }); });
    // The command counts as handled even though the user cancelled; whether anything changed shows
    // only in the page and its undo step.
    ASSERT_TRUE(doc.OnCommand(34107));
    EXPECT_EQ(previewKind, IMG_KIND_BILEVEL) << "the preview stands in the page while the dialog is open again";
    // Column x has the value 4x, so at threshold 100 columns 0 to 24 are ink: 25 columns of 4
    // rows. Column 25 is exactly 100 and stays paper.
    EXPECT_EQ(previewInk, 25 * 4);
    EXPECT_EQ(doc.GetCurrentImage(), source) << "Cancel puts the source back";
    EXPECT_FALSE(doc.HasUndo());

    // The same threshold confirmed with OK must give the same ink as the preview, now as a change
    // that can be undone.
    ServeThreshold(100, platform::kIdOk);
    ASSERT_TRUE(doc.OnCommand(34107));
    EXPECT_EQ(ImgGetKind(doc.GetCurrentImage()), IMG_KIND_BILEVEL);
    EXPECT_EQ(CountInk(doc.GetCurrentImage()), 25 * 4);
    EXPECT_TRUE(doc.HasUndo());
    EXPECT_TRUE(doc.IsModified());
    doc.OnUpdateCommand(34107, ui);
    EXPECT_FALSE(ui.enabled) << "a bilevel page has nothing to convert";
}

TEST_F(ImageDocTest, ImageInformationShowsAThresholdedCopyWithTheDepthOfTheGreyPage)
{
    CImageDoc doc;
    ImgBitmapPtr page = Grey(30, 20, 90);
    ASSERT_TRUE(doc.AddPage(page));
    doc.SetPathName(Path("grey.tif"));
    QString bits;
    QString pageText;
    // Capturing by reference works here because the command returns only after the dialog has
    // closed, while the locals are still alive.
    testsupport::WhenReady([] { return dynamic_cast<CImageInfoDlg*>(QApplication::activeModalWidget()) != nullptr; },
                           [&] {
                               auto* dialog = dynamic_cast<CImageInfoDlg*>(QApplication::activeModalWidget());
                               bits = platform::FindControl<QLabel>(dialog, CImageInfoDlg::kBitsId)->text();
                               pageText = platform::FindControl<QLabel>(dialog, CImageInfoDlg::kPageId)->text();
                               dialog->reject();
                           });
    ASSERT_TRUE(doc.OnCommand(32815));
    EXPECT_EQ(bits.trimmed(), "8");
    // The dialog counts pages from 1, while the document's index starts at 0.
    EXPECT_EQ(pageText.trimmed(), "1");
    EXPECT_EQ(ImgGetKind(doc.GetCurrentImage()), IMG_KIND_GREY) << "the page itself is unchanged";
}

// Tools and commands ----------------------------------------------------------------------------------------------

TEST_F(ImageDocTest, TheToolsOfTheLastDocumentClosedAreTheNextOnes)
{
    {
        // The inner scope destroys this document before the settings are read below and before the
        // next document takes its tools from them.
        CImageDoc doc;
        EXPECT_EQ(doc.GetTool(), CImageDoc::kToolSelect) << "the defaults";
        EXPECT_EQ(doc.GetLineWidth(), 1);
        EXPECT_EQ(doc.GetPenColor(), 0u);
        EXPECT_EQ(doc.GetSelectionMode(), CImageDoc::kOpaque);
        // Four commands for four settings: 372 picks the line tool, 956 a width, and the last two
        // together give the white pen and the transparent selection. Each differs from its
        // default, so a value that was not saved would show.
        doc.OnCommand(372);
        doc.OnCommand(956);  // the seventh width
        doc.OnCommand(32802);
        doc.OnCommand(32797);
        EXPECT_EQ(doc.GetLineWidth(), 10);
    }
    EXPECT_EQ(settings.GetSettingInt(194), CImageDoc::kToolLine);
    EXPECT_EQ(settings.GetSettingInt(195), 10);
    // The selection mode is stored as a colour, like the pen, under a setting of its own.
    EXPECT_EQ(settings.GetSettingColor(196), CImageDoc::kTransparent);
    EXPECT_EQ(settings.GetSettingColor(197), CImageDoc::kWhite);
    CImageDoc next;
    EXPECT_EQ(next.GetTool(), CImageDoc::kToolLine);
    EXPECT_EQ(next.GetLineWidth(), 10);
    EXPECT_EQ(next.GetPenColor(), CImageDoc::kWhite);
    EXPECT_EQ(next.GetSelectionMode(), CImageDoc::kTransparent);
}

TEST_F(ImageDocTest, CommandStatesFollowThePageAndTheTools)
{
    CImageDoc doc;
    std::vector<ImgBitmapPtr> pages;
    pages.push_back(Bilevel(8, 8));
    pages.push_back(Grey(8, 8));
    Fill(doc, std::move(pages));
    struct Case {
        unsigned id;
        bool enabledOnBilevel;
        bool enabledOnGrey;
    };
    // Conversion to black and white is the one command here that needs a grey page; the first two
    // need a bilevel one, and the others work on both.
    const Case cases[] = {{32797, true, false}, {32801, true, false}, {34107, false, true},
                          {32771, true, true},  {142, true, true},    {365, true, true}};
    for (const Case& c : cases) {
        for (int pageIndex : {0, 1}) {
            ASSERT_TRUE(doc.SetCurrentPage(pageIndex));
            // A fresh state for each check, so that no result is left over from the command
            // before.
            platform::CmdUI ui;
            ASSERT_TRUE(doc.OnUpdateCommand(c.id, ui)) << c.id;
            EXPECT_EQ(ui.enabled, pageIndex == 0 ? c.enabledOnBilevel : c.enabledOnGrey) << c.id << " " << pageIndex;
        }
    }
    // The tools' radio marks; Invert resets a deskew tool to the selection and a zoom tool to the brush.
    ASSERT_TRUE(doc.SetCurrentPage(0));
    // 374 is the deskew tool, 375 the zoom tool and 372 the line tool, which Invert leaves as it
    // is.
    for (const auto& [tool, after] : {std::pair{374u, CImageDoc::kToolSelect}, std::pair{375u, CImageDoc::kToolBrush},
                                      std::pair{372u, CImageDoc::kToolLine}}) {
        doc.OnCommand(tool);
        platform::CmdUI ui;
        doc.OnUpdateCommand(tool, ui);
        EXPECT_EQ(ui.checked, 1) << tool;
        doc.OnCommand(32771);
        EXPECT_EQ(doc.GetTool(), after) << tool;
    }
    // A floating selection holds the page still.
    ASSERT_TRUE(doc.LiftSelection(0, 0, 4, 4));
    // While a selection floats, Invert is disabled, although the same page allowed it in the table
    // above.
    platform::CmdUI ui;
    doc.OnUpdateCommand(32771, ui);
    EXPECT_FALSE(ui.enabled);
}

TEST_F(ImageDocTest, TheLineWidthListShowsAKnownWidthAtItsItemAndAnyOtherAtTheFirst)
{
    CImageDoc doc;
    struct Case {
        int width;
        int item;
    };
    // Widths 1, 7 and 50 are in the list, at items 0, 5 and 10. Widths 6 and 0 are not and fall
    // back to item 0, so that item alone does not prove the width is 1.
    for (const Case c : {Case{1, 0}, Case{7, 5}, Case{50, 10}, Case{6, 0}, Case{0, 0}}) {
        doc.SetLineWidth(c.width);
        EXPECT_EQ(doc.GetLineWidthItem(), c.item) << c.width;
    }
    // The commands 950 to 960 stand for the eleven items in order, so the item is the command
    // number less 950.
    for (int item = 0; item < 11; ++item) {
        doc.OnCommand(950u + static_cast<unsigned>(item));
        EXPECT_EQ(doc.GetLineWidth(), CImageDoc::kLineWidths[static_cast<std::size_t>(item)]);
    }
}

TEST_F(ImageDocTest, ScannedPagesAreTurnedIntoFilePolarity)
{
    CImageDoc doc;
    // A scanned page arrives with the paper as set bits (the scanner's polarity).
    ImgBitmapPtr scanned = Bilevel(32, 16);
    // All 512 pixels are set as paper, then a 4 x 4 mark is cleared as ink. Turned over, only
    // those 16 are set; left as scanned, the page would count 496.
    Paint(scanned.get(), QRect(0, 0, 32, 16));
    Paint(scanned.get(), QRect(2, 2, 4, 4), false);
    ASSERT_TRUE(doc.AddPage(scanned));
    ASSERT_TRUE(doc.RefreshPagesFromView());
    EXPECT_EQ(CountInk(doc.GetCurrentImage()), 16) << "only the mark is ink";
    EXPECT_TRUE(Ink(doc.GetCurrentImage(), 3, 3));
    EXPECT_EQ(ImgGetXDpi(doc.GetCurrentImage()), 300);
}

}  // namespace
