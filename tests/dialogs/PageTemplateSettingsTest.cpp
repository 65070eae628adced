// The page layout editor and its page picture: units, paper and orientation, spins, typed values and drags.

#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "dialogs/pagesetup/PagePreviewWnd.h"
#include "dialogs/pagesetup/PageTemplateSettings.h"
#include "platform/Controls.h"

namespace {

using Editor = CPageTemplateSettings;

// Installs itself as the application's properties for one test, with bool 48 carrying the choice
// between metric units and inches. Declare it before the editor, so that it is in place when the
// editor reads it and is destroyed last.
struct CMetricPreference : IPropertiesOwner {
    explicit CMetricPreference(bool metric)
    {
        CreateOptionSet();
        AddBool(48, false, metric);
        SetAppProperties(this);
    }
    // The object lives on the test's stack, so the global pointer must be cleared before it goes.
    ~CMetricPreference() override { SetAppProperties(nullptr); }
};

// The id must belong to a line edit of the editor, since the found control is used at once.
QString EditText(const Editor& editor, int id)
{
    return platform::FindControl<QLineEdit>(&editor, id)->text();
}
QSpinBox* Spin(const Editor& editor, int id)
{
    return platform::FindControl<QSpinBox>(&editor, id);
}

TEST(PageTemplateSettings, MetricLetterAndThePapersAndOrientations)
{
    CMetricPreference metric(true);
    Editor editor;
    // Layout sizes count 9144 units to the inch, or 3600 to the centimetre. Letter is 77724 wide,
    // which is 21.59 cm: the text shows 21.6 and the spin holds 216 tenths.
    editor.SetLayout(Editor::PrepareNewLayout(CPageLayout::kLetter, CPageLayout::kPortrait));
    EXPECT_EQ(EditText(editor, 1152), "21.6");
    EXPECT_EQ(EditText(editor, 1153), "27.9");
    EXPECT_EQ(Spin(editor, 1168)->value(), 216);
    EXPECT_EQ(Spin(editor, 1169)->value(), 279);
    EXPECT_EQ(EditText(editor, 1156), "1.3") << "half an inch of margin";
    EXPECT_FALSE(platform::FindControl<QLineEdit>(&editor, 1152)->isEnabled()) << "a standard paper's size is fixed";

    // Turning the page swaps width and height.
    editor.OnOrientationChanged(CPageLayout::kLandscape);
    EXPECT_EQ(editor.GetLayout().width, 100584);
    EXPECT_EQ(editor.GetLayout().height, 77724);
    editor.OnPaperChanged(CPageLayout::kCustom);
    EXPECT_EQ(editor.GetLayout().width, 100584) << "Custom keeps the size";
    EXPECT_TRUE(platform::FindControl<QLineEdit>(&editor, 1152)->isEnabled());
    // The landscape setting survives the change of paper: 29.7 cm * 3600 = 106920 becomes the
    // width and 21 cm * 3600 = 75600 the height.
    editor.OnPaperChanged(CPageLayout::kA4);
    EXPECT_EQ(editor.GetLayout().width, 106920) << "A4 in landscape";
    EXPECT_EQ(editor.GetLayout().height, 75600);
}

TEST(PageTemplateSettings, SpinsStepInTenthsAndTypedMarginsStayOnThePage)
{
    CMetricPreference inches(false);
    Editor editor;
    editor.SetLayout(Editor::PrepareNewLayout(CPageLayout::kLetter, CPageLayout::kPortrait));
    QSpinBox* top = Spin(editor, 1172);
    EXPECT_EQ(top->value(), 5) << "half an inch in tenths";
    // The step goes from 5 to 6 tenths, and 0.6 * 9144 = 5486.4 is cut to 5486 units.
    top->stepBy(1);
    EXPECT_EQ(editor.GetLayout().topMargin, 5486) << "0.6 in";
    EXPECT_EQ(EditText(editor, 1156), "0.6");
    top->setValue(0);
    top->stepBy(-1);
    EXPECT_EQ(editor.GetLayout().topMargin, 0) << "a step below the range changes nothing";

    auto* left = platform::FindControl<QLineEdit>(&editor, 1154);
    // Setting the text by code does not count as finished typing, so the handler is called by
    // hand. 20 inches would be 182880 units and is held to the page width; the negative entry
    // below is held to 0.
    left->setText("20");
    editor.OnValueTyped(Editor::kLeft);
    EXPECT_EQ(editor.GetLayout().leftMargin, 77724) << "no wider than the page";
    left->setText("-1");
    editor.OnValueTyped(Editor::kLeft);
    EXPECT_EQ(editor.GetLayout().leftMargin, 0);
}

TEST(PageTemplateSettings, ThePagePictureIsScaledCentredAndItsCornerDragsTwoMargins)
{
    CMetricPreference inches(false);
    Editor editor;
    editor.SetLayout(Editor::PrepareNewLayout(CPageLayout::kLetter, CPageLayout::kPortrait));
    CPagePreviewWnd& preview = *editor.GetPreview();
    preview.resize(200, 300);
    // The tighter of the two fits decides, here the width, and 0.95 leaves a rim. The page comes
    // out about 190 pixels wide, with about 5 left on either side.
    const double scale = 0.95 * std::min(200.0 / 77724, 300.0 / 100584);
    EXPECT_DOUBLE_EQ(preview.Scale(), scale);
    const QRect page = preview.PageRect();
    EXPECT_EQ(page.width(), static_cast<int>(77724 * scale));
    EXPECT_EQ(page.left(), (200 - page.width()) >> 1);

    // Near the top-left corner of the margins: both lines are grabbed.
    const QPoint corner(page.left() + static_cast<int>(4572 * scale) + 1, page.top() + static_cast<int>(4572 * scale) + 1);
    // Hovering with no button down already decides which lines would be grabbed; the press and the
    // drag then work on that choice.
    preview.PointerMove(corner, false);
    EXPECT_EQ(preview.GetGrab(), CPagePreviewWnd::kTop | CPagePreviewWnd::kLeft);
    preview.PointerPress(corner);
    const QPoint moved = corner + QPoint(20, 30);
    preview.PointerMove(moved, true);
    // The expected margins go through the preview's own conversion from pixels to page units, so
    // they share its rounding.
    EXPECT_EQ(editor.GetLayout().topMargin, preview.PagePoint(moved).y());
    EXPECT_EQ(editor.GetLayout().leftMargin, preview.PagePoint(moved).x());
    EXPECT_EQ(editor.GetLayout().bottomMargin, 4572);
    EXPECT_EQ(EditText(editor, 1156), QString::asprintf("%.1f", preview.PagePoint(moved).y() / 9144.0));
    // The point lies beyond the 200 by 300 widget. The drag is not ended by it: the grab is
    // dropped at the release.
    preview.PointerMove(QPoint(500, 500), true);
    EXPECT_EQ(editor.GetLayout().topMargin, preview.PagePoint(moved).y()) << "outside the picture nothing moves";
    preview.PointerRelease(QPoint(500, 500));
    EXPECT_EQ(preview.GetGrab(), 0u);
}

}  // namespace
