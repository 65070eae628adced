/*
 * Drives one scanner connection through the current backend, from opening the device to finished
 * page bitmaps. OpenForScan connects and applies the stored settings; further calls adjust the
 * open device; the two acquire functions read pages; CloseAfterScan ends the connection. Settings
 * are found by option name and fitted to what the device allows before they are sent. Reading runs
 * on a worker thread while the caller waits, and CancelScan can end it from another thread. The
 * connection, the stored settings and the last failure live in one shared state.
 */
#include "image/ScanLayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include "core/Thread.h"
#include "image/GearHandles.h"
#include "image/ScanOptionsDlg.h"
#include "platform/Profile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

constexpr unsigned kScannerErrorCaption = 64900; // "Scanner Error"
constexpr unsigned kDeviceNotOpened = 64901; // "The scanner \"%1\" could not be opened."
const char* const kProfileSection = "Scanner";
const char* const kProfileDevice = "Device";
constexpr double kMillimetresPerInch = 25.4;

// The one connection of the process.
struct ScanLayerState {
    std::mutex mutex; // guards `handle` against a cancel from another thread
    // Set by a successful Init and cleared by ScanLayerExit; device lists and opening depend on
    // it.
    bool initialised = false;
    SANE_Handle handle = nullptr;
    // Becomes null by itself when the widget is destroyed, so a window closed during a scan is not
    // touched afterwards.
    QPointer<QWidget> window;
    bool showUI = true;
    bool autoBright = true;
    int resolution = 300;
    std::atomic<SANE_Status> lastStatus { SANE_STATUS_GOOD };
    // Set by CancelScan and polled by the reading thread, hence atomic. Only OpenForScan clears
    // it.
    std::atomic<bool> cancelled { false };
    bool errorShown = false; // the last failure was said in a message
};

ScanLayerState& State()
{
    static ScanLayerState state;
    return state;
}

IScanBackend& Backend()
{
    // Fetched anew at each call, so the backend must not be exchanged while a device is open: the
    // handle belongs to the backend that opened it.
    return CurrentScanBackend();
}

bool Failed(SANE_Status status)
{
    // A good status does not clear an earlier failure; OpenForScan resets the record.
    if (status == SANE_STATUS_GOOD)
        return false;
    State().lastStatus = status;
    return true;
}

// The option named `name` of the open device, with its number; null when the device has none or it is inactive.
const SANE_Option_Descriptor* FindOption(const char* name, SANE_Int* number)
{
    SANE_Handle handle = State().handle;
    if (handle == nullptr)
        return nullptr;
    // In SANE, option 0 holds the number of options, itself included, so the named ones run from 1
    // to count - 1.
    SANE_Int count = 0;
    const SANE_Option_Descriptor* first = Backend().GetOptionDescriptor(handle, 0);
    if (first == nullptr
        || Backend().ControlOption(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return nullptr;
    for (SANE_Int i = 1; i < count; ++i) {
        // The search is made afresh for each setting, because setting one option can switch
        // another on or off.
        const SANE_Option_Descriptor* option = Backend().GetOptionDescriptor(handle, i);
        if (option && option->name && std::strcmp(option->name, name) == 0) {
            // A read-only option is refused like an inactive one, so even GetWord reads only
            // options that can be set.
            if (!SANE_OPTION_IS_ACTIVE(option->cap) || !SANE_OPTION_IS_SETTABLE(option->cap))
                return nullptr;
            *number = i;
            return option;
        }
    }
    return nullptr;
}

// Sends the allowed value closest to `wanted` in the option's own units; `rounding` goes on to
// NearestOptionWord. False when the option cannot be used, no value fits or the device refuses.
bool SetWord(const char* name, SANE_Word wanted, int rounding = 0, SANE_Word* taken = nullptr)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(name, &number);
    SANE_Word word = 0;
    if (option == nullptr || !NearestOptionWord(*option, wanted, &word, rounding))
        return false;
    SANE_Int info = 0;
    if (Failed(Backend().ControlOption(State().handle, number, SANE_ACTION_SET_VALUE, &word, &info)))
        return false;
    // The backend writes the value it really took back into `word`, so this can differ from the
    // one sent.
    if (taken)
        *taken = word;
    return true;
}

bool GetWord(const char* name, SANE_Word* value, SANE_Value_Type* type = nullptr, SANE_Unit* unit = nullptr)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(name, &number);
    // An option can hold an array of words; the size test keeps the device from writing more than
    // the one word `value` has room for.
    if (option == nullptr || option->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return false;
    if (type)
        *type = option->type;
    if (unit)
        *unit = option->unit;
    return !Failed(Backend().ControlOption(State().handle, number, SANE_ACTION_GET_VALUE, value, nullptr));
}

bool SetString(const char* name, const std::string& wanted)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(name, &number);
    std::string entry;
    if (option == nullptr || !MatchOptionString(*option, wanted, &entry) || option->size < 1)
        return false;
    // The buffer has the full size the option declares, since the backend may write its own text
    // back into it. At most size - 1 bytes are copied, which leaves a terminating zero.
    std::vector<char> buffer(static_cast<std::size_t>(option->size), '\0');
    std::memcpy(buffer.data(), entry.data(), std::min(entry.size(), buffer.size() - 1));
    SANE_Int info = 0;
    return !Failed(Backend().ControlOption(State().handle, number, SANE_ACTION_SET_VALUE, buffer.data(), &info));
}

