/*
 * Keeps the table of output ports with their channel records and ties instruments to channels.
 * Searches walk the ports in use channel by channel; registration writes port and channel into the
 * instrument, copies its settings into the channel record and sends the setup. Two maps have to
 * agree: m_registered counts the references to an instrument, and m_owners lists who sits on a
 * channel, which several instruments may share. A changed channel setting goes to the record
 * first, is pulled from there into the owners, and the console is told last.
 */
#include "playback/engine/MidiPortManager.h"

#include <algorithm>
#include <memory>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "playback/engine/MidiDeviceChoice.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"

namespace {

CMidiPortManager::ConsoleNotifier g_notifier = nullptr;
std::unique_ptr<CMidiPortManager>& Instance()
{
    static std::unique_ptr<CMidiPortManager> manager;
    return manager;
}

}  // namespace

// The masks are read against lists from the same builders as the tables, so bit n of the output
// mask belongs to entry n of m_ports.
CMidiPortManager::CMidiPortManager()
    : CMidiPortManager(BuildMidiOutDeviceList(), ReadMidiOutputDeviceMask(), BuildMidiInDeviceList(),
                       ReadMidiInputDeviceMask())
{
}

CMidiPortManager::CMidiPortManager(std::vector<CMidiPortRecord> outputs, std::uint32_t outputMask,
                                   std::vector<CMidiInDeviceRecord> inputs, std::uint32_t inputMask)
    : m_ports(std::move(outputs)), m_outputMask(outputMask ? outputMask : 1), m_inputs(std::move(inputs)),
      m_inputMask(inputMask)
{
    // Port 0 has to exist even for an empty list, because a failed search hands back port 0,
    // channel 0 and AddReference registers there.
    if (m_ports.empty())
        m_ports.resize(1);
}

CMidiPortManager::~CMidiPortManager() = default;

void CMidiPortManager::SetConsoleNotifier(ConsoleNotifier notifier)
{
    g_notifier = notifier;
}

void CMidiPortManager::Notify(int code, CMidiInstrument* instrument)
{
    if (g_notifier)
        g_notifier(code, instrument);
}

void CMidiPortManager::NotifyConsole(int code, CMidiInstrument* instrument)
{
    Notify(code, instrument);
}

int CMidiPortManager::FirstOutputPortIndex() const
{
    for (int port = 0; port < 32; ++port)
        if (m_outputMask >> port & 1u)
            return port;
    return -1;
}

bool CMidiPortManager::IsPortInUse(int port) const
{
    // The test against 32 comes before the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    return port >= 0 && port < static_cast<int>(m_ports.size()) && port < 32 && (m_outputMask >> port & 1u);
}

void CMidiPortManager::ResendPortVolumes() const
{
    for (int port = 0; port < static_cast<int>(m_ports.size()); ++port)
        if (IsPortInUse(port))
            m_ports[static_cast<std::size_t>(port)].SendVolumes(port);
}

TMidiChannelRecord* CMidiPortManager::ChannelRecord(int port, int channel)
{
    if (port < 0 || port >= static_cast<int>(m_ports.size()) || channel < 0 || channel > 15)
        return nullptr;
    return &m_ports[static_cast<std::size_t>(port)].channels[static_cast<std::size_t>(channel)];
}

bool CMidiPortManager::IsKind(const ChannelKey& key, ChannelKind kind) const
{
    const bool percussion = m_ports[static_cast<std::size_t>(key.first)].IsPercussionChannel(key.second);
    return percussion == (kind == ChannelKind::Percussion);
}

// ---- channel searches ----

bool CMidiPortManager::FindFirstChannel(ChannelKind kind, int& port, int& channel) const
{
    port = 0;
    // Channel -1 makes NextChannel begin at channel 0 of port 0.
    channel = -1;
    return NextChannel(port, channel, kind);
}

bool CMidiPortManager::FindFirstPercussionChannel(int& port, int& channel) const
{
    return FindFirstChannel(ChannelKind::Percussion, port, channel);
}

