#pragma once

// What the round trip of a MIDI file through notation is measured by: the notes of a file, of a model read from
// a file and of the converted music, matched note by note within a grid; the tempo map; the changes of the
// sustain pedal.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiTrack.h"
#include "tests/support/SmallMidiFile.h"

namespace roundtrip {

using testsupport::SmallMidiFile;
constexpr int kSustain = 64;

// One note as the file or the converted music holds it, in ticks of the file's division.
struct TNote {
    int staff = 0;  // the track among the instrument tracks
    int pitch = 0;
    std::int64_t onset = 0;
    std::int64_t length = 0;
    int channel = -1;  // -1: not known (the score)
    int velocity = -1;
};

inline std::string Describe(const TNote& note)
{
    std::ostringstream out;
    out << note.staff << ':' << note.pitch << '@' << note.onset << '+' << note.length;
    if (note.channel >= 0)
        out << " ch" << note.channel;
    if (note.velocity >= 0)
        out << " v" << note.velocity;
    return out.str();
}

inline std::vector<TNote> FileNotes(const SmallMidiFile& file)
{
    std::vector<TNote> notes;
    for (std::size_t t = 0; t < file.Tracks().size(); ++t) {
        const SmallMidiFile::Track& track = file.Tracks()[t];
        for (const SmallMidiFile::Note& note : track.notes)
            notes.push_back({static_cast<int>(t), note.pitch, note.start, note.length,
                             note.channel >= 0 ? note.channel : track.channel, note.velocity});
    }
    return notes;
}

// The notes of a model read from a file: every tie chain once, by instrument track, in ticks of `division`.
inline std::vector<TNote> ModelNotes(const CMidi& midi, int division)
{
    std::vector<TNote> notes;
    const std::int64_t own = std::max<std::int32_t>(1, midi.GetDivision());
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        int staff = 0;
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            if (track->IsMaster())
                continue;
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* note = dynamic_cast<const CMidiNote*>(event);
                    if (!note || note->GetPreviousPiece())
                        continue;
                    notes.push_back({staff, note->GetPitch(), note->GetAbsoluteTime() * division / own,
                                     std::int64_t{note->GetChainLength(0)} * division / own,
                                     note->GetChannel(), note->GetVelocity()});
                }
            }
            ++staff;
        }
    }
    return notes;
}

// Each expected note matched with the nearest unmatched actual note of its staff and key whose onset lies within
// the grid (and, where known on both sides, of its channel and velocity); a line for every note that finds none
// or whose length differs by more than the grid (when `lengths`).
inline std::vector<std::string> Unmatched(const std::vector<TNote>& expected, const std::vector<TNote>& actual,
                                          std::int64_t grid, bool lengths)
{
    std::vector<std::string> faults;
    std::vector<bool> used(actual.size(), false);
    for (const TNote& want : expected) {
        int best = -1;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const TNote& have = actual[i];
            if (used[i] || have.staff != want.staff || have.pitch != want.pitch ||
                std::llabs(have.onset - want.onset) > grid)
                continue;
            if (have.channel >= 0 && want.channel >= 0 && have.channel != want.channel)
                continue;
            if (have.velocity >= 0 && want.velocity >= 0 && have.velocity != want.velocity)
                continue;
            if (best < 0 || std::llabs(have.onset - want.onset) <
                                std::llabs(actual[static_cast<std::size_t>(best)].onset - want.onset))
                best = static_cast<int>(i);
        }
        if (best < 0) {
            faults.push_back("missing " + Describe(want));
            continue;
        }
        used[static_cast<std::size_t>(best)] = true;
        const TNote& have = actual[static_cast<std::size_t>(best)];
        if (lengths && std::llabs(have.length - want.length) > grid)
            faults.push_back(Describe(want) + " comes back as " + Describe(have));
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!used[i])
            faults.push_back("extra " + Describe(actual[i]));
    }
    return faults;
}

// The tempo map of a model: tick (of `division`) → microseconds per quarter, with the 500,000 a file without a
// tempo at its start plays there.
inline std::map<std::int64_t, std::int32_t> TempoMap(const CMidi& midi, int division)
{
    const std::int64_t own = std::max<std::int32_t>(1, midi.GetDivision());
    std::map<std::int64_t, std::int32_t> tempi{{0, 500000}};
    const CMidiTrack* master = midi.GetFirstTrack();
    for (int m = 0; master && m < master->GetMeasureCount(); ++m) {
        for (const CMidiTrackEvent* event : master->GetMeasureByIndex(m)->GetEvents()) {
            if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event))
                tempi[event->GetAbsoluteTime() * division / own] = tempo->GetMicroseconds();
        }
    }
    return tempi;
}

// The tempo events of the model's conductor track (two at one tick say the tempo twice).
inline int TempoEventCount(const CMidi& midi)
{
    int count = 0;
    const CMidiTrack* master = midi.GetFirstTrack();
    for (int m = 0; master && m < master->GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : master->GetMeasureByIndex(m)->GetEvents())
            count += dynamic_cast<const CMidiTempo*>(event) ? 1 : 0;
    return count;
}

// The sustain pedal of each channel (in ticks of `division`): at each tick where its events leave it in another state, or lift it and put
// it down again (a change), that tick and whether it is down afterwards. Several events of one tick count as what
// they do together, so that a change written as a lift and a press for each voice reads as one change.
using TPedal = std::map<int, std::vector<std::pair<std::int64_t, bool>>>;

// `events`: channel → the values of its controller 64 by tick, in their order.
inline TPedal PedalOf(const std::map<int, std::multimap<std::int64_t, int>>& events)
{
    TPedal pedal;
    for (const auto& [channel, values] : events) {
        bool down = false;
        for (auto at = values.begin(); at != values.end();) {
            const std::int64_t tick = at->first;
            bool lifted = false;
            bool after = down;
            for (; at != values.end() && at->first == tick; ++at) {
                after = at->second >= 64;
                lifted = lifted || !after;
            }
            if (after != down || (down && after && lifted))
                pedal[channel].emplace_back(tick, after);
            down = after;
        }
    }
    return pedal;
}

inline TPedal PedalChanges(const CMidi& midi, int division)
{
    const std::int64_t own = std::max<std::int32_t>(1, midi.GetDivision());
    std::map<int, std::multimap<std::int64_t, int>> events;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* control = dynamic_cast<const CMidiControlEvent*>(event);
                    if (control && control->GetController() == kSustain)
                        events[control->GetChannel()].insert(
                            {event->GetAbsoluteTime() * division / own, control->GetValue()});
                }
            }
        }
    }
    return PedalOf(events);
}

inline TPedal FilePedalChanges(const SmallMidiFile& file)
{
    std::map<int, std::multimap<std::int64_t, int>> events;
    for (const SmallMidiFile::Track& track : file.Tracks()) {
        for (const SmallMidiFile::Controller& controller : track.controllers) {
            if (controller.number == kSustain)
                events[track.channel].insert({controller.tick, controller.value});
        }
    }
    return PedalOf(events);
}

}  // namespace roundtrip