// A value in the option's own units from a whole number: a fixed-point option takes it as its whole part.
SANE_Word WordOf(const SANE_Option_Descriptor& option, double value)
{
    // SANE's fixed-point numbers have 16 fraction bits: 300 becomes 300 × 65536 = 19660800. An
    // integer option gets the nearest whole number.
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

double ValueOf(SANE_Value_Type type, SANE_Word word)
{
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

bool SetNumber(const char* name, double value)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(name, &number);
    // The option is looked up here for its type alone; SetWord finds it again and fits the value.
    return option != nullptr && SetWord(name, WordOf(*option, value));
}

bool SetLevel(const char* name, int level)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(name, &number);
    return option != nullptr && SetWord(name, ScaleScanLevel(*option, level));
}

// Grey 8-bit or 1-bit: mode Gray with the depth; a device without a 1-bit grey takes its line-art mode.
bool SetDepth(int depth)
{
    // The mode comes first, because a device may offer the bit depth only in some modes.
    const bool grey = SetString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(SANE_NAME_BIT_DEPTH, &number);
    SANE_Word taken = 0;
    // SetWord settles for the nearest depth, so the one taken is compared: a device that lists 8
    // and 16 answers 8 to a wish for 1, and the line-art mode is tried instead.
    if (option != nullptr && SetWord(SANE_NAME_BIT_DEPTH, depth, 0, &taken) && taken == depth)
        return true;
    if (depth == 1)
        return SetString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART);
    // For 8 bits the grey mode alone is enough, as on a device without a depth option.
    return grey;
}

SANE_Word StepOf(const SANE_Range& range)
{
    return range.quant > 0 ? range.quant : 0;
}

// Pixel rows of one frame read from the device; false on a failure or cancel.
struct ReadFrame {
    SANE_Parameters parameters {};
    std::vector<std::uint8_t> bytes;
};

