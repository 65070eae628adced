// The skinned drop-down list: where its pop-up stands, its scroll bar, and how a pick, Escape, a right press and
// leaving it treat the selection and the owner.
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstring>

#include <gtest/gtest.h>

#include "console/XWComboBox.h"
#include "console/XWScrollBar.h"
#include "platform/Controls.h"

namespace {

constexpr int kItem = 14;

TEST(XWComboBoxPlace, RowsScrollBarAndTheChosenItemOnTheFace)
{
    const QRect work(0, 0, 800, 600);
    const QRect face(100, 300, 60, 20);  // vertical centre 310
    const struct {
        const char* name;
        int count;
        int selection;
        int topIndex;
        bool bar;
        int top;
        int width;
    } cases[] = {
        // Nine items: all of them, no scroll bar; none chosen: centred on the face.
        {"nine, none chosen", 9, -1, 0, false, 310 - (9 * kItem + 2) / 2, 60},
        // Ten: nine rows and an 11-pixel bar.
        {"ten, first chosen", 10, 0, 0, true, 310 - (1 + kItem / 2), 71},
        // The 20th chosen: items 16 to 24 (index 15 on), the 20th in the middle row on the face's centre.
        {"twentieth of thirty", 30, 19, 15, true, 310 - (1 + 4 * kItem + kItem / 2), 71},
        // The last of thirty: the list cannot scroll past its end.
        {"last of thirty", 30, 29, 21, true, 310 - (1 + 8 * kItem + kItem / 2), 71},
    };
    for (const auto& c : cases) {
        const TPopUpPlace place = CXWPopUnrollWnd::Place(face, c.count, c.selection, kItem, work);
        EXPECT_EQ(place.topIndex, c.topIndex) << c.name;
        EXPECT_EQ(place.scrollBar, c.bar) << c.name;
        EXPECT_EQ(place.rect.top(), c.top) << c.name;
        EXPECT_EQ(place.rect.width(), c.width) << c.name;
        EXPECT_EQ(place.rect.height(), std::min(c.count, 9) * kItem + 2) << c.name;
        EXPECT_EQ(place.rect.left(), face.left()) << c.name;
    }
}

TEST(XWComboBoxPlace, StaysInsideTheWorkArea)
{
    const QRect work(0, 40, 800, 560);
    // Near the top, the 20th item centred would start above the work area: it starts at its top instead.
    const TPopUpPlace high = CXWPopUnrollWnd::Place(QRect(10, 45, 60, 20), 30, 19, kItem, work);
    EXPECT_EQ(high.rect.top(), 40);
    // Near the bottom, the first item centred would end below it: it ends at its bottom.
    const TPopUpPlace low = CXWPopUnrollWnd::Place(QRect(10, 590, 60, 20), 30, 0, kItem, work);
    EXPECT_EQ(low.rect.bottom() + 1, 600);
}

class XWComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        ASSERT_TRUE(box.Create(QRect(20, 20, 60, 20), &parent, 700));
        for (int i = 0; i < 12; ++i)
            box.SetItemData(box.AddString(QStringLiteral("item %1").arg(i)), 100 + i);
        box.SetSelectSink([this](CXWComboBox& from) { picks.push_back(from.GetCurSel()); });
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    void TearDown() override { box.GetPopUp()->hide(); }

    QWidget parent;
    CXWComboBox box;
    std::vector<int> picks;
};

TEST_F(XWComboBoxTest, ItemsIdsAndTheFace)
{
    EXPECT_EQ(box.GetCount(), 12);
    EXPECT_EQ(box.GetItemData(3), 103);
    EXPECT_EQ(platform::ControlId(box.GetFace()), 1401);
    EXPECT_EQ(platform::ControlId(box.GetPopUp()->GetList()), 1403);
    EXPECT_EQ(box.SetCurSel(2), 2);
    EXPECT_EQ(box.GetFaceText(), "item 2");
    // Clearing the selection keeps the face's text.
    EXPECT_EQ(box.SetCurSel(-1), -1);
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.GetFaceText(), "item 2");
}

TEST_F(XWComboBoxTest, OpeningTenOrMoreShowsTheScrollBarOverTheRest)
{
    box.SetCurSel(0);
    box.GetPopUp()->Open();
    CXWScrollBar* scroll = box.GetPopUp()->GetScroll();
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_EQ(scroll->width(), CXWPopUnrollWnd::kScrollWidth);
    int min = -1, max = -1;
    scroll->GetRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 12 - 9);
    // A step down the bar shows the list one item further.
    const int before = box.GetPopUp()->GetList()->verticalScrollBar()->value();
    QTest::mouseClick(scroll, Qt::LeftButton, Qt::NoModifier, QPoint(5, scroll->height() - 2));
    EXPECT_EQ(box.GetPopUp()->GetList()->verticalScrollBar()->value(), before + 1);
}

