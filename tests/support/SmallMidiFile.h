#pragma once

// Small standard MIDI files written by the tests: format 1, a conductor track with time signatures and tempi,
// and one track per instrument (its name, its program on its channel, its controllers and notes), every track
// ended by an end-of-track event at a chosen tick.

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
        int velocity = 100;
    };
    struct Controller {
        std::int32_t tick = 0;
        int number = 0;
        int value = 0;
    };
    struct Track {
        std::string name;
        int channel = 0;
        int program = 0;
        std::vector<Note> notes;
        std::vector<Controller> controllers;  // on the track's channel
    };

    explicit SmallMidiFile(int division = 480) : m_division(division) {}

    int Division() const { return m_division; }
    // A time signature from `tick` on (numerator over a power-of-two denominator).
    void Meter(std::int32_t tick, int numerator, int denominator) { m_meters[tick] = {numerator, denominator}; }
    // A track; answers its index among the instrument tracks.
    int AddTrack(const std::string& name, int channel, int program)
    {
        m_tracks.push_back({name, channel, program, {}, {}});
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
    // A note with its own note-on velocity.
    void AddNoteWithVelocity(int track, int pitch, std::int32_t start, std::int32_t length, int velocity)
    {
        m_tracks.at(static_cast<std::size_t>(track)).notes.push_back({pitch, start, length, -1, velocity});
    }
    // A controller value at a tick, before the notes that start there.
    void AddController(int track, std::int32_t tick, int number, int value)
    {
        m_tracks.at(static_cast<std::size_t>(track)).controllers.push_back({tick, number, value});
    }
    // A tempo from `tick` on, in microseconds per quarter; without any, 500,000 at the start.
    void Tempo(std::int32_t tick, std::int32_t microseconds) { m_tempos[tick] = microseconds; }
    // The tempi of the conductor track, by tick.
    std::map<std::int32_t, std::int32_t> Tempos() const
    {
        return m_tempos.empty() ? std::map<std::int32_t, std::int32_t>{{0, 500000}} : m_tempos;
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
        for (const auto& [tick, microseconds] : Tempos()) {
            const auto value = static_cast<std::uint32_t>(microseconds);
            conductor.insert({tick, {0xFF, 0x51, 3, static_cast<std::uint8_t>(value >> 16),
                                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}});
        }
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
            for (const Controller& controller : track.controllers)
                events.insert({controller.tick, {static_cast<std::uint8_t>(0xB0 | trackChannel),
                                                 static_cast<std::uint8_t>(controller.number),
                                                 static_cast<std::uint8_t>(controller.value)}});
            for (const Note& note : track.notes) {
                const auto key = static_cast<std::uint8_t>(note.pitch);
                events.insert({note.start, {static_cast<std::uint8_t>(0x90 | channelOf(note)), key,
                                            static_cast<std::uint8_t>(note.velocity)}});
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
    std::map<std::int32_t, std::int32_t> m_tempos;
    std::vector<Track> m_tracks;
    std::int32_t m_end = -1;
};

}  // namespace testsupport
