#include <cmath>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "editor/ScrollZoomView.h"
#include "editor/SelectionRect.h"
#include "editor/ViewRuler.h"
#include "core/PropertiesOwner.h"

namespace {

// A view of a page of 100000 x 150000 page units that draws white, shows the two rulers in its 20-pixel margins
// and records the canvas areas it was asked to draw and the mouse moves it got.
class TestView : public CScrollZoomView {
public:
    TestView()
    {
        SetPage(QSizeF(100000, 150000), QPointF(0, 0));
        top.SetView(&Model());
        left.SetView(&Model());
    }
    void OnMouseMove(Qt::MouseButtons buttons, QPoint client) override
    {
        moves.push_back(client);
        CScrollZoomView::OnMouseMove(buttons, client);
    }

    std::vector<QRect> drawn;
    std::vector<QPoint> moves;
    CViewRuler top { false };
    CViewRuler left { true };

protected:
    void OnZoomChanged() override
    {
        SetScrollSizes(static_cast<int>(100000 * GetZoom() / 100), static_cast<int>(150000 * GetZoom() / 100), 36, 36);
    }
    void OnDraw(QPainter& painter, const QRect& clip) override
    {
        drawn.push_back(clip);
        painter.fillRect(clip, Qt::white);
    }
    void PaintMargins(QPainter& painter) override
    {
        top.Paint(painter);
        left.Paint(painter);
    }
};

class ScrollZoomViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(420, 320);
        view.SetMargins(CViewRuler::kThickness, CViewRuler::kThickness);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void Flush() { QCoreApplication::processEvents(); }
    // Sends a wheel turn of `delta` to the content.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(100, 100);
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
    }

    TestView view;
};

TEST_F(ScrollZoomViewTest, MarginsStayOutOfTheScrolledContent)
{
    EXPECT_EQ(view.viewport()->geometry(), QRect(20, 20, 400, 300));
    EXPECT_EQ(view.Model().ClientSize(), QSize(420, 320));
    EXPECT_EQ(view.Model().VisibleSize(), QSize(400, 300));
    view.resize(520, 420);
    Flush();
    EXPECT_EQ(view.Model().ClientSize(), view.viewport()->size() + QSize(20, 20));
}

TEST_F(ScrollZoomViewTest, BarsCountScrollUnits)
{
    // A vertical range of 70000 pixels; the canvas is narrower than the view, so only the vertical bar shows.
    view.SetScrollSizes(100, 70300, 36, 36);
    Flush();
    ASSERT_EQ(view.Model().VisibleSize().height(), 300);
    ASSERT_EQ(view.Model().Unit(ScrollZoom::kVertical), 3);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(bar->maximum(), 70300 / 3 - 300 / 3 + 1);
    EXPECT_EQ(bar->pageStep(), 100);

    bar->setValue(1000); // thumb track
    EXPECT_EQ(view.GetScrollOrigin(), QPoint(0, 3000));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.GetScrollOrigin().y(), 3108);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.GetScrollOrigin().y(), 3408);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view.GetScrollOrigin().y(), view.GetScrollLimit(ScrollZoom::kVertical));

    // Codes sent to the view move the bar with it.
    EXPECT_TRUE(view.OnScroll(ScrollCode::kNone | (ScrollCode::kTop << 8), 0));
    EXPECT_EQ(bar->value(), 0);
    view.VScrollTo(ScrollCode::kThumbTrack, 600);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_FALSE(view.OnScroll(ScrollCode::kNone | (ScrollCode::kThumbPosition << 8), 0));
}

TEST_F(ScrollZoomViewTest, WheelScrollsALineOrZoomsAboutThePointerThenRepeatsTheMouseMove)
{
    view.ZoomAt(1.0, 0, 0, 0);
    Flush();
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), view.viewport()->mapToGlobal(QPointF(50, 60)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    ASSERT_EQ(view.LastMousePosition(), QPoint(70, 80));
    view.moves.clear();

    Wheel(-120, Qt::NoModifier);
    EXPECT_EQ(view.GetScrollOrigin(), QPoint(0, 36));
    Wheel(120, Qt::NoModifier);
    EXPECT_EQ(view.GetScrollOrigin(), QPoint(0, 0));
    view.ScrollToPosition(300, 400);
    Flush();
    EXPECT_EQ(view.moves.size(), 2u); // one after each turn of the wheel
    view.moves.clear();

    // The page point under the pointer (the wheel turns at (100, 100) of the content) stays under it.
    const auto underPointer = [&] { return QPointF(view.GetScrollOrigin() + QPoint(100, 100)) * 100.0 / view.GetZoom(); };
    const QPointF before = underPointer();
    Wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.GetZoom(), ScrollZoom::kZoomStepIn);
    const QPointF after = underPointer();
    EXPECT_NEAR(after.x(), before.x(), 100 / view.GetZoom());
    EXPECT_NEAR(after.y(), before.y(), 100 / view.GetZoom());
    // The canvas follows the zoom.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), view.GetScrollLimit(ScrollZoom::kHorizontal));
    EXPECT_TRUE(view.moves.empty());
    Flush();
    EXPECT_EQ(view.moves, std::vector<QPoint> { QPoint(70, 80) });

    Wheel(-120, Qt::ControlModifier);
    EXPECT_NEAR(view.GetZoom(), 1.0, 1e-12);
}

