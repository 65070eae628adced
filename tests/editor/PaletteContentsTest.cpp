#include <algorithm>
#include <map>
#include <set>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/MusicGlyphPicture.h"
#include "editor/PaletteBars.h"
#include "editor/PaletteContents.h"
#include "editor/PalettePictures.h"
#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"

namespace {

CPVToolBoxBtn* ButtonOf(CPVToolBoxCtrl* control)
{
    return dynamic_cast<CPVToolBoxBtn*>(control);
}

// The flyout owner in a palette whose flyout holds the command.
CPVToolBoxBtn* FlyoutOwner(const CPVToolBox& palette, int command)
{
    for (CPVToolBoxCtrl* control : palette.Controls())
        if (control->GetFlyout() && control->GetFlyout()->FindButton(command))
            return ButtonOf(control);
    return nullptr;
}

bool HasInk(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Every tool with a button is found once among the palettes' tool buttons (the faces of flyouts are not counted:
// they show a tool of their flyout); Sharp, Flat and Natural are twice, in "Notes & Rests" and for the trills in
// "Articulations". Text, Lyric and Guitar chord are picked up from the score and have none. Each tool sits in the
// palette that the palette set names for it.
TEST(PaletteContents, EveryToolHasOneButtonInItsPalette)
{
    CPaletteBars bars(nullptr);
    std::map<int, std::vector<int>> palettesOf;  // tool -> palette indices of its buttons
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index) {
        for (CPVToolBoxCtrl* control : bars.Palette(index)->Controls()) {
            if (CPVToolBox* flyout = control->GetFlyout()) {
                for (CPVToolBoxCtrl* inner : flyout->Controls())
                    palettesOf[inner->GetCommandId()].push_back(index);
            } else {
                palettesOf[control->GetCommandId()].push_back(index);
            }
        }
    }
    for (int tool = 16400; tool <= 16567; ++tool) {
        SCOPED_TRACE(tool);
        const auto found = palettesOf.find(tool);
        if (tool >= 16529 && tool <= 16531) {
            EXPECT_EQ(found, palettesOf.end());
            continue;
        }
        ASSERT_NE(found, palettesOf.end());
        const bool twice = tool == 16416 || tool == 16418 || tool == 16420;
        EXPECT_EQ(found->second.size(), twice ? 2u : 1u);
        EXPECT_EQ(found->second.front(), CPaletteSet::PaletteOfTool(tool));
        if (twice) {
            EXPECT_EQ(found->second.back(), 3);
        }
    }
    // Besides the tools: the Nudge button and two empty cells.
    EXPECT_EQ(palettesOf[32957], std::vector<int>{6});
    EXPECT_EQ(palettesOf[-1].size(), 2u);
    EXPECT_EQ(palettesOf.size(), 168u - 3u + 2u);
}

// Button sizes and columns by palette; a flyout's buttons are as big as its owner.
TEST(PaletteContents, ButtonSizesAndColumns)
{
    struct Case {
        int index;
        QSize first;   // the first two buttons
        QSize others;  // from the third on
        int columns;
    };
    const Case cases[] = {
        {2, QSize(23, 36), QSize(23, 23), 2}, {1, QSize(23, 36), QSize(23, 36), 2},
        {0, QSize(23, 23), QSize(23, 23), 2}, {3, QSize(23, 23), QSize(23, 23), 2},
        {5, QSize(69, 21), QSize(69, 21), 1}, {4, QSize(47, 21), QSize(47, 21), 1},
        {6, QSize(23, 23), QSize(23, 23), 2},
    };
    CPaletteBars bars(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const CPVToolBox* palette = bars.Palette(c.index);
        EXPECT_EQ(palette->Columns(), c.columns);
        const auto& controls = palette->Controls();
        ASSERT_GE(controls.size(), 3u);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QSize expected = i < 2 ? c.first : c.others;
            EXPECT_EQ(controls[i]->ControlSize(), expected) << i;
            if (CPVToolBox* flyout = controls[i]->GetFlyout()) {
                for (CPVToolBoxCtrl* inner : flyout->Controls())
                    EXPECT_EQ(inner->ControlSize(), expected);
            }
        }
        // The floating layout: the second button is right of the first with two columns, below it with one.
        const QPoint second = controls[1]->pos() - controls[0]->pos();
        EXPECT_EQ(second.y() == 0, c.columns == 2);
    }
}

