// The image library's two diagnostic hooks and its verbosity. Library code never ends the process: errors reach
// the user through the platform layer's message box, messages go to the standard error stream.
#include <atomic>
#include <cstdio>
#include <string>

#include "image/ImgBitmap.h"
#include "platform/Ui.h"
#include "platform/UiThread.h"

namespace {

std::string Format(const char* format, std::va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for
    // the real pass. A formatting error or empty result yields an empty string.
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // The extra byte takes the terminator vsnprintf writes; the resize below drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void DefaultErrorHook(const char* name, const char* format, std::va_list args)
{
    std::string text = name ? std::string(name) + ": " : std::string();
    text += Format(format, args);
    text += ".";
    // Written before the message box is requested, so the text is on the stream first, for example
    // "AddImage: Out of memory."
    std::fprintf(stderr, "%s\n", text.c_str());
    platform::RunOnUiThread([&] { platform::MessageBox(text, platform::Buttons::Ok, platform::Icon::Error); });
}

void DefaultMessageHook(const char* name, int level, const char* format, std::va_list args)
{
    const char* prefix = level == 1 ? "**** " : level == 2 ? " *** " : level == 3 ? "  ** " : "   * ";
    std::string text = prefix;
    if (name)
        text += std::string(name) + ": ";
    text += Format(format, args);
    std::fprintf(stderr, "%s.\n", text.c_str());
}

// Atomic, so a hook can be replaced while another thread reports; a report in progress finishes
// with the hook it loaded.
std::atomic<ImgErrorHook> g_errorHook{&DefaultErrorHook};
std::atomic<ImgMessageHook> g_messageHook{&DefaultMessageHook};
std::atomic<int> g_verbosity{1};

}  // namespace

ImgErrorHook ImgSetErrorHook(ImgErrorHook hook)
{
    // Null is swapped for the default here, so the stored hook is never null and callers need no
    // test.
    return g_errorHook.exchange(hook ? hook : &DefaultErrorHook);
}

ImgMessageHook ImgSetMessageHook(ImgMessageHook hook)
{
    return g_messageHook.exchange(hook ? hook : &DefaultMessageHook);
}

int ImgSetVerbosity(int verbosity)
{
    return g_verbosity.exchange(verbosity);
}

void ImgError(const char* name, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // Errors go to the hook whatever the verbosity; only messages are filtered.
    g_errorHook.load()(name, format, args);
    va_end(args);
}

void ImgMessageV(const char* name, int level, const char* format, std::va_list args)
{
    // Filtered before any formatting: at the starting verbosity of 1, a level 2 message costs just
    // this comparison.
    if (level <= g_verbosity.load())
        g_messageHook.load()(name, level, format, args);
}

void ImgMessage(const char* name, int level, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ImgMessageV(name, level, format, args);
    va_end(args);
}
