/*
 * Stands in for scanner hardware in two ways. The scoped backend writes SANE configuration files
 * into a folder of the process and shuts the scanner layer down around its lifetime. The fake
 * device implements the backend interface itself: option values are set first, Start turns them
 * into one complete frame cut from a drawn page, and Read then hands that frame out in pieces
 * until it is used up. Cancel only raises a flag, which Read checks and the next Start clears,
 * while atomics let a test hold and count reads from another thread.
 */
#include "tests/support/FakeScanner.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <sane/sane.h>
#include <unistd.h>

#include "image/ImgOps.h"
#include "image/ScanLayer.h"
#include "tests/support/PageMaker.h"
#include "tests/support/TestFolders.h"

namespace testsupport {

// Sane test backend -------------------------------------------------------------------------------------------

std::filesystem::path ScopedSaneTestBackend::Folder()
{
    // The static initializer runs once, so the folder, the loaded library and the environment
    // variable are set up on the first call and later calls just return the path.
    static const std::filesystem::path folder = [] {
        // One folder per process: the scanning test programs run side by side, each with its own devices.
        std::filesystem::path path = FreshOutputFolder("sane-config-" + std::to_string(::getpid()));
        // The test backend stays loaded after the library lets it go, so that a leak report at exit can name it
        // (and the suppressions of tests/data/sane can leave out what is the backend's own).
        Dl_info library{};
        // The address of a SANE function tells which library file is loaded, and the test backend
        // is looked up in the "sane" folder beside it. When the lookup fails, this step is left
        // out and the configuration still works.
        if (::dladdr(reinterpret_cast<void*>(&sane_init), &library) && library.dli_fname) {
            const auto backend = std::filesystem::path(library.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
            ::dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE);
        }
        ::setenv("SANE_CONFIG_DIR", path.string().c_str(), 1);
        return path;
    }();
    return folder;
}

ScopedSaneTestBackend::ScopedSaneTestBackend(int devices, const std::string& picture)
{
    // The layer is shut down before the files change, so that devices from an earlier
    // configuration do not linger.
    ScanLayerExit();
    const std::filesystem::path folder = Folder();
    // An empty "dll.conf" names no backend, which is how 0 devices is expressed; the count written
    // to "test.conf" then stays at 1 and has no effect.
    std::ofstream(folder / "dll.conf") << (devices > 0 ? "test\n" : "");
    std::ofstream(folder / "test.conf") << "number_of_devices " << std::max(devices, 1) << "\n"
                                        << "test-picture \"" << picture << "\"\n";
}

ScopedSaneTestBackend::~ScopedSaneTestBackend()
{
    ScanLayerExit();
}

// Fake device -------------------------------------------------------------------------------------------------

namespace {

// These values index the descriptors, words and strings alike. The count must come first, since
// SANE reserves option 0 for it, and the four corners must stay consecutive in this order for the
// constructor's loop.
enum : int {
    kCount,
    kResolution,
    kMode,
    kDepth,
    kSource,
    kBrightness,
    kTlX,
    kTlY,
    kBrX,
    kBrY,
    kOptionCount,
};

const SANE_String_Const kModes[] = { SANE_VALUE_SCAN_MODE_GRAY, SANE_VALUE_SCAN_MODE_LINEART, nullptr };
const SANE_String_Const kSources[] = { "Flatbed", "Automatic Document Feeder", nullptr };
// A SANE word list starts with its own length: two values follow, 1 and 8.
const SANE_Word kDepths[] = { 2, 1, 8 };
const SANE_Range kResolutionRange = { 50, 1200, 1 };
const SANE_Range kBrightnessRange = { -100, 100, 1 };
// Lengths are SANE fixed-point millimetres with 16 fraction bits, so the step of 1.0 is 65536 and
// a corner at 10.5 mm is refused.
const SANE_Range kWidthRange = { 0, SANE_FIX(210.0), SANE_FIX(1.0) };
const SANE_Range kHeightRange = { 0, SANE_FIX(297.0), SANE_FIX(1.0) };

// The descriptor stores the pointer `name` and not a copy, so the text must outlive the device;
// the callers pass string literals.
SANE_Option_Descriptor Describe(const char* name, SANE_Value_Type type, SANE_Unit unit, SANE_Int size)
{
    SANE_Option_Descriptor d {};
    d.name = name;
    d.title = name;
    d.desc = name;
    d.type = type;
    d.unit = unit;
    d.size = size;
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = SANE_CONSTRAINT_NONE;
    return d;
}

} // namespace

CFakeScanner::CFakeScanner(double tilt)
{
    // The tilt is captured by value because the function outlives the constructor. The page index
    // is ignored, so every page looks the same until a test sets its own source.
    m_source = [tilt](int dpi, int) {
        CPageMaker maker = CPageMaker::A4(dpi, 6, 2);
        maker.SetTilt(tilt);
        return maker.Draw().image;
    };
    // Sized once and not resized afterwards, since the references below and the pointers given out
    // by GetOptionDescriptor point into this vector.
    m_options.resize(kOptionCount);
    m_options[kCount] = Describe("", SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word));
    // Without the soft select flag the count is read-only, matching the refusal in ControlOption.
    m_options[kCount].cap = SANE_CAP_SOFT_DETECT;
    auto& resolution = m_options[kResolution];
    resolution = Describe(SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word));
    resolution.constraint_type = SANE_CONSTRAINT_RANGE;
    resolution.constraint.range = &kResolutionRange;
    auto& mode = m_options[kMode];
    mode = Describe(SANE_NAME_SCAN_MODE, SANE_TYPE_STRING, SANE_UNIT_NONE, 16);
    mode.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    mode.constraint.string_list = kModes;
    auto& depth = m_options[kDepth];
    depth = Describe(SANE_NAME_BIT_DEPTH, SANE_TYPE_INT, SANE_UNIT_BIT, sizeof(SANE_Word));
    depth.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    depth.constraint.word_list = kDepths;
    auto& source = m_options[kSource];
    source = Describe(SANE_NAME_SCAN_SOURCE, SANE_TYPE_STRING, SANE_UNIT_NONE, 32);
    source.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    source.constraint.string_list = kSources;
    auto& brightness = m_options[kBrightness];
    brightness = Describe(SANE_NAME_BRIGHTNESS, SANE_TYPE_INT, SANE_UNIT_PERCENT, sizeof(SANE_Word));
    brightness.constraint_type = SANE_CONSTRAINT_RANGE;
    brightness.constraint.range = &kBrightnessRange;
    const char* corners[] = { SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y };
    for (int i = 0; i < 4; ++i) {
        auto& corner = m_options[kTlX + i];
        corner = Describe(corners[i], SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word));
        corner.constraint_type = SANE_CONSTRAINT_RANGE;
        // Even positions in `corners` are x values and take the width range; odd ones are y values
        // and take the height range.
        corner.constraint.range = i % 2 == 0 ? &kWidthRange : &kHeightRange;
    }
    // Both lists cover all options, so one index fits either; the slot of the other type stays
    // unused.
    m_words.assign(kOptionCount, 0);
    m_strings.assign(kOptionCount, std::string());
    m_words[kCount] = kOptionCount;
    m_words[kResolution] = 300;
    m_words[kDepth] = 8;
    // The default frame is the whole A4 page, as the top left corner stays at 0.
    m_words[kBrX] = kWidthRange.max;
    m_words[kBrY] = kHeightRange.max;
    m_strings[kMode] = SANE_VALUE_SCAN_MODE_GRAY;
    m_strings[kSource] = "Flatbed";
}