// Starts the device and collects its bytes until the end of the frame. It runs on the worker
// thread and leaves the shared status alone; the caller records the result and ends the scan with
// Cancel.
SANE_Status ReadOneFrame(SANE_Handle handle, ReadFrame* frame)
{
    IScanBackend& backend = Backend();
    SANE_Status status = backend.Start(handle);
    if (status != SANE_STATUS_GOOD)
        return status;
    status = backend.GetParameters(handle, &frame->parameters);
    if (status != SANE_STATUS_GOOD)
        return status;
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        // Looked at before each read, so a cancel that arrives between two reads also ends the
        // frame.
        if (State().cancelled)
            return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        status = backend.Read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        frame->bytes.insert(frame->bytes.end(), buffer.begin(), buffer.begin() + std::max<SANE_Int>(0, length));
        // Bounds the memory when a device goes on sending. The factor 3 leaves room for colour,
        // which takes three bytes where the grey page takes one.
        if (frame->bytes.size() > static_cast<std::size_t>(kImgMaxPixelBytes) * 3)
            return SANE_STATUS_NO_MEM;
    }
    // Parameters known only at the end (a hand scanner gives -1 lines) are asked again.
    SANE_Parameters last {};
    // Taken over only when it gives a line length, which PageFromFrame divides by; otherwise the
    // parameters from the start stay.
    if (backend.GetParameters(handle, &last) == SANE_STATUS_GOOD && last.bytes_per_line > 0)
        frame->parameters = last;
    return SANE_STATUS_GOOD;
}

// A page of the library (1-bit: set bits ink; grey: 0 black) from a frame; null for a kind it cannot hold.
ImgBitmap* PageFromFrame(const ReadFrame& frame, int dpi)
{
    const SANE_Parameters& p = frame.parameters;
    if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0)
        return nullptr;
    const int width = p.pixels_per_line;
    // The height comes from the bytes received, not from the announced number of lines, and a
    // broken last row is dropped: 1000 bytes at 300 a line make 3 rows.
    const int height = static_cast<int>(frame.bytes.size() / static_cast<std::size_t>(p.bytes_per_line));
    const bool bilevel = p.format == SANE_FRAME_GRAY && p.depth == 1;
    const bool grey = p.format == SANE_FRAME_GRAY && (p.depth == 8 || p.depth == 16);
    const bool rgb = p.format == SANE_FRAME_RGB && (p.depth == 8 || p.depth == 16);
    const int bytesPerPixel = (p.depth / 8) * (rgb ? 3 : 1);
    // A line must hold all its pixels, or the loops below would read past the data. Ten bilevel
    // pixels need (10 + 7) / 8 = 2 bytes; ten RGB pixels of 8 bits need 30.
    if (height < 1 || (!bilevel && !grey && !rgb)
        || (!bilevel && static_cast<std::int64_t>(width) * bytesPerPixel > p.bytes_per_line)
        || (bilevel && (width + 7) / 8 > p.bytes_per_line))
        return nullptr;
    ImgBitmapPtr image(ImgNewEmpty());
    if (!image || ImgAlloc(image.get(), height, width, bilevel ? IMG_KIND_BILEVEL : IMG_KIND_GREY) != IMG_OK)
        return nullptr;
    const int stride = ImgGetStride(image.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = frame.bytes.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
        std::uint8_t* row = ImgGetRow(image.get(), y);
        // Clears the whole stride, so that the padding behind the last pixel has a defined value.
        std::memset(row, 0, static_cast<std::size_t>(stride));
        if (bilevel) {
            const int whole = width / 8;
            std::memcpy(row, source, static_cast<std::size_t>((width + 7) / 8));
            // Clears the bits behind the last pixel, which would otherwise count as ink: with a
            // width of 10, two bits of the last byte are real and the mask is 0xC0.
            if (width % 8)
                row[whole] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
            continue;
        }
        const int step = p.depth / 8; // the high byte of a 16-bit sample (big-endian in SANE's stream)
        for (int x = 0; x < width; ++x) {
            if (!rgb) {
                row[x] = source[x * step];
            } else {
                const std::uint8_t* pixel = source + x * 3 * step;
                // The weights add up to 100, so white stays 255; pure green gives 255 × 59 / 100 =
                // 150.
                row[x] = static_cast<std::uint8_t>((pixel[0] * 30 + pixel[step] * 59 + pixel[2 * step] * 11) / 100);
            }
        }
    }
    if (dpi > 0) {
        ImgSetXPelsPerMeter(image.get(), DpiToPixelsPerMetre(dpi));
        ImgSetYPelsPerMeter(image.get(), DpiToPixelsPerMetre(dpi));
    }
    return image.release();
}

