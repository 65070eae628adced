// The image view: zoom, scrolling and read-outs, the tools and their floating selection, the clipboard between
// documents, the line-width pop-up, printing and "Save as PDF".
#include <fstream>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "image/ImgOps.h"
#include "imageview/ImageDoc.h"
#include "imageview/ImageView.h"
#include "platform/CommandTarget.h"
#include "tests/imageview/ImageFixture.h"

namespace {

using imagetest::Bilevel;
using imagetest::CountInk;
using imagetest::Grey;
using imagetest::Ink;
using imagetest::Paint;

// Drives a CImageView over a real CImageDoc: mouse and key input goes straight to the view's
// handlers, commands go in by number, and results are read from the document's page, its floating
// selection, the view's outline and the pane texts. Pages are added first, then Show builds the
// view over them. Points are in scrolled content coordinates, so a test that has scrolled adds the
// scroll origin. The inside of an outline is one pixel smaller on each side, and the cut, crop and
// copy sizes rest on that.
class ImageViewTest : public imagetest::ImageFolderTest {
protected:
    void SetUp() override
    {
        ImageFolderTest::SetUp();
        doc = std::make_unique<CImageDoc>();
    }
    void TearDown() override
    {
        // The view was built on a plain pointer to the document, so it goes first and the document
        // outlives it.
        view.reset();
        doc.reset();
        // The tracker is set on the class, not on one view. A callable left behind would hold
        // references to locals of a finished test and would answer the pop-ups of later ones.
        CImageView::SetPopupTracker(nullptr);
        ImageFolderTest::TearDown();
    }

    // The view over the document's pages, 400 x 300 pixels, at a zoom step.
    CImageView& Show(int zoomIndex = CImageView::kStartZoomIndex)
    {
        view = std::make_unique<CImageView>(doc.get());
        view->resize(400, 300);
        view->show();
        view->OnUpdate();
        if (zoomIndex != CImageView::kStartZoomIndex)
            view->SetZoomIndex(zoomIndex);
        return *view;
    }

    // ASSERT_TRUE in a helper leaves only the helper: a failed add is reported, but the calling
    // test runs on.
    void AddPage(ImgBitmapPtr page) { ASSERT_TRUE(doc->AddPage(page)); }