CFakeScanner::~CFakeScanner() = default;

SANE_Status CFakeScanner::GetDevices(std::vector<ScanDeviceInfo>* devices)
{
    *devices = { { kName, "Parlivento", "music pages", "flatbed scanner" } };
    return SANE_STATUS_GOOD;
}

// One opening at a time is allowed. Opening restarts the page index and refills the feeder, but
// option values and the record of starts carry over from earlier sessions.
SANE_Status CFakeScanner::Open(const std::string& name, SANE_Handle* handle)
{
    if (name != kName || m_open)
        return SANE_STATUS_INVAL;
    m_open = true;
    ++m_opens;
    m_served = 0;
    m_feederServed = 0;
    *handle = this;
    return SANE_STATUS_GOOD;
}

void CFakeScanner::Close(SANE_Handle)
{
    m_open = false;
}

// A null result for an index out of range is how SANE marks the end of the options.
const SANE_Option_Descriptor* CFakeScanner::GetOptionDescriptor(SANE_Handle, SANE_Int option)
{
    if (option < 0 || option >= kOptionCount)
        return nullptr;
    return &m_options[static_cast<std::size_t>(option)];
}

SANE_Status CFakeScanner::ControlOption(SANE_Handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info)
{
    if (option < 0 || option >= kOptionCount || value == nullptr)
        return SANE_STATUS_INVAL;
    const auto index = static_cast<std::size_t>(option);
    const SANE_Option_Descriptor& d = m_options[index];
    // No flags are reported back, because a value is either stored exactly as given or refused,
    // never rounded.
    if (info)
        *info = 0;
    if (action == SANE_ACTION_GET_VALUE) {
        if (d.type == SANE_TYPE_STRING) {
            // Clearing the whole buffer and copying at most size - 1 bytes keeps the text
            // terminated. The caller's buffer must hold the full size of the descriptor.
            std::memset(value, 0, static_cast<std::size_t>(d.size));
            std::memcpy(value, m_strings[index].c_str(), std::min<std::size_t>(m_strings[index].size(), d.size - 1));
        } else {
            *static_cast<SANE_Word*>(value) = m_words[index];
        }
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE || option == kCount)
        return SANE_STATUS_INVAL;
    if (d.type == SANE_TYPE_STRING) {
        const std::string wanted(static_cast<const char*>(value));
        for (int i = 0; d.constraint.string_list[i]; ++i)
            if (wanted == d.constraint.string_list[i]) {
                m_strings[index] = wanted;
                return SANE_STATUS_GOOD;
            }
        return SANE_STATUS_INVAL;
    }
    const SANE_Word word = *static_cast<SANE_Word*>(value);
    // Both ends of the range are allowed. The step is tested only above 1, since every whole word
    // fits a step of 1.
    if (d.constraint_type == SANE_CONSTRAINT_RANGE
        && (word < d.constraint.range->min || word > d.constraint.range->max
            || (d.constraint.range->quant > 1 && (word - d.constraint.range->min) % d.constraint.range->quant != 0)))
        return SANE_STATUS_INVAL;
    // The search starts behind the length word. Otherwise a depth of 2 would be found and
    // accepted.
    if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST
        && std::find(d.constraint.word_list + 1, d.constraint.word_list + 1 + d.constraint.word_list[0], word)
            == d.constraint.word_list + 1 + d.constraint.word_list[0])
        return SANE_STATUS_INVAL;
    m_words[index] = word;
    return SANE_STATUS_GOOD;
}

