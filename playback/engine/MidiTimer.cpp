/*
 * Keeps a position in ticks from a microsecond clock and, on each call of Process, plays what has
 * fallen due from the output buffer and posts the messages that are armed or due. A start first
 * goes through Prepare, which leaves the clock standing; StartClockAt then lets it run by time or
 * by MIDI clock pulses. Input arrives through OnInput, which echoes it, may start or move the
 * clock, and puts it into the input buffer. One non-recursive mutex guards the shared state:
 * public methods take it, while Prepare, StartClockAt, CurrentTick and the methods named Locked
 * expect it to be held already.
 */
#include "playback/engine/MidiTimer.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "playback/engine/MidiDeviceSystem.h"
#include "playback/engine/TimerBuffer.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerMessage.h"

// The port and device counts are read once here and stay fixed for the life of the timer. Both
// references are kept, so the device system and the clock must outlive it.
CMidiTimer::CMidiTimer(IMidiDeviceSystem& devices, const ITimerClock& clock)
    : m_devices(devices), m_clock(clock),
      m_portCount(std::min(static_cast<int>(devices.GetOutputNames().size()), kMaxOutputPorts)),
      m_inputCount(std::min(static_cast<int>(devices.GetInputNames().size()), kMaxInputDevices))
{
}

CMidiTimer::~CMidiTimer()
{
    // The open inputs call back into this object and the clock thread uses it, so both must end
    // before the members go.
    Shutdown();
}

void CMidiTimer::StartClockThread()
{
    // A thread that is already running is kept, which makes a second call harmless.
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the thread exists; a flag left over from an earlier stop would end the
        // new loop at once.
        m_stopThread = false;
    }
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_stopThread) {
            // Process locks the same mutex itself, so holding it across the call would deadlock.
            lock.unlock();
            Process();
            lock.lock();
            // The wait releases the mutex for up to 1 ms, which lets the other methods in. A stop
            // request ends it early, and because the predicate is checked under the lock the
            // notification cannot be lost.
            m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stopThread; });
        }
    });
}

void CMidiTimer::StopClockThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopThread = true;
    }
    m_wake.notify_all();
    // Joining requires that the caller is neither the clock thread itself nor holding the mutex,
    // which the loop needs to take before it can see the flag.
    if (m_thread.joinable())
        m_thread.join();
}

int CMidiTimer::Initialize(QObject* window)
{
    std::lock_guard lock(m_mutex);
    m_window = window;
    return 1;
}

void CMidiTimer::Shutdown()
{
    // Comes before the lock below, since the clock thread must be able to take the mutex to
    // finish.
    StopClockThread();
    std::uint32_t toClose = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != Clock::Stopped)
            AllNotesOff();
        m_state = Clock::Stopped;
        m_recording = false;
        m_echo = false;
        // The mask is copied and cleared under the lock, so a second Shutdown, such as the one
        // from the destructor, finds nothing left to close.
        toClose = m_openInputs;
        m_openInputs = 0;
    }
    for (int device = 0; device < kMaxInputDevices; ++device)
        if (toClose >> device & 1u)
            m_devices.CloseInput(device);
}

// ---- buffers ----

TimerBufferHandle CMidiTimer::AllocBuffer(int capacity)
{
    // Handle 0 means failure; real handles count up from 1 and are not given out again after a
    // free.
    if (capacity < 1)
        return 0;
    std::lock_guard lock(m_mutex);
    const TimerBufferHandle handle = m_nextHandle++;
    m_buffers[handle] = std::make_shared<CTimerBuffer>(capacity);
    return handle;
}

void CMidiTimer::FreeBuffer(TimerBufferHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto found = m_buffers.find(handle);
    if (found == m_buffers.end())
        return;
    // The timer's own references go too, so playing or recording continues without the buffer
    // instead of using a freed one. A caller that already holds the shared pointer from FindBuffer
    // keeps the object alive until it lets go.
    if (found->second == m_output)
        m_output.reset();
    if (found->second == m_input)
        m_input.reset();
    m_buffers.erase(found);
}

// Takes the mutex, so it must not be called with the lock held; the methods that hold it look in
// m_buffers directly. The shared pointer it returns lets the caller work on the buffer after the
// lock is released, even if the handle is freed meanwhile.
std::shared_ptr<CTimerBuffer> CMidiTimer::FindBuffer(TimerBufferHandle handle) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_buffers.find(handle);
    return found == m_buffers.end() ? nullptr : found->second;
}

