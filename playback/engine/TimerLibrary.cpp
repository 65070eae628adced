/*
 * Offers plain functions over one loaded timer, which is kept with its devices and clock in a
 * single static holder. The shorter forms of LoadTimerLibrary settle the SoundFont and the devices
 * and end in the four-argument one, which replaces what was loaded, initializes the timer and may
 * start its thread. The calls for playing, recording and buffers look the timer up each time and
 * hand their arguments on to it. UnloadTimerLibrary shuts the timer down before freeing it.
 */
#include "playback/engine/TimerLibrary.h"


#include "platform/Strings.h"
#include "platform/Ui.h"
#include "playback/engine/MidiDeviceSystem.h"
#include "playback/engine/MidiTimer.h"
#include "playback/engine/SoundFont.h"
#include "playback/engine/SystemMidiSystem.h"
#include "playback/engine/TimerClock.h"

namespace {

constexpr unsigned kLoadFailed = 44178;

// The timer is built on the other two members, so it is declared last: members are destroyed in
// reverse order, which frees the timer first, then the clock, then the devices.
struct TLoadedLibrary {
    std::unique_ptr<IMidiDeviceSystem> devices;
    std::unique_ptr<ITimerClock> clock;
    std::unique_ptr<CMidiTimer> timer;
};

// The one place that holds the library. The static is made at the first call and stays null until
// a load stores something in it.
std::unique_ptr<TLoadedLibrary>& Loaded()
{
    static std::unique_ptr<TLoadedLibrary> library;
    return library;
}

// The pointer is good only until the library is unloaded or replaced, so callers fetch it anew for
// each call instead of keeping it.
CMidiTimer* Timer()
{
    return Loaded() ? Loaded()->timer.get() : nullptr;
}

// Runs a call that answers nothing on the loaded timer: 1, or 0 without a library.
template <class Call>
int WithTimer(Call call)
{
    CMidiTimer* timer = Timer();
    if (!timer)
        return 0;
    call(*timer);
    return 1;
}

// Shared by SetTimerData and StartTimer, so both hand the timer a start filled in the same way.
TTimerStart MakeStart(int kind, int measureMs, int beatMs, std::int32_t startTick, QObject* window,
                      TimerBufferHandle output, std::uint32_t optionFlags, std::uint32_t portMask)
{
    TTimerStart start;
    start.kind = kind;
    start.measureMs = measureMs;
    start.beatMs = beatMs;
    start.startTick = startTick;
    start.window = window;
    start.output = output;
    start.options = optionFlags;
    start.portMask = portMask;
    return start;
}

// The message 44178 with the name of what failed to load in place of its %s.
std::string LoadFailedText(const std::string& name)
{
    std::string text = platform::LoadString(kLoadFailed);
    // Only the first %s is replaced; a text without one is shown as it is.
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

}  // namespace

bool LoadTimerLibrary(QObject* window)
{
    return LoadTimerLibrary(window, std::string());
}

bool LoadTimerLibrary(QObject* window, const std::string& soundFontPath)
{
    const std::string path = soundFontPath.empty() ? FindSoundFont() : soundFontPath;
    auto devices = std::make_unique<CSystemMidiSystem>(path);
    // Returning here leaves a library loaded earlier in place, since only the four-argument
    // overload unloads it. When the search gave no path, the message names kSoundFontName instead.
    if (!devices->HasSynthesizer()) {
        platform::MessageBox(LoadFailedText(path.empty() ? std::string(kSoundFontName) : path),
                             platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    return LoadTimerLibrary(window, std::move(devices), std::make_unique<CSteadyTimerClock>(), true);
}

bool LoadTimerLibrary(QObject* window, std::unique_ptr<IMidiDeviceSystem> devices,
                      std::unique_ptr<ITimerClock> clock, bool clockThread)
{
    // The old library goes before the arguments are checked, so a null device system or clock
    // leaves nothing loaded.
    UnloadTimerLibrary();
    if (!devices || !clock)
        return false;
    auto library = std::make_unique<TLoadedLibrary>();
    library->devices = std::move(devices);
    library->clock = std::move(clock);
    library->timer = std::make_unique<CMidiTimer>(*library->devices, *library->clock);
    // Must be stored before InitializeDll, which finds the timer through Loaded() and would answer
    // 0 without it.
    Loaded() = std::move(library);
    if (InitializeDll(window) != 1) {
        Loaded().reset();  // freed silently
        return false;
    }
    // The thread starts only after the timer has accepted its window, so a failed initialization
    // never has a running thread to end.
    if (clockThread)
        Loaded()->timer->StartClockThread();
    return true;
}

void UnloadTimerLibrary()
{
    if (!Loaded())
        return;
    // Runs while the library is still held, because BeforeFreeDll looks the timer up through
    // Loaded(); after the reset it would find none and skip the shutdown.
    BeforeFreeDll();
    Loaded().reset();
}

bool IsTimerLibraryLoaded()
{
    return Timer() != nullptr;
}

std::string GetTimerLibraryStatus()
{
    return Loaded() ? Loaded()->devices->GetStatusText() : std::string();
}

IMidiDeviceSystem* GetTimerLibraryDevices()
{
    return Loaded() ? Loaded()->devices.get() : nullptr;
}

void ProcessTimerLibrary()
{
    if (CMidiTimer* timer = Timer())
        timer->Process();
}

CMidiTimer* GetLoadedTimer()
{
    return Timer();
}

int InitializeDll(QObject* window)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->Initialize(window) : 0;
}

// Shuts the timer down but leaves the library loaded; freeing it is left to UnloadTimerLibrary.
void BeforeFreeDll()
{
    if (CMidiTimer* timer = Timer())
        timer->Shutdown();
}

// The unnamed fourth argument is accepted and dropped.
int SetTimerData(int kind, int measureMs, int beatMs, int, std::int32_t startTick, QObject* window,
                 TimerBufferHandle output, std::uint32_t optionFlags, std::uint32_t outputPortMask)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->SetTimerData(
                       MakeStart(kind, measureMs, beatMs, startTick, window, output, optionFlags, outputPortMask))
                 : 0;
}

int StartTimer(int kind, int measureMs, int beatMs, int, std::int32_t startTick, QObject* window,
               TimerBufferHandle output, std::uint32_t optionFlags, std::uint32_t outputPortMask)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->StartTimer(
                       MakeStart(kind, measureMs, beatMs, startTick, window, output, optionFlags, outputPortMask))
                 : 0;
}

