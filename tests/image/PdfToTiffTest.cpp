// PDF pages as TIFF files through the Ghostscript interpreter in its child process (a stand-in library where its
// answers matter, the real one where its pages and its handling of hostile files do), the conversion's dialogs
// and the PDF printer.
#include "image/PdfToTiff.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "StaffPageDrawing.h"
#include "image/ImgFile.h"
#include "image/PdfToTiffDlg.h"
#include "image/PdfToTiffFileExistDlg.h"
#include "image/SkewEstimate.h"
#include "platform/Profile.h"
#include "platform/ScriptedUi.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using imagetest::OwnedHandle;

namespace {

// What one run of the stand-in interpreter saw.
struct FakeRun {
    std::string name;  // "survey" or "render"
    std::vector<std::string> arguments;
    std::string folder;
    std::string temporaryFolder;
    std::vector<std::string> temporaryFiles;  // what the temporary folder held when the run began
    std::map<std::string, std::string> environment;
    // The PDF that the run was given: the caller's own file, or a copy in the temporary folder
    // when bytes stood before the header.
    std::string input;
    std::string inputStart;
    // Stays 0 when the record names no process, a value for which ProcessGone answers false.
    pid_t pid = 0;
};

// Parses lines of the form "key value". A "run" line opens a new entry and the lines after it fill
// that entry. A record that does not exist yet gives an empty list, which the tests read as "the
// interpreter never ran".
std::vector<FakeRun> ReadRecord(const fs::path& path)
{
    std::vector<FakeRun> runs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Split at the first space only, so a value such as "/tmp/a b.pdf" keeps its own spaces. A
        // line without a space is all key with an empty value.
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "run") {
            runs.emplace_back();
            runs.back().name = value;
        } else if (runs.empty()) {
            // Lines ahead of the first "run" have no entry to go into, and back() on an empty
            // vector is undefined.
            continue;
        } else if (key == "arg") {
            runs.back().arguments.push_back(value);
        } else if (key == "cwd") {
            runs.back().folder = value;
        } else if (key == "tmpdir") {
            runs.back().temporaryFolder = value;
        } else if (key == "tmpfile") {
            runs.back().temporaryFiles.push_back(value);
        } else if (key == "env") {
            // Split at the first equals sign: "A=b=c" gives the name "A" and the value "b=c".
            const std::size_t equals = value.find('=');
            runs.back().environment[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (key == "input") {
            runs.back().input = value;
        } else if (key == "starts") {
            runs.back().inputStart = value;
        } else if (key == "pid") {
            runs.back().pid = static_cast<pid_t>(std::stol(value));
        }
    }
    return runs;
}

std::vector<std::string> RunNames(const std::vector<FakeRun>& runs)
{
    std::vector<std::string> names;
    for (const FakeRun& run : runs)
        names.push_back(run.name);
    return names;
}

// Signal 0 delivers nothing and only tests whether the process exists. A child that has ended but
// has not been waited for still counts as existing, so true also means that the conversion has
// collected it.
bool ProcessGone(pid_t pid)
{
    // The check for a positive number comes first because kill with 0 addresses the caller's own
    // process group. errno is read only after a call that failed.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Answers the existing-file question from a script, cancels after a number of polls and records what was shown.
class ScriptedConversionUi final : public PdfConversionUi {
public:
    // Empty stands for Cancel, 0 for converting again and 1 for keeping the existing file, the
    // same numbers as the dialog's Choice().
    std::optional<int> answer;
    // The number of polls still answered with "go on": with 20, polls 1 to 20 return false and the
    // 21st cancels, while 0 cancels at the first poll.
    int cancelAfterPolls = -1;      // never
    std::function<bool()> cancelWhen;  // asked at each poll when set
    int questions = 0;
    int polls = 0;
    // The calls in the order they came, so a test can compare the whole sequence, including that
    // the progress was closed.
    std::vector<std::string> events;

    std::optional<int> AskExistingFile(const std::string& tiffPath) override
    {
        ++questions;
        events.push_back("ask " + tiffPath);
        return answer;
    }
    void ShowProgress(const std::string& pdfPath, const std::string&) override { events.push_back("show " + pdfPath); }
    bool CancelRequested() override
    {
        ++polls;
        // The poll is counted before the comparison. Once the count is passed, each later poll
        // answers true as well, and cancelWhen is not asked any more.
        return (cancelAfterPolls >= 0 && polls > cancelAfterPolls) || (cancelWhen && cancelWhen());
    }
    void CloseProgress() override { events.push_back("close"); }
};

// The time limits of the conversion for one scope.
class ScopedLimits {
public:
    // The limits travel through the profile, where the conversion looks them up, so the object has
    // to exist before ConvertPdfToTiff is called.
    ScopedLimits(int pageSeconds, int totalSeconds)
    {
        platform::WriteProfileInt("PdfConversion", "PageSeconds", pageSeconds);
        platform::WriteProfileInt("PdfConversion", "TotalSeconds", totalSeconds);
    }
    ~ScopedLimits()
    {
        // A default-constructed PdfConversionLimits supplies the values put back, not what the
        // profile held before. Scopes must therefore not be nested: the inner one would end the
        // outer one's limits too.
        const PdfConversionLimits defaults;
        platform::WriteProfileInt("PdfConversion", "PageSeconds", defaults.pageSeconds);
        platform::WriteProfileInt("PdfConversion", "TotalSeconds", defaults.totalSeconds);
    }
    // A copy would reset the limits when it is destroyed, while the first object is still in
    // scope.
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;
};

// The names of the files in `folder`, sorted.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // Lists one level only and includes subfolders by name. The iterator throws if the folder does
    // not exist.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so only a sorted list can be compared with a
    // literal one.
    std::sort(names.begin(), names.end());
    return names;
}

// Installs the stand-in interpreter, a scripted conversion and a scripted message box for one test; the test's
// folder holds the PDF and the TIFF, the stand-in's record lies elsewhere.
class PdfToTiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both setters hand back what was installed before, which TearDown needs to leave the next
        // test an unchanged setup.
        m_previousLibrary = SetGhostscriptLibrary(PARLIVENTO_FAKE_GHOSTSCRIPT);
        m_previousUi = SetPdfConversionUi(&conversion);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = testsupport::FreshOutputFolder(name);
        // The record gets a folder of its own so that Files() shows nothing but the PDF, the TIFF
        // and whatever a conversion left behind.
        m_record = testsupport::FreshOutputFolder(name + ".record") / "runs.txt";
        pdf = (m_folder / "score.pdf").string();
        tiff = (m_folder / "score.tif").string();
        WritePdf("");
    }
    // The installed pointer refers to the member `conversion`, which dies with the fixture, so it
    // has to be replaced before then.
    void TearDown() override
    {
        SetGhostscriptLibrary(m_previousLibrary);
        SetPdfConversionUi(m_previousUi);
    }

    // A "PDF" whose script asks the stand-in for `script`, after `leading` bytes.
    void WritePdf(const std::string& script, const std::string& leading = "")
    {
        // The second line is a PDF comment that carries the record's path and then the script, for
        // example "pages=3 hang=render". The stream is a temporary that closes at the end of the
        // statement, so the file is complete before a conversion opens it. An earlier PDF is
        // overwritten.
        std::ofstream(pdf, std::ios::binary) << leading << "%PDF-1.4\n%fake record=" << m_record.string() << " "
                                             << script << "\n";
    }

    std::vector<std::string> Files() const { return FilesIn(m_folder); }
    // Reads the record anew at each call. It grows over all conversions of a test, so a test that
    // converts several times must count from where it stood or look at the last entries.
    std::vector<FakeRun> Runs() const { return ReadRecord(m_record); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& request : messages.Requests())
            texts.push_back(request.message.text);
        return texts;
    }

    // The one message, which must begin with the conversion's failure text and contain `part`.
    void ExpectFailureSaying(const std::string& part) const
    {
        const std::vector<std::string> texts = Messages();
        // Guards texts[0] below. An ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(texts.size(), 1u);
        // rfind with position 0 can match only at the very start, so this tests for a prefix
        // without searching the whole text.
        EXPECT_EQ(texts[0].rfind("PDF to Tiff conversion failed.\n", 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find(part), std::string::npos) << texts[0];
        EXPECT_EQ(messages.Requests()[0].message.icon, platform::Icon::Error);
    }

    ScriptedConversionUi conversion;
    platform::ScriptedUi messages;
    // Must stay below `messages`: members are built in order of declaration and destroyed in
    // reverse, so the box exists for as long as the override refers to it.
    platform::UiOverride messageOverride{messages};
    std::string pdf;
    std::string tiff;

private:
    std::string m_previousLibrary;
    PdfConversionUi* m_previousUi = nullptr;
    fs::path m_folder;
    fs::path m_record;
};