void CMidiTimer::ClearBuffer(TimerBufferHandle handle)
{
    if (auto buffer = FindBuffer(handle))
        buffer->Clear();
}

bool CMidiTimer::IsBufferFull(TimerBufferHandle handle) const
{
    auto buffer = FindBuffer(handle);
    return !buffer || buffer->IsFull();
}

std::int32_t CMidiTimer::GetLastPutTime(TimerBufferHandle handle) const
{
    auto buffer = FindBuffer(handle);
    return buffer ? buffer->GetLastPutTime() : -1;
}

bool CMidiTimer::PutEvent(TimerBufferHandle handle, const TTimerEvent& record)
{
    auto buffer = FindBuffer(handle);
    return buffer && buffer->Put(record);
}

bool CMidiTimer::GetEvent(TimerBufferHandle handle, TTimerEvent& record)
{
    auto buffer = FindBuffer(handle);
    return buffer && buffer->Get(record);
}

void CMidiTimer::SetDirection(TimerBufferHandle handle, int direction)
{
    if (auto buffer = FindBuffer(handle))
        buffer->SetDirection(direction);
}

void CMidiTimer::SetPending(TimerBufferHandle handle, TimerPending which)
{
    auto buffer = FindBuffer(handle);
    if (!buffer)
        return;
    buffer->Arm(which);
    // A message that waited for its flag goes out now rather than at the next period.
    std::lock_guard lock(m_mutex);
    // Only the buffers in use have anything to report. The false keeps the periodic messages out,
    // as arming a flag does not make a period due.
    if (buffer == m_output || buffer == m_input)
        PostPendingLocked(m_clock.NowMicroseconds(), false);
}

// ---- starting and stopping ----

bool CMidiTimer::Prepare(const TTimerStart& start)
{
    // All checks come before the first change, so a refused start leaves the present state and its
    // buffer as they were.
    auto found = m_buffers.find(start.output);
    if (found == m_buffers.end() || (start.kind != 0 && start.kind != 1) || start.startTick < 0)
        return false;
    bool anyPort = false;
    for (int port = 0; port < m_portCount; ++port)
        anyPort = anyPort || (start.portMask >> port & 1u);
    const bool metronome = (start.options & (TimerOption::kMetronomeVoice1 | TimerOption::kMetronomeVoice2)) != 0;
    if (!anyPort || (metronome && (start.beatMs < 1 || start.measureMs < 1)))
        return false;

    // A start over an active timer ends the notes of the earlier one before its buffer and port
    // mask are replaced.
    if (m_state != Clock::Stopped)
        AllNotesOff();
    m_output = found->second;
    if (start.window)
        m_window = start.window;
    m_kind = start.kind;
    m_options = start.options;
    m_playMask = start.portMask;
    m_standingTick = start.startTick;
    m_externalRemainder = 0;
    m_hasTaken = false;
    // A buffer that is filled above half now leads to one request when it drains to half.
    m_requestWaiting = m_output->GetCount() > m_output->GetCapacity() / 2;
    m_output->Arm(TimerPending::Period);
    // The metronome's grid until a time-signature record comes: the lengths in milliseconds at the tempo now.
    const std::int64_t tempo = EffectiveTempo();
    // Converts milliseconds to ticks, rounded to the nearest: with 500 ms, division 120 and tempo
    // 500000 this is (60000000 + 250000) / 500000 = 120 ticks.
    const auto toTicks = [&](int ms) { return (static_cast<std::int64_t>(ms) * 1000 * m_division + tempo / 2) / tempo; };
    // Each length is at least 1 tick, so a very short beat or a zero length with the metronome off
    // does not give an empty grid.
    SetGrid(start.startTick, std::max<std::int64_t>(toTicks(start.beatMs), 1),
            std::max<std::int64_t>(toTicks(start.measureMs), 1));
    // The result is not checked: a port that yields no device does not refuse the start.
    for (int port = 0; port < m_portCount; ++port)
        if (m_playMask >> port & 1u)
            Output(port);
    m_state = Clock::Standing;
    m_nextPeriod = m_clock.NowMicroseconds() + kPeriodMicroseconds;
    return true;
}

int CMidiTimer::SetTimerData(const TTimerStart& start)
{
    std::lock_guard lock(m_mutex);
    return Prepare(start) ? 1 : 0;
}

int CMidiTimer::StartTimer(const TTimerStart& start)
{
    std::lock_guard lock(m_mutex);
    if (!Prepare(start))
        return 0;
    // Kind 0, step recording, stays in the standing state that Prepare left.
    if (start.kind == 1)
        StartClockAt(start.startTick, m_clock.NowMicroseconds());
    return 1;
}