// Asks the device first, since it may have taken another value than the one wished for; the stored
// resolution serves only when neither option can be read.
int CurrentResolution()
{
    SANE_Word word = 0;
    SANE_Value_Type type = SANE_TYPE_INT;
    if (GetWord(SANE_NAME_SCAN_RESOLUTION, &word, &type) || GetWord(SANE_NAME_SCAN_X_RESOLUTION, &word, &type))
        return static_cast<int>(std::lround(ValueOf(type, word)));
    return State().resolution;
}

// Runs the reading of frames on a worker thread; the caller's events go on meanwhile when it is the thread of
// the application's events.
class CScanThread : public CThread {
public:
    explicit CScanThread(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    // Joined here and not left to the base class, because Run uses members of this class that are
    // gone by the time the base destructor runs.
    ~CScanThread() override { Join(); }

    void RunAndWait()
    {
        QEventLoop* loop = nullptr;
        QEventLoop localLoop;
        const bool withEvents
            = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (withEvents)
            loop = &localLoop;
        // Must be set before the thread starts, since Run reads it to decide whether to post the
        // quit.
        m_loop = loop;
        // Without a thread the work runs right here; the result is the same, but the caller's
        // events stand still meanwhile.
        if (!CreateThread()) {
            m_work();
            return;
        }
        // When the work ends between this test and exec, the queued quit is still waiting and
        // stops the loop as soon as it runs.
        if (loop && !m_done)
            loop->exec();
        // Run may still be posting to the local loop, so the thread has to end before that loop
        // goes out of scope.
        Join();
    }

protected:
    void Run() override
    {
        m_work();
        std::lock_guard lock(m_mutex);
        m_done = true;
        if (m_loop)
            QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    }

private:
    std::function<void()> m_work;
    std::mutex m_mutex;
    std::atomic<bool> m_done { false };
    QEventLoop* m_loop = nullptr;
};

} // namespace

// Library ------------------------------------------------------------------------------------------------------

bool ScanLayerInitialise()
{
    ScanLayerState& state = State();
    // Repeated calls do nothing once Init has succeeded; after a failure the next call tries
    // again.
    if (!state.initialised)
        state.initialised = Backend().Init() == SANE_STATUS_GOOD;
    return state.initialised;
}

bool IsScanLayerInitialised()
{
    return State().initialised;
}

void ScanLayerExit()
{
    ScanLayerState& state = State();
    // The device is closed before the library is left, since sane_exit makes open handles invalid.
    // The layer can be initialised again afterwards.
    if (state.handle) {
        std::lock_guard lock(state.mutex);
        Backend().Close(state.handle);
        state.handle = nullptr;
    }
    if (state.initialised)
        Backend().Exit();
    state.initialised = false;
}

std::vector<ScanDeviceInfo> ListScanDevices()
{
    std::vector<ScanDeviceInfo> devices;
    // An uninitialised layer gives an empty list without a recorded failure; a failed search gives
    // an empty list and records its status.
    if (IsScanLayerInitialised() && Failed(Backend().GetDevices(&devices)))
        devices.clear();
    return devices;
}

std::string GetChosenScanDevice()
{
    return platform::GetProfileString(kProfileSection, kProfileDevice, "");
}

void SetChosenScanDevice(const std::string& name)
{
    platform::WriteProfileString(kProfileSection, kProfileDevice, name);
}

std::string ScanDeviceToOpen()
{
    const std::string chosen = GetChosenScanDevice();
    // A stored name is used without checking that the device is present; only without one are the
    // devices searched and the first taken.
    if (!chosen.empty())
        return chosen;
    const std::vector<ScanDeviceInfo> devices = ListScanDevices();
    return devices.empty() ? std::string() : devices.front().name;
}

// Settings ---------------------------------------------------------------------------------------------------

void SetScanShowUI(bool show)
{
    // Read when pages are acquired, so it still counts after the device is open.
    State().showUI = show;
}
bool GetScanShowUI()
{
    return State().showUI;
}
void SetScanAutoBright(bool automatic)
{
    // Read only while OpenForScan opens a device, so it must be set before; the same holds for the
    // resolution.
    State().autoBright = automatic;
}
bool GetScanAutoBright()
{
    return State().autoBright;
}
void SetScanResolution(int dpi)
{
    State().resolution = dpi;
}
int GetScanResolution()
{
    return State().resolution;
}