SANE_Status CFakeScanner::Start(SANE_Handle)
{
    m_cancelled = false;
    const bool feeder = m_strings[kSource] != "Flatbed";
    // A forced failure comes before any counting, so it uses up no page and leaves no record.
    // After a request for two failures the third start goes ahead.
    if (m_failStarts > 0) {
        --m_failStarts;
        return m_failStatus;
    }
    // With the default of three feeder pages the fourth feeder start reports an empty feeder,
    // while flatbed starts have no such limit.
    if (feeder && m_feederServed >= m_feederPages)
        return SANE_STATUS_NO_DOCS;
    const int dpi = m_words[kResolution];
    const bool bilevel = m_strings[kMode] == SANE_VALUE_SCAN_MODE_LINEART || m_words[kDepth] == 1;
    // Recorded before the page is made, so a start that then fails for lack of a page or an empty
    // frame is still listed.
    m_starts.push_back({ dpi, bilevel ? 1 : 8, m_words[kBrightness], feeder });
    ImgBitmapPtr page = m_source(dpi, m_served);
    ++m_served;
    if (feeder)
        ++m_feederServed;
    if (!page)
        return SANE_STATUS_IO_ERROR;
    // The part of the page under the frame, in pixels of the resolution.
    auto pixels = [dpi](SANE_Word mm) { return static_cast<int>(std::lround(SANE_UNFIX(mm) / 25.4 * dpi)); };
    // The frame is clamped to the drawn page, since rounding can pass its edge. At 300 dpi, 210 mm
    // is 2480.3 pixels and becomes 2480; the left and top stay at least one pixel inside.
    const int left = std::min(pixels(m_words[kTlX]), ImgGetWidth(page.get()) - 1);
    const int top = std::min(pixels(m_words[kTlY]), ImgGetHeight(page.get()) - 1);
    const int right = std::min(pixels(m_words[kBrX]), ImgGetWidth(page.get()));
    const int bottom = std::min(pixels(m_words[kBrY]), ImgGetHeight(page.get()));
    if (right <= left || bottom <= top)
        return SANE_STATUS_INVAL;
    m_parameters = {};
    m_parameters.format = SANE_FRAME_GRAY;
    m_parameters.last_frame = SANE_TRUE;
    m_parameters.pixels_per_line = right - left;
    m_parameters.lines = bottom - top;
    m_parameters.depth = bilevel ? 1 : 8;
    // Bilevel lines are padded to whole bytes: 2481 pixels need 311 bytes.
    m_parameters.bytes_per_line = bilevel ? (right - left + 7) / 8 : right - left;
    // The zero fill matters for bilevel scans, where only the black pixels are written.
    m_frame.assign(static_cast<std::size_t>(m_parameters.bytes_per_line) * (bottom - top), 0);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = ImgGetRow(page.get(), y);
        SANE_Byte* out = m_frame.data() + static_cast<std::size_t>(y - top) * m_parameters.bytes_per_line;
        for (int x = left; x < right; ++x) {
            // Pixels are packed with the leftmost in the highest bit: x = 10 is read from byte 1
            // after a shift by 5.
            const bool paper = (row[x / 8] >> (7 - x % 8)) & 1;
            if (bilevel) {
                // SANE line art uses set bits for black, the reverse of the page's polarity, so
                // the bits are set where there is no paper.
                if (!paper)
                    out[(x - left) / 8] |= static_cast<SANE_Byte>(0x80 >> ((x - left) % 8));
            } else {
                out[x - left] = paper ? 255 : 0;
            }
        }
    }
    m_readAt = 0;
    return SANE_STATUS_GOOD;
}

