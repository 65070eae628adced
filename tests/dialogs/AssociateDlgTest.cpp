// Associate Image Files: the texts of the two lists, loading image files (multi-page TIFF, BMP, a PDF whose
// conversion fails, an unreadable file), pairing pages, and what the command stores in the score afterwards.

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/associate/AssociateCommand.h"
#include "dialogs/associate/AssociateDlg.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "score/Part.h"
#include "score/PageImage.h"
#include "score/Score.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;

// Drives the dialog that pairs score pages with pages of image files, and the command that runs
// it, on real files in a temporary folder. Most tests hand the dialog its records, initialise it,
// load files, select rows and call Associate, then read the records and both lists back. The last
// test starts from a score instead and goes through the modal command, so it also covers what is
// written to the parts. The fixture makes the folder before each test and removes it afterwards,
// while a scripted user interface records the messages.
class AssociateDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the name, so each must remove the folder when it ends.
        folder = fs::temp_directory_path() / ("parlivento-associate-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file of `pages` blank bilevel pages: TIFF, or BMP for one page.
    std::string WriteImage(const std::string& name, int pages, std::uint32_t code = IMG_SAVE_TIFF_G4)
    {
        // The first vector keeps the bitmaps alive until the save is done; the second only borrows
        // their pointers, in the array form the save call takes.
        std::vector<ImgBitmapPtr> owned;
        std::vector<const ImgBitmap*> list;
        for (int i = 0; i < pages; ++i) {
            owned.emplace_back(ImgNewBilevel(40, 32));
            list.push_back(owned.back().get());
        }
        const std::string path = (folder / name).string();
        // An ASSERT would not compile here, since it returns without a value and this method
        // returns a string. After a failed save the test goes on with the path.
        EXPECT_EQ(ImgSaveImages(path, list.data(), pages, code), 0) << name;
        return path;
    }

    std::vector<std::string> Entries(const CAssociateDlg& dialog) const
    {
        std::vector<std::string> texts;
        auto* list = platform::FindControl<QListWidget>(&dialog, CAssociateDlg::kImageList);
        for (int i = 0; list && i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }

    fs::path folder;
    platform::ScriptedUi ui;
    // Declared after the interface it refers to: members are destroyed in reverse order, so the
    // override goes first and never outlives its target.
    platform::UiOverride uiOverride{ui};
};

TEST(AssociateTexts, RowsAndImagesReadAsTheUserExpects)
{
    struct Case {
        TImageAssociation record;
        int parts;
        const char* page;
        const char* image;
    };
    // The fields are file, image page, page count, part and score page. The image page counts from
    // one, part and score page from zero: part 1, page 0 reads "part 2, page 1". The part is named
    // only when there are several, the image page only when the file has more than one. A page
    // count of 0 gives an empty image text even where a file is named.
    const Case cases[] = {
        {{"", 0, 0, 0, 0}, 1, "page 1", ""},
        {{"/scans/one.bmp", 1, 1, 0, 2}, 1, "page 3", "one.bmp"},
        {{"C:\\scans\\old.tif", 2, 3, 1, 0}, 2, "part 2, page 1", "old.tif, p. 2"},
        {{"/scans/missing.tif", 4, 0, 0, 4}, 3, "part 1, page 5", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAssociateDlg::PageText(c.record, c.parts).toStdString(), c.page);
        EXPECT_EQ(CAssociateDlg::ImageText(c.record).toStdString(), c.image) << c.record.imageFile;
    }
}

TEST_F(AssociateDlgTest, LoadingListsEveryPageAndRefusesWhatCannotBeRead)
{
    const std::string tiff = WriteImage("three.tif", 3);
    const std::string bmp = WriteImage("one.bmp", 1, IMG_FORMAT_BMP);
    const std::string pdf = (folder / "broken.pdf").string();
    std::ofstream(pdf) << "not a pdf";
    const std::string text = (folder / "notes.txt").string();
    std::ofstream(text) << "hello";

    CAssociateDlg dialog;
    dialog.SetAssociations({{"", 0, 0, 0, 0}}, 1);
    // The dialog is never executed in this test, so its initialisation has to be called by hand.
    dialog.OnInitDialog();
    // A bad file stands before the bitmap and another after it, so the expected list also shows
    // that a failure does not stop the files that follow.
    dialog.LoadImageFiles({tiff, pdf, bmp, text});
    EXPECT_EQ(Entries(dialog),
              (std::vector<std::string>{"three.tif, p. 1", "three.tif, p. 2", "three.tif, p. 3", "one.bmp"}));
    EXPECT_FALSE(fs::exists(folder / "broken.tif")) << "a failed conversion leaves no file and adds nothing";
    EXPECT_EQ(platform::FindControl<QListWidget>(&dialog, CAssociateDlg::kImageList)->currentRow(), 0);
    // The unreadable text file was named in a message; so was the failed conversion.
    bool named = false;
    // Searches all requests, so the test does not depend on the number or order of the messages.
    for (const auto& request : ui.Requests())
        named = named || request.message.text.find("notes.txt") != std::string::npos;
    EXPECT_TRUE(named);

    // A second load selects its own first entry.
    dialog.LoadImageFiles({bmp});
    // The first load left entries 0 to 3, so the bitmap's new entry is row 4. Loading the same
    // file again lists it a second time.
    EXPECT_EQ(platform::FindControl<QListWidget>(&dialog, CAssociateDlg::kImageList)->currentRow(), 4);
}

TEST_F(AssociateDlgTest, AssociateAdvancesBothListsAndNeedsASelection)
{
    const std::string tiff = WriteImage("scan.tif", 3);
    CAssociateDlg dialog;
    dialog.SetAssociations({{"", 0, 0, 0, 0}, {"", 0, 0, 0, 1}, {"", 0, 0, 0, 2}}, 1);
    dialog.OnInitDialog();
    auto* rows = platform::FindControl<QTreeWidget>(&dialog, CAssociateDlg::kPageList);
    auto* images = platform::FindControl<QListWidget>(&dialog, CAssociateDlg::kImageList);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(rows->topLevelItem(2)->text(0).toStdString(), "page 3");

    dialog.Associate();  // no image loaded yet: nothing happens
    // A page count of 0 marks a record without an image.
    EXPECT_EQ(dialog.GetAssociations()[0].pageCount, 0);

    dialog.LoadImageFiles({tiff});
    images->setCurrentRow(1);  // page 2 of the file for the first score page
    dialog.Associate();
    // The first call took page 2 out of the list, so page 3 moved up to index 1 and is paired now.
    // Only page 1 is left, and index 1 lies past the end.
    dialog.Associate();  // then page 3 (now at the same index) for the second
    const CImageAssociationList& records = dialog.GetAssociations();
    EXPECT_EQ(records[0].imagePage, 2);
    EXPECT_EQ(records[1].imagePage, 3);
    EXPECT_EQ(records[1].imageFile, tiff);
    EXPECT_EQ(records[1].pageCount, 3);
    EXPECT_EQ(records[1].page, 1) << "the record keeps its score page";
    EXPECT_EQ(rows->topLevelItem(1)->text(1).toStdString(), "scan.tif, p. 3");
    EXPECT_EQ(Entries(dialog), (std::vector<std::string>{"scan.tif, p. 1"}));
    EXPECT_EQ(images->currentRow(), -1) << "past the last entry nothing is selected";
    // Two pairings moved the score row from 0 to 2. That row stays selected, so the next call is
    // held back by the missing image selection alone.
    EXPECT_EQ(rows->indexOfTopLevelItem(rows->currentItem()), 2);

    dialog.Associate();  // no image entry selected: nothing changes
    EXPECT_EQ(dialog.GetAssociations()[2].pageCount, 0);
}

TEST_F(AssociateDlgTest, TheCommandStoresOnlyWhatChangedInTheRightPart)
{
    const std::string tiff = WriteImage("scan.tif", 2);
    CScore score;
    CPart* first = scoretest::AddGridPart(score, 1, 2);
    CPart* second = scoretest::AddGridPart(score, 1, 2);
    score.Repaginate();
    // The image page is zero-based here, while the association record read back below counts from
    // one: 0 comes back as 1.
    first->SetPageImage(0, tiff, 0);
    ASSERT_GE(second->GetPageCount(), 1);

    CImageAssociationList current;
    score.AssociatePageImages(current);
    ASSERT_GE(current.size(), 2u);
    EXPECT_EQ(current[0].imageFile, tiff);
    EXPECT_EQ(current[0].imagePage, 1);
    EXPECT_EQ(current[0].pageCount, 2);
    // Records run part by part with one for each page, so the second part begins right after the
    // first part's pages.
    const TImageAssociation& secondFirst = current[static_cast<std::size_t>(first->GetPageCount())];
    EXPECT_EQ(secondFirst.part, 1);
    EXPECT_EQ(secondFirst.page, 0);
    EXPECT_TRUE(secondFirst.imageFile.empty());

    // The user pairs page 2 of the file with the second part's first page, then OK.
    const int row = first->GetPageCount();
    // Queued before the command is called, because the command blocks in the dialog's own event
    // loop, and it is there that the timer fires.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* associate = static_cast<CAssociateDlg*>(dialog);
        associate->LoadImageFiles({tiff});
        platform::FindControl<QListWidget>(dialog, CAssociateDlg::kImageList)->setCurrentRow(1);
        auto* rows = platform::FindControl<QTreeWidget>(dialog, CAssociateDlg::kPageList);
        rows->setCurrentItem(rows->topLevelItem(row));
        associate->Associate();
        dialog->accept();
    });
    EXPECT_TRUE(RunAssociateImageFiles(score, nullptr));
    ASSERT_NE(second->GetPageImages().GetAt(0), nullptr);
    // Page 2 of the file, stored as zero-based index 1.
    EXPECT_EQ(second->GetPageImages().GetAt(0)->GetPageIndex(), 1);
    EXPECT_EQ(first->GetPageImages().GetCount(), 1) << "the untouched part keeps its one entry";

    // OK without a change stores nothing; Cancel neither.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(RunAssociateImageFiles(score, nullptr));
    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    EXPECT_FALSE(RunAssociateImageFiles(score, nullptr));

    score.SetPartPageImageEntry(7, 0, tiff, 0);  // past the last part: nothing
    EXPECT_EQ(score.GetPartCount(), 2);
}

}  // namespace