    // A left drag in view coordinates with the left button.
    void Drag(QPoint from, QPoint to)
    {
        // The press decides what the drag does. With the selection tool it starts a new outline,
        // or takes hold of the content when the point lies inside an existing one. The halfway
        // move makes the view handle more than one move.
        view->OnLButtonDown(from);
        view->OnMouseMoveAt((from + to) / 2, true, false);
        view->OnMouseMoveAt(to, true, false);
        view->OnLButtonUp(to);
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    std::unique_ptr<CImageDoc> doc;
    std::unique_ptr<CImageView> view;
};

constexpr int k100 = 9;  // zoom index of 100 %
constexpr int k50 = 8;

// Zoom, scrolling and read-outs ----------------------------------------------------------------------------------

TEST_F(ImageViewTest, ANewViewShowsThirdSizeAndTheKeypadStepsToTheLimits)
{
    for (int i = 0; i < 3; ++i)
        AddPage(Bilevel(2480, 3508));
    ASSERT_TRUE(doc->SetCurrentPage(1));
    CImageView& v = Show();
    EXPECT_EQ(v.GetZoomPercent(), 33);
    EXPECT_EQ(v.GetPaneText(16), "33%");
    EXPECT_EQ(v.GetPaneText(22), " Page 2 / 3");
    EXPECT_EQ(v.GetPaneText(18), "2480x3508");
    // The size follows the whole percentage, rounded down: 2480 * 33 / 100 is 818.4 and 3508 * 33
    // / 100 is 1157.64. An exact third would be 826 pixels wide.
    EXPECT_EQ(v.GetPageBitmap().size(), QSize(818, 1157));
    for (int press = 0; press < 4; ++press)
        Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(v.GetZoomPercent(), 400);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(v.GetZoomPercent(), 400) << "no step beyond 400 %";
    Key(Qt::Key_Plus);
    EXPECT_EQ(v.GetZoomPercent(), 400) << "the main keyboard's plus is no zoom key";
    v.SetZoomIndex(0);
    EXPECT_EQ(v.GetPaneText(16), "8%");
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(v.GetZoomPercent(), 8);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(v.GetZoomPercent(), 10);

    // The zoom commands and their radio marks.
    ASSERT_TRUE(v.OnCommand(40279));
    EXPECT_EQ(v.GetZoomPercent(), 100);
    platform::CmdUI ui;
    ASSERT_TRUE(v.OnUpdateCommand(40279, ui));
    EXPECT_EQ(ui.checked, 1);
    // The same ui object is used again and still holds 1, so the handler has to write 0 and not
    // just leave the mark alone.
    ASSERT_TRUE(v.OnUpdateCommand(40277, ui));
    EXPECT_EQ(ui.checked, 0);
}

TEST_F(ImageViewTest, ArrowsScrollALineAndWithShiftAPage)
{
    AddPage(Bilevel(2000, 3000));
    CImageView& v = Show(k100);
    const QPoint start = v.GetScrollOrigin();
    Key(Qt::Key_Down);
    EXPECT_EQ(v.GetScrollOrigin().y() - start.y(), CImageView::kLineStep);
    Key(Qt::Key_Right);
    EXPECT_EQ(v.GetScrollOrigin().x() - start.x(), CImageView::kLineStep);
    const int before = v.GetScrollOrigin().y();
    Key(Qt::Key_Down, Qt::ShiftModifier);
    const int page = v.GetScrollOrigin().y() - before;
    // The exact page step is left open: more than five line steps, but no more than the visible
    // height, so that no rows are skipped.
    EXPECT_GT(page, CImageView::kLineStep * 5);
    EXPECT_LE(page, v.viewport()->height());
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(v.GetScrollOrigin().y(), before);
    Key(Qt::Key_Left);
    EXPECT_EQ(v.GetScrollOrigin().x(), start.x());
}

TEST_F(ImageViewTest, ADragNearAnEdgeScrollsTenPixelsTowardIt)
{
    AddPage(Bilevel(2000, 2000));
    CImageView& v = Show(k100);
    v.ScrollToPosition(100, 100);
    const QPoint origin = v.GetScrollOrigin();
    v.OnLButtonDown(origin + QPoint(50, 50));
    v.OnMouseMoveAt(origin + QPoint(v.viewport()->width() - 3, 50), true, false);
    EXPECT_EQ(v.GetScrollOrigin(), origin + QPoint(10, 0));
    // The point is taken from the new origin and lies near both the left and the top edge, so both
    // axes step back: x from +10 to 0, y from 0 to -10.
    v.OnMouseMoveAt(v.GetScrollOrigin() + QPoint(3, 3), true, false);
    EXPECT_EQ(v.GetScrollOrigin(), origin + QPoint(0, -10));
    v.OnLButtonUp(v.GetScrollOrigin() + QPoint(3, 3));
}

// The selection tool ---------------------------------------------------------------------------------------------

TEST_F(ImageViewTest, ALeftDragMovesTheSelectionAClickOutsideDropsItAndUndoRestoresThePage)
{
    ImgBitmapPtr page = Bilevel(400, 400);
    Paint(page.get(), QRect(100, 100, 40, 40));
    AddPage(std::move(page));
    CImageView& v = Show(k100);
    Drag({90, 90}, {150, 150});
    // The outline is as large as the drag, 150 - 90 = 60. Its inside runs from 91 to 148 and holds
    // the whole square, 100 to 139. Drawing the outline lifts nothing yet.
    EXPECT_EQ(v.GetTracker().Normalized(), QRect(90, 90, 60, 60));
    EXPECT_TRUE(v.GetFloatingBitmap().isNull());

    Drag({120, 120}, {220, 220});  // inside: the content moves
    ASSERT_NE(doc->GetFloating(), nullptr);
    EXPECT_EQ(CountInk(doc->GetFloating()), 1600);
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 0) << "white is left behind";
    EXPECT_FALSE(v.GetFloatingBitmap().isNull());
    EXPECT_EQ(v.GetTracker().Normalized(), QRect(190, 190, 60, 60));

    // A press outside the outline drops the selection, so the point must be clear of the moved
    // outline, which covers 190 to 249.
    v.OnLButtonDown({10, 10});
    v.OnLButtonUp({10, 10});
    EXPECT_EQ(doc->GetFloating(), nullptr);
    EXPECT_EQ(CountInk(doc->GetCurrentImage(), QRect(200, 200, 40, 40)), 1600);
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 1600);
    EXPECT_TRUE(doc->IsModified());