bool CMidiPortManager::NextChannel(int& port, int& channel, ChannelKind kind) const
{
    int p = port;
    int c = channel + 1;
    // Only the first port starts at channel + 1; each later one starts at 0. From port 0, channel
    // 15 the inner loop has nothing left, and the search goes on at port 1, channel 0.
    for (; p < static_cast<int>(m_ports.size()); ++p, c = 0) {
        if (!IsPortInUse(p))
            continue;
        for (; c < 16; ++c) {
            if (IsKind({p, static_cast<unsigned char>(c)}, kind)) {
                port = p;
                channel = c;
                return true;
            }
        }
    }
    port = 0;
    channel = 0;
    return false;
}

bool CMidiPortManager::NextFreeChannel(int& port, int& channel, ChannelKind kind, const TakenMap& taken) const
{
    // Asks the caller's map and not the channel records, so a channel can be occupied here while
    // its record is still free.
    while (NextChannel(port, channel, kind))
        if (!taken.count({port, static_cast<unsigned char>(channel)}))
            return true;
    return false;
}

bool CMidiPortManager::FirstFreeChannel(ChannelKind kind, const TakenMap& taken, int& port, int& channel) const
{
    if (!FindFirstChannel(kind, port, channel))
        return false;
    if (!taken.count({port, static_cast<unsigned char>(channel)}))
        return true;
    return NextFreeChannel(port, channel, kind, taken);
}

bool CMidiPortManager::FindFreeChannel(ChannelKind kind, int& port, int& channel) const
{
    for (bool more = FindFirstChannel(kind, port, channel); more; more = NextChannel(port, channel, kind)) {
        const auto& record = m_ports[static_cast<std::size_t>(port)].channels[static_cast<std::size_t>(channel)];
        if (record.program == TMidiChannelRecord::kFree)
            return true;
    }
    return false;
}

void CMidiPortManager::CountChannels(int& ordinary, int& percussion) const
{
    ordinary = 0;
    percussion = 0;
    for (int p = 0; p < static_cast<int>(m_ports.size()); ++p) {
        if (!IsPortInUse(p))
            continue;
        for (int c = 0; c < 16; ++c)
            ++(m_ports[static_cast<std::size_t>(p)].IsPercussionChannel(c) ? percussion : ordinary);
    }
}

// ---- registration ----

void CMidiPortManager::RemoveOwner(CMidiInstrument* instrument)
{
    // Stops at the first hit: an instrument has one entry at most, since Register and
    // AssignChannel remove the old one before adding another.
    for (auto it = m_owners.begin(); it != m_owners.end(); ++it) {
        if (it->second == instrument) {
            m_owners.erase(it);
            return;
        }
    }
}

// Must run after the leaving owner's entry is gone, or the channel still counts as owned. While
// another instrument shares the channel, its record stays as it is.
void CMidiPortManager::FreeIfUnowned(int port, int channel)
{
    if (m_owners.count({port, static_cast<unsigned char>(channel)}) == 0)
        if (TMidiChannelRecord* record = ChannelRecord(port, channel))
            record->program = TMidiChannelRecord::kFree;
}

bool CMidiPortManager::Register(int port, int channel, CMidiInstrument* instrument)
{
    TMidiChannelRecord* record = ChannelRecord(port, channel);
    if (!record)
        return false;
    if (!instrument) {
        record->program = TMidiChannelRecord::kFree;
        return true;
    }
    if (IsRegistered(instrument))
        RemoveOwner(instrument);
    // Port and channel go into the instrument because Release later reads them back to find the
    // record to free.
    instrument->SetPort(port);
    instrument->SetChannel(channel);
    record->program = static_cast<std::uint8_t>(std::clamp(instrument->GetCurrentProgram(), 0, 127));
    record->transposition = static_cast<std::int8_t>(std::clamp(instrument->GetTransposition(), -127, 127));
    record->pan = instrument->GetPan();
    record->volume = instrument->GetChannelVolume();
    instrument->SendChannelSetup();
    // The count starts over at 1, also for an instrument that was registered before.
    m_registered[instrument] = 1;
    m_owners.emplace(ChannelKey{port, static_cast<unsigned char>(channel)}, instrument);
    return true;
}

