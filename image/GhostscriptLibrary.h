#pragma once

// The Ghostscript interpreter library (libgs) as the PDF conversion uses it: its entry points, loaded at run time
// and never linked, and the argument vectors of the two runs the conversion makes. Free of Qt: the small program
// that runs the interpreter in a child process is built from this file alone.

#include <string>
#include <vector>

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
// The file name the conversion loads unless told otherwise.
inline constexpr const char* kGhostscriptLibraryName = "libgs.so.10";
// The resolution of the rendered pages, in dots per inch. Fixed: nothing in a file can change it.
inline constexpr int kGhostscriptDpi = 350;
// The start of each line of the page survey (see `GhostscriptSurveyArguments`): "<tag> <page> <MediaBox numbers>
// U <UserUnit>", or "<tag> <page> none U 1" for a page without a box; one "<count tag> <pages>" line before them.
inline constexpr const char* kSurveyCountTag = "PVPAGES";
inline constexpr const char* kSurveyPageTag = "PVPAGE";

// Loads the library `name` (kept loaded for the rest of the process) and takes its entry points; false with the
// reason when it cannot be loaded or lacks one.
bool LoadGhostscriptLibrary(const char* name, GhostscriptApi* api, std::string* reason);

// The arguments of one conversion, program name first: both paths absolute, a "%" in the output written "%%".
std::vector<std::string> GhostscriptArguments(const std::string& libraryFolder, const std::string& pdfPath,
                                              const std::string& tiffPath);

// The arguments of the page survey that precedes a conversion: the PDF interpreter opens the file (as a PDF, never
// as a PostScript program), prints the page count and each page's MediaBox and UserUnit, and renders nothing.
std::vector<std::string> GhostscriptSurveyArguments(const std::string& pdfPath);

// Runs one interpreter instance with `arguments`, its output written to the two callbacks with `caller`; answers
// the interpreter's code (0, or kGhostscriptQuit, for success; the exit code replaces either).
int RunGhostscript(const GhostscriptApi& api, const std::vector<std::string>& arguments, void* caller,
                   GhostscriptApi::OutputFunction out, GhostscriptApi::OutputFunction err);

// `path` made absolute and normal; `path` itself when that fails.
std::string AbsoluteNormalPath(const std::string& path);