// Opening ----------------------------------------------------------------------------------------------------

int OpenForScan(QWidget* window, bool grey)
{
    ScanLayerState& state = State();
    state.window = window;
    state.lastStatus = SANE_STATUS_GOOD;
    state.cancelled = false;
    state.errorShown = false;
    if (!ScanLayerInitialise())
        return SCAN_OPEN_NOT_INITIALISED;
    // A device already open is kept with its present settings; `grey` and the stored resolution
    // are not applied again.
    if (state.handle)
        return SCAN_OPEN_OK;
    const std::string name = ScanDeviceToOpen();
    if (name.empty())
        return SCAN_OPEN_NO_DEVICE;
    SANE_Handle handle = nullptr;
    if (Failed(Backend().Open(name, &handle)) || handle == nullptr) {
        // A backend that reports success but gives no handle counts as a failure too; it gets a
        // status of its own so that the message can name a reason.
        if (state.lastStatus == SANE_STATUS_GOOD)
            state.lastStatus = SANE_STATUS_INVAL;
        ShowScanError(QString::fromStdString(platform::LoadString(kDeviceNotOpened))
                          .arg(QString::fromStdString(name))
                          .toStdString());
        return SCAN_OPEN_FAILED;
    }
    {
        std::lock_guard lock(state.mutex);
        state.handle = handle;
    }
    // The results of these settings are ignored: a device lacking some of the options can still
    // scan.
    SetDepth(grey ? 8 : 1);
    // Devices offer one shared resolution or separate ones for x and y, so all three are tried.
    SetNumber(SANE_NAME_SCAN_RESOLUTION, state.resolution);
    SetNumber(SANE_NAME_SCAN_X_RESOLUTION, state.resolution);
    SetNumber(SANE_NAME_SCAN_Y_RESOLUTION, state.resolution);
    if (!state.autoBright)
        SetLevel(SANE_NAME_BRIGHTNESS, 0);
    // A refused setting above may have left a status; it is wiped so that a later failure is not
    // confused with it.
    state.lastStatus = SANE_STATUS_GOOD;
    return SCAN_OPEN_OK;
}

bool IsScanOpen()
{
    return State().handle != nullptr;
}

// Answers 0 when the device took a value and 1 otherwise. The low 16 bits of the capability choose
// the setting; the value taken may be only the nearest one.
int SetCapNearest(unsigned capability, int value)
{
    if (!IsScanOpen())
        return 1;
    bool set = false;
    switch (capability & 0xFFFF) {
    case SCAN_CAP_XRESOLUTION:
        // A device with only a shared resolution gets it from both the x and the y setting, so the
        // later one stays: x 300 followed by y 200 ends at 200.
        set = SetNumber(SANE_NAME_SCAN_X_RESOLUTION, value) || SetNumber(SANE_NAME_SCAN_RESOLUTION, value);
        break;
    case SCAN_CAP_YRESOLUTION:
        set = SetNumber(SANE_NAME_SCAN_Y_RESOLUTION, value) || SetNumber(SANE_NAME_SCAN_RESOLUTION, value);
        break;
    case SCAN_CAP_BRIGHTNESS:
        set = SetLevel(SANE_NAME_BRIGHTNESS, value);
        break;
    case SCAN_CAP_CONTRAST:
        set = SetLevel(SANE_NAME_CONTRAST, value);
        break;
    case SCAN_CAP_BITDEPTH:
        set = (value == 1 || value == 8) && SetDepth(value);
        break;
    default:
        break;
    }
    return set ? 0 : 1;
}

