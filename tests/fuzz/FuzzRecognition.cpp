// The libFuzzer target of recognition: every input describes a page (tools/RecognitionProbe.h: its size and
// resolution, staves, note-like blobs reaching past the page's edges, noise, then damaged bytes), which is written
// as a page file and recognised as File > Recognize... recognises it, under the program's factory settings. The
// page may be recognised or passed over; no stage may crash, read or write out of bounds, leak or run on without
// end (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's own limits watch for that). A fault on a
// worker thread would end the program with every document open in it: the batch catches exceptions only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "tests/fuzz/FuzzHome.h"
#include "tools/RecognitionProbe.h"
#include "tools/RecognitionRun.h"

namespace {

std::filesystem::path g_page;
TRecogOptions g_options;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_page = fuzzhome::Start(argc, argv) / "page.tif";
    static auto* settings = new recogeval::CFactorySettings();  // lives as long as the process
    (void)settings;
    g_options = recogeval::AcceptanceOptions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ImgBitmapPtr page = recognitionprobe::PageFromBytes(std::span<const std::uint8_t>(data, size));
    if (page)
        recognitionprobe::RecognizePage(*page, g_page, g_options);
    return 0;
}