TEST_F(XWComboBoxTest, EscapeAndARightPressPutTheSelectionBackAndTellNothing)
{
    box.SetCurSel(4);
    for (int way = 0; way < 2; ++way) {
        box.GetPopUp()->Open();
        CXWListBox* list = box.GetPopUp()->GetList();
        ASSERT_TRUE(box.GetPopUp()->isVisible());
        // The pointer moves over another item, which the list selects.
        const QRect item = list->visualItemRect(list->item(5));
        QMouseEvent move(QEvent::MouseMove, item.center(), list->viewport()->mapToGlobal(item.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        EXPECT_EQ(list->currentRow(), 5) << way;
        if (way == 0)
            QTest::keyClick(list, Qt::Key_Escape);
        else
            QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, item.center());
        EXPECT_FALSE(box.GetPopUp()->isVisible()) << way;
        EXPECT_EQ(box.GetCurSel(), 4) << way;
        EXPECT_EQ(box.GetFaceText(), "item 4") << way;
    }
    EXPECT_TRUE(picks.empty());
}

TEST_F(XWComboBoxTest, APickTellsTheOwnerEvenOfTheCurrentItem)
{
    box.SetCurSel(3);
    for (int row : {6, 6}) {
        box.GetPopUp()->Open();
        CXWListBox* list = box.GetPopUp()->GetList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
        EXPECT_FALSE(box.GetPopUp()->isVisible());
        EXPECT_EQ(box.GetCurSel(), row);
        EXPECT_EQ(box.GetFaceText(), QStringLiteral("item %1").arg(row));
    }
    EXPECT_EQ(picks, (std::vector<int>{6, 6}));
}

TEST(XWComboBoxReplacing, TakesTheBoxsPlaceItemsAndSelection)
{
    QWidget dialog;
    auto* combo = new QComboBox(&dialog);
    platform::SetControlId(combo, 21131);
    combo->setGeometry(10, 12, 50, 22);
    combo->addItem("All devices", -1);
    combo->addItem("A", 0);
    combo->addItem("B", 1);
    combo->setCurrentIndex(2);
    CXWComboBox box(&dialog);
    ASSERT_TRUE(box.CreateReplacing(combo));
    EXPECT_EQ(platform::ControlId(combo), 21131 / 2);
    EXPECT_EQ(platform::ControlId(&box), 21131);
    EXPECT_EQ(box.geometry(), QRect(10, 12, 50, 22));
    EXPECT_FALSE(combo->isVisibleTo(&dialog));
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetItemData(0), -1);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.GetFaceText(), "B");
    // Without an id there is nothing to take over.
    QComboBox plain(&dialog);
    CXWComboBox other(&dialog);
    EXPECT_FALSE(other.CreateReplacing(&plain));
    EXPECT_FALSE(other.CreateReplacing(nullptr));
}

}  // namespace

namespace {

// The pop-up is made when first asked for: items and the selection set before it reach its list, in text order
// for a sorted drop-down, and later changes follow.
TEST(XWComboBoxPopUp, ItemsSetBeforeThePopUpExistsReachItsList)
{
    QWidget parent;
    CXWComboBox box;
    ASSERT_TRUE(box.Create(QRect(0, 0, 60, 20), &parent, 710, true));
    for (const char* name : {"Oboe", "Clarinet", "Flute"})
        box.SetItemData(box.AddString(QString::fromLatin1(name)), static_cast<std::int32_t>(std::strlen(name)));
    EXPECT_EQ(box.SetCurSel(1), 1);
    EXPECT_EQ(box.GetFaceText(), "Flute");
    EXPECT_EQ(box.GetItemData(0), 8) << "Clarinet";

    CXWListBox* list = box.GetPopUp()->GetList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Clarinet");
    EXPECT_EQ(list->item(2)->text(), "Oboe");
    EXPECT_EQ(list->currentRow(), 1);

    // An item sorted in before the selection keeps the selection on its item.
    EXPECT_EQ(box.AddString(QStringLiteral("Bassoon")), 0);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->item(2)->text(), "Flute");
    box.ResetContent();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(box.GetCurSel(), -1);
}

}  // namespace