void CMidiTimer::StartClockAt(std::int64_t tick, std::int64_t now)
{
    // With the external option no time anchor is set: the position stays in m_standingTick and
    // moves with the 0xF8 bytes that OnInput receives.
    if (m_options & TimerOption::kExternalTimer) {
        m_state = Clock::External;
        m_standingTick = tick;
        return;
    }
    m_state = Clock::Running;
    Anchor(tick, now);
}

void CMidiTimer::StopTimer()
{
    std::lock_guard lock(m_mutex);
    if (m_state == Clock::Stopped)
        return;
    // Must come before the state changes, because CurrentTick follows the clock only while the
    // state is Running. The position stays readable after the stop.
    m_standingTick = CurrentTick(m_clock.NowMicroseconds());
    EndClick();
    AllNotesOff();
    m_state = Clock::Stopped;
}

void CMidiTimer::EnableSound(std::uint32_t portMask)
{
    std::lock_guard lock(m_mutex);
    // The mask replaces the earlier one, it does not add to it.
    m_playMask = portMask;
    for (int port = 0; port < m_portCount; ++port)
        if (portMask >> port & 1u)
            Output(port);
}

void CMidiTimer::DisableSound()
{
    std::lock_guard lock(m_mutex);
    EndClick();
    AllNotesOff();
    // The clock goes on and records are still taken from the buffer, but PlayRecord sends no
    // channel word while the mask is 0. Commands are still carried out.
    m_playMask = 0;
}

int CMidiTimer::GoToTime(std::int32_t tick, QObject* window, TimerBufferHandle output)
{
    std::lock_guard lock(m_mutex);
    auto found = m_buffers.find(output);
    if (m_state == Clock::Stopped || found == m_buffers.end() || tick < 0)
        return 0;
    m_output = found->second;
    if (window)
        m_window = window;
    const std::int64_t now = m_clock.NowMicroseconds();
    const int direction = m_output->GetDirection();
    TTimerEvent record;
    // Here records before the tick are only marked as taken, not sent. One that lies exactly on
    // the tick stays in the buffer and is played by the next pass of PlayDueLocked.
    if (m_state == Clock::Running || m_state == Clock::External) {
        EndClick();
        AllNotesOff();
        while (m_output->Peek(record) && record.time < tick) {
            m_output->Get(record);
            TakeRecord(record);
        }
        if (m_state == Clock::Running)
            Anchor(tick, now);
        else
            m_standingTick = tick;
        // Searching from one tick earlier keeps a click that falls on the target tick itself.
        m_nextClick = NextClickAfter(tick - 1);
    } else {
        // The sweep includes the target tick. Going from 480 back to 240 with a negative direction
        // plays the records at 480 down to 240, and PlayRecord then uses their reverse words.
        while (m_output->Peek(record) && (direction > 0 ? record.time <= tick : record.time >= tick)) {
            m_output->Get(record);
            PlayRecord(record);
        }
        m_standingTick = tick;
    }
    PostPendingLocked(now, false);
    return 1;
}

// ---- recording and echo ----

void CMidiTimer::OpenInputs(std::uint32_t deviceMask, std::uint32_t& opened)
{
    opened = 0;
    for (int device = 0; device < m_inputCount; ++device) {
        if (!(deviceMask >> device & 1u))
            continue;
        // A device that echo or recording already opened is not opened again but still counts as
        // opened, so both can share it.
        if (!(m_openInputs >> device & 1u)) {
            const bool ok = m_devices.OpenInput(device, [this](int d, const std::uint8_t* bytes, std::size_t count) {
                OnInput(d, bytes, count);
            });
            // A device that fails is left out of the result; the callers decide whether the rest
            // is enough.
            if (!ok)
                continue;
            m_openInputs |= 1u << device;
        }
        opened |= 1u << device;
    }
}

