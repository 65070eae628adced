// The Scan View window and the score view's side of it: placement kept inside the work area and across starts,
// the client list, the page it holds, the magnification, refreshes and painting through the first client, the
// close box; and in the view the point shown at each magnification, no painting during a drag, following the
// pointer over measures of two scanned pages, and the show, hide and magnification commands.
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ZoomWnd.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/Profile.h"
#include "platform/ScriptedUi.h"
#include "render/PageStaff.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "shell/EMFSplitter.h"
#include "shell/Parlivento4Doc.h"
#include "tests/editor/ScoreViewTestSupport.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// Handed to the window in place of the real screen, so the expected placements are the same on
// every machine. A 256-pixel window at the top right starts at 1000 - 256 = 744.
const QRect kWorkArea(0, 0, 1000, 700);

// Stores a rectangle the way the window reads it back: left, top, right and bottom as four 16-bit
// words, with right and bottom one past the last pixel.
void SaveRect(int left, int top, int right, int bottom)
{
    // The casts keep 16 bits, so each coordinate has to lie between -32768 and 32767. The largest
    // one used below is 30001.
    const std::int16_t words[4] = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                   static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
    std::uint8_t bytes[8];
    // Low byte first, whatever the byte order of the machine: 900 is 0x0384 and becomes 84 03, and
    // -50 is 0xFFCE and becomes CE FF. The unsigned cast makes the shift work on a value without a
    // sign.
    for (int i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(words[i]) & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(words[i]) >> 8);
    }
    platform::WriteProfileBinary("Settings", "ZoomWndRect", bytes, sizeof bytes);
}

// A page of `width` x `height` with a black block at its top left (library polarity: a set bit is ink).
std::string WritePage(const fs::path& path, int width, int height)
{
    // The height goes first here, the reverse of this function's own parameters. Swapping them
    // would turn a 200 x 300 page on its side.
    ImgBitmapPtr page(ImgNewBilevel(height, width));
    // Eight pixels share a byte with the leftmost in the highest bit: x = 10 is byte 1, mask 0x80
    // >> 2 = 0x20. The page must be at least 50 pixels each way, or the loop writes outside it.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ImgGetRow(page.get(), y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    const ImgBitmap* pages[] = {page.get()};
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns a string. A failed save is reported and the path is still handed back.
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages, 1, IMG_SAVE_TIFF_G4), 0);
    return path.string();
}

// A client view that records what the window asks of it.
class RecordingClient : public QWidget, public IScanViewClient {
public:
    bool OnScanViewErase() override
    {
        ++erases;
        return eraseAnswer;
    }
    bool OnScanViewPaint(QPainter& painter, int value) override
    {
        // Recorded before the window is looked at, so a client with no window set still counts the
        // request.
        values.push_back(value);
        if (window && window->HasImage()) {
            window->PrepareHolder();
            window->DrawHolder(painter, QPoint(0, 0));
        }
        return true;
    }
    void OnScanViewClosed() override { ++closes; }

    CZoomWnd* window = nullptr;  // not owned
    bool eraseAnswer = false;
    int erases = 0;
    int closes = 0;
    std::vector<int> values;
};

// Gives each window test its own settings and an output folder named after the test, so two tests
// that both write scan.tif do not meet in one file.
class ZoomWndTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testsupport::FreshOutputFolder(std::string("scan-view/") + info->name());
    }
    fs::path folder;
};