bool CMidiPortManager::RegisterAll(CMidi& midi)
{
    CMidiInstrumentList& list = midi.GetInstrumentList();
    list.RefreshAssignments();
    bool ok = true;
    for (int i = 0; i < list.GetCount(); ++i) {
        CMidiInstrument* instrument = list.GetAt(i);
        // Register stands left of the && so that it still runs after an earlier failure.
        // Instruments already registered are passed over, which keeps their counts.
        if (instrument->GetEventUses() > 0 && !IsRegistered(instrument))
            ok = Register(instrument->GetPort(), instrument->GetChannel(), instrument) && ok;
    }
    return ok;
}

bool CMidiPortManager::AddReference(CMidiInstrument* instrument)
{
    if (!instrument)
        return false;
    auto found = m_registered.find(instrument);
    if (found != m_registered.end()) {
        ++found->second;
        return true;
    }
    // A locked instrument is registered on its own port and channel, even when others already own
    // that channel.
    if (instrument->IsLocked())
        return Register(instrument->GetPort(), instrument->GetChannel(), instrument);
    int port = 0;
    int channel = 0;
    // When no channel of the kind is free, both values come back as 0 and the instrument is
    // registered on port 0, channel 0, shared or not.
    FindFreeChannel(instrument->IsPercussion() ? ChannelKind::Percussion : ChannelKind::Ordinary, port, channel);
    return Register(port, channel, instrument);
}

void CMidiPortManager::Release(CMidiInstrument* instrument)
{
    auto found = m_registered.find(instrument);
    if (found == m_registered.end())
        return;
    // A count of 2 drops to 1 and the channel stays assigned; only the last reference gives it up.
    if (--found->second > 0)
        return;
    m_registered.erase(found);
    RemoveOwner(instrument);
    FreeIfUnowned(instrument->GetPort(), instrument->GetChannel());
}

void CMidiPortManager::ReleaseAll(CMidi& midi)
{
    CMidiInstrumentList& list = midi.GetInstrumentList();
    // Each instrument loses one reference here, so one that is held twice stays registered.
    for (int i = 0; i < list.GetCount(); ++i)
        Release(list.GetAt(i));
}

void CMidiPortManager::ForgetAll(CMidi& midi)
{
    CMidiInstrumentList& list = midi.GetInstrumentList();
    for (int i = 0; i < list.GetCount(); ++i) {
        CMidiInstrument* instrument = list.GetAt(i);
        if (m_registered.erase(instrument) == 0)
            continue;
        std::erase_if(m_owners, [instrument](const auto& owner) { return owner.second == instrument; });
        FreeIfUnowned(instrument->GetPort(), instrument->GetChannel());
    }
}

bool CMidiPortManager::IsRegistered(const CMidiInstrument* instrument) const
{
    return m_registered.count(const_cast<CMidiInstrument*>(instrument)) != 0;
}

int CMidiPortManager::GetReferenceCount(const CMidiInstrument* instrument) const
{
    auto found = m_registered.find(const_cast<CMidiInstrument*>(instrument));
    return found == m_registered.end() ? 0 : found->second;
}

std::vector<CMidiInstrument*> CMidiPortManager::GetChannelOwners(int port, int channel) const
{
    std::vector<CMidiInstrument*> owners;
    auto range = m_owners.equal_range({port, static_cast<unsigned char>(channel)});
    for (auto it = range.first; it != range.second; ++it)
        owners.push_back(it->second);
    return owners;
}

void CMidiPortManager::PullChannelState(int port, int channel)
{
    const TMidiChannelRecord* record = ChannelRecord(port, channel);
    if (!record)
        return;
    // Every owner takes the same values, so instruments that share a channel do not drift apart.
    for (CMidiInstrument* owner : GetChannelOwners(port, channel)) {
        owner->SetChasedProgram(record->program);
        owner->TakePan(record->pan);
        owner->TakeChannelVolume(record->volume);
        // Untransposed is what following the staff voice gives; the instrument then follows it again.
        owner->SetTransposition(record->transposition == 0 ? CMidiInstrument::kFollowTransposition
                                                           : record->transposition);
    }
}

