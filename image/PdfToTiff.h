#pragma once

// PDF pages as page images: a PDF file is rendered into a multi-page CCITT Group 4 TIFF file at 350 dpi by the
// Ghostscript interpreter library (libgs), loaded at run time and never linked; the TIFF file then opens as usual.
// The interpreter runs in a child process with a private, empty temporary folder, only on files with a PDF
// header, after a survey of the page sizes, under time limits and the user's Cancel.
// "Save as PDF" prints to a QPrinter that writes PDF itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/GhostscriptLibrary.h"

class QPrinter;

// The library the interpreter's child process loads: kGhostscriptLibraryName unless set. Tests name a stand-in.
// An empty name restores the default; the one replaced is returned.
std::string SetGhostscriptLibrary(std::string name);

// Time limits of one conversion, from the profile section "PdfConversion": "PageSeconds" for the survey of the
// file and for each page (default 60: a page of printed music renders in about a second), "TotalSeconds" for the
// whole conversion (default 1800: a long score of some hundred pages). Values are taken between 1 and 86400.
struct PdfConversionLimits {
    int pageSeconds = 60;
    int totalSeconds = 1800;
};
PdfConversionLimits CurrentPdfConversionLimits();

// What the conversion asks and shows: the question about a TIFF file that exists already and the progress
// window. The default uses the two dialogs; tests install a scripted one.
class PdfConversionUi {
public:
    virtual ~PdfConversionUi() = default;
    // The user's choice for an existing TIFF file: 0 delete it and convert again, 1 use it; none when cancelled.
    virtual std::optional<int> AskExistingFile(const std::string& tiffPath) = 0;
    virtual void ShowProgress(const std::string& pdfPath, const std::string& tiffPath) = 0;
    // Asked about every 50 ms while the interpreter runs (the dialogs handle waiting events here); true stops the
    // conversion.
    virtual bool CancelRequested() = 0;
    virtual void CloseProgress() = 0;
};
// Installs `ui` (not owned; null restores the dialogs) and answers the one it replaces.
PdfConversionUi* SetPdfConversionUi(PdfConversionUi* ui);

// Renders the PDF into the TIFF file. True when the TIFF file is ready (converted now, or an earlier conversion
// kept by the user); false on cancel or failure, after message 63044 with the reason. The TIFF is written under
// a temporary name and takes its own name (replacing an earlier conversion the user chose to redo) only when the
// run succeeded and it holds a page; otherwise nothing is left beside it.
bool ConvertPdfToTiff(const std::string& pdfPath, const std::string& tiffPath);
// True when the file can be opened for reading.
bool FileExists(const std::string& path);
// A printer that writes PDF (its output file is set by the caller).
std::unique_ptr<QPrinter> CreatePdfPrinterDC();