bool SetScanFrameInches(const GearScanFrame& asked, GearScanFrame* delivered)
{
    const char* const names[4] = { SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y };
    const double inches[4] = { asked.left, asked.top, asked.right, asked.bottom };
    double back[4] = { 0, 0, 0, 0 };
    const int dpi = CurrentResolution();
    // The bottom-right corner first widens the area, so that a top-left corner beyond the old one is taken.
    const int order[4] = { 2, 3, 0, 1 };
    bool any = false;
    for (int i : order) {
        SANE_Int number = 0;
        const SANE_Option_Descriptor* option = FindOption(names[i], &number);
        if (option == nullptr)
            continue;
        double value = inches[i];
        // One inch becomes 25.4 for an option in millimetres and 300 for one in pixels at 300 dpi.
        if (option->unit == SANE_UNIT_MM)
            value *= kMillimetresPerInch;
        else if (option->unit == SANE_UNIT_PIXEL)
            value *= dpi;
        // Clamped in doubles first: a whole-area frame of 32767 inches does not fit a fixed-point word.
        const double limit = option->type == SANE_TYPE_FIXED ? 32000.0 : 2.0e9;
        value = std::clamp(value, -limit, limit);
        // SetWord stands before `|| any` so that it runs for each edge; the other way round, the
        // first success would skip the rest. Top-left edges are fitted downwards and bottom-right
        // edges upwards: with steps of 10 from 0, a left edge of 57 becomes 50 and a right edge of
        // 93 becomes 100.
        any = SetWord(names[i], WordOf(*option, option->type == SANE_TYPE_FIXED ? value : std::floor(value)),
                  i < 2 ? -1 : 1)
            || any;
    }
    if (!any)
        return false;
    for (int i = 0; i < 4; ++i) {
        SANE_Word word = 0;
        SANE_Value_Type type = SANE_TYPE_INT;
        SANE_Unit unit = SANE_UNIT_NONE;
        // The frame is read back because the device may have moved its edges. All four must be
        // readable: if one is missing the answer is false, although the others may already be set.
        if (!GetWord(names[i], &word, &type, &unit))
            return false;
        double value = ValueOf(type, word);
        if (unit == SANE_UNIT_MM)
            value /= kMillimetresPerInch;
        else if (unit == SANE_UNIT_PIXEL && dpi > 0)
            value /= dpi;
        back[i] = value;
    }
    if (delivered)
        *delivered = { back[0], back[1], back[2], back[3] };
    return true;
}

