// A libFuzzer target for one reader of outside files (the kind is given when the target is built): every input
// is written to a file of this process and read the way the program reads such a file. A reader may refuse the
// input; it may not crash, read or write out of bounds, leak, or take time or memory out of proportion to it
// (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's own limits watch for that).
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "tools/ReaderProbes.h"

#ifndef PARLIVENTO_FUZZ_KIND
#error "PARLIVENTO_FUZZ_KIND names the reader"
#endif

namespace {

std::filesystem::path g_input;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Headless, and every folder the program may touch (settings, data files) inside a private temporary one.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("parlivento-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    static auto* app = new QGuiApplication(*argc, *argv);  // lives as long as the process
    (void)app;
    g_input = home / "input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(g_input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string summary;
    readerprobes::ReadFile(PARLIVENTO_FUZZ_KIND, g_input.string(), summary);
    return 0;
}
