#include "image/PdfToTiff.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include <QApplication>
#include <QPrinter>

#include "image/GearHandles.h"
#include "image/GhostscriptProcess.h"
#include "image/PdfInputCheck.h"
#include "image/PdfToTiffDlg.h"
#include "image/PdfToTiffFileExistDlg.h"
#include "image/TemporaryFile.h"
#include "platform/Profile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kConversionFailedText = 63044;  // "PDF to Tiff conversion failed."
constexpr const char* kLimitsSection = "PdfConversion";
constexpr int kMaxLimitSeconds = 86400;

std::mutex g_settingsMutex;
std::string g_library;
PdfConversionUi* g_ui = nullptr;

// The two dialogs of the conversion; without a widget application, cancel and show nothing.
class DialogConversionUi final : public PdfConversionUi {
public:
    std::optional<int> AskExistingFile(const std::string& tiffPath) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        CPdfToTiffFileExistDlg dialog(QString::fromStdString(tiffPath));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Choice();
    }

    void ShowProgress(const std::string& pdfPath, const std::string& tiffPath) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_progress = std::make_unique<CPDFtoTIFFDlg>(QString::fromStdString(pdfPath), QString::fromStdString(tiffPath));
        // Events are handled while the interpreter runs; the other windows take no input meanwhile.
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->show();
        QCoreApplication::processEvents();
    }

    bool CancelRequested() override
    {
        if (!m_progress)
            return false;
        QCoreApplication::processEvents();
        return m_progress->CancelRequested();
    }

    void CloseProgress() override { m_progress.reset(); }

private:
    std::unique_ptr<CPDFtoTIFFDlg> m_progress;
};

PdfConversionUi& CurrentConversionUi()
{
    static DialogConversionUi dialogs;
    std::lock_guard lock(g_settingsMutex);
    return g_ui ? *g_ui : dialogs;
}

std::string CurrentLibrary()
{
    std::lock_guard lock(g_settingsMutex);
    return g_library.empty() ? std::string(kGhostscriptLibraryName) : g_library;
}

// Closes the progress window on every path.
class ProgressScope {
public:
    ProgressScope(PdfConversionUi& ui, const std::string& pdfPath, const std::string& tiffPath) : m_ui(ui)
    {
        m_ui.ShowProgress(pdfPath, tiffPath);
    }
    ~ProgressScope() { m_ui.CloseProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    PdfConversionUi& m_ui;
};

// A new, empty folder only the user may enter, in the temporary folder; removed with all it holds at the end.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
    {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "parlivento-pdf-XXXXXX").string();
        if (error)
            pattern = "/tmp/parlivento-pdf-XXXXXX";
        if (::mkdtemp(pattern.data()))  // mode 0700
            m_path = pattern;
        else
            m_error = pattern + ": " + std::strerror(errno);
    }
    ~PrivateTemporaryFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            fs::remove_all(m_path, error);  // links inside are removed, never followed
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

// Removes a file on every path unless it was kept.
class FileRemover {
public:
    explicit FileRemover(std::string path) : m_path(std::move(path)) {}
    ~FileRemover()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void Keep() { m_path.clear(); }

private:
    std::string m_path;
};