int CMidiTimer::StartRecord(const TRecordStart& record)
{
    std::lock_guard lock(m_mutex);
    auto output = m_buffers.find(record.output);
    auto input = m_buffers.find(record.input);
    if (m_state == Clock::Stopped || output == m_buffers.end() || input == m_buffers.end() ||
        (record.kind != 0 && record.kind != 1) || record.startTick < 0 ||
        (record.endTick >= 0 && record.endTick < record.startTick))
        return 0;
    std::uint32_t opened = 0;
    // Bit 31 is masked off, as device numbers run from 0 to 30.
    OpenInputs(record.deviceMask & ((1u << kMaxInputDevices) - 1), opened);
    // An empty device mask is accepted, so recording can start without any input device.
    if (record.deviceMask != 0 && opened == 0)
        return 0;
    m_output = output->second;
    m_input = input->second;
    if (record.window)
        m_window = record.window;
    m_kind = record.kind;
    m_recordDevices = opened;
    m_recordEnd = record.endTick;
    m_recording = true;
    m_standingTick = record.startTick;
    // With 2 count-in measures of 480 ticks and a start at 960, the count-in ends at tick 1920.
    m_countInEnd = record.startTick + m_countInMeasures * m_measureTicks;
    SetGrid(record.startTick, m_beatTicks, m_measureTicks);
    const std::int64_t now = m_clock.NowMicroseconds();
    if (record.kind == 0)
        m_state = Clock::Standing;
    else if (record.synchro && opened != 0)
        m_state = Clock::WaitingForInput;
    else
        StartClockAt(record.startTick, now);
    m_nextPeriod = now + kPeriodMicroseconds;
    return 1;
}

void CMidiTimer::StopRecord()
{
    std::uint32_t toClose = 0;
    {
        std::lock_guard lock(m_mutex);
        EndClick();
        m_recording = false;
        m_recordDevices = 0;
        // Only a wait for the first input is ended here; a clock that already runs keeps running.
        if (m_state == Clock::WaitingForInput)
            m_state = Clock::Standing;
        // Devices that echo still uses stay open: with devices 0 and 1 open and echo on device 1,
        // only device 0 is closed.
        toClose = m_openInputs & ~(m_echo ? m_echoDevices : 0u);
        m_openInputs &= ~toClose;
    }
    for (int device = 0; device < kMaxInputDevices; ++device)
        if (toClose >> device & 1u)
            m_devices.CloseInput(device);
}

bool CMidiTimer::StartEcho(std::uint32_t inputPortMask, std::uint32_t outputPortMask)
{
    std::lock_guard lock(m_mutex);
    std::uint32_t opened = 0;
    OpenInputs(inputPortMask >> 1, opened);
    std::uint32_t ports = 0;
    for (int port = 0; port < m_portCount; ++port)
        if (outputPortMask >> port & 1u && Output(port))
            ports |= 1u << port;
    if (opened == 0 || ports == 0)
        return false;
    m_echo = true;
    m_echoDevices = opened;
    m_echoPorts = ports;
    return true;
}

bool CMidiTimer::StopEcho()
{
    std::uint32_t toClose = 0;
    {
        std::lock_guard lock(m_mutex);
        m_echo = false;
        // The mirror of StopRecord: devices that a recording still uses stay open.
        toClose = m_openInputs & ~(m_recording ? m_recordDevices : 0u);
        m_openInputs &= ~toClose;
        m_echoDevices = 0;
    }
    for (int device = 0; device < kMaxInputDevices; ++device)
        if (toClose >> device & 1u)
            m_devices.CloseInput(device);
    return true;
}

void CMidiTimer::OnInput(int device, const std::uint8_t* bytes, std::size_t count)
{
    if (device < 0 || device >= kMaxInputDevices || !bytes || count == 0)
        return;
    const std::uint8_t status = bytes[0];
    if (status < 0x80 || status == 0xF0 || status == 0xFE)
        return;  // data without status, system exclusive and active sensing are not taken
    // Missing data bytes read as 0, and bit 7 is cleared so that a data byte cannot pass for a
    // status.
    const std::uint8_t data1 = count > 1 ? bytes[1] & 0x7F : 0;
    const std::uint8_t data2 = count > 2 ? bytes[2] & 0x7F : 0;
    std::lock_guard lock(m_mutex);
    const bool recorded = m_recording && (m_recordDevices >> device & 1u);
    // Echo covers channel messages only and does not depend on recording or on the state of the
    // clock.
    if (status < 0xF0 && m_echo && (m_echoDevices >> device & 1u)) {
        const std::uint8_t message[3] = {status, data1, data2};
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const std::size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
        for (int port = 0; port < kMaxOutputPorts; ++port)
            if (m_echoPorts >> port & 1u)
                SendBytes(port, message, size);
    }
    if (!recorded)
        return;
    const std::int64_t now = m_clock.NowMicroseconds();
    // The first message from a recorded device starts the clock, so that message is itself placed
    // at about the start tick.
    if (m_state == Clock::WaitingForInput)
        StartClockAt(m_standingTick, now);
    if (status == 0xF8) {
        // MIDI clock: 24 pulses per quarter note move an external clock; it is not recorded.
        if (m_state == Clock::External) {
            // The remainder carries the fraction over. With division 100 a pulse adds 4 ticks and
            // leaves 4 of 24 over, so that 24 pulses add up to exactly 100 ticks.
            m_externalRemainder += m_division;
            m_standingTick += m_externalRemainder / 24;
            m_externalRemainder %= 24;
            PlayDueLocked(now);
        }
        return;
    }
    const std::int64_t tick = CurrentTick(now);
    // Later input is dropped, but m_recording stays set until StopRecord or Shutdown.
    if (m_recordEnd >= 0 && tick > m_recordEnd)
        return;
    // Packs status, two data bytes and device from the lowest byte up: 0x90, 60, 100 from device 1
    // gives 0x01643C90.
    PutInputLocked(status | static_cast<std::uint32_t>(data1) << 8 | static_cast<std::uint32_t>(data2) << 16 |
                   static_cast<std::uint32_t>(device) << 24);
}

