#pragma once

// Small standard MIDI files written by the tests: format 1, a conductor track with time signatures and a tempo,
// and one track per instrument (its name, its program on its channel, its notes), every track ended by an
// end-of-track event at a chosen tick.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/GeneratedMidiFile.h"

namespace testsupport {

class SmallMidiFile {
public:
    struct Note {
        int pitch = 60;
        std::int32_t start = 0;
        std::int32_t length = 0;
        int channel = -1;  // -1: the track's channel
    };
    struct Track {
        std::string name;
        int channel = 0;
        int program = 0;
        std::vector<Note> notes;
    };

    explicit SmallMidiFile(int division = 480) : m_division(division) {}

    int Division() const { return m_division; }
    // A time signature from `tick` on (numerator over a power-of-two denominator).
    void Meter(std::int32_t tick, int numerator, int denominator) { m_meters[tick] = {numerator, denominator}; }
    // A track; answers its index among the instrument tracks.
    int AddTrack(const std::string& name, int channel, int program)
    {
        m_tracks.push_back({name, channel, program, {}});
        return static_cast<int>(m_tracks.size()) - 1;
    }
    void AddNote(int track, int pitch, std::int32_t start, std::int32_t length)
    {
        m_tracks.at(static_cast<std::size_t>(track)).notes.push_back({pitch, start, length});
    }
    // A note on another channel than the track's; the track sets its program on that channel too.
    void AddNoteOnChannel(int track, int channel, int pitch, std::int32_t start, std::int32_t length)
    {
        m_tracks.at(static_cast<std::size_t>(track)).notes.push_back({pitch, start, length, channel});
    }
    // Every track ends here; without it, at the last note's end.
    void EndOfTrack(std::int32_t tick) { m_end = tick; }

    const std::vector<Track>& Tracks() const { return m_tracks; }

    // Writes the file's bytes to `path`; false when it cannot be written.
    bool WriteTo(const std::filesystem::path& path) const
    {
        const std::vector<std::uint8_t> bytes = Bytes();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
        Put16(file, static_cast<int>(m_tracks.size()) + 1);
        Put16(file, m_division);
        const std::int32_t end = EndTick();

        std::multimap<std::int32_t, std::vector<std::uint8_t>> conductor;
        conductor.insert({0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}});  // 500,000 µs a quarter: 120 beats a minute
        for (const auto& [tick, meter] : m_meters) {
            int power = 0;
            while ((1 << power) < meter.second)
                ++power;
            conductor.insert({tick, {0xFF, 0x58, 4, static_cast<std::uint8_t>(meter.first),
                                     static_cast<std::uint8_t>(power), 24, 8}});
        }
        AppendTrack(file, conductor, end);

        for (const Track& track : m_tracks) {
            std::multimap<std::int32_t, std::vector<std::uint8_t>> events;
            std::vector<std::uint8_t> name{0xFF, 0x03, static_cast<std::uint8_t>(track.name.size())};
            name.insert(name.end(), track.name.begin(), track.name.end());
            events.insert({0, name});
            const auto trackChannel = static_cast<std::uint8_t>(track.channel & 0x0F);
            std::vector<std::uint8_t> channels{trackChannel};
            for (const Note& note : track.notes) {
                const auto extra = static_cast<std::uint8_t>(note.channel & 0x0F);
                if (note.channel >= 0 && std::find(channels.begin(), channels.end(), extra) == channels.end())
                    channels.push_back(extra);
            }
            for (const std::uint8_t channel : channels)
                events.insert({0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(track.program)}});
            const auto channelOf = [&](const Note& note) {
                return note.channel >= 0 ? static_cast<std::uint8_t>(note.channel & 0x0F) : trackChannel;
            };
            // Note-offs before note-ons at the same tick, so that a repeated key is not cut by its own end.
            std::multimap<std::int32_t, std::vector<std::uint8_t>> offs;
            for (const Note& note : track.notes) {
                const auto key = static_cast<std::uint8_t>(note.pitch);
                offs.insert({note.start + note.length, {static_cast<std::uint8_t>(0x80 | channelOf(note)), key, 64}});
            }
            for (const auto& off : offs)
                events.insert(off);
            for (const Note& note : track.notes) {
                const auto key = static_cast<std::uint8_t>(note.pitch);
                events.insert({note.start, {static_cast<std::uint8_t>(0x90 | channelOf(note)), key, 100}});
            }
            AppendTrack(file, events, end);
        }
        return file;
    }

private:
    std::int32_t EndTick() const
    {
        if (m_end >= 0)
            return m_end;
        std::int32_t end = 0;
        for (const Track& track : m_tracks)
            for (const Note& note : track.notes)
                end = std::max(end, note.start + note.length);
        return end;
    }

    static void Put16(std::vector<std::uint8_t>& out, int value)
    {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    }

    // Events in time order (those of one tick in insertion order), then the end of track.
    static void AppendTrack(std::vector<std::uint8_t>& file,
                            const std::multimap<std::int32_t, std::vector<std::uint8_t>>& events, std::int32_t end)
    {
        std::vector<std::uint8_t> track;
        std::int32_t now = 0;
        for (const auto& [tick, bytes] : events) {
            benchmidi::PutVarLen(track, static_cast<std::uint32_t>(tick - now));
            track.insert(track.end(), bytes.begin(), bytes.end());
            now = tick;
        }
        benchmidi::PutVarLen(track, static_cast<std::uint32_t>(std::max(end - now, 0)));
        track.insert(track.end(), {0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
        file.insert(file.end(), track.begin(), track.end());
    }

    int m_division;
    std::map<std::int32_t, std::pair<int, int>> m_meters;
    std::vector<Track> m_tracks;
    std::int32_t m_end = -1;
};

}  // namespace testsupport