// A new empty file beside `target` with a name no one else has; the name, or empty.
std::string CreateEmptyFileBeside(const std::string& target)
{
    std::string name;
    const int fd = CreateTemporaryBeside(target, &name);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

// Copies `source` from `offset` on into `target`: a PDF with leading bytes becomes one that starts with its
// header, so the interpreter never reads those bytes (it would run a file that does not start with the header
// as a PostScript program).
bool CopyFrom(const std::string& source, std::uint64_t offset, const std::string& target, std::string* reason)
{
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    in.seekg(static_cast<std::streamoff>(offset));
    if (in && out)
        out << in.rdbuf();
    out.close();
    if (!in.good() && !in.eof())
        in.clear();
    if (!out) {
        *reason = target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Fail(const std::string& reason)
{
    std::string text = platform::LoadString(kConversionFailedText);
    if (!reason.empty())
        text += "\n" + reason;
    platform::MessageBox(text, platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

// The two runs of one conversion, under one overall deadline: the survey of the pages, then the rendering.
class Conversion {
public:
    // `folder` is the private folder of the child processes.
    Conversion(PdfConversionUi& ui, std::string pdfPath, std::string folder)
        : m_ui(ui), m_pdfPath(std::move(pdfPath)), m_folder(std::move(folder)),
          m_limits(CurrentPdfConversionLimits()),
          m_deadline(Clock::now() + std::chrono::seconds(m_limits.totalSeconds))
    {
    }

    // True when the pages are accepted; false with the reason.
    bool Survey(const std::string& program, const std::string& input, std::string* reason)
    {
        // Pages are counted against the limits as they are reported: a file of too many pages is refused
        // without waiting for the rest of the survey.
        PdfPageBudget budget(kGhostscriptDpi, m_pdfPath);
        long nextPage = 1;
        const auto accepted = [&budget, &nextPage](const std::string& line) {
            const std::optional<PdfPageExtent> page = ParsePdfSurveyPage(line, nextPage);
            if (!page)
                return true;
            ++nextPage;
            return budget.Add(*page);
        };
        const GhostscriptRun run = Run(program, {"survey", CurrentLibrary(), input}, accepted);
        if (run.end == GhostscriptRunEnd::LineRefused) {
            *reason = budget.Refusal();
            return false;
        }
        if (!Succeeded(run, "reading its pages", reason))
            return false;
        const std::optional<std::vector<PdfPageExtent>> pages = ParsePdfSurvey(run.lines);
        if (!pages) {
            *reason = m_pdfPath + ": its pages could not be read\n" + run.output;
            return false;
        }
        *reason = CheckPdfPages(*pages, kGhostscriptDpi, m_pdfPath);
        return reason->empty();
    }

    bool Render(const std::string& program, const std::string& input, const std::string& output,
                std::string* reason)
    {
        const GhostscriptRun run = Run(program, {"render", CurrentLibrary(), input, output}, {});
        if (!Succeeded(run, "page " + std::to_string(std::max(run.pagesStarted, 1)), reason))
            return false;
        // Kept for the message should the file hold no page.
        *reason = run.output.empty() ? m_pdfPath + ": no page was made" : run.output;
        return true;
    }

private:
    // A run with the conversion's limits; with `lineAccepted`, every line is kept and offered to it.
    GhostscriptRun Run(const std::string& program, std::vector<std::string> arguments,
                       std::function<bool(const std::string&)> lineAccepted)
    {
        GhostscriptRunRequest request;
        request.program = program;
        request.arguments = std::move(arguments);
        request.folder = m_folder;
        request.pageLimit = std::chrono::seconds(m_limits.pageSeconds);
        request.deadline = m_deadline;
        request.keepLines = static_cast<bool>(lineAccepted);
        request.lineAccepted = std::move(lineAccepted);
        request.cancelRequested = [this] { return m_ui.CancelRequested(); };
        return RunGhostscriptProcess(request);
    }

    // Whether the run succeeded; the reason when not. `step` names what a page limit stopped.
    bool Succeeded(const GhostscriptRun& run, const std::string& step, std::string* reason) const
    {
        switch (run.end) {
        case GhostscriptRunEnd::Finished:
            if (run.code == 0 || run.code == kGhostscriptQuit)
                return true;
            *reason = run.output.empty() ? "(" + std::to_string(run.code) + ")" : run.output;
            return false;
        case GhostscriptRunEnd::NotStarted: *reason = run.output; return false;
        case GhostscriptRunEnd::PageTimeLimit:
            *reason = m_pdfPath + ": " + step + " took longer than " + std::to_string(m_limits.pageSeconds) +
                      " s; the conversion was stopped";
            return false;
        case GhostscriptRunEnd::OverallTimeLimit:
            *reason = m_pdfPath + ": the conversion took longer than " + std::to_string(m_limits.totalSeconds) +
                      " s and was stopped";
            return false;
        case GhostscriptRunEnd::Cancelled:
            *reason = m_pdfPath + ": the conversion was cancelled; no TIFF file was written";
            return false;
        case GhostscriptRunEnd::LineRefused: return false;  // the caller has its reason
        }
        return false;
    }

    PdfConversionUi& m_ui;
    std::string m_pdfPath;
    std::string m_folder;
    PdfConversionLimits m_limits;
    Clock::time_point m_deadline;
};

// The conversion's runs; true with the page-checked TIFF at `temporary`, or false with the reason.
bool ConvertInto(PdfConversionUi& ui, const std::string& pdfPath, std::uint64_t headerOffset,
                 const std::string& temporary, std::string* reason)
{
    const std::string program = FindPdfRenderProgram();
    if (program.empty()) {
        *reason = "parlivento-pdf-render: not found beside the program";
        return false;
    }
    const PrivateTemporaryFolder folder;
    if (folder.path().empty()) {
        *reason = folder.error();
        return false;
    }
    std::string input = AbsoluteNormalPath(pdfPath);
    if (headerOffset > 0) {
        const std::string copy = (fs::path(folder.path()) / "input.pdf").string();
        if (!CopyFrom(input, headerOffset, copy, reason))
            return false;
        input = copy;
    }
    Conversion conversion(ui, pdfPath, folder.path());
    if (!conversion.Survey(program, input, reason) || !conversion.Render(program, input, temporary, reason))
        return false;
    int pages = 0;
    if (GearGetFilePageCount(temporary, &pages) != 0 || pages < 1)
        return false;
    reason->clear();
    return true;
}

}  // namespace

std::string SetGhostscriptLibrary(std::string name)
{
    std::lock_guard lock(g_settingsMutex);
    std::swap(g_library, name);
    return name;
}

PdfConversionLimits CurrentPdfConversionLimits()
{
    PdfConversionLimits limits;
    const auto read = [](const char* entry, int fallback) {
        return std::clamp(platform::GetProfileInt(kLimitsSection, entry, fallback), 1, kMaxLimitSeconds);
    };
    limits.pageSeconds = read("PageSeconds", limits.pageSeconds);
    limits.totalSeconds = read("TotalSeconds", limits.totalSeconds);
    return limits;
}

PdfConversionUi* SetPdfConversionUi(PdfConversionUi* ui)
{
    std::lock_guard lock(g_settingsMutex);
    std::swap(g_ui, ui);
    return ui;
}

bool FileExists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool ConvertPdfToTiff(const std::string& pdfPath, const std::string& tiffPath)
{
    // Only a PDF reaches the interpreter: anything else is refused before any question or file is made.
    std::string reason;
    const std::optional<std::uint64_t> header = FindPdfHeader(pdfPath, &reason);
    if (!header)
        return Fail(reason);
    PdfConversionUi& ui = CurrentConversionUi();
    if (FileExists(tiffPath)) {
        // Choice 0 converts again; the earlier file is replaced only by a finished conversion.
        const std::optional<int> choice = ui.AskExistingFile(tiffPath);
        if (!choice)
            return false;
        if (*choice == 1)
            return true;
    }
    const std::string temporary = CreateEmptyFileBeside(AbsoluteNormalPath(tiffPath));
    if (temporary.empty())
        return Fail(tiffPath + ": " + std::strerror(errno));
    FileRemover removeTemporary(temporary);
    bool converted = false;
    {
        const ProgressScope progress(ui, pdfPath, tiffPath);
        converted = ConvertInto(ui, pdfPath, *header, temporary, &reason);
    }
    if (!converted)
        return Fail(reason);
    if (std::rename(temporary.c_str(), tiffPath.c_str()) != 0)
        return Fail(tiffPath + ": " + std::strerror(errno));
    removeTemporary.Keep();
    return true;
}

std::unique_ptr<QPrinter> CreatePdfPrinterDC()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}