int PageCount(const std::string& path)
{
    // Starts at 0 because the result code is not looked at: a call that leaves the count alone
    // reads as no pages and fails the comparisons.
    int count = 0;
    GearGetFilePageCount(path, &count);
    return count;
}

// The folder after a failed conversion: the source is still there, with no TIFF and no temporary
// file beside it.
const std::vector<std::string> kPdfOnly = {"score.pdf"};

}  // namespace

// Ghostscript gives some spellings a meaning: a leading dash is an option, and %d in the output
// name is the page number. A path made absolute starts with a slash, so "-dFOO.pdf" can only be a
// file, and the doubled percent sign stands for a plain one. The bar, which would open a pipe at
// the start of an output name, ends up inside the path.
TEST(GhostscriptArguments, AbsolutePathsAndEscapedPercent)
{
    const std::string cwd = fs::current_path().string();
    const std::vector<std::string> arguments = GhostscriptArguments("/usr/lib/gs", "-dFOO.pdf", "out%d|x.tif");
    const std::vector<std::string> expected = {"Parlivento",
                                               "-dNOPAUSE",
                                               "-dBATCH",
                                               "-dSAFER",
                                               "-sDEVICE=tiffg4",
                                               "-r350",
                                               "-I/usr/lib/gs",
                                               "-sOutputFile=" + cwd + "/out%%d|x.tif",
                                               cwd + "/-dFOO.pdf"};
    EXPECT_EQ(arguments, expected);
    // An argument that starts with "@" names a file with further arguments, and "%pipe%" runs a
    // command, so no argument may begin with either character.
    for (const std::string& path : GhostscriptArguments("", "@list", "%pipe%cat")) {
        EXPECT_NE(path.front(), '@');
        EXPECT_NE(path.front(), '%');
    }
}

