#pragma once

// PDF pages as page images: a PDF file is rendered into a multi-page CCITT Group 4 TIFF file at 350 dpi by the
// Ghostscript interpreter library (libgs), loaded at run time and never linked; the TIFF file then opens as usual.
// "Save as PDF" prints to a QPrinter that writes PDF itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

// The interpreter's entry points, declared here (the program does not use the library's headers).
struct GhostscriptApi {
    using StdinFunction = int (*)(void* caller, char* buffer, int length);
    using OutputFunction = int (*)(void* caller, const char* text, int length);

    int (*newInstance)(void** instance, void* caller) = nullptr;
    int (*setStdio)(void* instance, StdinFunction in, OutputFunction out, OutputFunction err) = nullptr;  // optional
    int (*setArgEncoding)(void* instance, int encoding) = nullptr;                                        // optional
    int (*initWithArgs)(void* instance, int argc, char** argv) = nullptr;
    int (*exit)(void* instance) = nullptr;
    void (*deleteInstance)(void* instance) = nullptr;
    std::string folder;  // folder of the loaded library, without a trailing separator
};

// Return code of `initWithArgs` when the interpreter quit normally.
inline constexpr int kGhostscriptQuit = -101;
// The file name the default loader opens.
inline constexpr const char* kGhostscriptLibraryName = "libgs.so.10";

// Loads the library `name` (kept loaded for the rest of the process) and takes its entry points; false with the
// reason when it cannot be loaded or lacks one.
bool LoadGhostscriptLibrary(const char* name, GhostscriptApi* api, std::string* reason);

// How the conversion gets the interpreter: by default `LoadGhostscriptLibrary` of "libgs.so.10". Tests install
// their own. An empty function restores the default; the one replaced is returned.
using GhostscriptLoader = std::function<bool(GhostscriptApi* api, std::string* reason)>;
GhostscriptLoader SetGhostscriptLoader(GhostscriptLoader loader);

// The arguments of one conversion, program name first: both paths absolute, a "%" in the output written "%%".
std::vector<std::string> GhostscriptArguments(const std::string& libraryFolder, const std::string& pdfPath,
                                              const std::string& tiffPath);

// What the conversion asks and shows: the question about a TIFF file that exists already and the progress
// window. The default uses the two dialogs; tests install a scripted one.
class PdfConversionUi {
public:
    virtual ~PdfConversionUi() = default;
    // The user's choice for an existing TIFF file: 0 delete it and convert again, 1 use it; none when cancelled.
    virtual std::optional<int> AskExistingFile(const std::string& tiffPath) = 0;
    virtual void ShowProgress(const std::string& pdfPath, const std::string& tiffPath) = 0;
    virtual void CloseProgress() = 0;
};
// Installs `ui` (not owned; null restores the dialogs) and answers the one it replaces.
PdfConversionUi* SetPdfConversionUi(PdfConversionUi* ui);

// Renders the PDF into the TIFF file. True when the TIFF file is ready (converted now, or an earlier conversion
// kept by the user); false on cancel or failure, after message 63044 with the reason for a failure. The TIFF is
// written under a temporary name and takes its own name only when the run succeeded and it holds a page.
bool ConvertPdfToTiff(const std::string& pdfPath, const std::string& tiffPath);
// True when the file can be opened for reading.
bool FileExists(const std::string& path);
// A printer that writes PDF (its output file is set by the caller).
std::unique_ptr<QPrinter> CreatePdfPrinterDC();