bool SelectFeederSource(bool feeder)
{
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(SANE_NAME_SCAN_SOURCE, &number);
    // Without a list of sources there is no feeder to choose, while a wish for the flatbed counts
    // as met.
    if (option == nullptr || option->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return !feeder;
    for (int i = 0; option->constraint.string_list[i] != nullptr; ++i) {
        const std::string entry = option->constraint.string_list[i];
        std::string lower = entry;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Names differ between devices, so parts of them are compared in lower case: "Automatic
        // Document Feeder" and "ADF Duplex" both match, and the first match in the list is taken.
        const bool isFeeder = lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos;
        const bool isFlatbed = lower.find("flatbed") != std::string::npos;
        if ((feeder && isFeeder) || (!feeder && isFlatbed))
            return SetString(SANE_NAME_SCAN_SOURCE, entry);
    }
    return !feeder;
}

// Acquisition ------------------------------------------------------------------------------------------------

ImgBitmap* AcquireImage()
{
    ScanLayerState& state = State();
    if (state.handle == nullptr)
        return nullptr;
    if (state.showUI && !RunScanOptionsDialog(state.window, Backend(), state.handle)) {
        state.lastStatus = SANE_STATUS_CANCELLED;
        return nullptr;
    }
    // Asked after the options dialog, where the user may have changed it, and before the scan
    // starts.
    const int dpi = CurrentResolution();
    ReadFrame frame;
    SANE_Status status = SANE_STATUS_GOOD;
    // The captured locals outlive the work, because RunAndWait returns only when the reading is
    // over.
    CScanThread thread([&] { status = ReadOneFrame(state.handle, &frame); });
    thread.RunAndWait();
    // SANE needs this call after a complete page as well, to leave the scanning state.
    Backend().Cancel(state.handle);
    if (Failed(status))
        return nullptr;
    ImgBitmap* page = PageFromFrame(frame, dpi);
    if (page == nullptr)
        state.lastStatus = SANE_STATUS_UNSUPPORTED;
    return page;
}

// Scans up to `count` sheets, limited to kScanMaxPages, and answers how many pages are in `pages`.
// An old content of `pages` is dropped first.
int AcquireFeederImages(int count, std::vector<ImgBitmapPtr>* pages)
{
    ScanLayerState& state = State();
    pages->clear();
    if (state.handle == nullptr || count < 1)
        return 0;
    if (state.showUI && !RunScanOptionsDialog(state.window, Backend(), state.handle)) {
        state.lastStatus = SANE_STATUS_CANCELLED;
        return 0;
    }
    const int dpi = CurrentResolution();
    const int wanted = std::min(count, kScanMaxPages);
    SANE_Status status = SANE_STATUS_GOOD;
    CScanThread thread([&] {
        // Each sheet gets its own start. Cancel follows only after the loop, since calling it
        // between sheets would end the feeder's batch. With 5 sheets and 32 wanted, the sixth
        // start reports no documents and 5 pages remain.
        while (static_cast<int>(pages->size()) < wanted) {
            ReadFrame frame;
            status = ReadOneFrame(state.handle, &frame);
            if (status != SANE_STATUS_GOOD)
                break;
            ImgBitmapPtr page(PageFromFrame(frame, dpi));
            if (!page) {
                status = SANE_STATUS_UNSUPPORTED;
                break;
            }
            pages->push_back(std::move(page));
        }
    });
    thread.RunAndWait();
    Backend().Cancel(state.handle);
    // An empty feeder ends the run; it is a failure only when not one page came.
    if (status != SANE_STATUS_GOOD && !(status == SANE_STATUS_NO_DOCS && !pages->empty()))
        Failed(status);
    // A jam, a cancel or another failure throws away the sheets already read, so the caller gets a
    // complete run or nothing.
    if (status != SANE_STATUS_GOOD && status != SANE_STATUS_NO_DOCS)
        pages->clear();
    return static_cast<int>(pages->size());
}

void CancelScan()
{
    ScanLayerState& state = State();
    // The flag is raised before the lock is taken, so the reader sees it even if the backend's
    // cancel comes between two reads. It stays raised until the next OpenForScan.
    state.cancelled = true;
    // Keeps CloseAfterScan from closing the handle while Cancel is using it.
    std::lock_guard lock(state.mutex);
    if (state.handle)
        Backend().Cancel(state.handle);
}

void CloseAfterScan()
{
    ScanLayerState& state = State();
    {
        // The lock covers both the close and the clearing, so a cancel finds either an open handle
        // or none. Calling this with nothing open is allowed.
        std::lock_guard lock(state.mutex);
        if (state.handle)
            Backend().Close(state.handle);
        state.handle = nullptr;
    }
    if (state.window) {
        state.window->raise();
        state.window->activateWindow();
    }
}

SANE_Status GetLastScanStatus()
{
    return State().lastStatus;
}

bool WasScanErrorShown()
{
    // Lets a caller avoid a second message for the same failure; the next OpenForScan resets it.
    return State().errorShown;
}

void ShowScanError(const std::string& text)
{
    platform::MessageRequest request;
    request.caption = platform::LoadString(kScannerErrorCaption);
    const SANE_Status status = State().lastStatus;
    // The status text goes on a second line, and only when a failure is recorded.
    request.text = status == SANE_STATUS_GOOD ? text : text + "\n" + ScanStatusText(status);
    request.icon = platform::Icon::Warning;
    State().errorShown = true;
    platform::CurrentUi().ShowMessage(request);
}

// Values of one option ---------------------------------------------------------------------------------------

bool NearestOptionWord(const SANE_Option_Descriptor& option, SANE_Word wanted, SANE_Word* nearest, int rounding)
{
    if ((option.type != SANE_TYPE_INT && option.type != SANE_TYPE_FIXED && option.type != SANE_TYPE_BOOL)
        || nearest == nullptr)
        return false;
    switch (option.constraint_type) {
    case SANE_CONSTRAINT_NONE:
        *nearest = wanted;
        return true;
    case SANE_CONSTRAINT_RANGE: {
        const SANE_Range& range = *option.constraint.range;
        if (range.max < range.min)
            return false;
        // 64-bit, because the distance between the ends of a range may not fit a 32-bit word.
        std::int64_t value = std::clamp<std::int64_t>(wanted, range.min, range.max);
        if (const SANE_Word step = StepOf(range); step > 0) {
            const std::int64_t offset = value - range.min;
            std::int64_t steps = offset / step;
            const std::int64_t rest = offset % step;
            // With a range from 75 in steps of 25, a wish for 310 lies 235 above the start: 9
            // steps and a rest of 10, which gives 300, or 325 when rounding up. An exact half goes
            // down.
            if ((rounding > 0 && rest > 0) || (rounding == 0 && rest * 2 > step))
                ++steps;
            value = range.min + steps * step;
            // The maximum need not lie on a step: in 0 to 105 by 10, rounding 105 up gives 110,
            // which goes back to 100.
            while (value > range.max)
                value -= step;
        }
        *nearest = static_cast<SANE_Word>(value);
        return true;
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        const SANE_Word* list = option.constraint.word_list;
        // The first word of a SANE word list is its length; the values follow from index 1.
        if (list == nullptr || list[0] < 1)
            return false;
        bool found = false;
        std::int64_t best = 0;
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const std::int64_t candidate = list[i];
            const std::int64_t distance = std::llabs(candidate - wanted);
            const std::int64_t bestDistance = std::llabs(best - wanted);
            // Of two equally near values the smaller wins: 200 and 400 for a wish of 300 give 200.
            // `rounding` plays no part in lists.
            if (!found || distance < bestDistance || (distance == bestDistance && candidate < best)) {
                best = candidate;
                found = true;
            }
        }
        *nearest = static_cast<SANE_Word>(best);
        return true;
    }
    default:
        return false;
    }
}