// A saved rectangle is first moved inside the work area with its size kept, and is cut down only
// when it is larger than the area.
TEST_F(ZoomWndTest, ASavedRectangleOffTheScreenComesBackInsideAndTheDefaultIsTopRight)
{
    struct Case {
        const char* name;
        bool saved;
        QRect rect;  // left, top, right, bottom (exclusive) as saved
        QRect placed;
    };
    // The corners given to QRect are inclusive, so 900 to 1199 is 300 wide. That one would end at
    // 1200, so it moves left to 1000 - 300 = 700, and its top goes from -50 to 0.
    const Case cases[] = {
        {"none saved", false, {}, QRect(744, 0, 256, 256)},
        {"past the right and the top", true, QRect(QPoint(900, -50), QPoint(1199, 149)), QRect(700, 0, 300, 200)},
        {"past the bottom and the left", true, QRect(QPoint(-80, 650), QPoint(119, 749)), QRect(0, 600, 200, 100)},
        {"inside", true, QRect(QPoint(10, 20), QPoint(309, 219)), QRect(10, 20, 300, 200)},
        {"larger than the screen", true, QRect(QPoint(-30000, -30000), QPoint(30000, 30000)), QRect(0, 0, 1000, 700)},
    };
    for (const Case& c : cases) {
        // Each window leaves its placement in the settings when it goes, so they are emptied
        // before every case. Otherwise a case could start from the rectangle of the one before.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Koranel", "Parlivento").clear();
        // QRect's right() and bottom() name the last pixel inside, while the saved form is one
        // past it, hence the + 1.
        if (c.saved)
            SaveRect(c.rect.left(), c.rect.top(), c.rect.right() + 1, c.rect.bottom() + 1);
        auto window = std::make_unique<CZoomWnd>(nullptr, kWorkArea);
        EXPECT_EQ(window->geometry(), c.placed) << c.name;
        EXPECT_EQ(window->GetFlags(), CZoomWnd::kDefaultFlags) << c.name;
        EXPECT_FALSE(window->IsShown());
        EXPECT_EQ(window->windowTitle(), "Scan View window");
    }
}

// The first window lives in an inner block, so it is gone before the second is built. The second
// can know the placement and flags only from the settings.
TEST_F(ZoomWndTest, PlacementAndFlagsSavedAtTheEndReturnAtTheNextStart)
{
    {
        CZoomWnd window(nullptr, kWorkArea);
        window.setGeometry(100, 120, 300, 200);
        window.SetMagnification(1);
    }
    CZoomWnd again(nullptr, kWorkArea);
    EXPECT_EQ(again.geometry(), QRect(100, 120, 300, 200));
    // The magnification sits in the low byte of the flags: row 1 is stored there as 2. The mask
    // shows that the higher bits come back as the defaults.
    EXPECT_EQ(again.GetFlags(), (CZoomWnd::kDefaultFlags & ~0xFFu) | 2u);
    EXPECT_EQ(again.GetMagnificationPercent(), 50);
}

