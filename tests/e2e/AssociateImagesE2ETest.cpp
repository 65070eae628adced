// View > Associate Image Files in the real program: a two-page score without page images; the user loads a
// three-page TIFF file, pairs its first two pages with the score's pages, and saves. Read back, the part names
// those pages of the file.
#include <filesystem>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "score/PageImage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAssociateImagesTimeoutMs = 90000;

TEST(AssociateImagesProgram, PairedPagesReachTheSavedScore)
{
    e2e::ProgramHome home("associate-images");
    const fs::path scan = home.Folder() / "scan.tif";
    {
        std::vector<ImgBitmapPtr> pages;
        std::vector<const ImgBitmap*> list;
        for (int i = 0; i < 3; ++i) {
            pages.emplace_back(ImgNewBilevel(330, 255));
            list.push_back(pages.back().get());
        }
        ASSERT_EQ(ImgSaveTiffPages(scan.string(), list.data(), 3, IMG_SAVE_TIFF_G4), 0);
    }
    const fs::path original = home.Folder() / "pages.enf";
    {
        CScore score;
        scoretest::AddGridPart(score, 1, 200);
        score.Repaginate();
        ASSERT_GE(score.GetPart(0)->GetPageCount(), 2) << "the score needs two pages";
        ASSERT_TRUE(score.SaveEnfFile(original.string()));
    }
    const fs::path saved = home.Folder() / "associated.enf";

    // Load Image (the chooser answers the TIFF file), Associate twice, OK; then File > Save As.
    const QString steps = "dialog=207@1024:click+1025:click+1025:click+1;menu=32814;menu=57604";
    const QString answers = QString::fromStdString("file=" + scan.string() + "=0,file=" + saved.string() + "=0");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(original.string())}, steps, log,
                                    kAssociateImagesTimeoutMs, answers))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32814 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 207")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1025 enabled=1 clicked open=1")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    const CPageImageList& images = reread->GetScore()->GetPart(0)->GetPageImages();
    ASSERT_EQ(images.GetCount(), 2);
    for (int page = 0; page < 2; ++page) {
        ASSERT_NE(images.GetAt(page), nullptr) << page;
        EXPECT_EQ(fs::path(images.GetAt(page)->GetFileName()).filename(), "scan.tif") << page;
        EXPECT_EQ(images.GetAt(page)->GetPageIndex(), page);
        EXPECT_TRUE(images.GetAt(page)->IsLoaded()) << page;
    }
}

}  // namespace
