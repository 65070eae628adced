// The score view in the real program: a score of two parts and several pages opened from the command line is shown,
// zoomed and paged, and each state is kept as a PNG file under the build tree for a person to look at.
#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScoreViewTimeoutMs = 60000;

void WriteTwoPartScore(const fs::path& path)
{
    CScore score;
    score.SetTitle("Two Parts");
    scoretest::AddGridPart(score, 2, 60);
    scoretest::AddGridPart(score, 1, 60);
    ASSERT_TRUE(score.SaveEnfFile(path.string()));
}

// Ink: darker than the view's grey background (204) and the white paper; staff rows that are not active are drawn
// in grey.
bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 180;
}

// The distance between neighbouring staff lines: down the column (right of the ruler strips) that crosses the most
// runs of ink, the most frequent distance between the starts of two runs.
int StaffLineGap(const QImage& image)
{
    constexpr int kRuler = 24;
    auto starts = [&](int x) {
        std::vector<int> found;
        for (int y = kRuler; y < image.height(); ++y)
            if (IsDark(image.pixel(x, y)) && !IsDark(image.pixel(x, y - 1)))
                found.push_back(y);
        return found;
    };
    std::vector<int> best;
    for (int x = kRuler; x < image.width(); x += 3) {
        std::vector<int> runs = starts(x);
        if (runs.size() > best.size())
            best = runs;
    }
    std::map<int, int> counts;
    for (std::size_t i = 1; i < best.size(); ++i)
        ++counts[best[i] - best[i - 1]];
    int gap = 0;
    int most = 0;
    for (const auto& [distance, count] : counts)
        if (count > most) {
            most = count;
            gap = distance;
        }
    return gap;
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += IsDark(image.pixel(x, y)) ? 1 : 0;
    return dark;
}

struct Grab {
    QImage image;
    QPoint origin;
    double zoom = 0.0;
};

TEST(ScoreViewProgram, ShowsTheScoreAtTwoZoomsAndAfterPageDown)
{
    e2e::ProgramHome home("score-view");
    const fs::path score = home.Folder() / "two-parts.enf";
    WriteTwoPartScore(score);
    const fs::path pictures = home.Folder() / "pictures";
    fs::create_directories(pictures);
    const std::vector<std::string> names = {"zoom-100", "zoom-50", "page-down"};
    auto picture = [&](const std::string& name) { return (pictures / (name + ".png")).string(); };
    // 40279 is the "100%" zoom command, 40278 "50%", 32808 the Next Page command that Page Down gives.
    const QString steps = QStringLiteral("grab=%1;command=40278;grab=%2;command=40279;command=32808;grab=%3")
                              .arg(QString::fromStdString(picture(names[0])), QString::fromStdString(picture(names[1])),
                                   QString::fromStdString(picture(names[2])));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kScoreViewTimeoutMs))
        << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 40278 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 32808 enabled=1 done=1")) << log.toStdString();

    std::map<std::string, Grab> grabs;
    const QRegularExpression line(
        QStringLiteral("driver: grabbed (\\S+) saved=1 origin=(-?\\d+),(-?\\d+) zoom=(\\S+)"));
    for (auto match = line.globalMatch(log); match.hasNext();) {
        const auto found = match.next();
        const std::string path = found.captured(1).toStdString();
        const std::string name = fs::path(path).stem().string();
        grabs[name] = {QImage(QString::fromStdString(path)),
                       QPoint(found.captured(2).toInt(), found.captured(3).toInt()), found.captured(4).toDouble()};
    }
    for (const std::string& name : names) {
        ASSERT_TRUE(grabs.count(name)) << name << "\n" << log.toStdString();
        const QImage& image = grabs[name].image;
        ASSERT_FALSE(image.isNull()) << name;
        // The notation is drawn: staff lines and barlines make dark pixels.
        EXPECT_GT(DarkPixels(image), 500) << name;
    }
    // Half the zoom, half the distance between staff lines (truncation of the scaled positions aside).
    const int gap100 = StaffLineGap(grabs["zoom-100"].image);
    const int gap50 = StaffLineGap(grabs["zoom-50"].image);
    // The log gives six digits of the factors.
    EXPECT_NEAR(grabs["zoom-50"].zoom * 2 / grabs["zoom-100"].zoom, 1.0, 1e-4);
    EXPECT_GE(gap100, 4);
    EXPECT_NEAR(gap100, 2 * gap50, 2) << "gaps " << gap100 << " and " << gap50;
    // The next page scrolled the view on to the second page.
    EXPECT_EQ(grabs["page-down"].zoom, grabs["zoom-100"].zoom);
    EXPECT_NE(grabs["page-down"].origin, grabs["zoom-100"].origin);
    EXPECT_NE(grabs["page-down"].image, grabs["zoom-100"].image);
}

}  // namespace
