// The allocation of output channels to the instruments of a MIDI model: enough channels give every instrument
// with events its own (pass A); a few short give the instruments without notes one shared channel (pass B);
// too few group the ordinary instruments by staff or program (pass C) and put every percussion instrument on
// one channel (pass D). Locked instruments keep their channels throughout.
#include <algorithm>
#include <utility>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "playback/engine/MidiPortManager.h"
#include "score/Staff.h"

namespace {

using Kind = CMidiPortManager::ChannelKind;

Kind KindOf(const CMidiInstrument& instrument)
{
    return instrument.IsPercussion() ? Kind::Percussion : Kind::Ordinary;
}

// Instruments without events are skipped by every pass, so they keep the port and channel they had
// and use up no channel.
bool HasEvents(const CMidiInstrument& instrument)
{
    return instrument.GetEventUses() > 0;
}

bool HasNotes(const CMidiInstrument& instrument)
{
    return instrument.GetNoteUses() > 0;
}

std::vector<CMidiInstrument*> Instruments(CMidi& midi)
{
    std::vector<CMidiInstrument*> all;
    CMidiInstrumentList& list = midi.GetInstrumentList();
    for (int i = 0; i < list.GetCount(); ++i)
        all.push_back(list.GetAt(i));
    return all;
}

void Assign(CMidiInstrument& instrument, int port, int channel)
{
    instrument.SetPort(port);
    instrument.SetChannel(channel);
}

bool HasScore(CMidi& midi)
{
    for (CMidiInstrument* instrument : Instruments(midi))
        if (instrument->GetStaff())
            return true;
    return false;
}

// The grouping keys of pass C, in the order they are tried.
using GroupKey = std::pair<int, int>;

// Instruments with equal keys share a channel. Staff index 2, program 40 and transposition -2 give
// {2, 40}, {2, 0}, {40, -2} and {40, 0} under rules 1 to 4. Without a staff, the negated program
// stands in for the staff index, so rules 1 and 2 group such instruments by program.
GroupKey KeyOf(const CMidiInstrument& instrument, int rule)
{
    const int program = instrument.GetCurrentProgram();
    const CStaff* staff = instrument.GetStaff();
    const int staffIndex = staff ? staff->GetNonOssiaIndex() : -program;
    switch (rule) {
    case 1:
        return {staffIndex, program};
    case 2:
        return {staffIndex, 0};
    case 3:
        return {program, instrument.GetTransposition()};
    default:
        return {program, 0};
    }
}

}  // namespace

// Maps the channels held by locked instruments of one kind, so that the passes hand out others. It
// must run before them, as it may also move a locked instrument whose port is not in use or whose
// channel is out of range. When two locked instruments hold the same channel, the map keeps the
// first, so it can have fewer entries than there are locked instruments.
CMidiPortManager::TakenMap CMidiPortManager::CollectLocked(CMidi& midi, ChannelKind kind)
{
    TakenMap taken;
    const int lowest = FirstOutputPortIndex();
    for (CMidiInstrument* instrument : Instruments(midi)) {
        if (!HasEvents(*instrument) || !instrument->IsLocked() || KindOf(*instrument) != kind)
            continue;
        int port = instrument->GetPort();
        if (!IsPortInUse(port))
            port = std::max(lowest, 0);
        int channel = instrument->GetChannel();
        // Above 15 is no MIDI channel: the first one on the port whose percussion setting matches
        // the instrument is taken, else 9 for percussion and 0 for the rest.
        if (channel > 15) {
            channel = instrument->IsPercussion() ? 9 : 0;
            for (int c = 0; c < 16; ++c) {
                if (m_ports[static_cast<std::size_t>(port)].IsPercussionChannel(c) == instrument->IsPercussion()) {
                    channel = c;
                    break;
                }
            }
        }
        Assign(*instrument, port, channel);
        taken.emplace(ChannelKey{port, static_cast<unsigned char>(channel)}, instrument);
    }
    return taken;
}

// Hands out free channels in list order, one per instrument. On success port and channel name the
// next free channel, which PassB uses as the shared one, or port is -1 when none remains. A false
// result can leave earlier instruments already reassigned.
bool CMidiPortManager::PassA(CMidi& midi, ChannelKind kind, bool notesOnly, const TakenMap& taken, int& port,
                             int& channel)
{
    if (!FirstFreeChannel(kind, taken, port, channel))
        return false;
    bool more = true;
    for (CMidiInstrument* instrument : Instruments(midi)) {
        if (instrument->IsLocked() || KindOf(*instrument) != kind || !HasEvents(*instrument) ||
            (notesOnly && !HasNotes(*instrument)))
            continue;
        // Running out counts as failure only when another instrument still needs a channel: three
        // instruments on three free channels succeed, a fourth fails.
        if (!more)
            return false;
        Assign(*instrument, port, channel);
        more = NextFreeChannel(port, channel, kind, taken);
    }
    if (!more)
        port = -1;  // nothing is left after the last one
    return true;
}

bool CMidiPortManager::PassB(CMidi& midi, ChannelKind kind, const TakenMap& taken)
{
    int port = 0;
    int channel = 0;
    // Instruments with notes are served first, so the channel left in port and channel is the one
    // the others will share.
    if (!PassA(midi, kind, true, taken, port, channel))
        return false;
    bool assignedAny = false;
    for (CMidiInstrument* instrument : Instruments(midi)) {
        if (instrument->IsLocked() || KindOf(*instrument) != kind || !HasEvents(*instrument) || HasNotes(*instrument))
            continue;
        if (port < 0)
            return false;
        Assign(*instrument, port, channel);
        assignedAny = true;
    }
    return port >= 0 || !assignedAny;
}

