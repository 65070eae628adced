// Paths, units, paper sizes, dynamics velocities, the new-score header, fonts and the clipboard.
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/ScriptedUi.h"
#include "core/DefaultDrumKeys.h"
#include "core/DesktopUtils.h"
#include "core/PathUtils.h"
#include "score/ScoreHeader.h"
#include "core/Units.h"

namespace {

// Calls small helper functions with fixed inputs and compares the answers with literal tables,
// including inputs just outside the valid range. The path, unit, paper, velocity and drum-key
// tests keep no state between calls. The desktop tests depend on the machine: the font tests read
// the installed families and the clipboard test writes to the clipboard. The folder chooser is
// answered by a scripted user interface installed for the length of its test.
struct PathCase {
    const char* path;
    const char* directory;
    const char* directoryWithSeparator;
    const char* fileName;
};

TEST(PathUtils, SplitAtTheLastSeparatorOfEitherKind)
{
    // The last separator decides, whichever kind it is, and the directory with its separator keeps
    // that same character. A leading separator is the split case to remember: "\bach.enf" gives an
    // empty directory without the separator and "\" with it.
    const PathCase cases[] = {
        {"C:\\Scores\\bach.enf", "C:\\Scores", "C:\\Scores\\", "bach.enf"},
        {"/home/me/scores/bach.enf", "/home/me/scores", "/home/me/scores/", "bach.enf"},
        {"C:\\Scores/sub\\bach.enf", "C:\\Scores/sub", "C:\\Scores/sub\\", "bach.enf"},
        {"/home/me\\odd/bach.enf", "/home/me\\odd", "/home/me\\odd/", "bach.enf"},
        {"bach.enf", "", "", "bach.enf"},
        {"\\bach.enf", "", "\\", "bach.enf"},
        {"Templates\\", "Templates", "Templates\\", ""},
        {"", "", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(GetPathDirectory(c.path, false), c.directory) << c.path;
        EXPECT_EQ(GetPathDirectory(c.path, true), c.directoryWithSeparator) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.fileName) << c.path;
    }
}

TEST(PathUtils, AppDirPathsLieInTheProgramFolder)
{
    const std::string folder = platform::ProgramFolder();
    EXPECT_EQ(GetAppDirFilePath("expressions.dat"), folder + "/expressions.dat");
    // The backslash in the argument becomes a forward slash in the joined path, and the trailing
    // separator survives.
    EXPECT_EQ(GetAppDirFilePath("Templates\\"), folder + "/Templates/");
}

struct LengthCase {
    double value;
    int from;
    int to;
    double resolution;
    double expected;
};

TEST(Units, ConvertLengthBetweenPixelsInchesAndMetres)
{
    // Resolution is pixels per inch, so 600 pixels at 300 are 2 inches, or 0.0508 metres. Equal
    // units return the value untouched even at resolution 0, while a unit code outside the known
    // three gives 0.
    const LengthCase cases[] = {
        {1, kUnitInches, kUnitMetres, 0, 0.0254},
        {0.0254, kUnitMetres, kUnitInches, 0, 1},
        {300, kUnitPixels, kUnitInches, 300, 1},
        {2, kUnitInches, kUnitPixels, 150, 300},
        {600, kUnitPixels, kUnitMetres, 300, 0.0508},
        {0.0254, kUnitMetres, kUnitPixels, 200, 200},
        {7.5, kUnitPixels, kUnitPixels, 0, 7.5},
        {7.5, kUnitMetres, kUnitMetres, 0, 7.5},
        {5, kUnitInches, 3, 100, 0},
        {5, -1, kUnitInches, 100, 0},
        {5, kUnitPixels, kUnitInches, 0, 0},  // no resolution: nothing to divide by
    };
    for (const LengthCase& c : cases)
        EXPECT_NEAR(ConvertLength(c.value, c.from, c.to, c.resolution), c.expected, 1e-12)
            << c.value << " " << c.from << "->" << c.to;
}

TEST(Units, PaperTable)
{
    const double sizes[4][2] = {{8.5, 11}, {8.284, 11.716}, {8.5, 14}, {8.5, 11}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(GetPaperWidth(i), sizes[i][0]) << i;
        EXPECT_DOUBLE_EQ(GetPaperHeight(i), sizes[i][1]) << i;
    }
    // Indexes beyond either end of the four rows fall back to 8.5 by 11 instead of failing.
    EXPECT_DOUBLE_EQ(GetPaperWidth(7), 8.5);
    EXPECT_DOUBLE_EQ(GetPaperHeight(-1), 11);
}

TEST(Units, DefaultDynamicVelocities)
{
    // Kinds 3 to 10 climb from 45 to 115 in steps of 10; the rest follow no such pattern. A kind
    // outside 0 to 15 gets 85, the same value as kind 7.
    const int expected[] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_EQ(GetDefaultDynamicVelocity(kind), expected[kind]) << kind;
    EXPECT_EQ(GetDefaultDynamicVelocity(16), 85);
    EXPECT_EQ(GetDefaultDynamicVelocity(1000), 85);
    EXPECT_EQ(GetDefaultDynamicVelocity(-1), 85);
}

TEST(DefaultDrumKeys, SixteenDrumNotesHaveKeys)
{
    int withKey = 0;
    // Each comparison adds 0 or 1, so the sum counts the notes that have a key. It catches an
    // added or lost key that the three samples below would miss.
    for (int note = 0; note < 128; ++note)
        withKey += DefaultDrumKeyForNote(note) != 0;
    EXPECT_EQ(withKey, 16);
    EXPECT_EQ(DefaultDrumKeyForNote(35), static_cast<std::uint32_t>(Qt::Key_Z));
    EXPECT_EQ(DefaultDrumKeyForNote(46), static_cast<std::uint32_t>(Qt::Key_Comma));
    EXPECT_EQ(DefaultDrumKeyForNote(81), static_cast<std::uint32_t>(Qt::Key_K));
    // Note 60 is in range but has no key; -1 and 128 lie just outside the range. All three give 0,
    // so callers need no range check first.
    EXPECT_EQ(DefaultDrumKeyForNote(60), 0u);
    EXPECT_EQ(DefaultDrumKeyForNote(-1), 0u);
    EXPECT_EQ(DefaultDrumKeyForNote(128), 0u);
}

TEST(ScoreHeader, DefaultsAndPairTable)
{
    CScoreHeader header;
    EXPECT_EQ(header.m_title, "Untitled");
    EXPECT_EQ(header.m_insertClefs, 1);
    EXPECT_EQ(header.m_showTitle, 1);
    EXPECT_EQ(header.m_showComposer, 1);
    EXPECT_EQ(header.m_tempoBeat, 4);
    EXPECT_EQ(header.m_tempoDots, 0);
    EXPECT_EQ(header.m_tempoRate, 120);
    ResetPairTable(header);
    // ASSERT stops at the first wrong entry, so a broken reset does not print a failure for the
    // whole table.
    for (std::size_t i = 0; i < CScoreHeader::kTableSize; ++i) {
        ASSERT_EQ(header.m_firstTable[i], 1);
        ASSERT_EQ(header.m_secondTable[i], 0);
    }
    header.m_secondTable[63] = 9;
    header.m_composer = "Bach";
    const CScoreHeader copy(header);
    EXPECT_EQ(copy.m_secondTable[63], 9);
    EXPECT_EQ(copy.m_composer, "Bach");
}

TEST(DesktopUtils, FontFamiliesListTheInstalledFamilies)
{
    // The leftover entry shows that the list is replaced, not appended to.
    std::vector<std::string> families = {"stale"};
    EnumFontFamilies(families);
    const QStringList installed = QFontDatabase::families(QFontDatabase::Latin);
    ASSERT_EQ(families.size(), static_cast<std::size_t>(installed.size()));
    EXPECT_TRUE(std::find(families.begin(), families.end(), "stale") == families.end());
}

TEST(DesktopUtils, WindowsFontNamesResolveToTheirStandIns)
{
    if (!QFontDatabase::hasFamily("Liberation Serif") || !QFontDatabase::hasFamily("Liberation Sans"))
        GTEST_SKIP() << "the Liberation fonts are not installed";
    // A substitute is expected only where the requested family is missing, hence the check before
    // each expectation. The second name is requested in capitals and must still resolve.
    if (!QFontDatabase::hasFamily("Times New Roman")) {
        EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Liberation Serif");
    }
    if (!QFontDatabase::hasFamily("MS Sans Serif")) {
        EXPECT_EQ(ResolveFontFamily("MS SANS SERIF"), "Liberation Sans");
    }
    EXPECT_EQ(ResolveFontFamily("Liberation Sans"), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("No Such Family 123"), "No Such Family 123");
}

TEST(DesktopUtils, ClipboardTextRoundTrip)
{
    ASSERT_TRUE(SetClipboardText("C D E F"));
    EXPECT_EQ(GetClipboardText(), "C D E F");
}

TEST(DesktopUtils, BrowseForFolderAnswersOneForAChoiceAndTwoForCancel)
{
    platform::ScriptedUi ui;
    platform::UiOverride use(ui);
    // One answer is queued, so the first call uses it up and the second finds none, which counts
    // as cancelling and must leave the path alone.
    ui.QueueFolder("/home/me/scores");
    std::string path = "/start";
    EXPECT_EQ(BrowseForFolder(54017, path), 1);
    EXPECT_EQ(path, "/home/me/scores");
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].file.initialPath, "/start");
    EXPECT_EQ(ui.Requests()[0].file.title, "Program Preferences");
    EXPECT_EQ(BrowseForFolder(54017, path), 2);  // nothing scripted: cancelled
    EXPECT_EQ(path, "/home/me/scores");
}

TEST(DesktopUtils, TransparentBitmapLeavesTheKeyColourOut)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    picture.setPixel(1, 0, qRgb(10, 20, 30));
    picture.setPixel(3, 1, qRgb(200, 0, 0));
    const QImage original = picture;
    QImage target(6, 4, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // The 3 by 2 area starts at target (2, 1) and source (1, 0), so a target pixel shows the
        // source pixel one column left and one row up: target (4, 2) takes source (3, 1).
        DrawTransparentBitmap(painter, picture, 2, 1, 3, 2, Qt::magenta, 1, 0);
    }
    EXPECT_EQ(target.pixel(2, 1), qRgb(10, 20, 30));  // source (1, 0)
    EXPECT_EQ(target.pixel(3, 1), qRgb(255, 255, 255));  // magenta left out
    EXPECT_EQ(target.pixel(4, 2), qRgb(200, 0, 0));  // source (3, 1)
    EXPECT_EQ(target.pixel(5, 2), qRgb(255, 255, 255));  // outside the drawn part
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(picture, original);
}

}  // namespace
