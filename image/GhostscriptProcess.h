#pragma once

// One run of the Ghostscript interpreter in a child process (the program parlivento-pdf-render beside the
// executable): started with a chosen environment and working folder, watched for its output, and ended when it
// takes longer than its limits or when the caller asks to cancel.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// How a run ended.
enum class GhostscriptRunEnd {
    Finished,          // the interpreter returned; `code` holds its code
    NotStarted,        // the child could not be started; `output` says why
    PageTimeLimit,     // one page (or the survey) took longer than its limit: the child was ended
    OverallTimeLimit,  // the whole conversion took longer than its limit: the child was ended
    Cancelled,         // the caller cancelled: the child was ended
    LineRefused,       // the caller refused a line of the output: the child was ended
};

struct GhostscriptRun {
    GhostscriptRunEnd end = GhostscriptRunEnd::NotStarted;
    int code = -1;                    // the interpreter's code when finished (-1 when none came)
    std::string output;               // the start of its output (both streams, as they came)
    std::vector<std::string> lines;   // every complete output line, when `keepLines` was asked for
    int pagesStarted = 0;             // "Page N" lines seen
};

struct GhostscriptRunRequest {
    std::string program;                // the child program
    std::vector<std::string> arguments;  // its arguments (without the program name)
    std::string folder;                 // working folder and temporary folder of the child
    std::chrono::steady_clock::duration pageLimit{};  // time from start, or from one "Page N" line to the next
    std::chrono::steady_clock::time_point deadline{};  // the child is ended at this time whatever it does
    bool keepLines = false;
    // Asked about each complete output line as it comes (when set); false ends the child.
    std::function<bool(const std::string& line)> lineAccepted;
    // Asked about every 50 ms while the child runs; true ends the child as cancelled.
    std::function<bool()> cancelRequested;
};

// Runs the child and waits for it (or ends it). The child's environment holds only TMPDIR, TMP, TEMP and HOME
// (all `folder`), a C locale and the variables that configure the sanitizers and the library search; it gets no
// descriptor but an empty standard input, its output pipe and its status pipe; it leads its own process group,
// which is killed as a whole.
GhostscriptRun RunGhostscriptProcess(const GhostscriptRunRequest& request);

// The child program: "parlivento-pdf-render" beside the executable, else in "../libexec/parlivento" from it.
// Empty when neither exists.
std::string FindPdfRenderProgram();
