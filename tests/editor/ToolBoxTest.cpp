/*
 * Drives a tool box, its flyouts and its slider with simulated mouse input and compares the
 * commands, geometry and pictures that come out. A sink collects command ids; since they are
 * posted, events are processed before the list is read. Buttons with a flyout take over the id and
 * pictures of the tool chosen there. The slider reports tempo words through a second callback.
 * Windows are shown before input is sent, because the tests depend on real positions on screen.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"
#include "editor/ToolBoxSlider.h"
#include "platform/CommandTarget.h"
#include "playback/engine/TimerTypes.h"

namespace {

// A picture for every id: a coloured square with a magenta corner that must come out transparent.
QPixmap TestPicture(int id)
{
    QImage image(23, 23, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((id * 37) % 360, 200, 220));
    QPainter painter(&image);
    painter.fillRect(0, 0, 5, 5, QColor(0xFF, 0x00, 0xFF));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(id % 100));
    return QPixmap::fromImage(image);
}

struct ToolBoxFixture : ::testing::Test {
    CPVToolBox box{nullptr, QStringLiteral("Notes")};
    std::vector<int> commands;

    void SetUp() override
    {
        box.SetPictureSource(TestPicture);
        box.SetCommandSink([this](int id) { commands.push_back(id); });
        box.SetButtonSize(QSize(23, 23));
        box.SetColumns(2);
    }
    // Five buttons; the second has a flyout with three more.
    CPVToolBoxBtn* FillWithFlyout()
    {
        // Four consecutive picture ids per button, the last three in reverse, so a mix-up of the
        // arguments shows. The second button gets 104, 107, 106, 105.
        for (int i = 0; i < 5; ++i)
            box.AddButton(16400 + i, 100 + 4 * i, 103 + 4 * i, 102 + 4 * i, 101 + 4 * i);
        auto* owner = static_cast<CPVToolBoxBtn*>(box.Controls()[1]);
        CPVToolBox* flyout = owner->CreateFlyout(nullptr);
        for (int i = 0; i < 3; ++i)
            flyout->AddButton(16500 + i, 200 + 4 * i, 203 + 4 * i, 202 + 4 * i, 201 + 4 * i);
        // The grid is laid out before the box is shown, so the mouse tests find the buttons at
        // their final places.
        box.LayoutGrid();
        box.move(100, 100);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        return owner;
    }
    // Runs the event loop once so that posted commands reach the sink; without it the list would
    // still be empty.
    void Flush() { QCoreApplication::processEvents(); }
};

TEST_F(ToolBoxFixture, GridOfTwoColumnsGivesThreeRows)
{
    for (int i = 0; i < 5; ++i)
        box.AddButton(16400 + i, 1, 2, 3, 4);
    // Two columns of 23 plus a margin of 2 on each side give 50; three rows give 73.
    EXPECT_EQ(box.LayoutGrid(), QSize(50, 73));
    EXPECT_EQ(box.ComputedSize(), QSize(50, 73));
    // The fifth button opens the third row: 2 + 2 * 23 = 48.
    EXPECT_EQ(box.Controls()[4]->pos(), QPoint(2, 48));
    EXPECT_EQ(box.Controls()[3]->pos(), QPoint(25, 25));
    box.AddSeparator();
    // The separator is upright in the grid (10 wide, a button high) and flat one under the other.
    box.LayoutGrid();
    EXPECT_EQ(box.Controls()[5]->size(), QSize(10, 23));
    EXPECT_EQ(box.LayoutVertical(), QSize(27, 2 + 5 * 23 + 10 + 2));
    EXPECT_EQ(box.Controls()[5]->size(), QSize(23, 10));
}

TEST_F(ToolBoxFixture, ClickPostsCommandAndFindButtonSearchesFlyouts)
{
    FillWithFlyout();
    QTest::mouseClick(box.Controls()[0], Qt::LeftButton);
    Flush();
    EXPECT_EQ(commands, std::vector<int>{16400});
    ASSERT_NE(box.FindButton(16501), nullptr);
    // The button found must belong to the flyout's box, not to the outer one that was searched.
    EXPECT_EQ(box.FindButton(16501)->Box(), box.Controls()[1]->GetFlyout());
    EXPECT_EQ(box.FindButton(17000), nullptr);
    // A disabled button sends nothing.
    box.Controls()[0]->setEnabled(false);
    QTest::mouseClick(box.Controls()[0], Qt::LeftButton);
    Flush();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ToolBoxFixture, HeldPressOpensFlyoutAndReleaseOverFlyoutButtonMakesItTheFace)
{
    CPVToolBoxBtn* owner = FillWithFlyout();
    CPVToolBox* flyout = owner->GetFlyout();
    QTest::mousePress(owner, Qt::LeftButton);
    // Waits past the delay, since the flyout opens from a timer while the button is held down.
    QTest::qWait(CPVToolBoxBtn::kFlyoutDelayMs + 200);
    ASSERT_TRUE(flyout->isVisible());
    // The flyout's frame starts at the button's right edge, its client area level with the button's top.
    const QPoint corner = owner->mapToGlobal(QPoint(owner->width(), 0));
    EXPECT_EQ(flyout->frameGeometry().left(), corner.x());
    EXPECT_EQ(flyout->geometry().top(), corner.y());
    EXPECT_EQ(flyout->OpenedRect(), flyout->frameGeometry());
    Flush();
    EXPECT_EQ(commands, std::vector<int>{16401});  // the face tool is chosen as the flyout opens

    auto* chosen = static_cast<CPVToolBoxBtn*>(flyout->Controls()[2]);
    // The check state goes to the owner together with the id and pictures, which the check on the
    // owner below depends on.
    chosen->SetChecked(true);
    // The pressed button receives the release wherever the pointer is, so the point over the
    // flyout is expressed in the owner's coordinates, going through screen coordinates.
    const QPoint over = owner->mapFromGlobal(chosen->mapToGlobal(QPoint(5, 5)));
    QTest::mouseRelease(owner, Qt::LeftButton, {}, over);
    Flush();
    EXPECT_EQ(commands, (std::vector<int>{16401, 16502}));
    EXPECT_EQ(owner->GetCommandId(), 16502);
    // The pictures of the third flyout button: 200 + 4 * 2 = 208, then 211, 210, 209.
    EXPECT_EQ(owner->Bitmaps(), (std::array<int, 4>{208, 211, 210, 209}));
    EXPECT_TRUE(owner->IsChecked());
    EXPECT_FALSE(flyout->isVisible());
}

TEST_F(ToolBoxFixture, ShortClickOnFlyoutOwnerLeavesFlyoutClosed)
{
    CPVToolBoxBtn* owner = FillWithFlyout();
    QTest::mouseClick(owner, Qt::LeftButton);
    // Waiting longer than the delay proves that the release cancelled the pending opening, not
    // just that it had not happened yet.
    QTest::qWait(CPVToolBoxBtn::kFlyoutDelayMs + 100);
    Flush();
    EXPECT_FALSE(owner->GetFlyout()->isVisible());
    EXPECT_EQ(commands, std::vector<int>{16401});
}

TEST_F(ToolBoxFixture, FlyoutDraggedAwayStaysOpen)
{
    CPVToolBoxBtn* owner = FillWithFlyout();
    CPVToolBox* flyout = owner->GetFlyout();
    owner->OpenFlyout();
    ASSERT_TRUE(flyout->isVisible());
    // Moves the flyout away from the place where it opened, which is what makes it stay after a
    // choice. The owner's face still changes.
    flyout->move(flyout->frameGeometry().topLeft() + QPoint(150, 60));
    QTest::mouseClick(flyout->Controls()[0], Qt::LeftButton);
    Flush();
    EXPECT_TRUE(flyout->isVisible());
    EXPECT_EQ(owner->GetCommandId(), 16500);
    // Closing the flyouts hides it all the same.
    box.CloseFlyouts();
    EXPECT_FALSE(flyout->isVisible());
}

TEST_F(ToolBoxFixture, SelectButtonMakesFlyoutToolTheFace)
{
    CPVToolBoxBtn* owner = FillWithFlyout();
    box.SelectButton(16501);
    EXPECT_EQ(owner->GetCommandId(), 16501);
    box.SelectButton(16400);  // a button of the box itself keeps every face
    EXPECT_EQ(owner->GetCommandId(), 16501);
}

struct Router : platform::CommandTarget {
    // Gives three kinds of answer: enabled for 16400 and 16501, with a check on the latter;
    // disabled for 16402; and false for the rest, meaning no handler knows the id.
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override
    {
        if (id == 16400 || id == 16501) {
            ui.enabled = true;
            ui.checked = id == 16501;
            return true;
        }
        if (id == 16402) {
            ui.enabled = false;
            return true;
        }
        return false;
    }
};

TEST_F(ToolBoxFixture, RouterEnablesAndChecksButtonsInFlyoutsToo)
{
    FillWithFlyout();
    Router router;
    box.UpdateCommands(router);
    EXPECT_TRUE(box.FindButton(16400)->isEnabled());
    EXPECT_FALSE(box.FindButton(16400)->IsChecked());
    EXPECT_FALSE(box.FindButton(16402)->isEnabled());
    EXPECT_FALSE(box.FindButton(16403)->isEnabled());  // nobody answers
    EXPECT_TRUE(box.FindButton(16501)->IsChecked());
    box.FindButton(16403)->setEnabled(true);
    // With false as second argument, buttons without a handler keep their state. 16403 was
    // disabled by the first update and enabled by hand, so it must still be enabled.
    box.UpdateCommands(router, false);
    EXPECT_TRUE(box.FindButton(16403)->isEnabled());
}

TEST_F(ToolBoxFixture, WritesBoxWithPicturesAsPng)
{
    CPVToolBoxBtn* owner = FillWithFlyout();
    // One checked and one disabled button put these looks into the saved picture too.
    owner->SetChecked(true);
    box.Controls()[3]->setEnabled(false);
    const QImage image = box.grab().toImage();
    ASSERT_EQ(image.size(), QSize(50, 73));
    // The magenta corner of every picture is transparent: the button face shows through.
    EXPECT_NE(image.pixelColor(3, 3), QColor(0xFF, 0x00, 0xFF));
    // The first button starts at (2, 2), so box pixel (22, 22) is picture pixel (20, 20), well
    // clear of the magenta corner. Equal colours show the picture is drawn unscaled and unshifted.
    EXPECT_EQ(image.pixelColor(22, 22).rgb(), TestPicture(100).toImage().pixelColor(20, 20).rgb());
    const QString folder = QStringLiteral(PARLIVENTO_TEST_OUTPUT_DIR) + QStringLiteral("/editor");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + QStringLiteral("/toolbox.png")));
}

struct SliderFixture : ::testing::Test {
    CPVToolBox box{nullptr};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    std::vector<int> commands;
    CPVToolBoxSlider* slider = nullptr;

    void SetUp() override
    {
        box.SetCommandSink([this](int id) { commands.push_back(id); });
        slider = new CPVToolBoxSlider(&box, 1175, [this](std::uint32_t word, std::uint32_t mask) {
            sent.emplace_back(word, mask);
            return 1;
        });
        box.AddControl(slider);
        box.LayoutGrid();
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    // The numerator goes above bit 12 and the denominator into the low 12 bits, so the denominator
    // must stay below 4096. For 100/300 the value is 100 * 4096 + 300 = 409900.
    static std::uint32_t Word(int numerator, int denominator)
    {
        return MakeTimerWord(TimerCommand::kTempoFactor,
                             static_cast<std::uint32_t>(numerator) << 12 | static_cast<std::uint32_t>(denominator));
    }
};

TEST_F(SliderFixture, DragToLeftEndThenReleaseSpringsBackToNeutral)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(60, 8));
    // Built by hand so that the event states the left button as held, with no button as its cause.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), slider->mapToGlobal(QPointF(7, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &move);
    EXPECT_EQ(slider->Value(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(7, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(slider->Value(), 50);
    // One word for the drag to the end and one for the return to the centre; the press itself adds
    // none.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(Word(100, 300), 0xFFFFFFFFu));
    EXPECT_EQ(sent[1].first, Word(100, 100));
    EXPECT_EQ(commands, std::vector<int>{1175});
}

TEST_F(SliderFixture, PressAndReleaseWithoutMoveSendsNoTimerMessage)
{
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(60, 8));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
    // The command is sent on release even when the value has not changed.
    EXPECT_EQ(commands, std::vector<int>{1175});
}

TEST_F(SliderFixture, FactorsAreTheSameForARangeNotStartingAtZero)
{
    struct Case {
        int value;
        int numerator;
        int denominator;
    };
    // One side of the fraction stays at 100 while the other grows by 4 per unit from the centre:
    // at 25 the denominator is 100 + 4 * 25 = 200, at 75 the numerator is. The ends are a third
    // and three times the speed.
    const Case cases[] = {{0, 100, 300}, {25, 100, 200}, {50, 100, 100}, {75, 200, 100}, {100, 300, 100}};
    for (const Case& c : cases) {
        slider->SetRange(0, 100);
        EXPECT_EQ(slider->TempoWord(c.value), Word(c.numerator, c.denominator)) << c.value;
        slider->SetRange(1000, 1100);
        EXPECT_EQ(slider->TempoWord(1000 + c.value), Word(c.numerator, c.denominator)) << c.value;
    }
    slider->SetRange(0, 100);
    slider->SetValue(-40);  // clamped to the left end
    EXPECT_EQ(slider->Value(), 0);
    // A single entry also shows that SetRange and TempoWord send nothing themselves; only setting
    // the value does here.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, Word(100, 300));
}

}  // namespace