TEST(GhostscriptArguments, TheSurveyNamesThePathOnlyAsAValue)
{
    // Spaces, parentheses, backslashes and percent signs all matter in PostScript source. Such a
    // path would break or change the program if it were pasted into it, so it is passed as the
    // value of a defined name instead.
    const std::string path = "/music/a (b) \\ c%.pdf";
    const std::vector<std::string> arguments = GhostscriptSurveyArguments(path);
    // The checks below index from the end of the list.
    ASSERT_GE(arguments.size(), 3u);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-dSAFER"), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-dNODISPLAY"), arguments.end());
    // Under -dSAFER the interpreter may not open files at will; this grants reading for the one
    // PDF.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--permit-file-read=" + path), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-sParliventoPdf=" + path), arguments.end());
    // "-c" makes the interpreter take what follows as program text, so the program has to be the
    // last argument, directly after it.
    EXPECT_EQ(arguments[arguments.size() - 2], "-c");
    EXPECT_EQ(arguments.back().find("/music"), std::string::npos) << "no path inside the program text";
    EXPECT_NE(arguments.back().find("runpdfbegin"), std::string::npos) << "opened as a PDF, never run as PostScript";
}

TEST_F(PdfToTiffTest, QuitThenExitZeroIsSuccessInAPrivateFolder)
{
    // -101 is Ghostscript's code for a quit, which is not an error as long as the exit call after
    // it returns 0.
    WritePdf("init=-101 exit=0 touchTemp=1");
    // Ghostscript takes extra options from this variable. Set to switch the file protection off,
    // it shows at the end of the test that the child does not inherit it.
    const testsupport::ScopedEnvironment options("GS_OPTIONS", "-dNOSAFER");
    ASSERT_TRUE(ConvertPdfToTiff(pdf, tiff)) << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_EQ(PageCount(tiff), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"score.pdf", "score.tif"})) << "no temporary file is left";
    EXPECT_EQ(conversion.events, (std::vector<std::string>{"show " + pdf, "close"}));
    EXPECT_TRUE(Messages().empty());

    const std::vector<FakeRun> runs = Runs();
    ASSERT_EQ(RunNames(runs), (std::vector<std::string>{"survey", "render"}));
    const FakeRun& render = runs[1];
    // The positions used below are those of the list in the AbsolutePathsAndEscapedPercent test: 3
    // is the protection, 6 the library folder, 7 the output and 8 the input.
    ASSERT_EQ(render.arguments.size(), 9u);
    EXPECT_EQ(render.arguments[3], "-dSAFER");
    EXPECT_EQ(render.arguments[6], "-I" + fs::path(PARLIVENTO_FAKE_GHOSTSCRIPT).parent_path().string());
    EXPECT_EQ(render.arguments[8], pdf);
    // Because the target gets its name only after success, a failed run can neither leave half a
    // file there nor damage an earlier one.
    EXPECT_NE(render.arguments[7], "-sOutputFile=" + tiff) << "written under a temporary name";

    // Both runs in one private, empty folder of their own, which is gone afterwards with what they left there.
    const std::string folder = render.temporaryFolder;
    EXPECT_EQ(runs[0].temporaryFolder, folder);
    // Rules out an empty or bare name, which would mean that the run recorded no usable temporary
    // folder.
    EXPECT_NE(fs::path(folder).parent_path(), fs::path()) << folder;
    EXPECT_NE(fs::path(folder), fs::temp_directory_path());
    EXPECT_EQ(render.folder, folder) << "working folder";
    EXPECT_TRUE(runs[0].temporaryFiles.empty());
    EXPECT_TRUE(render.temporaryFiles.empty());
    EXPECT_FALSE(fs::exists(folder));
    // at() throws for a name that is absent, so a variable that was not set fails the test just as
    // a wrong value does.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "HOME"})
        EXPECT_EQ(render.environment.at(name), folder) << name;
    EXPECT_EQ(render.environment.count("GS_OPTIONS"), 0u) << "the caller's environment does not reach it";
    EXPECT_EQ(render.environment.count("XDG_RUNTIME_DIR"), 0u);
}

TEST_F(PdfToTiffTest, FailedRunsLeaveNoFile)
{
    struct Case {
        const char* script;
        const char* says;
    };
    // A failing run that wrote part of a file; a quit whose exit fails; a run that made no page; a run that
    // printed nothing.
    const Case cases[] = {{"init=-100", "Page 1"},
                          {"init=-101 exit=-1", "Page 1"},
                          {"write=0", "Page 1"},
                          {"pages=0", "holds no page"}};
    // All cases share one folder, so the file check has to stand inside the loop to show which
    // case left something. The messages pile up, one for each case in order, and are compared by
    // index afterwards.
    for (const Case& c : cases) {
        WritePdf(c.script);
        EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff)) << c.script;
        EXPECT_EQ(Files(), kPdfOnly) << c.script;
        EXPECT_EQ(conversion.events.back(), "close");
    }
    const std::vector<std::string> texts = Messages();
    // Has to be fatal, because the loop uses the same index for the texts and the cases.
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].rfind("PDF to Tiff conversion failed.\n", 0), 0u) << texts[i];
        EXPECT_NE(texts[i].find(cases[i].says), std::string::npos) << texts[i];
    }
    EXPECT_EQ(messages.Requests()[0].message.icon, platform::Icon::Error);
}

