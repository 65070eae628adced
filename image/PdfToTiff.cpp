#include "image/PdfToTiff.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include <QApplication>
#include <QPrinter>

#include "image/GearHandles.h"
#include "image/PdfToTiffDlg.h"
#include "image/PdfToTiffFileExistDlg.h"
#include "image/TemporaryFile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

constexpr unsigned kConversionFailedText = 63044;  // "PDF to Tiff conversion failed."
constexpr int kArgEncodingUtf8 = 1;
// Interpreter output kept for the failure message.
constexpr std::size_t kMaxCapturedOutput = 4000;

// The interpreter keeps process-wide state: one run at a time.
std::mutex g_runMutex;
std::mutex g_settingsMutex;
GhostscriptLoader g_loader;
PdfConversionUi* g_ui = nullptr;

bool DefaultLoader(GhostscriptApi* api, std::string* reason)
{
    return LoadGhostscriptLibrary(kGhostscriptLibraryName, api, reason);
}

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
        m_progress->show();
        QCoreApplication::processEvents();  // paint it once: the run blocks this thread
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

GhostscriptLoader CurrentLoader()
{
    std::lock_guard lock(g_settingsMutex);
    return g_loader ? g_loader : GhostscriptLoader(DefaultLoader);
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

int CaptureOutput(void* caller, const char* text, int length)
{
    auto* captured = static_cast<std::string*>(caller);
    if (captured && text && length > 0 && captured->size() < kMaxCapturedOutput)
        captured->append(text, std::min(static_cast<std::size_t>(length), kMaxCapturedOutput - captured->size()));
    return length;
}

int NoInput(void*, char*, int)
{
    return 0;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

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

// One interpreter run; the interpreter's code (0 or -101 for success) and its output.
int RunInterpreter(const GhostscriptApi& api, const std::vector<std::string>& arguments, std::string* output)
{
    std::lock_guard lock(g_runMutex);
    void* instance = nullptr;
    int code = api.newInstance(&instance, output);
    if (code < 0)
        return code;
    if (api.setStdio)
        api.setStdio(instance, NoInput, CaptureOutput, CaptureOutput);
    if (api.setArgEncoding)
        api.setArgEncoding(instance, kArgEncodingUtf8);
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
    }
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    code = api.initWithArgs(instance, static_cast<int>(arguments.size()), argv.data());
    const int exitCode = api.exit(instance);
    if (code == 0 || code == kGhostscriptQuit)
        code = exitCode;
    api.deleteInstance(instance);
    return code;
}

bool Fail(const std::string& reason)
{
    std::string text = platform::LoadString(kConversionFailedText);
    if (!reason.empty())
        text += "\n" + reason;
    platform::MessageBox(text, platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

}  // namespace

bool LoadGhostscriptLibrary(const char* name, GhostscriptApi* api, std::string* reason)
{
    const auto failed = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!api || !name)
        return failed("no library named");
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        return failed(error ? error : name);
    }
    const auto take = [library](const char* symbol) { return ::dlsym(library, symbol); };
    GhostscriptApi made;
    made.newInstance = reinterpret_cast<decltype(made.newInstance)>(take("gsapi_new_instance"));
    made.setStdio = reinterpret_cast<decltype(made.setStdio)>(take("gsapi_set_stdio"));
    made.setArgEncoding = reinterpret_cast<decltype(made.setArgEncoding)>(take("gsapi_set_arg_encoding"));
    made.initWithArgs = reinterpret_cast<decltype(made.initWithArgs)>(take("gsapi_init_with_args"));
    made.exit = reinterpret_cast<decltype(made.exit)>(take("gsapi_exit"));
    made.deleteInstance = reinterpret_cast<decltype(made.deleteInstance)>(take("gsapi_delete_instance"));
    if (!made.newInstance || !made.initWithArgs || !made.exit || !made.deleteInstance) {
        ::dlclose(library);
        return failed(std::string(name) + ": gsapi entry points missing");
    }
    // The library stays loaded: the interpreter registers process-wide state that unloading would leave behind.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(made.newInstance), &info) && info.dli_fname)
        made.folder = std::filesystem::path(info.dli_fname).parent_path().string();
    *api = made;
    return true;
}

GhostscriptLoader SetGhostscriptLoader(GhostscriptLoader loader)
{
    std::lock_guard lock(g_settingsMutex);
    std::swap(g_loader, loader);
    return loader;
}

PdfConversionUi* SetPdfConversionUi(PdfConversionUi* ui)
{
    std::lock_guard lock(g_settingsMutex);
    std::swap(g_ui, ui);
    return ui;
}

std::vector<std::string> GhostscriptArguments(const std::string& libraryFolder, const std::string& pdfPath,
                                              const std::string& tiffPath)
{
    // An absolute path starts with "/": never an option ("-"), an argument file ("@") or a pipe ("%", "|").
    std::string output;
    for (const char c : AbsolutePath(tiffPath)) {
        output += c;
        if (c == '%')
            output += '%';  // the interpreter reads "%d" in an output name as the page number
    }
    return {"Parlivento",        "-dNOPAUSE",
            "-dBATCH",           "-dSAFER",
            "-sDEVICE=tiffg4",   "-r350",
            "-I" + libraryFolder, "-sOutputFile=" + output,
            AbsolutePath(pdfPath)};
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
    PdfConversionUi& ui = CurrentConversionUi();
    if (FileExists(tiffPath)) {
        const std::optional<int> choice = ui.AskExistingFile(tiffPath);
        if (!choice)
            return false;
        if (*choice == 1)
            return true;
        std::remove(tiffPath.c_str());
    }
    std::string reason;
    int code = -1;
    std::string temporary;
    {
        const ProgressScope progress(ui, pdfPath, tiffPath);
        GhostscriptApi api;
        if (CurrentLoader()(&api, &reason)) {
            temporary = CreateEmptyFileBeside(AbsolutePath(tiffPath));
            if (temporary.empty()) {
                reason = tiffPath + ": " + std::strerror(errno);
            } else {
                code = RunInterpreter(api, GhostscriptArguments(api.folder, pdfPath, temporary), &reason);
            }
        }
    }
    if (code != 0 && code != kGhostscriptQuit) {
        if (!temporary.empty())
            std::remove(temporary.c_str());
        if (reason.empty())
            reason = "(" + std::to_string(code) + ")";
        return Fail(reason);
    }
    int pages = 0;
    if (GearGetFilePageCount(temporary, &pages) != 0 || pages < 1 ||
        std::rename(temporary.c_str(), tiffPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Fail(reason);
    }
    return true;
}

std::unique_ptr<QPrinter> CreatePdfPrinterDC()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}
