// The preferences dialogs in the real program: Edit > Document Preferences hides the part names of a new piano
// score (the view changes left of the first line, the saved score keeps the choice), and Edit > Program
// Preferences stores a changed unit in the profile.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>

#include <gtest/gtest.h>

#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPreferencesTimeoutMs = 90000;

// The number of pixels that differ between the two pictures within columns [from, to).
int DifferingPixels(const QImage& a, const QImage& b, int from, int to)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = from; x < std::min({to, a.width(), b.width()}); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST(PreferencesProgram, DocumentPreferencesHidePartNamesAndProgramPreferencesReachTheProfile)
{
    e2e::ProgramHome home("preferences");
    const fs::path saved = home.Folder() / "names.enf";
    const fs::path before = home.Folder() / "before.png";
    const fs::path after = home.Folder() / "after.png";
    const fs::path dialog = home.Folder() / "dialog.png";
    // A new piano score; the view grabbed; Document Preferences: page "Systems", "Show part names" := "Don't
    // show", OK; the view grabbed again; Program Preferences: page "Units & zoom", centimetres, OK; Save As.
    const QString steps =
        QStringLiteral("dialog=153@1136:1+1;command=57600;grab=%1;"
                       "dialog=305@2039:1+8240:3+grab:%3+1;menu=35024;grab=%2;"
                       "dialog=305@2039:2+48:1+1;menu=35023;menu=57604")
            .arg(QString::fromStdString(before.string()), QString::fromStdString(after.string()),
                 QString::fromStdString(dialog.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, steps, log, kPreferencesTimeoutMs,
                                    QString::fromStdString("file=" + saved.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 35024 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 35023 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 8240 enabled=1 set 3")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 48 enabled=1 set 1")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();

    // The dialog's title strip: navy behind the page's caption.
    const QImage strip(QString::fromStdString(dialog.string()));
    ASSERT_FALSE(strip.isNull()) << log.toStdString();
    int navy = 0;
    for (int y = 0; y < std::min(strip.height(), 80); ++y)
        for (int x = 0; x < strip.width(); ++x)
            navy += (strip.pixel(x, y) & 0xFFFFFF) == 0x000080u ? 1 : 0;
    EXPECT_GT(navy, 2000) << "the title strip";
    const QImage pictureBefore(QString::fromStdString(before.string()));
    const QImage pictureAfter(QString::fromStdString(after.string()));
    ASSERT_FALSE(pictureBefore.isNull()) << log.toStdString();
    ASSERT_FALSE(pictureAfter.isNull()) << log.toStdString();
    ASSERT_EQ(pictureBefore.size(), pictureAfter.size());
    // The names stood left of the staves: the left part of the page changes there.
    EXPECT_GT(DifferingPixels(pictureBefore, pictureAfter, 0, pictureBefore.width() / 3), 20);

    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();
    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetOptionInt(8240), 3) << "the score keeps its document preference";

    std::ifstream profile(home.Folder() / "config/Koranel/Parlivento.ini");
    std::stringstream text;
    text << profile.rdbuf();
    EXPECT_NE(text.str().find("\n30=1"), std::string::npos) << "the unit reached the profile\n" << text.str();
}

}  // namespace