TEST_F(PdfToTiffTest, AnExistingTiff)
{
    ImgBitmapPtr page = imagetest::MakeBilevel(40, 20, [](int, int) { return false; });
    // The same bitmap serves as both pages. The array only borrows it; `page` remains the owner.
    ImgBitmap* pages[] = {page.get(), page.get()};
    ASSERT_EQ(ImgSaveImages(tiff, pages, 2, 4), IMG_OK);

    // Kept: true at once, and the interpreter never runs.
    conversion.answer = 1;
    EXPECT_TRUE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(PageCount(tiff), 2);
    // Only the question: the progress window is not opened when the file is kept.
    EXPECT_EQ(conversion.events, (std::vector<std::string>{"ask " + tiff}));

    // Cancelled: false, the file as it was.
    conversion.answer.reset();
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(PageCount(tiff), 2);

    // Converted again, but the conversion fails: the earlier file stays.
    conversion.answer = 0;
    WritePdf("init=-100");
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_EQ(PageCount(tiff), 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"score.pdf", "score.tif"}));

    // Converted again.
    WritePdf("");
    EXPECT_TRUE(ConvertPdfToTiff(pdf, tiff));
    // Two runs from the conversion that failed and two from the one that succeeded. The kept and
    // the cancelled one added none.
    EXPECT_EQ(RunNames(Runs()), (std::vector<std::string>{"survey", "render", "survey", "render"}));
    EXPECT_EQ(PageCount(tiff), 1);
    // The TIFF existed before each of the four conversions, so each asked.
    EXPECT_EQ(conversion.questions, 4);
    // Only the failed rendering is reported. Cancelling at the question returns false without a
    // message, since the user already knows.
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PdfToTiffTest, AMissingLibraryIsReportedWithItsReason)
{
    // Needs no clean-up here, because TearDown puts the earlier library back.
    SetGhostscriptLibrary("libparlivento-no-such-gs.so.10");
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    ExpectFailureSaying("libparlivento-no-such-gs.so.10");
    EXPECT_EQ(Files(), kPdfOnly);
}

TEST_F(PdfToTiffTest, OnlyFilesWithAPdfHeaderReachTheInterpreter)
{
    // Refused before anything runs or is asked, naming the file.
    std::ofstream(pdf, std::ios::binary) << "%!PS-Adobe-3.0\n(%fake record=x) print showpage\n";
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    ExpectFailureSaying(pdf + ": not a PDF file");
    // The header is checked ahead of everything else: neither the question nor the progress window
    // came up.
    EXPECT_TRUE(conversion.events.empty());
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Files(), kPdfOnly);

    // The header now begins at offset 1,025, one byte past the last place where it is accepted.
    WritePdf("", std::string(1025, ' '));
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_TRUE(Runs().empty());

    // Up to 1,024 leading bytes: the interpreter gets a copy that starts with the header, never those bytes.
    WritePdf("", "%!PS\n" + std::string(1019, '%'));
    ASSERT_TRUE(ConvertPdfToTiff(pdf, tiff));
    const std::vector<FakeRun> runs = Runs();
    // Two runs in all, so neither of the refused files above had reached the interpreter.
    ASSERT_EQ(runs.size(), 2u);
    for (const FakeRun& run : runs) {
        // The script starts with 5 bytes of a PostScript header and 1,019 percent signs, which is
        // 1,024 bytes and just allowed. Run on the original file, the interpreter would meet the
        // PostScript header first, so both runs must be given the copy in the private folder.
        EXPECT_NE(run.input, pdf);
        EXPECT_EQ(fs::path(run.input).parent_path(), fs::path(run.temporaryFolder));
        EXPECT_EQ(run.inputStart, "%PDF-");
    }
    EXPECT_FALSE(fs::exists(runs[0].input));
    EXPECT_EQ(PageCount(tiff), 1);
}

TEST_F(PdfToTiffTest, PagesBeyondTheImageLibraryAreRefusedBeforeRendering)
{
    struct Case {
        const char* script;
        const char* says;  // null: converted
    };
    // Points become pixels by x 350 / 72, rounded up: 200000 gives 972222.2 and so 972223. The
    // second case is small in area but too wide. A side of 6000 pt is 29167 pixels; at one bit per
    // pixel with rows padded to 3648 bytes that is about 101.5 MB a page, so 40 pages take some
    // 4059 MB and fit, while 41 take some 4160 MB and do not.
    const Case cases[] = {
        {"box=200000,200000", "page 1 measures 200000 x 200000 pt, 972223 x 972223 pixels at 350 dpi"},
        {"pages=3 box=600000,10", "page 1 measures 600000 x 10 pt"},
        {"pages=41 box=6000,6000", "its first 41 pages would already take more than the 4096 MB"},
        {"pages=40 box=6000,6000", nullptr},
    };
    // The case that converts has to stay last. It leaves score.tif behind, which would break the
    // kPdfOnly check of a later case and bring up the existing-file question, to which this test
    // gives no answer.
    for (const Case& c : cases) {
        WritePdf(c.script);
        // The record also holds the runs of the earlier cases, so only the difference belongs to
        // this one.
        const int before = static_cast<int>(Runs().size());
        const bool converted = ConvertPdfToTiff(pdf, tiff);
        EXPECT_EQ(converted, c.says == nullptr) << c.script;
        const std::vector<FakeRun> runs = Runs();
        if (c.says) {
            EXPECT_EQ(static_cast<int>(runs.size()), before + 1) << "the survey only: " << c.script;
            EXPECT_EQ(Files(), kPdfOnly);
            ASSERT_FALSE(Messages().empty());
            EXPECT_NE(Messages().back().find(c.says), std::string::npos) << Messages().back();
            EXPECT_NE(Messages().back().find(pdf), std::string::npos) << Messages().back();
        } else {
            EXPECT_EQ(runs.back().name, "render");
            EXPECT_EQ(PageCount(tiff), 40);
        }
    }
}

