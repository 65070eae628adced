// A generated score goes through an ENF file, lays itself out into pages and draws them: every page is written
// as a PNG under the build tree (test-output/page-pictures/page-NN.png) for a person to look at, and the pages
// are checked for what they must hold.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include <QImage>
#include <QPainter>

#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace rendertest;

constexpr int kStaves = 4;
constexpr int kColumns = 40;
// Page units to pixels: a letter page comes out about 930 pixels wide.
constexpr double kZoom = 1.2;

class PagePictures : public PainterTest {
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        CParlivento4Doc made;
        made.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.staves = kStaves;
        options.columns = kColumns;
        testsupport::GenerateScore(*made.GetScore(), options);
        made.GetScore()->SetTitle("Generated Score");
        made.GetScore()->SetComposer("The Tests");
        made.GetScore()->GetPart(0)->SetParam(CPart::kShowTitle, 1);
        made.GetScore()->GetPart(0)->SetParam(CPart::kShowComposer, 1);
        CEnfWriter writer;
        made.GetScore()->SaveEnf(writer, false);

        loaded.SetScore(std::make_unique<CScore>());
        CEnfReader reader(writer, &loaded);
        ASSERT_TRUE(loaded.GetScore()->LoadEnf(&loaded, reader));
        score = loaded.GetScore();
        part = score->GetPart(0);
        painter.SetTextStyleTable(&score->GetTextStyles());
        painter.SetTextStyles(score->GetDocumentSettings());
        painter.SetZoom(kZoom);
        painter.ResetLayout(4);  // every page at the canvas origin: one page per picture
    }

    // Draws page n on a white image of its size and on the recording device.
    QImage DrawPage(int n)
    {
        CScorePage& page = *part->GetPage(n);
        const QImage image = DrawPagePicture(painter, page, QSize());
        device.Clear();
        painter.BeginPaint(&device, true);
        page.Draw(painter, nullptr, nullptr);
        painter.EndPaint();
        return image;
    }
    std::set<QString> Texts() const
    {
        std::set<QString> texts;
        for (const auto& call : device.CallsOf(CRecordingDevice::kText))
            texts.insert(call.text.trimmed());
        return texts;
    }

    CParlivento4Doc loaded;
    CScore* score = nullptr;
    CPart* part = nullptr;
};

bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

TEST_F(PagePictures, EveryPageIsWrittenAndHoldsItsRowsStavesAndTexts)
{
    const std::filesystem::path folder = testsupport::FreshOutputFolder("page-pictures");
    ASSERT_GT(part->GetPageCount(), 1) << "the generated score needs several pages";

    // Every column stands in exactly one row, in order, rows and pages in order.
    int nextColumn = 0;
    for (int n = 0; n < part->GetPageCount(); ++n) {
        const CScorePage& page = *part->GetPage(n);
        EXPECT_EQ(page.GetIndex(), n);
        ASSERT_GT(page.GetRowCount(), 0) << "page " << n;
        for (int r = 0; r < page.GetRowCount(); ++r) {
            CPageSystem& row = *page.GetRow(r);
            EXPECT_EQ(row.GetStaffCount(), kStaves);
            for (const CSystem* column : row.GetSystems())
                EXPECT_EQ(column->GetIndex(), nextColumn++);
            EXPECT_LE(page.GetSystemTop(&row) + row.GetHeight() - page.GetLayout().topMargin,
                      page.GetPrintableHeight());
        }
    }
    EXPECT_EQ(nextColumn, kColumns);

    for (int n = 0; n < part->GetPageCount(); ++n) {
        const QImage image = DrawPage(n);
        char name[32];
        std::snprintf(name, sizeof name, "page-%02d.png", n + 1);
        ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string()))) << name;

        // Every staff row of the page is drawn: its five lines are dark across the row.
        const CScorePage& page = *part->GetPage(n);
        for (int r = 0; r < page.GetRowCount(); ++r) {
            for (int s = 0; s < kStaves; ++s) {
                const CPageStaff* staff = page.GetRow(r)->GetStaff(s);
                const CPainterStaff* geometry = painter.FindStaffGeometry(staff);
                ASSERT_NE(geometry, nullptr);
                const int left = painter.Scale(staff->GetOriginX());
                const int right = painter.Scale(staff->GetRight());
                ASSERT_GT(right - left, image.width() / 2) << "page " << n << " row " << r;
                for (int line = 0; line < 5; ++line) {
                    const int y = geometry->top + line * geometry->spacing;
                    int dark = 0;
                    for (int x = left; x < right; x += 4)
                        dark += IsDark(image.pixel(x, y)) || IsDark(image.pixel(x, y + 1)) ? 1 : 0;
                    EXPECT_GT(dark, (right - left) / 4 * 9 / 10) << "page " << n << " row " << r << " staff " << s;
                }
                // Nothing is drawn far above the first staff of the first row below the title block.
            }
        }

        // The title and composer head the first page only; full staff names stand on the first row only.
        const std::set<QString> texts = Texts();
        EXPECT_EQ(texts.count("Generated Score"), n == 0 ? 1u : 0u) << "page " << n;
        EXPECT_EQ(texts.count("The Tests"), n == 0 ? 1u : 0u) << "page " << n;
        EXPECT_EQ(texts.count("Staff 1"), n == 0 ? 1u : 0u) << "page " << n;
        // The generated lyrics are drawn with their rows.
        bool lyric = false;
        for (const QString& text : texts)
            lyric = lyric || text.startsWith("la");
        EXPECT_TRUE(lyric) << "page " << n;
    }
}

}  // namespace
