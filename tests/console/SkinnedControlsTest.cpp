// The skinned console controls: the picture cache, the buttons' choice of picture, the channel indicator, the
// slider's geometry, drags and held clicks with their repetition.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <map>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "console/ChanBox.h"
#include "console/ConsoleArtwork.h"
#include "console/XWButton.h"
#include "console/XWResourceCache.h"
#include "console/XWScrollBar.h"

namespace {

// Each id is made at most once; an id that failed is tried again.
TEST(XWResourceCache, MakesEachPictureOnceAndRetriesAFailedOne)
{
    std::map<std::uint32_t, int> made;
    bool ready = false;
    CXWResourceCache cache(
        [&](std::uint32_t id) {
            ++made[id];
            if (id == 2 && !ready)
                return QPixmap();
            QPixmap picture(10 + static_cast<int>(id), 4);
            picture.fill(Qt::red);
            return picture;
        },
        [](std::uint32_t id) -> std::optional<QCursor> {
            if (id == 219)
                return QCursor(Qt::PointingHandCursor);
            return std::nullopt;
        });
    QSize size;
    const CXWBitmap* first = cache.GetBitmap(1, &size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, QSize(11, 4));
    EXPECT_EQ(cache.GetBitmap(1), first);
    EXPECT_EQ(made[1], 1);
    EXPECT_EQ(cache.GetBitmap(2), nullptr);
    ready = true;
    ASSERT_NE(cache.GetBitmap(2), nullptr);
    EXPECT_EQ(made[2], 2);
    EXPECT_NE(cache.GetCursor(219), nullptr);
    EXPECT_EQ(cache.GetCursor(219), cache.GetCursor(219));
    EXPECT_EQ(cache.GetCursor(220), nullptr);
}

// Every picture the controls name is drawn at its size; masks are black and white only.
TEST(ConsoleArtwork, DrawsEveryPictureAtItsSize)
{
    const std::map<std::uint32_t, QSize> sizes = {
        {652, {29, 24}}, {656, {31, 24}}, {660, {31, 24}}, {664, {29, 24}}, {761, {130, 16}}, {762, {130, 16}},
        {763, {19, 16}}, {764, {19, 16}}, {20813, {12, 12}}, {20814, {12, 12}}, {20815, {12, 12}},
        {20817, {13, 100}}, {20819, {13, 13}}};
    for (const auto& [id, size] : sizes)
        EXPECT_EQ(DrawConsolePicture(id).size(), size) << id;
    EXPECT_TRUE(DrawConsolePicture(999).isNull());
    const QImage mask = DrawConsolePicture(764).toImage();
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb pixel = mask.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << x << ',' << y;
        }
    EXPECT_NE(DrawConsolePicture(20814).toImage(), DrawConsolePicture(20815).toImage());
}

// The picture a button draws: disabled, checked, under the pointer or plain, for its state; a missing disabled
// picture falls back to state 0's, a missing hover picture to the plain one; a state beyond 2 is ignored.
TEST(XWButton, ChoosesThePictureByStateAndCondition)
{
    CXWButton button;
    button.setCheckable(true);
    ASSERT_TRUE(button.SetBitmaps(652, 653, 656, 657, 660, 661));
    button.SetDisabledBitmaps(664, 665, 0);  // no disabled picture for state 2
    button.SetHoverBitmaps(654, 0, 0);       // only state 0 has a hover picture
    EXPECT_EQ(button.GetImageSize(), QSize(31, 24));
    const struct {
        bool enabled, checked, hover;
        int state;
        int slot;
    } cases[] = {
        {true, false, false, 0, 0}, {true, false, false, 2, 2}, {true, true, false, 1, 4},
        {true, false, true, 0, 9},  {true, false, true, 1, 1},  {false, false, false, 1, 7},
        {false, true, false, 2, 6}, {false, false, true, 0, 6},
    };
    for (const auto& c : cases) {
        button.setEnabled(c.enabled);
        button.setChecked(c.checked);
        QEvent hover(c.hover ? QEvent::Enter : QEvent::Leave);
        if (c.hover) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(&button, &enter);
        } else {
            QApplication::sendEvent(&button, &hover);
        }
        button.SetState(c.state);
        EXPECT_EQ(button.SlotToDraw(), c.slot) << c.enabled << c.checked << c.hover << c.state;
    }
    button.SetState(3);
    EXPECT_EQ(button.GetState(), 0);
    EXPECT_FALSE(button.SetBitmaps(652, 0));  // the checked picture is required
    EXPECT_FALSE(button.SetBitmaps(652, 999));
}