TEST_F(PdfToTiffTest, TimeLimitsStopTheInterpreter)
{
    struct Case {
        const char* script;
        int pageSeconds;
        int totalSeconds;
        const char* says;
    };
    // In each case the other limit is far away at 600 s, so only one can strike. The message names
    // the page being worked on, not the number finished: with the hang in page 3 it says page 3.
    // The survey falls under the page limit too, with a text of its own.
    const Case cases[] = {
        {"hang=render", 1, 600, "page 1 took longer than 1 s; the conversion was stopped"},
        {"pages=4 hang=page3", 1, 600, "page 3 took longer than 1 s"},
        {"hang=survey", 1, 600, "reading its pages took longer than 1 s"},
        {"pages=4 hang=page2", 600, 1, "the conversion took longer than 1 s and was stopped"},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case runs under its own pair and the defaults are back
        // before the next one.
        const ScopedLimits limits(c.pageSeconds, c.totalSeconds);
        WritePdf(c.script);
        EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff)) << c.script;
        EXPECT_EQ(Files(), kPdfOnly) << c.script;
        ASSERT_FALSE(Messages().empty());
        EXPECT_NE(Messages().back().find(c.says), std::string::npos) << Messages().back();
        const std::vector<FakeRun> runs = Runs();
        ASSERT_FALSE(runs.empty());
        // Checked straight after the call returns: the child has to be gone by then, not some time
        // later.
        EXPECT_TRUE(ProcessGone(runs.back().pid)) << c.script;
        EXPECT_FALSE(fs::exists(runs.back().temporaryFolder)) << c.script;
    }
    EXPECT_EQ(Messages().size(), std::size(cases));
}

TEST_F(PdfToTiffTest, ThePageLimitCountsFromEachPage)
{
    // Five pages of 0.7 s: more than the page limit together, each well within it.
    const ScopedLimits limits(3, 600);
    // Together 3.5 s against a limit of 3 s. A limit counted from the start would strike in the
    // fifth page, which runs from 2.8 to 3.5 s.
    WritePdf("pages=5 pageMs=700");
    EXPECT_TRUE(ConvertPdfToTiff(pdf, tiff)) << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_EQ(PageCount(tiff), 5);
}

TEST_F(PdfToTiffTest, CancelStopsTheInterpreterAtOnce)
{
    WritePdf("hang=render");
    // Asks the record at each poll and cancels once the rendering has begun. A fixed number of
    // polls could fall into the survey, and the check for both runs below would then depend on the
    // speed of the machine.
    conversion.cancelWhen = [this] {
        const std::vector<FakeRun> runs = Runs();
        return !runs.empty() && runs.back().name == "render";
    };
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    ExpectFailureSaying(pdf + ": the conversion was cancelled; no TIFF file was written");
    EXPECT_EQ(Files(), kPdfOnly);
    EXPECT_EQ(conversion.events, (std::vector<std::string>{"show " + pdf, "close"}));
    const std::vector<FakeRun> runs = Runs();
    ASSERT_EQ(RunNames(runs), (std::vector<std::string>{"survey", "render"}));
    EXPECT_TRUE(ProcessGone(runs.back().pid));
    EXPECT_FALSE(fs::exists(runs.back().temporaryFolder));
}

TEST_F(PdfToTiffTest, TheProgressWindowsCancelButtonStopsTheConversion)
{
    SetPdfConversionUi(nullptr);  // the dialogs
    const ScopedLimits limits(600, 60);  // a limit that would end the test had the button not worked
    WritePdf("hang=render");
    bool clicked = false;
    // ConvertPdfToTiff blocks until the end, so the click has to come from a timer. It can fire
    // only if the conversion handles events while it waits, which this test thereby proves as
    // well.
    QTimer clicker;
    clicker.setInterval(100);
    QObject::connect(&clicker, &QTimer::timeout, [&clicked] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CPDFtoTIFFDlg*>(window);
            // The cast gives null for other windows. The flag keeps a later tick from clicking
            // again while the conversion is winding up.
            if (!progress || !progress->isVisible() || clicked)
                continue;
            for (QAbstractButton* button : progress->findChildren<QAbstractButton*>())
                if (button->property("ctrlId").toInt() == CPDFtoTIFFDlg::kCancelId) {
                    button->click();
                    clicked = true;
                }
        }
    });
    clicker.start();
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_TRUE(clicked);
    ExpectFailureSaying("the conversion was cancelled");
    EXPECT_EQ(Files(), kPdfOnly);
    // The list of top-level widgets includes hidden ones, so finding none shows that the window
    // was destroyed and not just hidden.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CPDFtoTIFFDlg*>(window), nullptr) << "the progress window is closed";
}