    // Command 57643 is undo. One step takes back lift, move and drop together, so the state to
    // return to is the one before white was left behind.
    ASSERT_TRUE(doc->OnCommand(57643));
    EXPECT_EQ(CountInk(doc->GetCurrentImage(), QRect(100, 100, 40, 40)), 1600) << "the page before the lift";
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 1600);
}

TEST_F(ImageViewTest, ARightDragCopiesTheSelection)
{
    ImgBitmapPtr page = Bilevel(400, 400);
    Paint(page.get(), QRect(100, 100, 40, 40));
    AddPage(std::move(page));
    CImageView& v = Show(k100);
    Drag({90, 90}, {150, 150});
    v.OnRButtonDown({120, 120});
    v.OnMouseMoveAt({220, 220}, false, true);
    v.OnRButtonUp({220, 220});
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 1600) << "the source stays";
    // The pane that gave the page size in the first test now gives the distance moved, 220 - 120
    // on each axis.
    EXPECT_EQ(v.GetPaneText(18), "100x100") << "the offset from where it was lifted";
    v.OnLButtonDown({10, 10});
    v.OnLButtonUp({10, 10});
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 3200);
}

TEST_F(ImageViewTest, ATransparentDropHalfOffThePageKeepsThePartOnItAndThePagesInk)
{
    for (const bool transparent : {true, false}) {
        doc = std::make_unique<CImageDoc>();
        ImgBitmapPtr page = Bilevel(300, 300);
        Paint(page.get(), QRect(100, 100, 40, 40));
        Paint(page.get(), QRect(42, 42, 5, 5));  // ink that the selection's white part comes over
        AddPage(std::move(page));
        CImageView& v = Show(k100);
        doc->OnCommand(transparent ? 32797 : 32801);
        Drag({90, 90}, {150, 150});
        Drag({120, 120}, {20, 20});  // the selection's inside now starts at (-9, -9)
        v.OnLButtonDown({280, 280});
        v.OnLButtonUp({280, 280});
        const ImgBitmap* result = doc->GetCurrentImage();
        EXPECT_EQ(ImgGetWidth(result), 300);
        EXPECT_EQ(CountInk(result, QRect(0, 0, 40, 40)), 1600) << transparent;
        // After the move by -100 the selection's inside covers -9 to 48. The square lands on 0 to
        // 39, so the patch at 42 to 46 lies under the white margin beside it. An opaque drop wipes
        // its 25 pixels, a transparent one keeps them.
        EXPECT_EQ(CountInk(result, QRect(42, 42, 5, 5)), transparent ? 25 : 0) << transparent;
        EXPECT_EQ(CountInk(result), transparent ? 1625 : 1600);
    }
}

TEST_F(ImageViewTest, AGreySelectionOverABilevelPageIsThresholdedWhenShownAndDropped)
{
    ImgBitmapPtr grey = Grey(200, 200, 230);
    Paint(grey.get(), QRect(50, 50, 20, 20));  // black in grey
    AddPage(std::move(grey));
    AddPage(Bilevel(200, 200));
    CImageView& v = Show(k100);
    Drag({40, 40}, {100, 100});
    v.OnLButtonDown({60, 60});  // lift
    v.OnLButtonUp({60, 60});
    ASSERT_NE(doc->GetFloating(), nullptr);
    // Press and release at one point have lifted the selection without moving it. The page below
    // is still grey, so no threshold is needed.
    EXPECT_FALSE(v.IsFloatingThresholded());
    ASSERT_TRUE(doc->OnCommand(32808));
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    ASSERT_NE(doc->GetFloating(), nullptr);
    EXPECT_TRUE(v.IsFloatingThresholded());
    v.OnLButtonDown({190, 190});
    v.OnLButtonUp({190, 190});
    const ImgBitmap* page = doc->GetCurrentImage();
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_BILEVEL);
    EXPECT_EQ(CountInk(page), 400) << "the light grey is paper, the black square ink";
    EXPECT_EQ(CountInk(page, QRect(50, 50, 20, 20)), 400);
}

