// The page list of a recognition run: its cursor, the entries it owns, and a page entry that loads its picture
// only when first asked (and stays empty for a page that cannot be read).
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "recognition/RecogList.h"
#include "tests/support/TestFolders.h"

namespace {

// GetHeadItem answers the first entry and leaves the cursor just past it, so the next GetNextItem
// gives the second entry, page 1, and not the head again.
TEST(RecogList, TheCursorWalksTheEntriesInOrderAndStartsAgainAtTheHead)
{
    CRecogList list;
    EXPECT_EQ(list.GetHeadItem(), nullptr);
    EXPECT_EQ(list.GetNextItem(), nullptr);
    // An entry that is given a list of its own counts as a group, and here it carries page 0.
    list.AddTail(std::make_unique<CRecogItem>("score", 0, std::make_unique<CRecogList>()));
    list.AddTail(std::make_unique<CRecogItem>("a.tif", 1));
    list.AddTail(std::make_unique<CRecogItem>("a.tif", 2));
    ASSERT_EQ(list.GetCount(), 3);
    CRecogItem* head = list.GetHeadItem();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsGroup());
    EXPECT_EQ(head->GetPage(), 0);
    EXPECT_EQ(list.GetNextItem()->GetPage(), 1);
    EXPECT_EQ(list.GetNextItem()->GetPage(), 2);
    EXPECT_EQ(list.GetNextItem(), nullptr);
    EXPECT_EQ(list.GetNextItem(), nullptr) << "stays at the end";
    // Unlike GetHeadItem, a reset hands out no entry, so the following GetNextItem gives the head
    // itself.
    list.ResetCursor();
    EXPECT_EQ(list.GetNextItem(), head);
    // With three entries the valid indexes are 0 to 2; one past the end and a negative index both
    // answer null.
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.SetLargestSize(8.5, 11.0);
    EXPECT_DOUBLE_EQ(list.GetLargestHeight(), 11.0);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadItem(), nullptr);
}

TEST(RecogList, APageEntryLoadsItsPictureWhenFirstAskedAndAMissingPageStaysEmpty)
{
    const auto folder = testsupport::FreshOutputFolder("recog-list");
    const std::string path = (folder / "two.tif").string();
    // The height comes first in ImgNewBilevel, so the second picture is 60 wide and 50 high. The
    // differing sizes show which page was loaded.
    ImgBitmapPtr first(ImgNewBilevel(30, 40));
    ImgBitmapPtr second(ImgNewBilevel(50, 60));
    const ImgBitmap* pages[] = {first.get(), second.get()};
    ASSERT_EQ(ImgSaveTiffPages(path, pages, 2, IMG_SAVE_TIFF_G4), 0);

    // Pages of a file count from 1, so 2 asks for the second picture.
    CRecogItem page(path, 2);
    EXPECT_EQ(page.GetGroup(), nullptr);
    CGear& gear = page.GetImage();
    int width = 0, height = 0, bits = 0;
    gear.GetImageInfo(&width, &height, &bits);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 50);
    // Repeated calls answer the same CGear object. ReleaseImage empties it but keeps the object,
    // so the reference taken above can still be asked for its bits.
    EXPECT_EQ(&page.GetImage(), &gear);
    page.ReleaseImage();
    EXPECT_EQ(gear.GetBits(), nullptr);
    EXPECT_NE(page.GetImage().GetBits(), nullptr) << "loaded again when asked again";

    CRecogItem beyond(path, 3);
    EXPECT_EQ(beyond.GetImage().GetBits(), nullptr);
    CRecogItem missing((folder / "missing.tif").string(), 1);
    EXPECT_EQ(missing.GetImage().GetBits(), nullptr);
    CRecogItem group("score", 0, std::make_unique<CRecogList>());
    EXPECT_EQ(group.GetImage().GetBits(), nullptr) << "a group entry has no picture";
}

}  // namespace