TEST(PdfToTiffDialogs, IdsAndTexts)
{
    CPdfToTiffFileExistDlg exists(QStringLiteral("/tmp/a.tif"));
    EXPECT_EQ(exists.windowTitle(), QStringLiteral("PDF to Tiff conversion"));
    EXPECT_EQ(exists.Path(), QStringLiteral("/tmp/a.tif"));
    QString texts;
    int radios = 0;
    for (QRadioButton* radio : exists.findChildren<QRadioButton*>()) {
        texts += radio->text() + "|";
        // Each button must carry the first id plus the number counted so far. A match adds 1 and a
        // mismatch 100, so the sum is 2 only when the first has 1179 + 0 and the second 1179 + 1.
        radios += radio->property("ctrlId").toInt() == CPdfToTiffFileExistDlg::kFirstChoiceId + radios ? 1 : 100;
    }
    EXPECT_EQ(texts, QStringLiteral("Delete this file and convert PDF again.|Don't convert PDF, just use this file.|"));
    EXPECT_EQ(radios, 2) << "ids 1179 and 1180 in order";
    // Converting again is the preset choice; 1 keeps the file. ConvertPdfToTiff receives the same
    // numbers from AskExistingFile.
    EXPECT_EQ(exists.Choice(), 0);
    exists.SetChoice(1);
    EXPECT_EQ(exists.Choice(), 1);
    int buttons = 0;
    for (QAbstractButton* button : exists.findChildren<QAbstractButton*>()) {
        const int id = button->property("ctrlId").toInt();
        // Radio buttons are abstract buttons too and turn up in this list, so only the ids 1 and
        // 2, OK and Cancel, are counted.
        buttons += id == 1 || id == 2 ? 1 : 0;
    }
    EXPECT_EQ(buttons, 2);

    CPDFtoTIFFDlg progress(QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/a.tif"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("PDF to Tiff conversion"));
    EXPECT_FALSE(progress.isModal());
    const QList<QAbstractButton*> cancel = progress.findChildren<QAbstractButton*>();
    // Fatal, because cancel[0] is used from here on.
    ASSERT_EQ(cancel.size(), 1) << "Cancel only";
    EXPECT_EQ(cancel[0]->property("ctrlId").toInt(), CPDFtoTIFFDlg::kCancelId);
    progress.show();
    EXPECT_FALSE(progress.CancelRequested());
    cancel[0]->click();
    EXPECT_TRUE(progress.CancelRequested());
    EXPECT_TRUE(progress.isVisible()) << "the conversion closes it once the interpreter has ended";
    QStringList edits;
    for (QLineEdit* edit : progress.findChildren<QLineEdit*>())
        edits << QString::number(edit->property("ctrlId").toInt()) + "=" + edit->text();
    EXPECT_EQ(edits, (QStringList{"1185=/tmp/a.pdf", "1186=/tmp/a.tif"}));
}

TEST(PdfPrinter, WritesPdf)
{
    const std::unique_ptr<QPrinter> printer = CreatePdfPrinterDC();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    const fs::path out = testsupport::FreshOutputFolder("PdfPrinter.WritesPdf") / "page.pdf";
    // The name has to be set before a painter starts on the printer, since that is when the output
    // is opened.
    printer->setOutputFileName(QString::fromStdString(out.string()));
    {
        // The inner block ends the painter, which finishes the file; read any earlier, it could be
        // incomplete.
        QPainter painter(printer.get());
        ASSERT_TRUE(painter.isActive());
        painter.drawLine(0, 0, 1000, 1000);
    }
    std::ifstream in(out, std::ios::binary);
    // One byte more than is read. The zero left at the end terminates the text for the comparison.
    char magic[5] = {};
    in.read(magic, 4);
    EXPECT_STREQ(magic, "%PDF");
}

namespace {

// Equal to the -r350 of the conversion, so one unit in the drawing becomes one pixel in the TIFF
// and the drawn distances can be compared directly with measured ones.
constexpr int kDrawnDpi = 350;
constexpr double kDrawnInterline = 21.0;  // pixels at 350 dpi

// A two-page A4 PDF: ten staves with note heads on each page, the second page turned half a degree clockwise.
void DrawStaffPdf(const std::string& pdf)
{
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins, width() and height() cover the whole sheet and the origin is its corner, so
    // the drawn positions are also positions on the rendered page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kDrawnDpi);
    // Declared after the writer and so destroyed before it, which ends the drawing while the
    // writer still exists.
    QPainter painter(&writer);
    const double width = writer.width();
    const double height = writer.height();
    for (int page = 0; page < 2; ++page) {
        // The painter starts out on the first page, so a new one is needed only before the second.
        if (page == 1) {
            writer.newPage();
            // Moves the origin to the middle of the page, turns, and moves it back: the page turns
            // about its centre. Turned about the corner, the lower staves would shift much further
            // sideways.
            painter.translate(width / 2, height / 2);
            painter.rotate(0.5);  // clockwise: y grows downwards
            painter.translate(-width / 2, -height / 2);
        }
        painter.setPen(QPen(Qt::black, 2.5));
        painter.setBrush(Qt::black);
        for (int staff = 0; staff < 10; ++staff) {
            // The last staff begins at 450 + 9 x 330 = 3420 and its lowest line lies 84 further
            // down at 3504, well inside the roughly 4092 pixels of an A4 page.
            const double top = 450 + staff * 330.0;
            for (int line = 0; line < 5; ++line)
                painter.drawLine(QPointF(200, top + line * kDrawnInterline),
                                 QPointF(width - 200, top + line * kDrawnInterline));
            for (int note = 0; note < 16; ++note) {
                const double x = 300 + note * (width - 600) / 16;
                // Steps of half an interline, 0 to 8, walk from the top line down to the bottom
                // line (8 x 10.5 = 84) and then start over, so heads sit both on lines and in
                // spaces.
                const double y = top + (note % 9) * kDrawnInterline / 2;
                painter.drawEllipse(QPointF(x, y), kDrawnInterline * 0.65, kDrawnInterline * 0.5);
            }
        }
    }
}

// The real interpreter behind a scripted conversion and message box; skipped where Ghostscript is missing.
class PdfToTiffGhostscript : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        // The skip leaves SetUp at once and the test body does not run, so no test needs to check
        // whether `api` was filled.
        if (!LoadGhostscriptLibrary(kGhostscriptLibraryName, &api, &reason))
            GTEST_SKIP() << "Ghostscript is not installed: " << reason;
        m_previousUi = SetPdfConversionUi(&conversion);
        folder = testsupport::FreshOutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Runs after a skip too. m_previousUi is still null then, which selects the dialogs.
    void TearDown() override { SetPdfConversionUi(m_previousUi); }

    // A copy of a hostile case in the test's folder.
    std::string Hostile(const std::string& name) const
    {
        // Working on a copy keeps the test data unchanged and puts the input beside the target,
        // where FilesIn shows whatever a conversion leaves. Overwriting permits a repeated run.
        const fs::path copy = folder / name;
        fs::copy_file(testsupport::TestDataFile("hostile/" + name), copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }

    std::string LastMessage() const
    {
        const auto requests = messages.Requests();
        // An empty text when nothing was shown lets the comparisons fail normally instead of
        // calling back() on an empty list.
        return requests.empty() ? std::string() : requests.back().message.text;
    }

    GhostscriptApi api;
    ScriptedConversionUi conversion;
    platform::ScriptedUi messages;
    platform::UiOverride messageOverride{messages};
    fs::path folder;

private:
    PdfConversionUi* m_previousUi = nullptr;
};

// Runs the interpreter in this process on the conversion's arguments, as the conversion once did: the reference
// for "the same pages", and proof that a hostile file really does harm when handed over unchecked.
int RunInProcess(const GhostscriptApi& api, const std::string& pdf, const std::string& tiff)
{
    // The output callbacks report the full length as written, so the interpreter's text is
    // swallowed without looking like a write error. Running in this process, it also sees this
    // process's environment, which is how the control runs below receive their TMPDIR.
    const auto quiet = [](void*, const char*, int length) { return length; };
    return RunGhostscript(api, GhostscriptArguments(api.folder, pdf, tiff), nullptr, quiet, quiet);
}

}  // namespace

TEST_F(PdfToTiffGhostscript, DrawnPagesBecomeGroup4PagesThatEstimateTheirSkew)
{
    const std::string pdf = (folder / "drawn score.pdf").string();
    DrawStaffPdf(pdf);
    const std::string tiff = (folder / "drawn score.tif").string();
    ASSERT_TRUE(ConvertPdfToTiff(pdf, tiff)) << LastMessage();
    std::uint16_t format = 0;
    ImgShellPtr pages(ImgLoadFile(tiff, &format));
    ASSERT_TRUE(pages);
    EXPECT_EQ(format, 4) << "CCITT Group 4";
    ASSERT_EQ(ImgShellGetCount(pages.get()), 2);
    EXPECT_EQ(ImgGetXDpi(ImgShellGetAt(pages.get(), 0)), kDrawnDpi);
    // A4 is 210 mm wide: 210 / 25.4 x 350 is about 2893.7 pixels, and the tolerance of 2 takes up
    // rounding.
    EXPECT_NEAR(ImgGetWidth(ImgShellGetAt(pages.get(), 0)), 210 / 25.4 * kDrawnDpi, 2);

    // The estimate counts a clockwise turn as negative, so the page drawn with rotate(0.5) has to
    // give -0.5.
    const double expected[] = {0.0, -0.5};
    for (int page = 1; page <= 2; ++page) {
        OwnedHandle handle;
        int height = 0;
        // This call numbers pages from 1, unlike ImgShellGetAt, which starts at 0; hence
        // expected[page - 1] below.
        ASSERT_EQ(GearLoadPage(tiff, page, handle.Out(), &height), 0);
        int interline = 0;
        const double angle = EstimateSkewAndInterline(handle.get(), true, &interline, kDrawnDpi);
        EXPECT_NEAR(angle, expected[page - 1], 0.05) << page;
        EXPECT_NEAR(interline, kDrawnInterline, 1.0) << page;
    }

    // The same pages, pixel for pixel, as the interpreter makes when run directly on the same arguments.
    const std::string reference = (folder / "reference.tif").string();
    const int code = RunInProcess(api, pdf, reference);
    // Both codes mean a normal end: a batch run may finish with 0 or with the quit code.
    ASSERT_TRUE(code == 0 || code == kGhostscriptQuit) << code;
    ImgShellPtr expectedPages(ImgLoadFile(reference, &format));
    ASSERT_TRUE(expectedPages);
    ASSERT_EQ(ImgShellGetCount(expectedPages.get()), 2);
    for (int page = 0; page < 2; ++page) {
        const ImgBitmap* made = ImgShellGetAt(pages.get(), page);
        const ImgBitmap* wanted = ImgShellGetAt(expectedPages.get(), page);
        ASSERT_EQ(ImgGetWidth(made), ImgGetWidth(wanted));
        ASSERT_EQ(ImgGetHeight(made), ImgGetHeight(wanted));
        // The sizes have to agree before the bytes are compared, or memcmp could read past the end
        // of the smaller bitmap.
        ASSERT_EQ(made->dibSize, wanted->dibSize);
        EXPECT_EQ(std::memcmp(made->dib.get(), wanted->dib.get(), made->dibSize), 0) << "page " << page + 1;
    }
}

// PostScript files named .pdf that, run by the interpreter, delete files in its temporary folder and write new
// ones there: refused (the first has no PDF header; the second's header follows the PostScript, and only the part
// from the header on reaches the interpreter), and nothing in the temporary folder is touched.
TEST_F(PdfToTiffGhostscript, PostScriptNamedPdfIsRefusedAndTouchesNothing)
{
    // Each literal is turned into a std::string, which the concatenations below need.
    for (const std::string name : {"postscript-named.pdf", "postscript-before-pdf-header.pdf"}) {
        const std::string pdf = Hostile(name);
        const fs::path temporary = folder / (name + ".tmp");
        fs::create_directories(temporary);
        // A file for the script to delete: if the PostScript ran, this name would vanish from the
        // list taken next.
        std::ofstream(temporary / "parlivento-victim-1") << "keep me";
        const std::vector<std::string> before = FilesIn(temporary);
        {
            // Set only for this block, so the control run further down gets a folder of its own.
            const testsupport::ScopedEnvironment tmpdir("TMPDIR", temporary.string());
            EXPECT_FALSE(ConvertPdfToTiff(pdf, (folder / (name + ".tif")).string())) << name;
        }
        EXPECT_EQ(FilesIn(temporary), before) << name;
        EXPECT_EQ(LastMessage().rfind("PDF to Tiff conversion failed.\n", 0), 0u) << LastMessage();
        EXPECT_FALSE(fs::exists(folder / (name + ".tif")));

        // Handed to the interpreter as it stands, the same file deletes and writes there.
        const fs::path control = folder / (name + ".control");
        // Shows that the untouched folder above means something: if the file did no harm here
        // either, the first half would pass whatever the conversion did.
        fs::create_directories(control);
        std::ofstream(control / "parlivento-victim-1") << "keep me";
        {
            const testsupport::ScopedEnvironment tmpdir("TMPDIR", control.string());
            RunInProcess(api, pdf, (control / "out.tif").string());
        }
        EXPECT_FALSE(fs::exists(control / "parlivento-victim-1")) << name;
        EXPECT_TRUE(fs::exists(control / "parlivento-written.txt")) << name;
    }
    const auto requests = messages.Requests();
    // One message for each of the two conversions; the control runs bypass the conversion and add
    // none.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].message.text.find("postscript-named.pdf: not a PDF file"), std::string::npos);
}

TEST_F(PdfToTiffGhostscript, AnEndlessPageIsStoppedWithinTheLimit)
{
    const ScopedLimits limits(2, 600);
    const std::string pdf = Hostile("nested-forms-endless-page.pdf");
    EXPECT_FALSE(ConvertPdfToTiff(pdf, (folder / "endless.tif").string()));
    // On a loaded machine the survey of the pages may already use up the limit; either way the run is stopped.
    const std::string message = LastMessage();
    EXPECT_TRUE(message.find(pdf + ": page 1 took longer than 2 s") != std::string::npos ||
                message.find(pdf + ": reading its pages took longer than 2 s") != std::string::npos)
        << message;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"nested-forms-endless-page.pdf"})
        << "nothing left beside the target";
}

