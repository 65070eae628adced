// The pictures of the user's guide (docs/manual.md) and of README.md, taken from the running program through its
// driver: each case opens files of tests/data (or a score it writes), walks the commands of one task of the guide and
// keeps the main window, a dialog or a tool window as a small PNG file. The screen is a fixed size, so a picture
// made again differs only where the program changed. Not part of the test run (it is slow and writes into docs/):
// scripts/make-pictures.sh builds and runs it with PARLIVENTO_PICTURES naming docs/pictures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramRunner.h"
#include "tests/support/QuarterScore.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 240000;
// The screen the program runs on; the main window fills it but for the left margin the program leaves free.
constexpr int kScreenWidth = 1160;
constexpr int kScreenHeight = 780;
// Pictures of the whole main window are scaled to this width, dialogs and tool windows to at most it.
constexpr int kPictureWidth = 820;

fs::path PictureFolder()
{
    const char* named = std::getenv("PARLIVENTO_PICTURES");
    if (named != nullptr && *named != '\0') {
        fs::create_directories(named);
        return named;
    }
    static const fs::path folder = testsupport::FreshOutputFolder("manual-pictures");
    return folder;
}

// A program home whose screen has the fixed size.
e2e::ProgramHome PictureHome(const std::string& name)
{
    e2e::ProgramHome home("pictures/" + name);
    const fs::path screen = home.Folder() / "screen.json";
    std::ofstream(screen) << "{\"screens\": [{\"name\": \"Pictures\", \"x\": 0, \"y\": 0, \"width\": " << kScreenWidth
                          << ", \"height\": " << kScreenHeight
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    home.SetEnvironment("QT_QPA_PLATFORM", "offscreen:configfile=" + QString::fromStdString(screen.string()));
    // No question after recognition but the System Report.
    home.AddSettings("212=0\n");
    return home;
}

QString Path(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The grabbed picture scaled to at most `width` pixels across and kept as `name` in the picture folder, in
// 256 colours (screenshots of a few colours compress far better so).
void Keep(const fs::path& grabbed, const std::string& name, int width = kPictureWidth)
{
    QImage image(Path(grabbed));
    ASSERT_FALSE(image.isNull()) << grabbed << " was not grabbed";
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const fs::path kept = PictureFolder() / name;
    ASSERT_TRUE(image.save(Path(kept), "PNG", 9)) << kept;
    std::cout << "picture " << kept.string() << " " << image.width() << "x" << image.height() << "\n";
}

QString Drive(e2e::ProgramHome& home, const QStringList& files, const QString& steps, const QString& answers = {})
{
    QString log;
    EXPECT_TRUE(e2e::RunDriverSteps(home, files, steps, log, kTimeoutMs, answers)) << log.toStdString();
    return log;
}

// A score of four measures of quarters, written into the home.
fs::path QuarterScore(const e2e::ProgramHome& home)
{
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 4);
    return score;
}

fs::path EngravedPage()
{
    return testsupport::TestDataFile("engraved/pages/bravura/corelli-op3-1-mvt1-grave/page-1.tif");
}