// Adding a view that is already in the list moves it to the front and leaves the count alone. When
// the list is full, a new view pushes out the one at the end.
TEST_F(ZoomWndTest, TheClientListKeepsEachViewOnceWithTheLastAddedFirst)
{
    CZoomWnd window(nullptr, kWorkArea);
    std::vector<std::unique_ptr<QWidget>> views;
    for (int i = 0; i < 10; ++i)
        views.push_back(std::make_unique<QWidget>());
    EXPECT_EQ(window.AddClientCount(views[0].get()), 1);
    EXPECT_EQ(window.AddClientCount(views[1].get()), 2);
    EXPECT_EQ(window.AddClientCount(views[0].get()), 2) << "a view added twice is one client";
    EXPECT_EQ(window.GetClient(0), views[0].get());
    EXPECT_EQ(window.GetClient(1), views[1].get());
    EXPECT_EQ(window.AddClientCount(views[1].get()), 2);
    EXPECT_EQ(window.GetClient(0), views[1].get());
    EXPECT_EQ(window.GetClient(1), views[0].get());
    for (int i = 2; i < 10; ++i)
        window.AddClient(views[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(window.CountClients(), CZoomWnd::kMaxClients);
    EXPECT_EQ(window.GetClient(0), views[9].get());
    // The return value is the slot where the view was found, and kMaxClients means it is not in
    // the list. After ten adds views[0] was the oldest, so it is the one that fell out.
    EXPECT_EQ(window.BringClientToFrontSlot(views[0].get()), CZoomWnd::kMaxClients) << "dropped from the end";
    // The list now runs 9, 8, 7, 6, 5 and on, so view 5 is found in slot 4.
    EXPECT_EQ(window.BringClientToFrontSlot(views[5].get()), 4);
    EXPECT_EQ(window.GetClient(0), views[5].get());
    // Bringing to the front swaps two slots and does not shift the ones between: view 9 goes to
    // slot 4 where view 5 was, giving 5, 8, 7, 6, 9.
    EXPECT_EQ(window.GetClient(4), views[9].get());
    EXPECT_EQ(window.RemoveClient(views[5].get()), CZoomWnd::kMaxClients - 1);
    EXPECT_EQ(window.GetClient(0), views[8].get()) << "the later entries move up";
    EXPECT_EQ(window.GetClient(3), views[9].get());
    // Destroying the widget empties its slot without a call to RemoveClient. View 8 was in slot 0
    // and counting stops at the first empty slot, so the answer is 0 although later slots still
    // hold views.
    views[8].reset();
    EXPECT_EQ(window.CountClients(), 0) << "a view that is gone ends the valid entries";
}

// SetImageFile answers true only when it has loaded something new. False can mean that the page is
// already held or that loading failed, so each call is followed by HasImage to tell the two apart.
TEST_F(ZoomWndTest, ThePageIsLoadedOnceAndNamedWithoutCase)
{
    const std::string page = WritePage(folder / "scan.tif", 200, 300);
    CZoomWnd window(nullptr, kWorkArea);
    EXPECT_TRUE(window.SetImageFile(page, 1));
    EXPECT_TRUE(window.HasImage());
    const std::string upper = (folder / "SCAN.TIF").string();
    EXPECT_FALSE(window.SetImageFile(upper, 1)) << "the same file in other case";
    EXPECT_TRUE(window.HasImage());
    // The file has a single page, so asking for page 2 fails, and the failure also drops the page
    // held before.
    EXPECT_FALSE(window.SetImageFile(page, 2)) << "no second page";
    EXPECT_FALSE(window.HasImage());
    // The failed request leaves nothing behind that would pass for a loaded page, so the same file
    // and page load afresh.
    EXPECT_TRUE(window.SetImageFile(page, 1));
    EXPECT_FALSE(window.SetImageFile(folder.string(), 1)) << "a folder is not read";
    EXPECT_FALSE(window.HasImage());
    EXPECT_TRUE(window.SetImageFile(page, 1));
    window.ClearImage();
    EXPECT_FALSE(window.HasImage());
    EXPECT_TRUE(window.GetImageFile().empty());
}

// The commands 285, 286 and 287 stand for rows 0, 1 and 2, and each row halves the percentage of
// the one before.
TEST_F(ZoomWndTest, MagnificationRowsAreTheThreeOfTheTable)
{
    CZoomWnd window(nullptr, kWorkArea);
    struct Case {
        unsigned command;
        int row;
        int percent;
    };
    const Case cases[] = {{285, 0, 100}, {286, 1, 50}, {287, 2, 25}};
    for (const Case& c : cases) {
        EXPECT_EQ(window.FindMenuCommand(c.command), c.row);
        EXPECT_EQ(window.SetMagnification(c.row), c.row);
        EXPECT_EQ(window.GetMagnificationPercent(), c.percent);
        // Exactly one row may report itself in use, so choosing a row has to clear the previous
        // one.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(window.HasMagnification(row) != 0, row == c.row);
    }
    EXPECT_EQ(window.FindMenuCommand(288), -1);
    // Kept to show that a refused row changes nothing in the flags, the magnification included.
    const std::uint32_t flags = window.GetFlags();
    EXPECT_EQ(window.SetMagnification(3), -1) << "no fourth row";
    EXPECT_EQ(window.SetMagnification(-1), -1);
    EXPECT_EQ(window.GetFlags(), flags);
    EXPECT_EQ(window.HasMagnification(3), 0);
    // The window's own menu checks the magnification in use and chooses another.
    std::unique_ptr<QMenu> menu(window.BuildMagnificationMenu(nullptr));
    // An ASSERT, since the actions are indexed below. The menu may hold more than the three rows,
    // but they come first.
    ASSERT_GE(menu->actions().size(), 3);
    // Row 2 is still in use: it was the last case of the loop, and the refused rows 3 and -1 left
    // it alone.
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    // An action carries its command id as data, and that is the value the window expects back when
    // the entry is chosen.
    EXPECT_TRUE(window.OnSystemCommand(menu->actions()[1]->data().toInt()));
    EXPECT_EQ(window.GetMagnificationPercent(), 50);
    // An id that is not one of the magnifications is answered with false, which tells the caller
    // it was not handled.
    EXPECT_FALSE(window.OnSystemCommand(61536));
}

// Refresh paints before it returns, so the client's record is checked right after each call
// without running the event loop.
TEST_F(ZoomWndTest, RefreshesPaintThroughTheFirstClientOnlyWhenShown)
{
    CZoomWnd window(nullptr, kWorkArea);
    RecordingClient client;
    window.AddClient(&client);
    const QPoint point(40, 60);
    window.Refresh(&point, 1, false);
    EXPECT_TRUE(client.values.empty()) << "hidden: nothing";
    // A refresh of a hidden window also drops the point it was given; it is not kept for the next
    // showing.
    EXPECT_EQ(window.GetSourcePoint(), QPoint());
    window.SetShown(true);
    // Showing the window brings paint requests of its own. They are let through and the record is
    // emptied, so the counts below come from Refresh alone.
    QCoreApplication::processEvents();
    client.values.clear();
    client.erases = 0;
    window.Refresh(&point, 1, false);
    EXPECT_EQ(window.GetSourcePoint(), point);
    EXPECT_EQ(client.values, std::vector<int>{1});
    EXPECT_EQ(client.erases, 0) << "no erase asked";
    window.Refresh(nullptr, 0, true);
    EXPECT_EQ(client.values, (std::vector<int>{1, 0}));
    EXPECT_EQ(client.erases, 1);
    // A refresh without a point repaints at the point set before and does not reset it.
    EXPECT_EQ(window.GetSourcePoint(), point);
    // The skip-once bit swallows one refresh and clears itself.
    window.SetFlags(window.GetFlags() | IScanViewWindow::kSkipRefreshOnce);
    const QPoint other(7, 7);
    window.Refresh(&other, 1, true);
    // The swallowed call adds nothing to the two values recorded so far. The next one, with the
    // bit cleared, brings the third.
    EXPECT_EQ(client.values.size(), 2u);
    EXPECT_EQ(window.GetFlags() & IScanViewWindow::kSkipRefreshOnce, 0u);
    window.Refresh(&other, 1, true);
    EXPECT_EQ(client.values.size(), 3u);
}

TEST_F(ZoomWndTest, ABilevelPageShowsBlackOnLightYellow)
{
    const std::string page = WritePage(folder / "scan.tif", 400, 400);
    CZoomWnd window(nullptr, kWorkArea);
    window.resize(256, 256);
    ASSERT_TRUE(window.SetImageFile(page, 1));
    // At 100 percent one page pixel is one picture pixel, so the block covers 0 to 49 each way:
    // (10, 10) is ink and (200, 200) is paper.
    window.SetMagnification(0);
    window.PrepareHolder();
    QImage picture(256, 256, QImage::Format_RGB32);
    // Blue is neither the ink nor the paper colour, so a pixel that was never drawn fails the
    // checks below.
    picture.fill(Qt::blue);
    {
        // The block ends the painter before the picture is read and filled again; a QImage should
        // not be touched while a painter is active on it.
        QPainter painter(&picture);
        window.DrawHolder(painter, QPoint(0, 0));
    }
    EXPECT_EQ(picture.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(200, 200), qRgb(255, 255, 192));
    // From a point further in, the block lies off to the left and above.
    picture.fill(Qt::blue);
    {
        QPainter painter(&picture);
        window.DrawHolder(painter, QPoint(40, 40));
    }
    // Drawing from (40, 40) puts page pixel (45, 45), still inside the block, at (5, 5), and page
    // pixel (55, 55), past its edge, at (15, 15).
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(15, 15), qRgb(255, 255, 192));
}

TEST_F(ZoomWndTest, TheCloseBoxAsksTheClientAndWithoutOneJustHides)
{
    CZoomWnd window(nullptr, kWorkArea);
    window.SetShown(true);
    {
        RecordingClient client;
        window.AddClient(&client);
        window.close();
        EXPECT_EQ(client.closes, 1);
        EXPECT_TRUE(window.IsShown()) << "the client hides it with its command";
        // Taken off the list before the client is destroyed at the end of the block, so the second
        // close finds no client and hides the window itself.
        window.RemoveClient(&client);
    }
    window.close();
    EXPECT_FALSE(window.IsShown());
}

// ---------------------------------------------------------------------------------------------------------------
// The view's side

// A Scan View window that records what the view asks.
class FakeScanWindow final : public IScanViewWindow {
public:
    void AddClient(QWidget* view) override { clients.push_back(view); }
    int RemoveClient(QWidget*) override { return 0; }
    void BringClientToFront(QWidget*) override { ++fronts; }
    bool IsShown() const override { return shown; }
    void SetShown(bool value) override { shown = value; }
    void ClearImage() override
    {
        ++clears;
        image = false;
    }
    void Refresh(bool erase) override { Refresh(nullptr, 0, erase); }
    void Refresh(const QPoint* point, int value, bool erase) override
    {
        refreshes.push_back({point != nullptr, value, erase});
        if (point)
            source = *point;
    }
    std::uint32_t GetFlags() const override { return flags; }
    int FindMenuCommand(unsigned command) const override
    {
        return command >= 285 && command <= 287 ? static_cast<int>(command - 285) : -1;
    }
    int SetMagnification(int row) override
    {
        magnification = row;
        return row;
    }
    int HasMagnification(int row) const override { return row == magnification ? 1 : 0; }
    int GetMagnificationPercent() const override { return percent; }
    bool SetImageFile(const std::string& file, int page) override
    {
        // A request counts as new when the file or the page differs or no image is held. Names are
        // compared exactly, and no file is opened.
        const bool fresh = !(file == loadedFile && page == loadedPage && image);
        loadedFile = file;
        loadedPage = page;
        // An empty name leaves the window without an image, so it neither counts as a load nor
        // returns true. A repeated request keeps the image and returns false.
        image = fresh ? !file.empty() : image;
        if (fresh && image)
            ++loads;
        return fresh && image;
    }
    bool HasImage() const override { return image; }
    QPoint GetSourcePoint() const override { return source; }
    // The view centres its point in this size, so half of it, 128, is what the expected drawing
    // positions subtract.
    QSize GetClientSize() const override { return {256, 256}; }
    void PrepareHolder() override { ++prepares; }
    void DrawHolder(QPainter&, QPoint from) override { draws.push_back(from); }

    // The defaulted comparison lets a test compare the whole list of refreshes, order included, in
    // one expectation.
    struct Call {
        bool point;
        int value;
        bool erase;
        bool operator==(const Call&) const = default;
    };
    std::vector<QWidget*> clients;
    std::vector<Call> refreshes;
    std::vector<QPoint> draws;
    std::uint32_t flags = CZoomWnd::kDefaultFlags;
    bool shown = true;
    bool image = false;
    int percent = 100;
    int magnification = 2;
    int fronts = 0;
    int clears = 0;
    int prepares = 0;
    int loads = 0;
    std::string loadedFile;
    int loadedPage = 0;
    QPoint source;
};

// Puts a real view in a splitter beside the recording window. The window, the status writer and
// the menu tracker are set on the view class and not on one view, so TearDown has to take them off
// again.
class ScanViewTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        previousUi = platform::SetCurrentUi(&ui);
        CParlivento4View::SetScanViewWindow(&window);
        CParlivento4View::SetStatusWriter([](unsigned, const QString&) {});
        // A right press may bring up the context menu: it closes at once here.
        CParlivento4View::SetMenuTracker([](QMenu&, QPoint) { return nullptr; });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testsupport::FreshOutputFolder(std::string("scan-view-side/") + info->name());
    }
    void TearDown() override
    {
        // The views go first, while the window, the user interface and the application properties
        // they may use are still in place.
        splitter.reset();
        CParlivento4View::SetScanViewWindow(nullptr);
        CParlivento4View::SetStatusWriter(nullptr);
        CParlivento4View::SetMenuTracker(nullptr);
        platform::SetCurrentUi(previousUi);
        SetAppProperties(nullptr);
    }
    // A score frame's splitter with its first view, shown and given its first update.
    void Open() { splitter = viewtest::OpenSplitter(doc.document); }
    void Settle() { viewtest::Settle(*splitter); }
    CParlivento4View* View(int row) const { return dynamic_cast<CParlivento4View*>(splitter->GetView(row)); }
    // The edit view is the last row: row 1 below an image pane, row 0 when it has the frame to
    // itself. It is looked up anew on each call because the rows change during a test.
    CParlivento4View* EditView() const { return View(splitter->GetRowCount() - 1); }
    // Acts for the window asking its client to paint. The picture is thrown away; what counts is
    // the view's answer and what the recording window noted.
    bool Paint(CParlivento4View& view, int value)
    {
        QImage picture(256, 256, QImage::Format_RGB32);
        QPainter painter(&picture);
        return view.OnScanViewPaint(painter, value);
    }

    CAppSettingsOwner app;
    platform::ScriptedUi ui;
    platform::Ui* previousUi = nullptr;
    FakeScanWindow window;
    scoretest::BasicScoreDocument<CParlivento4Doc> doc{1, 6};
    std::unique_ptr<CEMFSplitter> splitter;
    fs::path folder;
};

