// parlivento-pdf-render: runs the Ghostscript interpreter for the PDF conversion in a process of its own, so that
// the program can end a run that takes too long or that the user cancels (the interpreter cannot be interrupted
// from another thread of the process that runs it).
//
//   parlivento-pdf-render survey LIBRARY PDF        prints the page survey
//   parlivento-pdf-render render LIBRARY PDF TIFF   renders the pages into TIFF
//
// The interpreter's output goes to descriptors 1 and 2 as it comes, unbuffered, so that the parent sees each
// "Page N" line when the page starts. The interpreter's code is written to descriptor 3 as one decimal line.
// The parent chooses the environment, the working folder and the descriptors; this program only adds limits
// on its own resources.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/AddressSanitizer.h"
#include "image/GhostscriptLibrary.h"

namespace {

constexpr int kStatusDescriptor = 3;
// No file the interpreter writes (the TIFF file, its own temporary files) may grow beyond this.
constexpr rlim_t kMaxFileBytes = rlim_t{4} << 30;
#if !PARLIVENTO_ADDRESS_SANITIZER
// Address space of the interpreter: far above what a page it may render needs. Not set under AddressSanitizer,
// whose shadow memory reserves far more address space than it uses.
constexpr rlim_t kMaxAddressSpace = rlim_t{6} << 30;
#endif

void WriteAll(int descriptor, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

int ToStdout(void*, const char* text, int length)
{
    if (text && length > 0)
        WriteAll(STDOUT_FILENO, text, static_cast<std::size_t>(length));
    return length;
}

int ToStderr(void*, const char* text, int length)
{
    if (text && length > 0)
        WriteAll(STDERR_FILENO, text, static_cast<std::size_t>(length));
    return length;
}

void Limit(int resource, rlim_t value)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value)
        value = limit.rlim_max;
    limit.rlim_cur = value;
    ::setrlimit(resource, &limit);
}

// Reports the code and ends at once: no exit handlers run for a library that may hold any state.
[[noreturn]] void Finish(int code)
{
    const std::string line = std::to_string(code) + "\n";
    WriteAll(kStatusDescriptor, line.data(), line.size());
    ::_exit(code == 0 || code == kGhostscriptQuit ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "survey" && argc == 4) || (mode == "render" && argc == 5))) {
        const char usage[] = "usage: parlivento-pdf-render survey LIBRARY PDF | render LIBRARY PDF TIFF\n";
        WriteAll(STDERR_FILENO, usage, sizeof usage - 1);
        Finish(-1);
    }
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_FSIZE, kMaxFileBytes);
#if !PARLIVENTO_ADDRESS_SANITIZER
    Limit(RLIMIT_AS, kMaxAddressSpace);
#endif
    GhostscriptApi api;
    std::string reason;
    if (!LoadGhostscriptLibrary(argv[2], &api, &reason)) {
        reason += "\n";
        WriteAll(STDERR_FILENO, reason.data(), reason.size());
        Finish(-1);
    }
    const std::vector<std::string> arguments =
        mode == "survey" ? GhostscriptSurveyArguments(argv[3]) : GhostscriptArguments(api.folder, argv[3], argv[4]);
    Finish(RunGhostscript(api, arguments, nullptr, ToStdout, ToStderr));
}
