/*
 * Maps each playback and recording option to a numbered setting with a default. The getters go
 * through Read, which asks for the store on every call and gives the default without one; the
 * setters write the value as it is. Limits are applied on reading, so a value out of range in the
 * store does not reach the timer through these getters. The functions at the end combine several
 * options into the timer's flags and the count-in.
 */
#include "playback/engine/PlaybackOptions.h"

#include <algorithm>

#include "core/PreferenceDefinitions.h"
#include "core/SettingsOwners.h"
#include "playback/engine/TimerTypes.h"

namespace {

// Two separate types let the overloads of Read and Write choose the boolean or the integer access
// from the option alone.
struct TBoolOption {
    int id;
    bool fallback;
};

struct TIntOption {
    int id;
    int fallback;
};

constexpr TBoolOption kEcho{1429, true};
constexpr TBoolOption kExternalTimer{1430, false};
constexpr TBoolOption kRecordMetronome{1431, true};
constexpr TBoolOption kVoice1On{1432, true};
constexpr TBoolOption kVoice2On{1433, true};
// By default both voices use the same note and differ only in velocity, 120 against 90.
constexpr TIntOption kVoice1Note{1434, 42};
constexpr TIntOption kVoice2Note{1435, 42};
constexpr TIntOption kVoice1Velocity{1436, 120};
constexpr TIntOption kVoice2Velocity{1437, 90};
constexpr TIntOption kPort{1438, 0};
// Channels count from 0, so 9 is the tenth MIDI channel.
constexpr TIntOption kChannel{1439, 9};
constexpr TBoolOption kSynchroStart{1440, false};
constexpr TIntOption kCountIn{1441, 2};
constexpr int kStepTime = 2;
constexpr int kFirstChannelColor = 1284;

bool HasStore()
{
    // Asked each time rather than remembered, so a store that appears later is used from then on.
    return AppProperties().GetSettingSet() != nullptr;
}

bool Read(TBoolOption option)
{
    return HasStore() ? AppProperties().GetSettingBool(option.id) : option.fallback;
}

int Read(TIntOption option)
{
    return HasStore() ? AppProperties().GetSettingInt(option.id) : option.fallback;
}

void Write(TBoolOption option, bool value)
{
    AppProperties().SetSettingBool(option.id, value);
}

void Write(TIntOption option, int value)
{
    AppProperties().SetSettingInt(option.id, value);
}

int Clamp7(int value)
{
    // MIDI data bytes have seven bits; 200 from the store reads as 127 and -5 as 0.
    return std::clamp(value, 0, 127);
}

}  // namespace

bool GetEchoOption() { return Read(kEcho); }
void SetEchoOption(bool on) { Write(kEcho, on); }
bool GetExternalTimerOption() { return Read(kExternalTimer); }
void SetExternalTimerOption(bool on) { Write(kExternalTimer, on); }
bool GetRecordMetronomeOption() { return Read(kRecordMetronome); }
void SetRecordMetronomeOption(bool on) { Write(kRecordMetronome, on); }
bool GetMetronomeVoice1On() { return Read(kVoice1On); }
void SetMetronomeVoice1On(bool on) { Write(kVoice1On, on); }
bool GetMetronomeVoice2On() { return Read(kVoice2On); }
void SetMetronomeVoice2On(bool on) { Write(kVoice2On, on); }
int GetMetronomeVoice1Note() { return Clamp7(Read(kVoice1Note)); }
void SetMetronomeVoice1Note(int note) { Write(kVoice1Note, note); }
int GetMetronomeVoice2Note() { return Clamp7(Read(kVoice2Note)); }
void SetMetronomeVoice2Note(int note) { Write(kVoice2Note, note); }
int GetMetronomeVoice1Velocity() { return Clamp7(Read(kVoice1Velocity)); }
void SetMetronomeVoice1Velocity(int velocity) { Write(kVoice1Velocity, velocity); }
int GetMetronomeVoice2Velocity() { return Clamp7(Read(kVoice2Velocity)); }
void SetMetronomeVoice2Velocity(int velocity) { Write(kVoice2Velocity, velocity); }
// Limited by the size of the port tables, not by the ports present; the timer checks the latter
// when it receives the port.
int GetMetronomePort() { return std::clamp(Read(kPort), 0, kMaxOutputPorts - 1); }
void SetMetronomePort(int port) { Write(kPort, port); }
int GetMetronomeChannel() { return std::clamp(Read(kChannel), 0, 15); }
void SetMetronomeChannel(int channel) { Write(kChannel, channel); }
bool GetSynchroStartOption() { return Read(kSynchroStart); }
void SetSynchroStartOption(bool on) { Write(kSynchroStart, on); }
void SetCountInMeasures(int measures) { Write(kCountIn, measures); }

std::uint32_t GetTimerOptionFlags()
{
    std::uint32_t flags = GetExternalTimerOption() ? TimerOption::kExternalTimer : 0;
    // With the recording metronome off, both voice bits stay clear whatever the voices' own
    // settings say. The count-in does not depend on these bits, as Click sounds it anyway.
    if (GetRecordMetronomeOption()) {
        if (GetMetronomeVoice1On())
            flags |= TimerOption::kMetronomeVoice1;
        if (GetMetronomeVoice2On())
            flags |= TimerOption::kMetronomeVoice2;
    }
    return flags;
}

int GetCountInMeasures(int recordType)
{
    // Step time and synchro start have no count-in, even if the setting asks for measures.
    if (recordType == kStepTime || GetSynchroStartOption())
        return 0;
    return std::max(Read(kCountIn), 0);
}

std::uint32_t GetMidiChannelColor(int channel)
{
    // The remainder of a negative number is negative in C++, so 16 is added before the second
    // remainder: -1 gives 15, and 17 gives 1.
    const int index = ((channel % 16) + 16) % 16;
    // Colours live in the option set, not in the setting set that HasStore tests, so they need a
    // check of their own.
    if (!AppProperties().GetOptionSet())
        return GetDefaultMidiChannelColor(index);
    return AppProperties().GetOptionColor(kFirstChannelColor + index);
}