// Maps -1000..1000 evenly onto the option's own range; without a range or list the level is used
// as it is. The result need not be an allowed value: SetWord fits it afterwards.
SANE_Word ScaleScanLevel(const SANE_Option_Descriptor& option, int level)
{
    const int clamped = std::clamp(level, -1000, 1000);
    double low = -1000.0;
    double high = 1000.0;
    if (option.constraint_type == SANE_CONSTRAINT_RANGE) {
        low = ValueOf(option.type, option.constraint.range->min);
        high = ValueOf(option.type, option.constraint.range->max);
    } else if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list[0] > 0) {
        const SANE_Word* list = option.constraint.word_list;
        low = high = ValueOf(option.type, list[1]);
        // The whole list is searched for its ends, so it need not be sorted.
        for (SANE_Word i = 2; i <= list[0]; ++i) {
            low = std::min(low, ValueOf(option.type, list[i]));
            high = std::max(high, ValueOf(option.type, list[i]));
        }
    }
    // Level 0 gives the middle: for an integer range of 0 to 255 that is 127.5, rounded to 128.
    // Level 500 in -100 to 100 gives 50.
    const double value = low + (clamped + 1000) * (high - low) / 2000.0;
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

bool MatchOptionString(const SANE_Option_Descriptor& option, const std::string& wanted, std::string* entry)
{
    if (option.type != SANE_TYPE_STRING || option.constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (int i = 0; option.constraint.string_list[i] != nullptr; ++i) {
        const std::string candidate = option.constraint.string_list[i];
        // The whole text must match apart from case: "gray" finds "Gray" but not "Gray 16". The
        // answer is the device's own spelling, which SetString then sends.
        if (candidate.size() == wanted.size()
            && std::equal(candidate.begin(), candidate.end(), wanted.begin(),
                [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            if (entry)
                *entry = candidate;
            return true;
        }
    }
    return false;
}