TEST_F(ImageViewTest, CutAndDeleteClearInsideTheOutlineAndCropKeepsTheSelection)
{
    ImgBitmapPtr page = Bilevel(300, 300);
    Paint(page.get(), QRect(0, 0, 300, 300));
    AddPage(std::move(page));
    CImageView& v = Show(k100);
    Drag({10, 10}, {50, 30});
    platform::CmdUI ui;
    ASSERT_TRUE(v.OnUpdateCommand(57635, ui));
    EXPECT_TRUE(ui.enabled);
    // A drag of 40 by 20 has an inside of 38 by 18. Only that part is cleared, and the same part
    // goes to the clipboard.
    ASSERT_TRUE(v.OnCommand(57635));
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 90000 - 38 * 18) << "the outline's pixels stay";
    EXPECT_TRUE(v.GetTracker().IsEmpty());
    const QImage cut = QGuiApplication::clipboard()->image();
    EXPECT_EQ(cut.size(), QSize(38, 18));
    ASSERT_TRUE(doc->OnCommand(57643));
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 90000);

    Drag({100, 100}, {110, 120});
    ASSERT_TRUE(v.OnCommand(57632));
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 90000 - 8 * 18);

    // Crop without a floating selection: the inside of the outline becomes the page.
    Drag({20, 20}, {120, 70});
    ASSERT_TRUE(v.OnCommand(32805));
    EXPECT_EQ(ImgGetWidth(doc->GetCurrentImage()), 98);
    EXPECT_EQ(ImgGetHeight(doc->GetCurrentImage()), 48);
    ASSERT_TRUE(v.OnUpdateCommand(32805, ui));
    EXPECT_FALSE(ui.enabled) << "no rectangle left";

    // Crop with a floating selection: the selection becomes the page, wherever it was moved.
    Drag({10, 10}, {30, 40});
    // The drag starts inside the outline, so it lifts the inside, 18 by 28, and moves it by (35,
    // 5). The crop below takes its size from this selection.
    Drag({15, 15}, {50, 20});
    ASSERT_NE(doc->GetFloating(), nullptr);
    ASSERT_TRUE(v.OnCommand(32805));
    EXPECT_EQ(ImgGetWidth(doc->GetCurrentImage()), 18);
    EXPECT_EQ(ImgGetHeight(doc->GetCurrentImage()), 28);
    EXPECT_EQ(doc->GetFloating(), nullptr);
}

TEST_F(ImageViewTest, EscRemovesTheOutlineAndSelectAllTakesThePage)
{
    AddPage(Bilevel(300, 200));
    CImageView& v = Show(k50);
    doc->SetTool(CImageDoc::kToolLine);
    ASSERT_TRUE(v.OnCommand(57642));
    EXPECT_EQ(doc->GetTool(), CImageDoc::kToolSelect);
    // The outline is kept in zoomed coordinates: 300 by 200 at 50 % is 150 by 100.
    EXPECT_EQ(v.GetTracker().Normalized(), QRect(0, 0, 150, 100));
    ASSERT_TRUE(v.OnCommand(2));
    EXPECT_TRUE(v.GetTracker().IsEmpty());
}

// Drawing tools ---------------------------------------------------------------------------------------------------