// A result of 1 says that a library is loaded, not that the timer was running.
int StopTimer()
{
    return WithTimer([](CMidiTimer& timer) { timer.StopTimer(); });
}

int DisableSound()
{
    return WithTimer([](CMidiTimer& timer) { timer.DisableSound(); });
}

int StopRecord()
{
    return WithTimer([](CMidiTimer& timer) { timer.StopRecord(); });
}

int EnableSound(std::uint32_t outputPortMask)
{
    return WithTimer([outputPortMask](CMidiTimer& timer) { timer.EnableSound(outputPortMask); });
}

int MidiMessage(std::uint32_t word, std::uint32_t outputPortMask)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->MidiMessage(word, outputPortMask) : 0;
}

int GoToTime(std::int32_t tick, QObject* window, TimerBufferHandle output, int)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->GoToTime(tick, window, output) : 0;
}

int StartRecord(int kind, QObject* window, TimerBufferHandle output, TimerBufferHandle input, std::int32_t startTick,
                std::int32_t endTick, int synchroStart, std::uint32_t inputDeviceMask)
{
    CMidiTimer* timer = Timer();
    if (!timer)
        return 0;
    TRecordStart record;
    record.kind = kind;
    record.window = window;
    record.output = output;
    record.input = input;
    record.startTick = startTick;
    record.endTick = endTick;
    // Only the low byte counts: 0x100 gives false, 0x101 gives true.
    record.synchro = (synchroStart & 0xFF) != 0;
    record.deviceMask = inputDeviceMask;
    return timer->StartRecord(record);
}

int StartEcho(std::uint32_t inputPortMask, std::uint32_t outputPortMask)
{
    CMidiTimer* timer = Timer();
    return timer && timer->StartEcho(inputPortMask, outputPortMask) ? 1 : 0;
}

int StopEcho()
{
    CMidiTimer* timer = Timer();
    return timer && timer->StopEcho() ? 1 : 0;
}

TimerBufferHandle AllocCircularBuffer(int size)
{
    CMidiTimer* timer = Timer();
    return timer ? timer->AllocBuffer(size) : 0;
}

int ClearCircularBuffer(TimerBufferHandle buffer)
{
    CMidiTimer* timer = Timer();
    // The look-up comes first so that an unknown handle is answered with 0; ClearBuffer's own
    // outcome is not passed on.
    if (!timer || !timer->FindBuffer(buffer))
        return 0;
    timer->ClearBuffer(buffer);
    return 1;
}

int FreeCircularBuffer(TimerBufferHandle buffer)
{
    CMidiTimer* timer = Timer();
    if (!timer || !timer->FindBuffer(buffer))
        return 0;
    timer->FreeBuffer(buffer);
    return 1;
}

int IsBufFull(TimerBufferHandle buffer)
{
    CMidiTimer* timer = Timer();
    // The conditional covers the whole "or": a missing timer and a full buffer both give 1.
    return !timer || timer->IsBufferFull(buffer) ? 1 : 0;
}

std::int32_t GetLastPutTime(TimerBufferHandle buffer)
{
    CMidiTimer* timer = Timer();
    // Without a library the answer is 0, which differs from the -1 that CTimerBuffer keeps while
    // nothing has been put.
    return timer ? timer->GetLastPutTime(buffer) : 0;
}

int PutEvent(TimerBufferHandle buffer, const TTimerEvent& record)
{
    CMidiTimer* timer = Timer();
    return timer && timer->PutEvent(buffer, record) ? 1 : 0;
}

int GetEvent(TimerBufferHandle buffer, TTimerEvent& record)
{
    CMidiTimer* timer = Timer();
    return timer && timer->GetEvent(buffer, record) ? 1 : 0;
}

int CBufSetDir(TimerBufferHandle buffer, int direction)
{
    CMidiTimer* timer = Timer();
    // CTimerBuffer::SetDirection ignores other values without a word, so they are tested here to
    // let the caller see a 0.
    if (!timer || !timer->FindBuffer(buffer) || (direction != 1 && direction != -1))
        return 0;
    timer->SetDirection(buffer, direction);
    return 1;
}

namespace {
// Common body of the three SetPending calls, which differ only in the flag they name and drop
// their second argument.
int Arm(TimerBufferHandle buffer, TimerPending which)
{
    CMidiTimer* timer = Timer();
    if (!timer || !timer->FindBuffer(buffer))
        return 0;
    timer->SetPending(buffer, which);
    return 1;
}
}  // namespace

int SetPending_WM_PERIOD(TimerBufferHandle buffer, int)
{
    return Arm(buffer, TimerPending::Period);
}

int SetPending_WM_TAKENEVENT(TimerBufferHandle buffer, int)
{
    return Arm(buffer, TimerPending::TakenEvent);
}

int SetPending_WM_INPUTEVENT(TimerBufferHandle buffer, int)
{
    return Arm(buffer, TimerPending::InputEvent);
}
