// The score document's recognition job: the page list gathered from an image file handed over by an image window
// (with the Recognition Options) or from Begin Recognition, the largest page extents, the new document's name,
// Cancel in either dialog, and a whole job that recognises a drawn page into a new document.
#include <filesystem>

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "platform/ModalResult.h"
#include "recognition/RecogList.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "shell/RecognitionJob.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/shell/DialogDriver.h"
#include "tests/support/PageMaker.h"
#include "tests/support/TestFolders.h"

namespace {

constexpr unsigned kRecognizeCommand = 32863;
constexpr int kRecognitionRuns = 264;

class RecognitionJobTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        ASSERT_TRUE(Start());
        CParlivento4Doc::GetNewDocumentHooks().newScore = nullptr;
    }

    // A TIFF file of pages of the given resolutions, page p being 300 + 10 p pixels wide and 600 high.
    std::string WriteTiff(const std::string& name, const std::vector<int>& dpis)
    {
        std::vector<ImgBitmapPtr> images;
        std::vector<const ImgBitmap*> pages;
        for (std::size_t p = 0; p < dpis.size(); ++p) {
            images.emplace_back(ImgNewBilevel(600, 300 + 10 * static_cast<int>(p)));
            ImgSetXDpi(images.back().get(), dpis[p]);
            ImgSetYDpi(images.back().get(), dpis[p]);
            pages.push_back(images.back().get());
        }
        const std::string path = (folder / name).string();
        EXPECT_EQ(ImgSaveTiffPages(path, pages.data(), static_cast<int>(pages.size()), IMG_SAVE_TIFF_G4), 0);
        return path;
    }

    // Ends the next modal dialog of `id` with `code`.
    static void AnswerDialog(int id, int code)
    {
        testsupport::WhenReady(
            [id] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && dialog->property("dialogId").toInt() == id;
            },
            [code] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->done(code); });
    }

    int ScoreDocuments() const { return static_cast<int>(app->GetTemplateByMask(1)->GetDocuments().size()); }
};

// An image file handed over: a group entry named after the file, then every page; the progress total is the
// page count. A page stored at 96 dpi does not count for the extents.
TEST_F(RecognitionJobTest, AnImageFileGivesAGroupAndItsPages)
{
    const std::string path = WriteTiff("three.tif", {300, 96, 200});
    app->SetRecognitionImagePath(path);
    AnswerDialog(20783, platform::kIdOk);
    std::unique_ptr<CRecogList> list = BuildRecognitionJob(*app);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(app->GetRecognitionImagePath().empty()) << "the path is taken";
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_TRUE(list->GetAt(0)->IsGroup());
    EXPECT_EQ(list->GetAt(0)->GetPath(), "three");
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(list->GetAt(page)->GetPath(), path);
        EXPECT_EQ(list->GetAt(page)->GetPage(), page);
        EXPECT_EQ(list->GetAt(page)->GetImage().GetImage() != nullptr &&
                      ImgGetBits(list->GetAt(page)->GetImage().GetImage()) != nullptr,
                  true);
    }
    // 300 x 600 at 300 dpi is 1 x 2 inches, 320 x 600 at 200 dpi 1.6 x 3; the 96-dpi page would be larger.
    EXPECT_DOUBLE_EQ(list->GetLargestWidth(), 1.6);
    EXPECT_DOUBLE_EQ(list->GetLargestHeight(), 3.0);
    EXPECT_EQ(RecognitionDocumentName(*list), (folder / "three.enf").string());
}

// Gathering a job decodes no page: 40 white A4 pages handed over by an image window are counted and measured from
// their headers (they were loaded whole for each page, twice); the batch decodes each once when it takes it.
TEST_F(RecognitionJobTest, GatheringAJobDecodesNoPage)
{
    const std::filesystem::path path = folder / "forty.tif";
    std::filesystem::copy_file(
        testsupport::TestDataFile("hostile/recognition-40-white-pages-loaded-whole-per-page.tif"), path);
    app->SetRecognitionImagePath(path.string());
    AnswerDialog(20783, platform::kIdOk);
    const std::uint64_t before = ImgPageDecodeCount();
    std::unique_ptr<CRecogList> list = BuildRecognitionJob(*app);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImgPageDecodeCount(), before);
    ASSERT_EQ(list->GetCount(), 41);
    EXPECT_EQ(list->GetAt(40)->GetPage(), 40);
    EXPECT_FALSE(list->GetAt(40)->HoldsImage());
    EXPECT_DOUBLE_EQ(list->GetLargestWidth(), 2480.0 / 300);
    EXPECT_DOUBLE_EQ(list->GetLargestHeight(), 3508.0 / 300);
}

// Cancel in either dialog makes no document, counts nothing and clears the recognition request.
TEST_F(RecognitionJobTest, CancelInEitherDialogMakesNoDocument)
{
    for (const bool imageWindow : {true, false}) {
        SCOPED_TRACE(imageWindow ? "options" : "begin recognition");
        const int runs = app->GetSettingInt(kRecognitionRuns);
        if (imageWindow)
            app->SetRecognitionImagePath(WriteTiff("one.tif", {300}));
        AnswerDialog(imageWindow ? 20783 : 11007, platform::kIdCancel);
        ASSERT_TRUE(Frame().ExecuteCommand(kRecognizeCommand));
        EXPECT_EQ(ScoreDocuments(), 0);
        EXPECT_EQ(app->GetSettingInt(kRecognitionRuns), runs);
        EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagRecognize, 0u);
    }
}

// A whole job on a drawn page: the document holds the recognised score, is named after the file and counts the
// run.
TEST_F(RecognitionJobTest, ADrawnPageBecomesARecognisedDocument)
{
    testsupport::CPageMaker maker(900, 600, 300);
    for (int s = 0; s < 2; ++s) {
        testsupport::TStaveSpec stave;
        stave.left = 60;
        stave.right = 840;
        stave.top = 90 + 240 * s;
        stave.interline = 21;
        stave.thickness = 2;
        maker.AddStave(stave);
    }
    maker.JoinSystem(0, 1, 3);
    testsupport::TDrawnPage drawn = maker.Draw();
    ImgInvertInPlace(drawn.image.get());
    const std::string path = (folder / "drawn.tif").string();
    const ImgBitmap* pages[] = {drawn.image.get()};
    ASSERT_EQ(ImgSaveTiffPages(path, pages, 1, IMG_SAVE_TIFF_G4), 0);

    const int runs = app->GetSettingInt(kRecognitionRuns);
    app->SetRecognitionImagePath(path);
    AnswerDialog(20783, platform::kIdOk);
    ASSERT_TRUE(Frame().ExecuteCommand(kRecognizeCommand));
    ASSERT_EQ(ScoreDocuments(), 1) << (ui.Requests().empty() ? std::string() : ui.Requests().back().message.text);
    auto* document = dynamic_cast<CParlivento4Doc*>(app->GetTemplateByMask(1)->GetDocuments().front().get());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsRecognised());
    EXPECT_EQ(document->GetPathName(), (folder / "drawn.enf").string());
    EXPECT_EQ(app->GetSettingInt(kRecognitionRuns), runs + 1);
    EXPECT_EQ(document->GetRecognitionStatistics().totalSystems, 1);
    EXPECT_EQ(document->GetRecognitionStatistics().totalPages, 1);
    ASSERT_EQ(document->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(document->GetScore()->GetPart(0)->GetSystemManager()->GetStaffCount(), 2);
    EXPECT_TRUE(document->GetScore()->GetParam(0));
}

}  // namespace