// Start fills these values in; before the first one they are all zero.
SANE_Status CFakeScanner::GetParameters(SANE_Handle, SANE_Parameters* parameters)
{
    *parameters = m_parameters;
    return SANE_STATUS_GOOD;
}

SANE_Status CFakeScanner::Read(SANE_Handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    *length = 0;
    if (m_holdReads && !m_cancelled) {
        ++m_heldReads;
        // Polling every 5 ms, 2000 times, makes up the ten seconds, and a cancel or a released
        // hold ends the wait within about one step.
        for (int i = 0; m_holdReads && !m_cancelled && i < 2000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A hold that the test released is not counted here, nor is one that was cancelled.
        if (m_holdReads && !m_cancelled)
            ++m_holdsRunOut;
    }
    // Checked after the hold and before the data, so a cancelled scan delivers nothing more even
    // when part of the frame is left.
    if (m_cancelled)
        return SANE_STATUS_CANCELLED;
    if (m_readAt >= m_frame.size())
        return SANE_STATUS_EOF;
    // A frame of 1000 bytes read 400 at a time arrives as 400, 400 and 200, and the next call
    // reports the end.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxLength), m_frame.size() - m_readAt);
    std::memcpy(data, m_frame.data() + m_readAt, n);
    m_readAt += n;
    *length = static_cast<SANE_Int>(n);
    return SANE_STATUS_GOOD;
}

// May be called while a read is held on another thread, which is why the flag is atomic; the frame
// itself is left untouched.
void CFakeScanner::Cancel(SANE_Handle)
{
    m_cancelled = true;
}

} // namespace testsupport
