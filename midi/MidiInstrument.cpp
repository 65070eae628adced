/*
 * Keeps the channel records and the list that owns them. A record reaches its model and the solo
 * state through its list, and solo and mute apply to every record on the same port and channel,
 * not to one record alone. Use counts raise a changed flag when they leave or reach zero; the list
 * consumes those flags in RefreshAssignments, which re-sorts the records, and a lookup by channel
 * runs that first.
 */
#include "midi/MidiInstrument.h"

#include <algorithm>

#include "core/instruments/InstrumentTemplateTable.h"
#include "midi/Midi.h"
#include "platform/Strings.h"
#include "core/SettingsOwners.h"
#include "score/Staff.h"
#include "score/ModelDocument.h"
#include "score/Score.h"

namespace {
constexpr unsigned kPercussionName = 63037;
}

CMidiInstrument::CMidiInstrument() = default;

CMidiInstrument::CMidiInstrument(std::int32_t id, CMidiInstrumentList* list) : CMidiObject(id), m_list(list) {}

// The list holds its solo record as a plain pointer, so it is cleared here before it can dangle.
// The list must therefore still exist when its records die.
CMidiInstrument::~CMidiInstrument()
{
    if (m_list && m_list->GetSolo() == this)
        m_list->SetSolo(nullptr);
}

CMidi* CMidiInstrument::GetMidi() const
{
    return m_list ? m_list->GetMidi() : nullptr;
}

// Clamps to the MIDI range, so 200 becomes 127, and marks the pan as set; TakePan stores the same
// value but leaves the mark alone.
void CMidiInstrument::SetPan(int value)
{
    m_pan = std::clamp(value, 0, 127);
    m_panSet = 1;
}

void CMidiInstrument::SetChannelVolume(int value)
{
    m_volume = std::clamp(value, 0, 127);
    m_volumeSet = 1;
}

void CMidiInstrument::TakePan(int value)
{
    m_pan = std::clamp(value, 0, 127);
}

void CMidiInstrument::TakeChannelVolume(int value)
{
    m_volume = std::clamp(value, 0, 127);
}

bool CMidiInstrument::IsSameChannel(const CMidiInstrument* other) const
{
    return !other || (other->m_channel == m_channel && other->m_port == m_port);
}

// Within a list, every record sharing port and channel with the soloed one counts as solo. The own
// flag matters only while there is no list.
bool CMidiInstrument::IsSolo() const
{
    if (!m_list)
        return m_ownSolo != 0;
    const CMidiInstrument* solo = m_list ? m_list->GetSolo() : nullptr;
    return solo && solo->IsSameChannel(this);
}

// Switching solo off also works from a record that merely shares the channel of the soloed one,
// since IsSolo compares channels.
void CMidiInstrument::SetSolo(bool solo)
{
    if (!m_list) {
        m_ownSolo = solo ? 1 : 0;
        return;
    }
    if (solo)
        m_list->SetSolo(this);
    else if (IsSolo())
        m_list->SetSolo(nullptr);
}

// A solo overrides the mute flags: records on the soloed channel sound even if muted, and the
// others are silent even if not.
bool CMidiInstrument::IsMuted() const
{
    const CMidiInstrument* solo = m_list ? m_list->GetSolo() : nullptr;
    if (solo)
        return !solo->IsSameChannel(this);
    return m_muted != 0;
}

void CMidiInstrument::SetMute(bool mute)
{
    m_muted = mute ? 1 : 0;
    if (!m_list)
        return;
    // Records on one port and channel are kept at the same mute flag.
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CMidiInstrument* other = m_list->GetAt(i);
        if (other != this && IsSameChannel(other))
            other->m_muted = m_muted;
    }
}

// Copies the stored values, so 255 and 100 still mean following the template. Name, staff, voice,
// pan, volume and mute are not copied.
void CMidiInstrument::CopySettings(const CMidiInstrument& other)
{
    m_program = other.m_program;
    m_channel = other.m_channel;
    m_port = other.m_port;
    m_transposition = other.m_transposition;
    m_locked = other.m_locked;
    m_percussion = other.m_percussion;
}