TEST_F(PdfToTiffGhostscript, CancelStopsAnEndlessPage)
{
    const std::string pdf = Hostile("nested-forms-endless-page.pdf");
    // Lets 20 polls pass so that the interpreter is at work when the 21st cancels. Whether that
    // falls into the survey or the page is open, so only the cancellation itself is checked.
    conversion.cancelAfterPolls = 20;
    EXPECT_FALSE(ConvertPdfToTiff(pdf, (folder / "endless.tif").string()));
    EXPECT_NE(LastMessage().find("the conversion was cancelled"), std::string::npos) << LastMessage();
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"nested-forms-endless-page.pdf"});
}

TEST_F(PdfToTiffGhostscript, PagesTooLargeOrTooManyAreRefusedFromTheSurvey)
{
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"mediabox-200000pt.pdf", ": page 1 measures 200000 x 200000 pt, 972223 x 972223 pixels at 350 dpi"},
        {"page-listed-20000-times.pdf", ": its first 2883 pages would already take more than the 4096 MB"},
    };
    for (const Case& c : cases) {
        const std::string pdf = Hostile(c.name);
        EXPECT_FALSE(ConvertPdfToTiff(pdf, (folder / "out.tif").string())) << c.name;
        EXPECT_NE(LastMessage().find(pdf + c.says), std::string::npos) << LastMessage();
        EXPECT_NE(LastMessage().find("nothing was rendered"), std::string::npos) << LastMessage();
        EXPECT_FALSE(fs::exists(folder / "out.tif"));
    }
    // Both copies are still there, and no run left a temporary file beside them.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"mediabox-200000pt.pdf", "page-listed-20000-times.pdf"}));
}