// The key signatures: eight columns, the sharp keys in the first row, an empty cell and the flat keys in the
// second.
TEST(PaletteContents, KeySignatureFlyoutRows)
{
    CPaletteBars bars(nullptr);
    CPVToolBoxBtn* owner = FlyoutOwner(*bars.Palette(2), 16484);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->GetCommandId(), 16490);
    CPVToolBox* keys = owner->GetFlyout();
    EXPECT_EQ(keys->Columns(), 8);
    EXPECT_EQ(keys->property("ctrlId").toInt(), 16380);
    EXPECT_EQ(keys->windowTitle(), QStringLiteral("Key signatures"));
    const auto& cells = keys->Controls();
    ASSERT_EQ(cells.size(), 16u);
    const int firstRow = cells[0]->y();
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(cells[i]->y(), firstRow);
        EXPECT_EQ(cells[i]->GetCommandId(), 16482 + static_cast<int>(i));
        EXPECT_EQ(cells[i + 8]->y(), firstRow + 23);
        EXPECT_EQ(cells[i + 8]->x(), cells[i]->x());
    }
    EXPECT_EQ(cells[8]->GetCommandId(), -1);
    EXPECT_EQ(ButtonOf(cells[8])->Bitmaps()[0], kEmptyCellBitmap);
    for (int i = 9; i < 16; ++i)
        EXPECT_EQ(cells[static_cast<std::size_t>(i)]->GetCommandId(), 16490 + i - 9);
    // The empty cell sends nothing.
    std::vector<int> sent;
    bars.SetCommandSink([&](int id) { sent.push_back(id); });
    owner->OpenFlyout();
    QCoreApplication::processEvents();
    sent.clear();
    QTest::mouseClick(cells[8], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
}

// "Note 1/8" chosen in the notes flyout becomes the face and is sent; the flyout closes where it opened and stays
// open once torn off (moved away).
TEST(PaletteContents, ChoosingInAFlyoutMakesTheFace)
{
    CPaletteBars bars(nullptr);
    std::vector<int> sent;
    bars.SetCommandSink([&](int id) { sent.push_back(id); });
    CPVToolBox* notes = bars.Palette(0);
    bars.SetPaletteShown(0, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes));
    CPVToolBoxBtn* owner = FlyoutOwner(*notes, 16404);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->GetCommandId(), 16403);
    CPVToolBox* flyout = owner->GetFlyout();

    for (const bool tornOff : {false, true}) {
        SCOPED_TRACE(tornOff);
        owner->OpenFlyout();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout));
        if (tornOff)
            flyout->move(flyout->pos() + QPoint(40, 40));
        sent.clear();
        QTest::mouseClick(flyout->FindButton(16404), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(owner->GetCommandId(), 16404);
        EXPECT_EQ(owner->Bitmaps()[0], 41016);
        EXPECT_EQ(owner->toolTip(), QStringLiteral("Note 1/8"));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), 16404);
        EXPECT_EQ(flyout->isVisible(), tornOff);
    }
}

// The Nudge button of "Text and Tools" sends the Nudge mode command.
TEST(PaletteContents, NudgeButtonSendsTheNudgeCommand)
{
    CPaletteBars bars(nullptr);
    std::vector<int> sent;
    bars.SetCommandSink([&](int id) { sent.push_back(id); });
    CPVToolBoxCtrl* nudge = bars.Palette(6)->FindButton(32957);
    ASSERT_NE(nudge, nullptr);
    EXPECT_EQ(ButtonOf(nudge)->Bitmaps()[0], 41673);
    QTest::mouseClick(nudge, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, std::vector<int>{32957});
}