int CMidiInstrument::GetTransposition() const
{
    if (HasOwnTransposition())
        return m_transposition;
    const CInstrumentTemplate* entry = m_staff ? m_staff->GetTemplateEntry() : nullptr;
    return entry ? entry->transposition : 0;
}

// The copy has no staff to ask, so a followed program is written out as 0 and a followed
// transposition as the template's value. Pan, volume, mute and use counts start at their defaults.
std::unique_ptr<CMidiInstrument> CMidiInstrument::CloneUnbound() const
{
    auto copy = std::make_unique<CMidiInstrument>(GetId(), nullptr);
    copy->m_program = static_cast<std::uint8_t>(GetProgram());
    copy->m_percussion = IsPercussion() ? 1 : 0;
    copy->m_name = GetName();
    copy->m_transposition = GetTransposition();
    copy->m_voice = m_voice;
    copy->m_port = m_port;
    copy->m_channel = m_channel;
    copy->m_locked = m_locked;
    return copy;
}

// A note counts in both counters, another event only in the first. Only a step from 0 to 1 raises
// the flag.
void CMidiInstrument::AddUse(bool note)
{
    if (m_eventUses++ == 0)
        m_usageChanged = 1;
    if (note && m_noteUses++ == 0)
        m_usageChanged = 1;
}

// Needs the same `note` value as the matching AddUse, or the note count drifts; neither count
// drops below zero.
void CMidiInstrument::ReleaseUse(bool note)
{
    if (m_eventUses > 0 && --m_eventUses == 0)
        m_usageChanged = 1;
    if (note && m_noteUses > 0 && --m_noteUses == 0)
        m_usageChanged = 1;
}

// ---- The list ----

CMidiInstrumentList::CMidiInstrumentList(CMidi* midi) : m_midi(midi) {}

// The document's current model takes precedence over the pointer given to the list.
CMidi* CMidiInstrumentList::GetMidi() const
{
    return m_document ? m_document->GetMidi() : m_midi;
}

int CMidiInstrumentList::GetInstrumentNameKind() const
{
    const CMidi* midi = GetMidi();
    const CScore* score = midi ? midi->GetScore() : nullptr;
    return score ? score->GetInstrumentTemplates().GetInstrumentNameSet() : 0;
}

CMidiInstrumentList::~CMidiInstrumentList()
{
    DeleteAll();
}

// A record of another list is refused and the current solo stays; null ends the solo.
bool CMidiInstrumentList::SetSolo(CMidiInstrument* instrument)
{
    if (instrument && instrument->GetList() != this)
        return false;
    m_solo = instrument;
    return true;
}

// The counter's fetch_add returns the old value, hence the 1 added: a counter at 41 gives 42.
// Without a document the id is one above the highest in the list, so 3 and 7 give 8 and an empty
// list gives 1.
std::int32_t CMidiInstrumentList::NextId()
{
    if (m_document)
        return static_cast<std::int32_t>(m_document->GetObjectIdCounter().fetch_add(1) + 1);
    if (m_midi && m_midi->GetDocument())
        return m_midi->NextObjectId();
    std::int32_t highest = 0;
    for (const auto& instrument : m_instruments)
        highest = std::max(highest, instrument->GetId());
    return highest + 1;
}

CMidiInstrument* CMidiInstrumentList::CreateInstrument()
{
    m_instruments.push_back(std::make_unique<CMidiInstrument>(NextId(), this));
    return m_instruments.back().get();
}

bool CMidiInstrumentList::AddInstrument(std::unique_ptr<CMidiInstrument> instrument)
{
    if (!instrument)
        return false;
    for (const auto& existing : m_instruments)
        if (existing.get() == instrument.get())
            return false;
    instrument->SetList(this);
    // An id of -1 means none was assigned yet; any other id is kept.
    if (instrument->GetId() == -1)
        instrument->SetId(NextId());
    m_instruments.push_back(std::move(instrument));
    return true;
}

