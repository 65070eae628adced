// A libFuzzer target for one reader of outside files (the kind is given when the target is built): every input
// is written to a file of this process and read the way the program reads such a file. A reader may refuse the
// input; it may not crash, read or write out of bounds, leak, or take time or memory out of proportion to it
// (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's own limits watch for that).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/FuzzHome.h"
#include "tools/ReaderProbes.h"

#ifndef PARLIVENTO_FUZZ_KIND
#error "PARLIVENTO_FUZZ_KIND names the reader"
#endif

namespace {

std::filesystem::path g_input;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_input = fuzzhome::Start(argc, argv) / "input";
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