// The rehearsal marks show numbers or, with the alternate flag of the palette set, letters: base 41577 + 8 n, plus
// 4 for the alternate set, on the face and on the ten flyout buttons.
TEST(PaletteContents, RehearsalPicturesFollowTheAlternateFlag)
{
    CPaletteBars bars(nullptr);
    CPaletteSet& palettes = CPaletteSet::Global();
    palettes.SetPaletteWindows(&bars);
    CPVToolBoxBtn* face = FlyoutOwner(*bars.Palette(6), 16536);
    ASSERT_NE(face, nullptr);
    face->GetFlyout()->SelectButton(16539);
    ASSERT_EQ(face->GetCommandId(), 16539);
    for (const bool alternate : {true, false}) {
        SCOPED_TRACE(alternate);
        palettes.SetAlternatePictures(alternate);
        const int faceBase = 41577 + 8 * 3 + (alternate ? 4 : 0);
        EXPECT_EQ(face->Bitmaps(), (std::array<int, 4>{faceBase, faceBase + 3, faceBase + 2, faceBase + 1}));
        for (int n = 0; n < 10; ++n) {
            const auto* button = ButtonOf(face->GetFlyout()->FindButton(16536 + n));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->Bitmaps()[0], 41577 + 8 * n + (alternate ? 4 : 0));
        }
    }
    // The two sets differ.
    EXPECT_NE(PalettePicture(41577).toImage(), PalettePicture(41581).toImage());
    palettes.SetPaletteWindows(nullptr);
}

// Every button of every palette has its four pictures, of its button's size and with ink (the empty cell has
// none); the four states differ; an id that no button has gives no picture.
TEST(PaletteContents, EveryButtonHasItsPictures)
{
    CPaletteBars bars(nullptr);
    std::set<int> seen;
    auto check = [&](CPVToolBoxCtrl* control) {
        const auto* button = ButtonOf(control);
        ASSERT_NE(button, nullptr);
        const auto ids = button->Bitmaps();
        if (!seen.insert(ids[0]).second)
            return;
        SCOPED_TRACE(ids[0]);
        for (const int id : ids) {
            const QPixmap picture = PalettePicture(id);
            ASSERT_FALSE(picture.isNull()) << id;
            EXPECT_EQ(picture.size(), control->ControlSize());
        }
        EXPECT_EQ(HasInk(PalettePicture(ids[0])), button->GetCommandId() != -1);
        EXPECT_NE(PalettePicture(ids[0]).toImage(), PalettePicture(ids[3]).toImage());
        EXPECT_NE(PalettePicture(ids[0]).toImage(), PalettePicture(ids[1]).toImage());
    };
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index)
        for (CPVToolBoxCtrl* control : bars.Palette(index)->Controls()) {
            check(control);
            if (CPVToolBox* flyout = control->GetFlyout())
                for (CPVToolBoxCtrl* inner : flyout->Controls())
                    check(inner);
        }
    EXPECT_GT(seen.size(), 150u);
    EXPECT_TRUE(PalettePicture(40999).isNull());
    EXPECT_TRUE(PalettePicture(334).isNull());
}

// The two mordent tools' pictures show the sign each places: the "Mordent" tool sets the mark drawn without the
// stroke, the "Inverted Mordent" tool the one with it (the score draws them from these glyphs).
TEST(PaletteContents, EachMordentToolShowsTheSignItPlaces)
{
    const auto glyphPicture = [](int bitmap, const char* name, char32_t codePoint) {
        QSize size;
        EXPECT_NE(FindPaletteToolByBitmap(bitmap, &size), nullptr);
        const int side = std::min(size.width(), size.height());
        QPixmap expected(size);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.drawPixmap((size.width() - side) / 2, (size.height() - side) / 2,
                           MusicGlyphPicture({TMusicGlyph{QString::fromLatin1(name), codePoint, 0}}, side,
                                             ButtonPictureInk()));
        painter.end();
        return expected.toImage();
    };
    const struct {
        int bitmap;
        const char* shown;
        char32_t shownPoint;
        const char* other;
        char32_t otherPoint;
    } kTools[] = {
        {41129, "ornamentShortTrill", 0xE56C, "ornamentMordent", 0xE56D},  // "Mordent"
        {41133, "ornamentMordent", 0xE56D, "ornamentShortTrill", 0xE56C},  // "Inverted Mordent"
    };
    for (const auto& tool : kTools) {
        SCOPED_TRACE(tool.bitmap);
        const QImage picture = PalettePicture(tool.bitmap).toImage();
        EXPECT_EQ(picture, glyphPicture(tool.bitmap, tool.shown, tool.shownPoint));
        EXPECT_NE(picture, glyphPicture(tool.bitmap, tool.other, tool.otherPoint));
    }
}

}  // namespace
