// The cursor pictures: the ones compiled into the program, their hot spots, and what a missing or damaged picture
// gives the palette set.
#include <fstream>

#include <QImage>

#include "PaletteTestSupport.h"
#include "editor/ResourceCursors.h"
#include "tests/support/TestFolders.h"

using namespace PaletteTool;
using namespace EditMode;

namespace {

// The program's own cursors of the cursor rules, each with a picture compiled in.
TEST(ResourceCursors, EveryProgramCursorOfTheRulesHasAPictureWithItsHotSpotOnIt)
{
    const CResourceCursors& cursors = CResourceCursors::Program();
    for (int id : {221, 20607, 20602, 20603, 165, 19353, 212, 342, 343}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(cursors.HasProgramCursor(id));
        EXPECT_FALSE(cursors.HasToolCursor(id));
        const QCursor cursor = cursors.Cursor(id);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QPixmap picture = cursor.pixmap();
        EXPECT_EQ(picture.size(), QSize(32, 32));
        EXPECT_TRUE(picture.rect().contains(cursor.hotSpot()));
    }
    // The zoom cursor's hot spot is the middle of its lens, not the picture's centre.
    EXPECT_EQ(cursors.Cursor(20603).hotSpot(), QPoint(12, 12));
    EXPECT_EQ(cursors.Cursor(CPaletteSet::kArrowCursor).shape(), Qt::ArrowCursor);
}

// Tool cursors of the note and rest durations and the dots, with the offsets of the cursor rules.
TEST(ResourceCursors, ToolCursorsCoverDurationsStemsBeamEndsAndDeleteMode)
{
    const CResourceCursors& cursors = CResourceCursors::Program();
    std::vector<int> ids;
    for (int id = kNote2_1; id <= kNote1_128; ++id) {
        ids.push_back(id);
        ids.push_back(id + 512);
    }
    for (int id = kNote1_2; id <= kNote1_128; ++id)
        ids.push_back(id + 2048);
    for (int id = kNote1_8; id <= kNote1_128; ++id)
        for (int beam : {768, 832, 896}) {
            ids.push_back(id + beam);
            ids.push_back(id + 2048 + beam);
            ids.push_back(id + 512 + 2048 + beam);
        }
    for (int id = kRest2_1; id <= kRest1_128; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), {kDot, kDoubleDot, kDot + 512});
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(cursors.HasToolCursor(id));
        EXPECT_EQ(cursors.Cursor(id).shape(), Qt::BitmapCursor);
    }
    // The stem-down note's hot spot is its head, high in the picture; the stem-up note's is low.
    EXPECT_LT(cursors.Cursor(kNote1_4 + 2048).hotSpot().y(), 16);
    EXPECT_GT(cursors.Cursor(kNote1_4).hotSpot().y(), 16);
    // No picture for a rehearsal mark or a beam end on a quarter note: the arrow.
    for (int id : {16536, kNote1_4 + 768}) {
        EXPECT_FALSE(cursors.HasToolCursor(id));
        EXPECT_EQ(cursors.Cursor(id).shape(), Qt::ArrowCursor);
    }
}

// The palette set with the program's pictures: a drawn tool cursor is taken, an undrawn one gives the arrow.
TEST_F(PaletteFixture, ProgramPicturesServeThePaletteSet)
{
    palette.SetCursorSource(&CResourceCursors::Program());
    palette.SelectTool(kNote1_8);
    palette.SelectTool(kLeftBeam);
    EXPECT_EQ(palette.GetCursorId(), kNote1_8 + 896);
    EXPECT_EQ(palette.GetMode() & kStandardCursor, 0u);
    palette.SelectTool(16536);  // a rehearsal mark: no picture
    EXPECT_EQ(palette.GetCursorId(), CPaletteSet::kArrowCursor);
    EXPECT_NE(palette.GetMode() & kStandardCursor, 0u);
    palette.ToggleMode(kZoom);
    EXPECT_EQ(palette.GetCursorId(), 20603);
    EXPECT_NE(palette.GetMode() & kStandardCursor, 0u);
}

// A folder of the test's: the hot spot read from the picture's text, a hot spot off the picture, no hot spot, and
// a damaged file that counts as missing.
TEST(ResourceCursors, HotSpotsAndDamagedPicturesFromAFolder)
{
    const auto folder = testsupport::FreshOutputFolder("editor/cursors");
    std::filesystem::create_directories(folder / "tools");
    std::filesystem::create_directories(folder / "program");
    const auto save = [&](const char* kind, int id, const QString& hotspot) {
        QImage picture(20, 24, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        if (!hotspot.isEmpty())
            picture.setText(QStringLiteral("hotspot"), hotspot);
        const auto path = folder / kind / (std::to_string(id) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
    };
    save("tools", 16403, QStringLiteral("3,17"));
    save("tools", 16404, QStringLiteral("20,5"));  // x off the 20-pixel picture
    save("program", 212, QString());
    std::ofstream(folder / "tools" / "16405.png") << "not a picture";

    const CResourceCursors cursors(QString::fromStdString(folder.string()));
    EXPECT_EQ(cursors.Cursor(16403).hotSpot(), QPoint(3, 17));
    EXPECT_EQ(cursors.Cursor(16404).hotSpot(), QPoint(10, 12));
    EXPECT_EQ(cursors.Cursor(212).hotSpot(), QPoint(10, 12));
    EXPECT_TRUE(cursors.HasProgramCursor(212));
    EXPECT_FALSE(cursors.HasToolCursor(212));
    EXPECT_FALSE(cursors.HasToolCursor(16405));
    EXPECT_EQ(cursors.Cursor(16405).shape(), Qt::ArrowCursor);

    FakeKeyState keys;
    CPaletteSet palette(keys);
    palette.SetCursorSource(&cursors);
    palette.SelectTool(16405);
    EXPECT_EQ(palette.GetCursorId(), CPaletteSet::kArrowCursor);
    EXPECT_NE(palette.GetMode() & kStandardCursor, 0u);
}

}  // namespace
