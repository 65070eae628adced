// The table of the score-document dialogs: how row and column colours and enabled flags combine under each style
// bit, the shortening of texts, and the refusals of the record and column operations.

#include <QFontMetrics>

#include <gtest/gtest.h>

#include "dialogs/document/ScrollListBox.h"

namespace {

struct LookCase {
    const char* name;
    int style;
    bool rowEnabled;
    bool columnEnabled;
    bool selected;
    bool rowRed;  // the row's colour is red, the column keeps the window-text colour
    bool highlighted;
    bool grey;
    enum { kNone, kRed, kWindowText, kHighlightText } text;
};

class ScrollListLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(ScrollListLookTest, RowAndColumnCombineByTheStyleBits)
{
    const LookCase& c = GetParam();
    CScrollListBox list;
    list.SetTabStops({40, 80}, nullptr);
    list.AddString(QStringLiteral("a\tb\tc"));
    list.SetStyleFlags(c.style);
    list.SetItemEnabled(0, c.rowEnabled);
    list.SetColumnEnabled(1, c.columnEnabled);
    if (c.rowRed)
        list.SetItemColor(0, Qt::red);
    const CScrollListBox::TCellLook look = list.LookOf(0, 1, c.selected);
    EXPECT_EQ(look.highlighted, c.highlighted);
    EXPECT_EQ(look.grey, c.grey);
    const QPalette& palette = list.palette();
    switch (c.text) {
    case LookCase::kRed: EXPECT_EQ(look.text, QColor(Qt::red)); break;
    case LookCase::kWindowText: EXPECT_EQ(look.text, palette.color(QPalette::Active, QPalette::WindowText)); break;
    case LookCase::kHighlightText:
        EXPECT_EQ(look.text, palette.color(QPalette::Active, QPalette::HighlightedText));
        break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StyleBits, ScrollListLookTest,
    ::testing::Values(
        // Without bit 0x01 the column's colour is used, the row's red is not.
        LookCase{"ColumnColour", 0, true, true, false, true, false, false, LookCase::kWindowText},
        LookCase{"RowColourWins", 0x01, true, true, false, true, false, false, LookCase::kRed},
        // A red row stays red even when selected (bit 0x01 wins over the highlight).
        LookCase{"RowColourOverHighlight", 0x01, true, true, true, true, true, false, LookCase::kRed},
        LookCase{"HighlightText", 0, true, true, true, false, true, false, LookCase::kHighlightText},
        // Both row and column must be enabled without 0x02; either suffices with it.
        LookCase{"DisabledColumnGrey", 0, true, false, false, false, false, true, LookCase::kNone},
        LookCase{"RowOrColumnEnables", 0x02, true, false, false, false, false, false, LookCase::kWindowText},
        LookCase{"RowAndColumnDisabled", 0x02, false, false, false, false, false, true, LookCase::kNone},
        // A selected disabled row is drawn unselected with 0x04 only.
        LookCase{"DisabledSelectedHighlighted", 0, false, true, true, false, true, true, LookCase::kNone},
        LookCase{"DisabledSelectedUnselected", 0x04, false, true, true, false, false, true, LookCase::kNone},
        // Selected rows keep the normal text colour with 0x08.
        LookCase{"KeepTextColour", 0x08, true, true, true, false, true, false, LookCase::kWindowText}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST(ScrollListBox, ADisabledListDrawsEveryCellGreyAndNothingHighlighted)
{
    CScrollListBox list;
    list.AddString(QStringLiteral("x"));
    list.setEnabled(false);
    const CScrollListBox::TCellLook look = list.LookOf(0, 0, true);
    EXPECT_TRUE(look.grey);
    EXPECT_FALSE(look.highlighted);
}

TEST(ScrollListBox, ShorteningKeepsWhatFitsAndCutsWithDots)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Violoncello");
    EXPECT_EQ(CScrollListBox::ShortenText(text, metrics.horizontalAdvance(text), metrics), text);
    EXPECT_EQ(CScrollListBox::ShortenText(text, 0, metrics), QString());
    const int room = metrics.horizontalAdvance(QStringLiteral("Viol..."));
    const QString cut = CScrollListBox::ShortenText(text, room, metrics);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(cut), room);
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));
    EXPECT_GE(cut.size(), 5) << "the longest prefix that fits with the dots";
    // Not even the first character fits with the dots: the dots alone.
    const int tiny = metrics.horizontalAdvance(QStringLiteral("V...")) - 1;
    EXPECT_EQ(CScrollListBox::ShortenText(text, tiny, metrics), QStringLiteral("..."));
}

TEST(ScrollListBox, RecordAndColumnOperationsRefuseWhatIsNotThere)
{
    CScrollListBox list;
    list.SetTabStops({20, 40}, nullptr);
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.SetColumnEnabled(3, false), -1);
    EXPECT_EQ(list.SetColumnEnabled(2, false), 0);
    EXPECT_EQ(list.SetItemEnabled(0, false), -1);
    EXPECT_EQ(list.IsItemEnabled(0), -1);
    EXPECT_EQ(list.SetColumnGap(-1), -1);
    EXPECT_EQ(list.SetColumnGap(6), 0);
    EXPECT_EQ(list.SetColumnGap(4), 6);
    EXPECT_EQ(list.ReplaceString(0, QStringLiteral("x")), -1);
    EXPECT_EQ(list.DeleteString(0), -1);
}

TEST(ScrollListBox, ReplacingARowKeepsItsColourFlagAndTheSelection)
{
    CScrollListBox list;
    list.SetTabStops({20, 40}, nullptr);
    list.AddString(QStringLiteral("a\tb\tc"));
    list.AddString(QStringLiteral("d\te\tf"));
    list.SetItemEnabled(1, false);
    list.SetItemColor(1, Qt::blue);
    list.SetStyleFlags(0x01);
    list.SetCurSel(0);
    EXPECT_EQ(list.ReplaceString(1, QStringLiteral("g\th\ti\tj")), 1);
    EXPECT_EQ(list.GetText(1), QStringLiteral("g\th\ti\tj"));
    EXPECT_EQ(list.item(1, 2)->text(), QStringLiteral("i\tj")) << "the last column takes the rest";
    EXPECT_EQ(list.IsItemEnabled(1), 0);
    EXPECT_EQ(list.LookOf(1, 0, false).text, QColor(Qt::blue));
    EXPECT_EQ(list.GetCurSel(), 0);
    // Deleting frees the row's record with the row.
    list.DeleteString(0);
    EXPECT_EQ(list.IsItemEnabled(0), 0);
    EXPECT_EQ(list.IsItemEnabled(1), -1);
}

TEST(ScrollListBox, ColumnsSpanFromStopToStopAndTheLastToTheEdge)
{
    CScrollListBox list;
    list.resize(300, 100);
    list.SetTabStops({20, 50}, nullptr);
    list.AddString(QStringLiteral("a\tb\tc"));
    const std::vector<int>& stops = list.GetTabPixels();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(list.CellRect(0, 0).left(), 0);
    EXPECT_EQ(list.CellRect(0, 1).left(), stops[0]);
    EXPECT_EQ(list.CellRect(0, 1).width(), stops[1] - stops[0]);
    EXPECT_EQ(list.ColumnAt(stops[0]), 1);
    EXPECT_EQ(list.ColumnAt(stops[1] - 1), 1);
    EXPECT_EQ(list.ColumnAt(stops[1] + 5), 2);
}

}  // namespace