void CMidiPortManager::SetChannelPan(int pan, CMidiInstrument* instrument)
{
    if (IsRegistered(instrument)) {
        // The record is used without a null test, relying on registration having placed the
        // instrument inside the table. A pan of 200 is stored as 127 and then pulled into each
        // owner.
        ChannelRecord(instrument->GetPort(), instrument->GetChannel())->pan = std::clamp(pan, 0, 127);
        PullChannelState(instrument->GetPort(), instrument->GetChannel());
    }
    Notify(kNotifyPan, instrument);
}

void CMidiPortManager::SetChannelVolume(int volume, CMidiInstrument* instrument)
{
    if (IsRegistered(instrument)) {
        ChannelRecord(instrument->GetPort(), instrument->GetChannel())->volume = std::clamp(volume, 0, 127);
        PullChannelState(instrument->GetPort(), instrument->GetChannel());
    }
    Notify(kNotifyVolume, instrument);
}

void CMidiPortManager::SetChannelTransposition(int semitones, CMidiInstrument* instrument)
{
    if (IsRegistered(instrument)) {
        ChannelRecord(instrument->GetPort(), instrument->GetChannel())->transposition =
            static_cast<std::int8_t>(std::clamp(semitones, -127, 127));
        PullChannelState(instrument->GetPort(), instrument->GetChannel());
    }
    Notify(kNotifyTransposition, instrument);
}

void CMidiPortManager::SetChannelProgram(int program, CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    if (IsRegistered(instrument)) {
        ChannelRecord(instrument->GetPort(), instrument->GetChannel())->program =
            static_cast<std::uint8_t>(std::clamp(program, 0, 127));
        PullChannelState(instrument->GetPort(), instrument->GetChannel());
    } else if (CMidi* midi = instrument->GetMidi()) {
        // An unregistered instrument has no record to write to, so channels are allocated for the
        // whole model instead.
        AllocateChannels(*midi);
    }
    Notify(kNotifyProgram, instrument);
}

bool CMidiPortManager::AssignChannel(CMidiInstrument* instrument, int port, int channel)
{
    if (!instrument || port < 0 || port >= static_cast<int>(m_ports.size()) || channel < 0 || channel > 15)
        return false;
    const bool registered = IsRegistered(instrument);
    if (registered) {
        const int oldPort = instrument->GetPort();
        const int oldChannel = instrument->GetChannel();
        if (oldPort != port || oldChannel != channel) {
            const std::uint32_t from = static_cast<std::uint32_t>(oldPort * 16 + oldChannel) & 0xFFF;
            const std::uint32_t to = static_cast<std::uint32_t>(port * 16 + channel) & 0xFFF;
            // Both places travel in one word, 12 bits each. Moving from port 1, channel 3 to port
            // 2, channel 0 gives from = 19 and to = 32, so the value is 19 << 12 | 32 = 77856.
            MidiMessage(MakeTimerWord(TimerCommand::kMoveChannel, from << 12 | to), 0);
            // Runs while the instrument still holds its old port and channel, which are replaced
            // only further down.
            instrument->SendAllNotesOff();
            RemoveOwner(instrument);
            FreeIfUnowned(oldPort, oldChannel);
            m_owners.emplace(ChannelKey{port, static_cast<unsigned char>(channel)}, instrument);
            ChannelRecord(port, channel)->program =
                static_cast<std::uint8_t>(std::clamp(instrument->GetCurrentProgram(), 0, 127));
        }
    }
    // Percussion follows the target channel, whatever the instrument was before. An unregistered
    // instrument is changed in the same way, but no setup is sent for it.
    instrument->SetPercussion(m_ports[static_cast<std::size_t>(port)].IsPercussionChannel(channel));
    instrument->SetPort(port);
    instrument->SetChannel(channel);
    if (registered)
        instrument->SendChannelSetup();
    return true;
}

CMidiPortManager* GetMidiPortManager()
{
    // After DeleteMidiPortManager this builds a new manager, with device lists and masks read
    // afresh and no registrations.
    if (!Instance())
        Instance() = std::make_unique<CMidiPortManager>();
    return Instance().get();
}

CMidiPortManager* FindMidiPortManager()
{
    return Instance().get();
}

// Pointers handed out earlier are invalid after this, so callers have to fetch the manager again.
void DeleteMidiPortManager()
{
    Instance().reset();
}