TEST_F(ImageViewTest, TheBrushAtHalfSizePaintsHalfItsWidthOnScreenAndItsWidthOnThePage)
{
    AddPage(Bilevel(800, 600));
    CImageView& v = Show(k50);
    doc->SetTool(CImageDoc::kToolBrush);
    doc->SetLineWidth(10);
    // At 50 % the stroke from (50, 100) to (150, 100) is (100, 200) to (300, 200) on the page. The
    // screen is therefore read in column 100 and the page in column 200.
    v.OnLButtonDown({50, 100});
    v.OnMouseMoveAt({100, 100}, true, false);
    v.OnMouseMoveAt({150, 100}, true, false);
    int onScreen = 0;
    for (int y = 80; y < 120; ++y)
        onScreen += qGray(v.GetPageBitmap().pixel(100, y)) < 128 ? 1 : 0;
    // During the drag the stroke exists in the view's bitmap only, 10 * 50 % = 5 pixels across.
    EXPECT_EQ(onScreen, 5);
    EXPECT_EQ(CountInk(doc->GetCurrentImage()), 0) << "the page takes the stroke when the button is released";
    v.OnLButtonUp({150, 100});
    int onPage = 0;
    for (int y = 160; y < 240; ++y)
        onPage += Ink(doc->GetCurrentImage(), 200, y) ? 1 : 0;
    EXPECT_EQ(onPage, 10);
    EXPECT_TRUE(doc->HasUndo());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageViewTest, ALineInThePenColourAndADeskewLineThatLevelsThePage)
{
    ImgBitmapPtr page = Bilevel(400, 300);
    Paint(page.get(), QRect(0, 0, 400, 300));
    AddPage(std::move(page));
    CImageView& v = Show(k100);
    doc->SetTool(CImageDoc::kToolLine);
    doc->SetLineWidth(3);
    ASSERT_TRUE(doc->OnCommand(32802));  // white pen
    Drag({20, 50}, {220, 50});
    // The strip is one column of 20 pixels on an all-ink page, so a white line of width 3 leaves
    // 17.
    EXPECT_EQ(CountInk(doc->GetCurrentImage(), QRect(100, 40, 1, 20)), 17) << "three white pixels across";
    EXPECT_TRUE(v.GetTracker().IsEmpty());

    ASSERT_TRUE(doc->OnCommand(374));
    Drag({0, 0}, {100, 10});
    EXPECT_TRUE(doc->HasUndo());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageViewTest, AZoomClickZoomsInAndCentresThePoint)
{
    AddPage(Bilevel(2000, 2000));
    CImageView& v = Show(k50);
    doc->SetTool(CImageDoc::kToolZoom);
    v.OnLButtonDown({500, 400});  // image point (1000, 800)
    EXPECT_EQ(v.GetZoomPercent(), 100);
    const QPoint origin = v.GetScrollOrigin();
    // At 100 % the image point (1000, 800) has the same view coordinates, and half the viewport is
    // subtracted to bring it to the middle. The viewport is measured because scroll bars can take
    // part of the 400 by 300.
    EXPECT_EQ(origin.x(), 1000 - v.viewport()->width() / 2);
    EXPECT_EQ(origin.y(), 800 - v.viewport()->height() / 2);
    v.OnRButtonDown(origin + QPoint(10, 10));
    EXPECT_EQ(v.GetZoomPercent(), 50);
    // Index 1 is 10 %. Index 0, 8 %, exists as well, so the right click stops one step above the
    // lowest zoom.
    v.SetZoomIndex(1);
    v.OnRButtonDown({10, 10});
    EXPECT_EQ(v.GetZoomPercent(), 10) << "a right click never zooms below 10 %";
}

// Clipboard -------------------------------------------------------------------------------------------------------

TEST_F(ImageViewTest, CopyInOneDocumentAndPasteInAnotherGiveTheSamePixels)
{
    ImgBitmapPtr page = Bilevel(300, 300);
    // The marks step 3 right and 1 down, so a shifted, mirrored or transposed copy would not
    // match.
    for (int i = 0; i < 30; ++i)
        Paint(page.get(), QRect(20 + i * 3, 20 + i, 2, 1));
    AddPage(std::move(page));
    CImageView& v = Show(k100);
    Drag({10, 10}, {130, 70});
    ASSERT_TRUE(v.OnCommand(57634));
    // The expected pixels, taken straight from the page: the outline at (10, 10) is 120 by 60, so
    // its inside is 118 by 58 at (11, 11).
    ImgBitmapPtr copied(ImgCopyRect(doc->GetCurrentImage(), 11, 11, 118, 58));

    CImageDoc other;
    ImgBitmapPtr otherPage = Bilevel(500, 500);
    ASSERT_TRUE(other.AddPage(otherPage));
    CImageView second(&other);
    second.resize(300, 300);
    second.OnUpdate();
    platform::CmdUI ui;
    ASSERT_TRUE(second.OnUpdateCommand(57637, ui));
    EXPECT_TRUE(ui.enabled);
    ASSERT_TRUE(second.OnCommand(57637));
    ASSERT_NE(other.GetFloating(), nullptr);
    EXPECT_TRUE(imagetest::SamePixels(other.GetFloating(), copied.get()));
    EXPECT_EQ(other.GetTool(), CImageDoc::kToolSelect);

    // A grey picture pasted on a bilevel page is bilevel.
    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(40);
    QGuiApplication::clipboard()->setImage(grey);
    ASSERT_TRUE(second.OnCommand(57637));
    ASSERT_NE(other.GetFloating(), nullptr);
    EXPECT_EQ(ImgGetKind(other.GetFloating()), IMG_KIND_BILEVEL);
    EXPECT_EQ(CountInk(other.GetFloating()), 100);
    // Dropped where the view put it, at the top-left of the visible area.
    second.OnLButtonDown({400, 400});
    // The press alone has dropped it; no release was sent.
    EXPECT_EQ(CountInk(other.GetCurrentImage(), QRect(0, 0, 10, 10)), 100);
}