TEST_F(ScrollZoomViewTest, ZoomCommandsFollowThePreferences)
{
    view.ZoomAt(1.0, 0, 0, 0);
    platform::CmdUI ui;
    EXPECT_FALSE(view.OnCommand(40269));
    EXPECT_FALSE(view.OnUpdateCommand(40287, ui));

    // Inches with the calibration 4.3: 100 % is 100 / 90.0936.
    EXPECT_TRUE(view.OnCommand(40279));
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.1099567560847827);
    ASSERT_TRUE(view.OnUpdateCommand(40279, ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked);
    // 8 % and 1600 %, the ends of the menu, can be chosen.
    for (unsigned id : {40270u, 40283u}) {
        view.OnUpdateCommand(id, ui);
        EXPECT_TRUE(ui.enabled) << id;
        EXPECT_FALSE(ui.checked) << id;
        EXPECT_TRUE(view.OnCommand(id));
        view.OnUpdateCommand(id, ui);
        EXPECT_TRUE(ui.checked) << id;
    }
    EXPECT_TRUE(view.OnCommand(40286));
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1600 / 90.0936);

    // Page units without a percentage: every percentage gives the largest zoom, none is marked.
    IPropertiesOwner preferences;
    preferences.CreateOptionSet();
    preferences.AddInt(CScrollZoomView::kPageUnitsOption, false, 2);
    preferences.AddDouble(CScrollZoomView::kCalibrationOption, false, 4.3);
    view.SetPreferences(&preferences);
    EXPECT_EQ(view.DisplayPercentBase(), 0.0);
    view.SetZoom(1.0);
    view.OnCommand(40275);
    EXPECT_DOUBLE_EQ(view.GetZoom(), ScrollZoom::kMaxZoom);
    for (unsigned id = 40270; id <= 40283; ++id) {
        view.OnUpdateCommand(id, ui);
        EXPECT_EQ(ui.enabled, id <= 40279) << id;
        EXPECT_FALSE(ui.checked) << id;
    }
}

TEST_F(ScrollZoomViewTest, ClickedBandZoomsAboutItsMidpoint)
{
    view.ZoomAt(1.0, 0, 0, 0);
    view.ScrollToPosition(200, 300);
    CSelectionRect band;
    band.Init(400, 500, 40000, 50000);
    band.MoveTo(410, 520, 41000, 52000);
    const QPoint before = view.GetScrollOrigin();
    view.ZoomToRect(band, 0);
    EXPECT_DOUBLE_EQ(view.GetZoom(), ScrollZoom::kZoomClick);
    // The midpoint (405, 510) in pixels before keeps its place on the screen within a pixel.
    const QPointF onScreen = QPointF(40500, 51000) * view.GetZoom() / 100 - QPointF(view.GetScrollOrigin());
    EXPECT_NEAR(onScreen.x(), 405 - before.x(), 1.0);
    EXPECT_NEAR(onScreen.y(), 510 - before.y(), 1.0);
}

// The union of the canvas areas drawn since the last flush.
QRect Drawn(const std::vector<QRect>& areas)
{
    QRect all;
    for (const QRect& area : areas)
        all |= area;
    return all;
}

// Black pixels of a row of the content between two x.
int BlackInRow(const QImage& image, int y, int from, int to)
{
    int count = 0;
    for (int x = from; x <= to; ++x)
        count += image.pixel(x, y) == qRgb(0, 0, 0);
    return count;
}

TEST_F(ScrollZoomViewTest, BandIsPaintedOverTheContentAndRepaintedWhereItMoves)
{
    view.ZoomAt(1.0, 0, 0, 0);
    Flush();
    CSelectionRect band;
    band.Init(60, 50, 6000, 5000);
    band.MoveTo(160, 120, 16000, 12000);
    view.drawn.clear();
    view.SetBand(&band);
    Flush();
    EXPECT_TRUE(Drawn(view.drawn).contains(QRect(QPoint(58, 48), QPoint(162, 122))));
    QImage content = view.viewport()->grab().toImage();
    EXPECT_GT(BlackInRow(content, 50, 65, 155), 0);
    EXPECT_GT(BlackInRow(content, 120, 65, 155), 0);
    EXPECT_EQ(content.pixel(110, 85), qRgb(255, 255, 255));

    // The band shrinks: where the old outline was is repainted, and the content there is clear again.
    band.MoveTo(100, 80, 10000, 8000);
    view.drawn.clear();
    view.UpdateBand();
    Flush();
    EXPECT_TRUE(Drawn(view.drawn).contains(QRect(QPoint(58, 48), QPoint(162, 122))));
    content = view.viewport()->grab().toImage();
    EXPECT_EQ(BlackInRow(content, 120, 65, 155), 0);
    EXPECT_GT(BlackInRow(content, 80, 65, 95), 0);

    // Scrolled, the outline stays on its canvas place.
    view.ScrollToPosition(0, 30);
    content = view.viewport()->grab().toImage();
    EXPECT_GT(BlackInRow(content, 50, 65, 95), 0);
    EXPECT_EQ(BlackInRow(content, 80, 65, 95), 0);

    view.SetBand(nullptr);
    content = view.viewport()->grab().toImage();
    EXPECT_EQ(BlackInRow(content, 50, 65, 95), 0);
}

TEST_F(ScrollZoomViewTest, MarginsShowTheRulers)
{
    view.ZoomAt(1.0, 0, 0, 0);
    const QImage picture = view.grab().toImage();
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(picture.pixel(0, 0), palette.color(QPalette::Midlight).rgb());
    EXPECT_EQ(picture.pixel(200, 19), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(picture.pixel(19, 200), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(picture.pixel(200, 20), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(20, 200), qRgb(255, 255, 255));
}

} // namespace