void CMidiTimer::PutInputLocked(std::uint32_t word)
{
    if (!m_input)
        return;
    TTimerEvent record;
    // The position is 64 bits wide and a record's time 32, so it is clamped instead of wrapping.
    record.time = static_cast<std::int32_t>(std::clamp<std::int64_t>(CurrentTick(m_clock.NowMicroseconds()), 0,
                                                                     std::numeric_limits<std::int32_t>::max()));
    record.word = word;
    m_input->Put(record);  // a full input buffer drops the message
    if (m_input->TakeArmed(TimerPending::InputEvent))
        PostLocked(kTimerInputEvent, 0, 0);
}

// ---- the clock ----

std::int64_t CMidiTimer::EffectiveTempo() const
{
    // A larger numerator shortens the quarter note: tempo 500000 at 200/100 becomes 250000, twice
    // as fast. The product is taken in 64 bits, and the minimum of 1 protects the divisions by
    // this value.
    const std::int64_t tempo = static_cast<std::int64_t>(m_tempo) * m_factorDenominator / m_factorNumerator;
    return std::max<std::int64_t>(tempo, 1);
}

// Counts from the anchor every time, so rounding does not build up over calls. With division 120
// and tempo 500000, 1000000 microseconds after the anchor is 240 ticks. A change of tempo or
// division needs a new anchor, otherwise the time already passed would be counted at the new
// speed.
std::int64_t CMidiTimer::TickAt(std::int64_t microseconds) const
{
    const std::int64_t elapsed = microseconds - m_anchorMicroseconds;
    return m_anchorTick + elapsed * m_division / EffectiveTempo();
}

std::int64_t CMidiTimer::MicrosecondsAt(std::int64_t tick) const
{
    const std::int64_t ticks = tick - m_anchorTick;
    const std::int64_t tempo = EffectiveTempo();
    // Rounds up so that TickAt of the result has reached the tick. One tick at tempo 500000 and
    // division 120 lasts 4166.67 microseconds: 4167 gives tick 1, 4166 would still give 0.
    return m_anchorMicroseconds + (ticks * tempo + m_division - 1) / m_division;
}

void CMidiTimer::Anchor(std::int64_t tick, std::int64_t microseconds)
{
    m_anchorTick = tick;
    m_anchorMicroseconds = microseconds;
}

std::int64_t CMidiTimer::CurrentTick(std::int64_t now) const
{
    // In every state but Running the position is the stored one, which includes the external
    // clock.
    return m_state == Clock::Running ? TickAt(now) : m_standingTick;
}

std::int32_t CMidiTimer::GetPosition() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(CurrentTick(m_clock.NowMicroseconds()), 0,
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool CMidiTimer::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_state == Clock::Running || m_state == Clock::External;
}

bool CMidiTimer::IsRecording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

std::uint32_t CMidiTimer::GetOptionFlags() const
{
    std::lock_guard lock(m_mutex);
    return m_options;
}

void CMidiTimer::Process()
{
    std::lock_guard lock(m_mutex);
    if (m_state == Clock::Stopped)
        return;
    const std::int64_t now = m_clock.NowMicroseconds();
    if (m_state == Clock::Running || m_state == Clock::External)
        PlayDueLocked(now);
    const bool periodDue = now >= m_nextPeriod;
    // Normally adds one period to the planned time, so a late call causes no drift. After a long
    // stall it jumps ahead: planned for 20000 and called at 100000, the next is 80001 and not
    // 40000, so missed periods are not all made up.
    if (periodDue)
        m_nextPeriod = std::max(m_nextPeriod + kPeriodMicroseconds, now - kPeriodMicroseconds + 1);
    PostPendingLocked(now, periodDue);
}