bool CMidiPortManager::PassC(CMidi& midi, const TakenMap& taken)
{
    int ordinary = 0;
    int percussion = 0;
    CountChannels(ordinary, percussion);
    int available = ordinary;
    std::vector<CMidiInstrument*> withNotes;
    std::vector<CMidiInstrument*> withoutNotes;
    for (CMidiInstrument* instrument : Instruments(midi)) {
        if (KindOf(*instrument) != Kind::Ordinary || !HasEvents(*instrument))
            continue;
        // Locked instruments keep their channels and take no part in the grouping, but each one
        // lowers the number of groups that can fit.
        if (instrument->IsLocked()) {
            --available;
            continue;
        }
        (HasNotes(*instrument) ? withNotes : withoutNotes).push_back(instrument);
    }
    // The staff rules 1 and 2 make sense only when some instrument has a staff; otherwise grouping
    // starts with program and transposition.
    const int firstRule = HasScore(midi) ? 1 : 3;
    int rule = firstRule;
    // Takes the first rule whose number of distinct keys fits. With 15 channels available, 18
    // staff and program pairs are too many, but if they lie on 8 staves, rule 2 gives 8 keys and
    // is chosen.
    for (; rule <= 4; ++rule) {
        std::vector<GroupKey> keys;
        for (CMidiInstrument* instrument : withNotes)
            keys.push_back(KeyOf(*instrument, rule));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        if (static_cast<int>(keys.size()) <= available)
            break;
    }
    if (rule > 4)
        return false;
    // Sorting brings equal keys together, so the loop below needs to compare neighbours only;
    // within a group the list order stays.
    std::stable_sort(withNotes.begin(), withNotes.end(), [rule](const CMidiInstrument* a, const CMidiInstrument* b) {
        return KeyOf(*a, rule) < KeyOf(*b, rule);
    });
    int port = 0;
    int channel = 0;
    if (!FirstFreeChannel(Kind::Ordinary, taken, port, channel))
        return false;
    bool haveChannel = true;
    for (std::size_t i = 0; i < withNotes.size(); ++i) {
        // Moves on only where the key changes, so a whole group lands on one channel.
        if (i > 0 && KeyOf(*withNotes[i], rule) != KeyOf(*withNotes[i - 1], rule))
            haveChannel = NextFreeChannel(port, channel, Kind::Ordinary, taken);
        if (!haveChannel)
            return false;
        Assign(*withNotes[i], port, channel);
    }
    if (withoutNotes.empty())
        return true;
    // The instruments without notes need a channel beyond the last group's; when there are no
    // groups, the first free channel is still unused and serves them directly.
    if (!withNotes.empty() && !NextFreeChannel(port, channel, Kind::Ordinary, taken))
        return false;
    for (CMidiInstrument* instrument : withoutNotes)
        Assign(*instrument, port, channel);
    return true;
}

bool CMidiPortManager::PassD(CMidi& midi, const TakenMap& taken)
{
    int port = 0;
    int channel = 0;
    // Locked percussion decides the shared channel: with locks on port 0 channel 9 and port 1
    // channel 9, the others join port 0. Sharing a locked channel is intended here, unlike in the
    // other passes, which avoid the taken ones.
    if (!taken.empty()) {
        port = taken.begin()->first.first;  // the map is ordered by port, then channel
        channel = taken.begin()->first.second;
    } else if (!FindFirstChannel(Kind::Percussion, port, channel)) {
        return false;
    }
    for (CMidiInstrument* instrument : Instruments(midi))
        if (!instrument->IsLocked() && KindOf(*instrument) == Kind::Percussion && HasEvents(*instrument))
            Assign(*instrument, port, channel);
    return true;
}

bool CMidiPortManager::AllocateChannels(CMidi& midi)
{
    int ordinaryChannels = 0;
    int percussionChannels = 0;
    CountChannels(ordinaryChannels, percussionChannels);
    bool ok = true;
    // Each kind is allocated from its own channels, and a failure in one does not keep the other
    // from being allocated; the result is true only when both succeed.
    for (Kind kind : {Kind::Ordinary, Kind::Percussion}) {
        int withEvents = 0;
        int withNotes = 0;
        for (CMidiInstrument* instrument : Instruments(midi)) {
            if (KindOf(*instrument) != kind)
                continue;
            withEvents += HasEvents(*instrument) ? 1 : 0;
            withNotes += HasNotes(*instrument) ? 1 : 0;
        }
        // The channels pass B needs: 12 instruments with events, 9 of them with notes, need 9 + 1
        // = 10.
        const int shared = withEvents > withNotes ? withNotes + 1 : withNotes;
        const int channels = kind == Kind::Ordinary ? ordinaryChannels : percussionChannels;
        const TakenMap taken = CollectLocked(midi, kind);
        int port = 0;
        int channel = 0;
        bool passOk = false;
        // PassA fails when no channel is free, even if nobody needs one. Comparing with the taken
        // channels accepts that case: all instruments with events are locked on channels of their
        // own, or there are none (0 equals 0).
        if (withEvents <= channels)
            passOk = PassA(midi, kind, false, taken, port, channel) || withEvents == static_cast<int>(taken.size());
        else if (shared <= channels)
            passOk = PassB(midi, kind, taken);
        else
            passOk = kind == Kind::Ordinary ? PassC(midi, taken) : PassD(midi, taken);
        ok = ok && passOk;
    }
    return ok;
}