// A page recognised from its image window: the Recognition Options, then the new score tiled beside its page at half
// size; the saved score opened again shows the scanned page above the notation with the measures that do not fill
// their time signature marked, and its MIDI overview.
TEST(ManualPictures, RecognitionOptionsScoreBesideItsPageCorrectingAndMidiOverview)
{
    e2e::ProgramHome home = PictureHome("recognition");
    const fs::path saved = home.Folder() / "grave.enf";
    const fs::path options = home.Folder() / "options.png";
    const fs::path window = home.Folder() / "window.png";
    const fs::path view = home.Folder() / "view.png";
    // Recognize (32863) from the image window; Tile (57651); 50 % (40278).
    const QString log = Drive(home, {Path(EngravedPage())},
                            "dialog=20783@grab:" + Path(options) + "+1;dialog=281@1;menu=32863;grab=" + Path(view) +
                                ";grab=" + Path(view) + ";command=57651;command=40278;grabwindow=" + Path(window),
                            "file=" + Path(saved) + "=0");
    ASSERT_TRUE(log.contains("driver: menu 32863 found=1 enabled=1")) << log.toStdString();
    ASSERT_TRUE(log.contains("driver: dialog 281")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();
    Keep(options, "recognition-options.png");
    Keep(window, "score-and-page.png");

    // Show Error Measures (32960) in the saved score.
    const fs::path corrected = home.Folder() / "corrected.png";
    const QString again = Drive(home, {Path(saved)}, "menu=32960;grabwindow=" + Path(corrected));
    ASSERT_TRUE(again.contains("driver: menu 32960 found=1 enabled=1")) << again.toStdString();
    Keep(corrected, "correcting.png");

    // View > MIDI Overview (33133) of the saved score, tiled beside it.
    const fs::path overview = home.Folder() / "overview.png";
    const QString midi = Drive(home, {Path(saved)}, "menu=33133;command=57651;grabwindow=" + Path(overview));
    ASSERT_TRUE(midi.contains("driver: menu 33133 found=1 enabled=1")) << midi.toStdString();
    Keep(overview, "midi-overview.png");
}

// File > New ENF: the "New Parlivento Document" dialog with a title typed.
TEST(ManualPictures, NewScoreDialog)
{
    e2e::ProgramHome home = PictureHome("new-score");
    const fs::path dialog = home.Folder() / "new.png";
    const QString log = Drive(home, {}, "dialog=153@1162:Sonatina+grab:" + Path(dialog) + "+2;menu=57600");
    ASSERT_TRUE(log.contains("driver: dialog 153")) << log.toStdString();
    Keep(dialog, "new-score.png");
}

// The notation palettes of a score window, shown all at once and set side by side.
TEST(ManualPictures, NotationPalettes)
{
    e2e::ProgramHome home = PictureHome("palettes");
    const fs::path score = QuarterScore(home);
    const char* const titles[] = {"Notes & Rests", "Clefs & Signatures", "Barlines & Repeats", "Articulations",
                                  "Dynamics", "Tempo", "Text and Tools"};
    QString steps = "menu=32897";
    std::vector<fs::path> grabbed;
    for (const char* title : titles) {
        grabbed.push_back(home.Folder() / ("palette-" + std::to_string(grabbed.size()) + ".png"));
        steps += ";grabwindow=" + QString::fromLatin1(title) + "=" + Path(grabbed.back());
    }
    const QString log = Drive(home, {Path(score)}, steps);
    ASSERT_TRUE(log.contains("driver: menu 32897 found=1 enabled=1")) << log.toStdString();
    std::vector<QImage> palettes;
    int width = 0, height = 0;
    constexpr int kGap = 12;
    for (const fs::path& path : grabbed) {
        palettes.emplace_back(Path(path));
        ASSERT_FALSE(palettes.back().isNull()) << path << "\n" << log.toStdString();
        width += palettes.back().width() + kGap;
        height = std::max(height, palettes.back().height());
    }
    QImage row(width + kGap, height + 2 * kGap, QImage::Format_RGB32);
    row.fill(QColor(0x8a, 0x95, 0xa5));
    QPainter painter(&row);
    int x = kGap;
    for (const QImage& palette : palettes) {
        painter.drawImage(x, kGap, palette);
        x += palette.width() + kGap;
    }
    painter.end();
    const fs::path composed = home.Folder() / "palettes.png";
    ASSERT_TRUE(row.save(Path(composed)));
    Keep(composed, "palettes.png");
}

// Lyrics typed under the notes and a text above the staff.
TEST(ManualPictures, TextAndLyrics)
{
    e2e::ProgramHome home = PictureHome("text");
    const fs::path score = QuarterScore(home);
    const fs::path window = home.Folder() / "window.png";
    // Edit > Lyric (16530) on the first note, Edit > Text (16529) above the second measure.
    const QString log = Drive(home, {Path(score)},
                            "menu=16530;click=left:1,1,1400,32772;type=Hal-le-lu-jah, Hal-le-lu-jah ;keys=Esc;"
                            "menu=16529;click=left:1,2,8000,32792;type=Allegro;keys=Esc;command=40279;grabwindow=" +
                                Path(window));
    ASSERT_TRUE(log.contains("driver: typed text Allegro")) << log.toStdString();
    Keep(window, "text-and-lyrics.png");
}

// File > Page Setup... of a score.
TEST(ManualPictures, PageSetup)
{
    e2e::ProgramHome home = PictureHome("page-setup");
    const fs::path score = QuarterScore(home);
    const fs::path dialog = home.Folder() / "setup.png";
    const QString log = Drive(home, {Path(score)}, "dialog=336@grab:" + Path(dialog) + "+2;menu=32818");
    ASSERT_TRUE(log.contains("driver: dialog 336")) << log.toStdString();
    Keep(dialog, "page-setup.png");
}

// Playback > Console... (Ctrl+9) over devices without hardware.
TEST(ManualPictures, PlaybackConsole)
{
    e2e::ProgramHome home = PictureHome("console");
    const fs::path score = QuarterScore(home);
    const fs::path window = home.Folder() / "console.png";
    const QString log = Drive(home, {Path(score)},
                            "nullmidi=" + Path(home.Folder() / "console.wav") +
                                ";keys=Ctrl+9;grabwindow=PLAYBACK CONSOLE=" + Path(window));
    ASSERT_TRUE(log.contains("driver: grabbed window PLAYBACK CONSOLE")) << log.toStdString();
    Keep(window, "console.png");
}

// Realtime > Recording > Step Time Recording in a MIDI file over devices without hardware: the first track chosen,
// Space starts the recording and the Step Time Recording Keyboard shows.
TEST(ManualPictures, StepTimeRecording)
{
    e2e::ProgramHome home = PictureHome("recording");
    const fs::path window = home.Folder() / "step.png";
    const QString log =
        Drive(home, {Path(testsupport::TestDataFile("midi/test-c-major-scale.mid"))},
              "nullmidiin=" + Path(home.Folder() / "step.wav") +
                  ";dialog=347@2089:0+1;menu=22459;keys=Space;render=0.2;grabwindow=Step Time Recording Keyboard=" +
                  Path(window) + ";keys=Space");
    ASSERT_TRUE(log.contains("driver: grabbed window Step Time Recording Keyboard")) << log.toStdString();
    Keep(window, "step-time.png");
}

// Edit > Program Preferences... on its page "Units & zoom" and on the page of the MusicXML export, "Music XML".
TEST(ManualPictures, ProgramPreferences)
{
    e2e::ProgramHome home = PictureHome("preferences");
    const fs::path units = home.Folder() / "units.png";
    const fs::path xml = home.Folder() / "xml.png";
    // The category list (2039): 2 "Units & zoom", 7 "Music XML".
    const QString log = Drive(home, {Path(testsupport::TestDataFile("midi/test-c-major-scale.mid"))},
                              "dialog=305@2039:2+grab:" + Path(units) + "+2039:7+grab:" + Path(xml) + "+2;menu=35023");
    ASSERT_TRUE(log.contains("driver: dialog 305")) << log.toStdString();
    Keep(units, "preferences.png");
    Keep(xml, "musicxml-options.png");
}

}  // namespace