void CMidiTimer::PlayDueLocked(std::int64_t now)
{
    // Records and metronome clicks in time order; a tempo record or a jump moves the clock, so the tick of
    // the present is computed anew after each.
    for (;;) {
        const std::int64_t tick = CurrentTick(now);
        TTimerEvent record;
        const bool recordDue = m_output && m_output->Peek(record) && record.time <= tick;
        const bool metronome = MetronomeActive();
        const bool clickOffDue = m_clickOffTick >= 0 && m_clickOffTick <= tick;
        const bool clickDue = metronome && m_nextClick >= 0 && m_nextClick <= tick;
        // The largest value stands for nothing due and ends the loop below.
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        if (recordDue)
            first = record.time;
        if (clickOffDue)
            first = std::min(first, m_clickOffTick);
        if (clickDue)
            first = std::min(first, m_nextClick);
        if (first == std::numeric_limits<std::int64_t>::max())
            break;
        // At equal ticks the old click ends first, then the new click sounds, then the record is
        // played.
        if (clickOffDue && m_clickOffTick == first) {
            EndClick();
        } else if (clickDue && m_nextClick == first) {
            Click(m_nextClick);
            m_nextClick = NextClickAfter(m_nextClick);
        } else {
            // Peek left the record in the buffer; it is removed only now that its turn has come.
            m_output->Get(record);
            PlayRecord(record);
        }
    }
    // Asks once each time the level falls from above half to half or less: with capacity 1000, 501
    // records set the flag and 500 post the request.
    if (m_output && m_output->GetCount() > m_output->GetCapacity() / 2)
        m_requestWaiting = true;
    else if (m_output && m_requestWaiting) {
        m_requestWaiting = false;
        PostLocked(kTimerBufferRequest, 0, 0);
    }
}

void CMidiTimer::TakeRecord(const TTimerEvent& record)
{
    // Reference 0 means there is nothing to report. Only the latest reference is kept, so several
    // records taken between two messages are reported as one.
    if (record.reference == 0)
        return;
    m_hasTaken = true;
    m_takenReference = record.reference;
    m_takenTick = record.time;
}

void CMidiTimer::PlayRecord(const TTimerEvent& record)
{
    TakeRecord(record);
    const std::uint32_t word = m_output && m_output->GetDirection() < 0 ? record.reverse : record.word;
    if (word == 0)
        return;  // a start record or a marker: only reported
    if (IsChannelWord(word)) {
        // The top byte of a channel word is its port.
        const int port = static_cast<int>(word >> 24);
        if (m_playMask >> port & 1u)
            SendChannel(port, word, true);
    } else {
        // Commands get the record's own tick, not the present one, since Process may run somewhat
        // after the record was due.
        Command(word, 0, true, record.time);
    }
}

void CMidiTimer::PostLocked(int id, std::uintptr_t wParam, std::intptr_t lParam)
{
    PostTimerMessage(m_window.data(), id, wParam, lParam);
}

void CMidiTimer::PostPendingLocked(std::int64_t now, bool periodDue)
{
    // TakeArmed stands last so that the flag is asked for only when there is something to report;
    // the same holds for the input and period messages below.
    if (m_hasTaken && m_output && m_output->TakeArmed(TimerPending::TakenEvent)) {
        m_hasTaken = false;
        PostLocked(kTimerTakenEvent, static_cast<std::uintptr_t>(m_takenTick),
                   static_cast<std::intptr_t>(m_takenReference));
    }
    // Catches input that came while the flag was not armed, so it is announced once the program
    // arms it again.
    if (m_input && m_input->GetCount() > 0 && m_input->TakeArmed(TimerPending::InputEvent))
        PostLocked(kTimerInputEvent, 0, 0);
    if (!periodDue || !m_output)
        return;
    if ((m_state == Clock::Running || m_state == Clock::External) && m_output->TakeArmed(TimerPending::Period))
        PostLocked(kTimerPeriod, 0, static_cast<std::intptr_t>(CurrentTick(now)));
    // The program may have had nothing to put at the last request: it is asked again every period while the
    // buffer is at most half full, so that it notices the end of the material.
    if (m_state != Clock::Standing && m_output->GetCount() <= m_output->GetCapacity() / 2)
        PostLocked(kTimerBufferRequest, 0, 0);
}