TEST_F(ScanViewTest, ThePointIsScaledByTheMagnificationBeforeCentringAndNothingPaintsDuringADrag)
{
    Open();
    CParlivento4View& view = *EditView();
    ASSERT_NE(view.GetEditor(), nullptr);
    window.image = true;
    window.source = QPoint(1000, 800);
    struct Case {
        int percent;
        QPoint from;
    };
    // The point is scaled first and half the window taken off afterwards: at 50 percent (1000,
    // 800) becomes (500, 400), less 128 is (372, 272). Centring before scaling would give (436,
    // 336).
    const Case cases[] = {{100, {872, 672}}, {50, {372, 272}}, {25, {122, 72}}};
    for (const Case& c : cases) {
        window.percent = c.percent;
        window.draws.clear();
        EXPECT_TRUE(Paint(view, 1));
        ASSERT_EQ(window.draws.size(), 1u) << c.percent;
        EXPECT_EQ(window.draws.front(), c.from) << c.percent;
    }
    // Near the page's corner the picture starts at the corner.
    window.source = QPoint(100, 30);
    window.draws.clear();
    Paint(view, 1);
    // The percentage is still 25 from the last case, so the point scales to about (25, 7). Less
    // 128 both are negative, and both are held at 0.
    EXPECT_EQ(window.draws.front(), QPoint(0, 0));
    // Value 0 prepares the holder again; value 1 without a new page does not.
    window.prepares = 0;
    Paint(view, 1);
    EXPECT_EQ(window.prepares, 0);
    Paint(view, 0);
    EXPECT_EQ(window.prepares, 1);

    // A button held in the view: nothing is painted until it comes up.
    const QPointF inside(200, 200);
    QMouseEvent press(QEvent::MouseButtonPress, inside, view.viewport()->mapToGlobal(inside), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &press);
    EXPECT_TRUE(view.HoldsMouseCapture());
    window.draws.clear();
    // Value 0 would normally prepare and draw; with the button held the view answers false and
    // touches nothing.
    EXPECT_FALSE(Paint(view, 0));
    EXPECT_TRUE(window.draws.empty());
    QMouseEvent release(QEvent::MouseButtonRelease, inside, view.viewport()->mapToGlobal(inside), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
    EXPECT_FALSE(view.HoldsMouseCapture());
    EXPECT_TRUE(Paint(view, 0));
    // Hidden, or showing no image: nothing drawn.
    window.shown = false;
    window.draws.clear();
    EXPECT_FALSE(Paint(view, 0));
    window.shown = true;
    window.flags &= ~IScanViewWindow::kImageDisplay;
    // With the image display bit off the view still answers true, unlike for a hidden window, but
    // draws nothing.
    EXPECT_TRUE(Paint(view, 0));
    EXPECT_TRUE(window.draws.empty());
    EXPECT_FALSE(view.OnScanViewErase());
    window.flags |= IScanViewWindow::kImageDisplay;
    EXPECT_TRUE(view.OnScanViewErase());
}

TEST_F(ScanViewTest, MovingOverMeasuresOfTwoPagesLoadsEachOnceAndErasesOnlyOnAChangeOfPage)
{
    const std::string first = WritePage(folder / "first.tif", 300, 300);
    const std::string second = WritePage(folder / "second.tif", 300, 300);
    CPart& part = *doc.Score().GetPart(0);
    part.SetPageImage(0, first, 0);
    part.SetPageImage(1, second, 0);
    // The first two measures on the first scanned page, the third on the second.
    for (int m = 0; m < 3; ++m) {
        CChunkRef reference;
        // The tag picks the scanned page, matching the index given to SetPageImage, and the
        // rectangle is the measure's place on it: measure 2 gets tag 1 and runs from 200 to 290.
        reference.CopyWithTag(static_cast<std::int16_t>(m < 2 ? 0 : 1), 100 * m, 50, 100 * m + 90, 150);
        part.GetSystemManager()->GetSystem(m)->GetMeasure(0)->SetChunkRef(reference);
    }
    Open();
    CParlivento4View& view = *EditView();
    CScoreEditor& editor = *view.GetEditor();
    // Draws the view once, ahead of the lines below that ask the painter for the staff's geometry.
    view.grab();
    CPageStaff* row = editor.GetCurrentPageStaff();
    ASSERT_NE(row, nullptr);
    CScorePainter& painter = editor.GetPainter();
    const CPainterStaff* geometry = painter.FindStaffGeometry(row);
    ASSERT_NE(geometry, nullptr);
    painter.SelectStaff(row);
    const int y = painter.StaffStepToY(0x88004);
    // The middle of a measure on the row: the widths of the measures before it plus half its own.
    // For measure 2 that is xOrigin + w0 + w1 + w2 / 2, scaled to pixels as a whole.
    auto pointIn = [&](int measure) {
        const CMeasure* target = row->GetMeasures()[static_cast<std::size_t>(measure)];
        std::int32_t left = 0;
        for (const CMeasure* m : row->GetMeasures()) {
            if (m == target)
                break;
            left += m->GetSystem()->GetLaidOutWidth();
        }
        return QPoint(painter.Scale(geometry->xOrigin + left + target->GetSystem()->GetLaidOutWidth() / 2), y);
    };
    ASSERT_GE(row->GetMeasures().size(), 3u);

    window.refreshes.clear();
    view.TrackScanView(pointIn(0));
    EXPECT_EQ(view.GetScanImageIndex(), 0);
    using Call = FakeScanWindow::Call;
    // First the point moves without an erase, then, because the page changed, a refresh with value
    // 0 and an erase asks for the new page to be prepared.
    EXPECT_EQ(window.refreshes, (std::vector<Call>{{true, 1, false}, {false, 0, true}}));
    // The recording window never calls back into the view, so the paint that a refresh would cause
    // is made by hand here and after the later moves.
    EXPECT_TRUE(Paint(view, 0));
    EXPECT_EQ(window.loadedFile, first);
    EXPECT_EQ(window.loadedPage, 1);
    window.refreshes.clear();
    view.TrackScanView(pointIn(1));
    EXPECT_EQ(window.refreshes, (std::vector<Call>{{true, 1, false}})) << "the same page: the point moves only";
    Paint(view, 1);
    EXPECT_EQ(window.loads, 1);
    window.refreshes.clear();
    view.TrackScanView(pointIn(2));
    EXPECT_EQ(view.GetScanImageIndex(), 1);
    EXPECT_EQ(window.refreshes, (std::vector<Call>{{true, 1, false}, {false, 0, true}}));
    Paint(view, 0);
    EXPECT_EQ(window.loadedFile, second);
    EXPECT_EQ(window.loads, 2);

    // Not following, or hidden: nothing.
    window.refreshes.clear();
    window.flags &= ~IScanViewWindow::kFollowMouse;
    view.TrackScanView(pointIn(0));
    // The bit is put back before the window is hidden, so each of the two conditions is tried
    // alone.
    window.flags |= IScanViewWindow::kFollowMouse;
    window.shown = false;
    view.TrackScanView(pointIn(0));
    EXPECT_TRUE(window.refreshes.empty());
}

TEST_F(ScanViewTest, ShowingTheWindowTakesTheImagePaneAndHidingItGivesItBack)
{
    doc.Score().GetPart(0)->SetPageImage(0, "scan-0001.tif", 0);
    window.shown = false;
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // Kept for the whole test: the edit view outlives the image pane's going and coming, and only
    // its row number changes.
    CParlivento4View* edit = View(1);
    platform::CmdUI ui;
    EXPECT_TRUE(edit->OnUpdateCommand(CParlivento4View::kScanViewCommand, ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_FALSE(ui.checked);
    // From the image pane too: it passes the command on.
    EXPECT_TRUE(View(0)->OnCommand(CParlivento4View::kScanViewCommand));
    // Events are run before the rows are counted, so that anything the command left for later has
    // been done.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_TRUE(edit->OnUpdateCommand(CParlivento4View::kScanViewCommand, ui));
    EXPECT_TRUE(ui.checked);
    EXPECT_TRUE(edit->OnCommand(CParlivento4View::kScanViewCommand));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(splitter->GetRowCount(), 2);
    // A magnification shows the window as well; when it is shown it only changes the magnification.
    EXPECT_TRUE(View(1)->OnCommand(286));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.magnification, 1);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    // The window is already shown, so this changes only the row in use and does not hide the
    // window as the Scan View command would.
    EXPECT_TRUE(edit->OnCommand(287));
    EXPECT_EQ(window.magnification, 2);
    EXPECT_TRUE(edit->OnUpdateCommand(287, ui));
    EXPECT_TRUE(ui.checked);
    EXPECT_TRUE(edit->OnUpdateCommand(285, ui));
    EXPECT_FALSE(ui.checked);
    // The close box acts as the command.
    edit->OnScanViewClosed();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(splitter->GetRowCount(), 2);

    // Without a window the commands are disabled.
    CParlivento4View::SetScanViewWindow(nullptr);
    // The update is still answered with true, since the view knows the command; only the enabled
    // state says it cannot be used.
    EXPECT_TRUE(edit->OnUpdateCommand(CParlivento4View::kScanViewCommand, ui));
    EXPECT_FALSE(ui.enabled);
    CParlivento4View::SetScanViewWindow(&window);
}

// Long View in a split frame trades the image pane for the Scan View window (through command 288 of the main
// window); a paged view afterwards splits the frame again.
TEST_F(ScanViewTest, LongViewTakesTheImagePaneIntoTheWindowAndHorizontalGivesItBack)
{
    doc.Score().GetPart(0)->SetPageImage(0, "scan-0001.tif", 0);
    window.shown = false;
    std::vector<unsigned> posted;
    // The poster collects the commands instead of running them, which lets the test see what was
    // posted before it takes effect. It refers to a local list, so it is taken off again at the
    // end of the test.
    CParlivento4View::SetCommandPoster([&posted](unsigned id) { posted.push_back(id); });
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    auto runPosted = [&] {
        // The list is emptied before the commands run, so anything they post themselves is kept
        // for the next call and does not disturb the loop.
        const std::vector<unsigned> now = std::exchange(posted, {});
        for (unsigned id : now)
            EditView()->OnCommand(id);
        for (int n = 0; n < 3; ++n)
            QCoreApplication::processEvents();
        return now;
    };
    ASSERT_TRUE(EditView()->OnCommand(902));
    EXPECT_EQ(doc.Score().GetLayoutMode(), CScore::kLongView);
    EXPECT_EQ(runPosted(), std::vector<unsigned>{CParlivento4View::kScanViewCommand});
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(splitter->GetRowCount(), 1);

    ASSERT_TRUE(EditView()->OnCommand(904));
    EXPECT_EQ(doc.Score().GetLayoutMode(), CScore::kHorizontal);
    // The same command as for Long View: it toggles, and with the window now shown it hides it and
    // brings the image pane back.
    EXPECT_EQ(runPosted(), std::vector<unsigned>{CParlivento4View::kScanViewCommand});
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(splitter->GetRowCount(), 2);
    // Once given back, another paged view leaves the frame as it is.
    ASSERT_TRUE(EditView()->OnCommand(905));
    EXPECT_TRUE(runPosted().empty());
    EXPECT_EQ(splitter->GetRowCount(), 2);
    CParlivento4View::SetCommandPoster(nullptr);
}

TEST_F(ScanViewTest, ImageInformationIsOfferedOnlyForAPageWithAnImage)
{
    Open();
    platform::CmdUI ui;
    EXPECT_TRUE(EditView()->OnUpdateCommand(CParlivento4View::kImageInfoCommand, ui));
    EXPECT_FALSE(ui.enabled);
    // The frame is closed before the page gets its image and opened anew, so the second view
    // starts with the image in place.
    splitter.reset();
    doc.Score().GetPart(0)->SetPageImage(0, WritePage(folder / "page.tif", 100, 100), 0);
    Open();
    EXPECT_TRUE(EditView()->OnUpdateCommand(CParlivento4View::kImageInfoCommand, ui));
    EXPECT_TRUE(ui.enabled);
}

TEST_F(ScanViewTest, ImageNamesOfAScoreAreTakenFromItsFolderAndOnlyAsRegularFiles)
{
    Open();
    CParlivento4View& view = *EditView();
    const std::string page = WritePage(folder / "page.tif", 100, 100);
    // Only the folder of this path matters; the score file itself is never written.
    doc.document.SetPathName((folder / "score.enf").string());
    EXPECT_EQ(view.ResolveScoreImagePath("page.tif"), page);
    // A full path comes back as it is and is not joined to the score's folder a second time.
    EXPECT_EQ(view.ResolveScoreImagePath(page), page);
    EXPECT_EQ(view.ResolveScoreImagePath(folder.string()), "");
    EXPECT_EQ(view.ResolveScoreImagePath("missing.tif"), "");
    // Joined to the folder, an empty name would be the folder itself, so this has to give an empty
    // result just as the folder does.
    EXPECT_EQ(view.ResolveScoreImagePath(""), "");
}

}  // namespace