TEST_F(ImageViewTest, APictureBeyondTheLibrarysLimitsIsRefused)
{
    AddPage(Bilevel(100, 100));
    // One row over the limit, but one pixel wide at one bit each, so the picture itself needs
    // little memory.
    QImage tall(1, static_cast<int>(kImgMaxSide) + 1, QImage::Format_Mono);
    if (tall.isNull())
        GTEST_SKIP() << "the picture cannot be made here";
    EXPECT_FALSE(doc->PastePicture(tall));
    EXPECT_EQ(doc->GetFloating(), nullptr);
}

// Pop-up, printing and PDF ------------------------------------------------------------------------------------------

TEST_F(ImageViewTest, TheSeventhItemOfTheLineWidthPopupSetsTen)
{
    AddPage(Bilevel(100, 100));
    CImageView& v = Show();
    doc->SetTool(CImageDoc::kToolZoom);
    QStringList texts;
    // The callable takes the place of the open menu, which would wait for a choice. It gets the
    // filled menu and returns the chosen action; index 6 is the seventh entry, "10".
    CImageView::SetPopupTracker([&](QMenu& popup, QPoint) {
        for (QAction* action : popup.actions())
            texts << action->text();
        return popup.actions().at(6);
    });
    ASSERT_TRUE(v.OnCommand(33194));
    EXPECT_EQ(texts, QStringList({"1", "2", "3", "4", "5", "7", "10", "15", "20", "30", "50"}));
    EXPECT_EQ(doc->GetLineWidth(), 10);
    EXPECT_EQ(doc->GetTool(), CImageDoc::kToolBrush) << "the zoom tool is reset";
}

TEST_F(ImageViewTest, APageFitsThePrintableAreaWithItsProportionsCentred)
{
    struct Case {
        QSize page;
        QRect printable;
        QRect fitted;
    };
    const Case cases[] = {
        {{3508, 2480}, {0, 0, 1000, 1414}, {0, 354, 1000, 706}},  // landscape on portrait: the width, centred
        {{2480, 3508}, {0, 0, 1000, 1414}, {0, 0, 999, 1414}},
        {{100, 100}, {50, 50, 400, 200}, {150, 50, 200, 200}},
        {{0, 100}, {0, 0, 10, 10}, {}},
    };
    // Sizes are rounded down. The first page becomes 1000 * 2480 / 3508 = 706 high, with (1414 -
    // 706) / 2 = 354 above it. The second becomes 1414 * 2480 / 3508 = 999 wide, with an offset of
    // 0. The third is 200 wide in 400, so it starts at 50 + 100. A page without width gives an
    // empty rectangle.
    for (const Case& c : cases)
        EXPECT_EQ(CImageView::FitPageRect(c.page, c.printable), c.fitted) << c.page.width() << "x" << c.page.height();
}

TEST_F(ImageViewTest, SaveAsPdfAsksForAFileAndWritesEveryPage)
{
    AddPage(Bilevel(300, 400));
    AddPage(Grey(400, 300, 100));
    doc->SetPathName(Path("pages.tif"));
    CImageView& v = Show();
    ui.QueueFiles({Path("pages.pdf")});
    ASSERT_TRUE(v.OnCommand(34106));
    ASSERT_FALSE(ui.Requests().empty());
    // The proposed file is the document's own path with its ending changed from tif to pdf.
    EXPECT_EQ(ui.Requests().back().file.initialPath, Path("pages.pdf"));
    std::ifstream in(Path("pages.pdf"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pdf = text.str();
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    int pages = 0;
    // The search text also matches the start of "/Type /Pages", the node of the page tree, so
    // those hits add 0; 12 is the length of that longer text. The count relies on page objects
    // being written uncompressed.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") == 0 ? 0 : 1;
    EXPECT_EQ(pages, 2);
}

}  // namespace