void Press(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButtons held = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press flips the check box before the click reaches the owner; the checked pictures follow.
TEST(XWCheckBox, APressFlipsTheFlagAndThePicture)
{
    QWidget parent;
    CXWCheckBox box;
    ASSERT_TRUE(box.Create(QString(), QRect(0, 0, 12, 12), &parent, 7));
    ASSERT_TRUE(box.SetBitmaps(20815, 20814));
    int seen = -1;
    QObject::connect(&box, &QAbstractButton::clicked, [&] { seen = box.GetChecked(); });
    EXPECT_EQ(box.SlotToDraw(), 0);
    Press(box, QEvent::MouseButtonPress, {5, 5});
    Press(box, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(box.SlotToDraw(), 3);
}

// The indicator shows the channel one-based in two places, nothing for a negative one, in white on dark colours
// (R + 2 G + B up to 384) and black on light ones.
TEST(ChanBox, ShowsTheChannelInAReadableColour)
{
    QWidget parent;
    CChanBox box;
    ASSERT_TRUE(box.Create(-1, QColor(128, 64, 128), QRect(0, 0, 20, 15), &parent, 900));
    EXPECT_EQ(box.GetText(), QString());
    box.SetChannel(0);
    EXPECT_EQ(box.GetText(), QStringLiteral(" 1"));
    box.SetChannel(15);
    EXPECT_EQ(box.GetText(), QStringLiteral("16"));
    const std::tuple<QColor, QColor> cases[] = {{QColor(128, 64, 128), Qt::white},
                                                {QColor(129, 64, 128), Qt::black},
                                                {QColor(0, 0, 255), Qt::white},
                                                {QColor(0, 200, 0), Qt::black}};
    for (const auto& [colour, text] : cases) {
        box.SetColor(colour);
        EXPECT_EQ(box.GetTextColor(), text) << colour.name().toStdString();
    }
    int clicked = 0;
    box.SetClickSink([&](int id) { clicked = id; });
    Press(box, QEvent::MouseButtonRelease, {3, 3}, Qt::NoButton);
    EXPECT_EQ(clicked, 900);
}

// Positions and thumb edges: shares of the travel rounded half up, clamped; an empty range puts the thumb at half
// the travel from the client edge and every edge stands for the minimum.
TEST(XWScrollBar, ThumbEdgesAndPositionsAreSharesOfTheTravel)
{
    // Track from 0 to 130, thumb 19 wide: travel 111.
    const struct {
        int position, min, max, edge;
    } edges[] = {{0, 0, 100, 0}, {100, 0, 100, 111}, {50, 0, 100, 56}, {-5, 0, 100, 0},
                 {200, 0, 100, 111}, {7, 7, 7, 55}, {30, -100, 100, 72}};
    for (const auto& c : edges)
        EXPECT_EQ(CXWScrollBar::EdgeFromPosition(c.position, 0, 130, 19, c.min, c.max), c.edge)
            << c.position << " in " << c.min << ".." << c.max;
    const struct {
        int edge, min, max, position;
    } positions[] = {{0, 0, 100, 0}, {111, 0, 100, 100}, {55, 0, 100, 50}, {56, 0, 100, 50}, {200, 0, 100, 100},
                     {-3, 0, 100, 0}, {60, 5, 5, 5}, {0, -100, 100, -100}};
    for (const auto& c : positions)
        EXPECT_EQ(CXWScrollBar::PositionFromEdge(c.edge, 0, 130, 19, c.min, c.max), c.position)
            << c.edge << " in " << c.min << ".." << c.max;
}

// A slider of the console: 130 x 16 with a 19-pixel thumb over 0..100.
class Slider : public ::testing::Test {
protected:
    Slider()
    {
        EXPECT_TRUE(bar.Create(false, QRect(0, 0, 130, 16), &parent, 1200));
        EXPECT_TRUE(bar.SetBitmaps(761, 763, QRect(0, 0, 130, 16), 762, 764));
        bar.SetRange(0, 100, false);
        bar.SetScrollSink([this](CXWScrollBar&, int code, int position) { sent.emplace_back(code, position); });
    }

    QWidget parent;
    CLScroll bar;
    std::vector<std::pair<int, int>> sent;
};

TEST_F(Slider, TheSkinHoldsItsRangeInAHiddenBarOfTwiceItsId)
{
    QScrollBar* held = parent.findChild<QScrollBar*>(QStringLiteral("2400"));
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isVisible());
    EXPECT_EQ(bar.SetPos(40, false), 0);
    EXPECT_EQ(held->value(), 40);
    EXPECT_EQ(bar.GetThumbEdge(), 44);
    EXPECT_EQ(bar.SetPos(500, false), 40);
    EXPECT_EQ(bar.GetPos(), 100);
}

// The first move of a drag always reports; a move that keeps the position does not; the release reports the
// final position. The slider never moves itself on a line code.
TEST_F(Slider, ADragReportsEachNewPositionOnceAndTheEnd)
{
    bar.SetPos(50, false);
    const int edge = bar.GetThumbEdge();
    Press(bar, QEvent::MouseButtonPress, {edge + 5, 8});
    Press(bar, QEvent::MouseMove, {edge + 5, 8});
    Press(bar, QEvent::MouseMove, {edge + 5, 9});
    Press(bar, QEvent::MouseMove, {edge + 16, 8});
    Press(bar, QEvent::MouseButtonRelease, {edge + 16, 8}, Qt::NoButton);
    const std::vector<std::pair<int, int>> expected = {{CXWScrollBar::kThumbTrack, 50},
                                                       {CXWScrollBar::kThumbTrack, 60},
                                                       {CXWScrollBar::kThumbPosition, 60}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(bar.GetTrackPos(), 60);
    EXPECT_FALSE(bar.IsDragging());
}

// Held beside the thumb the click repeats after 350 ms, 150 ms, then every 50 ms, while the pointer is inside;
// once the thumb reaches the pointer nothing more is sent.
TEST_F(Slider, AHeldClickRepeatsFasterUntilTheThumbReachesThePointer)
{
    bar.SetScrollSink([this](CXWScrollBar& slider, int code, int position) {
        sent.emplace_back(code, position);
        if (code == CXWScrollBar::kLineDown)
            slider.SetPos(slider.GetPos() + 10, false);
    });
    Press(bar, QEvent::MouseButtonPress, {120, 8});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, CXWScrollBar::kLineDown);
    std::vector<int> firedAt;
    for (int tick = 1; tick <= 14; ++tick) {
        const std::size_t before = sent.size();
        bar.OnTimerTick();
        if (sent.size() > before)
            firedAt.push_back(tick);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{7, 10, 11, 12, 13, 14}));
    // Outside the control the ticks count nothing.
    Press(bar, QEvent::MouseMove, {120, 40});
    for (int tick = 0; tick < 5; ++tick)
        bar.OnTimerTick();
    EXPECT_EQ(bar.GetPos(), 70);
    Press(bar, QEvent::MouseMove, {120, 8});
    for (int tick = 0; tick < 10; ++tick)
        bar.OnTimerTick();
    // 70 -> 80 puts the thumb at 89..107, then 90 at 100..118, then 100 at 111: it has reached the pointer.
    EXPECT_EQ(bar.GetPos(), 100);
    const std::size_t reached = sent.size();
    for (int tick = 0; tick < 10; ++tick)
        bar.OnTimerTick();
    EXPECT_EQ(sent.size(), reached);
    EXPECT_TRUE(bar.IsRepeating());
    Press(bar, QEvent::MouseButtonRelease, {120, 8}, Qt::NoButton);
    EXPECT_FALSE(bar.IsRepeating());
}

// A skin replacing a dialog's bar takes its place and id; the bar stays, hidden, under twice the id.
TEST(XWScrollBar, ReplacingADialogBarTakesItsIdAndPlace)
{
    QWidget dialog;
    auto* original = new QScrollBar(Qt::Vertical, &dialog);
    original->setObjectName(QStringLiteral("1300"));
    original->setGeometry(10, 20, 16, 120);
    original->setRange(0, 127);
    original->setValue(64);
    CXWScrollBar skin;
    ASSERT_TRUE(skin.CreateReplacing(original));
    EXPECT_EQ(skin.objectName(), QStringLiteral("1300"));
    EXPECT_EQ(original->objectName(), QStringLiteral("2600"));
    EXPECT_EQ(skin.geometry(), QRect(10, 20, 16, 120));
    EXPECT_FALSE(skin.IsHorizontal());
    EXPECT_FALSE(original->isVisible());
    EXPECT_EQ(skin.GetPos(), 64);
    QScrollBar loose(Qt::Horizontal);
    loose.setObjectName(QStringLiteral("5"));
    CXWScrollBar other;
    EXPECT_FALSE(other.CreateReplacing(&loose));  // no parent
}

}  // namespace