void CMidiInstrumentList::RemoveAndDelete(CMidiInstrument* instrument)
{
    if (m_solo == instrument)
        m_solo = nullptr;
    // The record's destructor clears only the solo pointer, so this one has to be cleared here.
    if (m_defaultPercussion == instrument)
        m_defaultPercussion = nullptr;
    std::erase_if(m_instruments, [instrument](const auto& held) { return held.get() == instrument; });
}

CMidiInstrument* CMidiInstrumentList::FindById(std::int32_t id) const
{
    for (const auto& instrument : m_instruments)
        if (instrument->GetId() == id)
            return instrument.get();
    return nullptr;
}

// May reorder the list, so indexes taken earlier can point at other records afterwards. Ports are
// not compared: the first record in list order with the channel wins.
CMidiInstrument* CMidiInstrumentList::FindByChannel(int channel)
{
    RefreshAssignments();
    for (const auto& instrument : m_instruments)
        if (instrument->GetChannel() == channel)
            return instrument.get();
    return nullptr;
}

// Made on the first call and then reused until it is deleted. Program and transposition are set to
// 0 explicitly so that neither follows a template.
CMidiInstrument* CMidiInstrumentList::GetDefaultPercussion()
{
    if (m_defaultPercussion)
        return m_defaultPercussion;
    CMidiInstrument* instrument = CreateInstrument();
    instrument->SetName(platform::LoadString(kPercussionName));
    instrument->SetPercussion(true);
    instrument->SetProgram(0);
    instrument->SetTransposition(0);
    m_defaultPercussion = instrument;
    return instrument;
}

// Makes the next RefreshAssignments sort even though no use count changed; setting a port, channel
// or voice does not raise the flag by itself.
void CMidiInstrumentList::MarkAllChanged()
{
    for (const auto& instrument : m_instruments)
        instrument->SetUsageChanged(true);
}

void CMidiInstrumentList::DeleteAll()
{
    m_solo = nullptr;
    m_defaultPercussion = nullptr;
    // Records leave one by one, so that events still pointing at them are gone first (the owner deletes the
    // model's events before the list).
    m_instruments.clear();
    m_instruments.shrink_to_fit();
}

// The loop runs through all records even after finding a change, because every flag has to be
// reset.
bool CMidiInstrumentList::RefreshAssignments()
{
    bool changed = false;
    for (const auto& instrument : m_instruments) {
        changed = changed || instrument->IsUsageChanged();
        instrument->SetUsageChanged(false);
    }
    if (changed) {
        // A record with voice 0 on port 1 comes before one with voice -1 on port 0, since being
        // bound is compared first. Equal records keep their order.
        std::stable_sort(m_instruments.begin(), m_instruments.end(), [](const auto& a, const auto& b) {
            const bool boundA = a->GetVoice() >= 0;
            const bool boundB = b->GetVoice() >= 0;
            if (boundA != boundB)
                return boundA;
            if (a->GetPort() != b->GetPort())
                return a->GetPort() < b->GetPort();
            return a->GetChannel() < b->GetChannel();
        });
    }
    return true;
}

std::uint32_t CMidiInstrument::GetColor() const
{
    constexpr std::int32_t kColourModeSetting = 160;
    constexpr std::int32_t kFirstVoiceColour = 1554;
    constexpr std::int32_t kFirstChannelColour = 1284;
    enum { kByVoice = 1, kByPart = 2 };
    // Without a staff or part the channel picks the colour: channel 3 reads option 1284 + 3 =
    // 1287.
    if (m_staff == nullptr || m_staff->GetPart() == nullptr)
        return AppProperties().GetOptionColor(kFirstChannelColour + std::clamp(m_channel & 0x0F, 0, 15));
    // Only the two lowest bits select the mode; 0 and 3 give black.
    switch (AppProperties().GetSettingColor(kColourModeSetting) & 3) {
    case kByVoice:
        // Voice 2 reads option 1556; an unbound voice of -1 is treated as voice 0.
        return AppProperties().GetOptionColor(kFirstVoiceColour + std::max(m_voice, 0));
    case kByPart:
        if (const CInstrumentTemplate* entry = m_staff->GetTemplateEntry())
            return static_cast<std::uint32_t>(entry->colour);
        return 0;
    default:
        return 0;
    }
}
