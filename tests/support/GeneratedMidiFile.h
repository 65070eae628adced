#pragma once

// The generated MIDI file of the benchmarks: format 1, 16 tracks holding 100,000 channel events (1,600 at the
// smallest size; notes on and off with a controller now and then, on all 16 channels), written once to the
// temporary folder, and a document to read it into.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"

namespace benchmidi {

constexpr int kTracks = 16;
// Channel events of the file.
inline int EventCount()
{
    return testsupport::BenchmarkSize(100000, 1600);
}

inline void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n-- > 0)
        out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The file with `events` channel events, spread evenly over the tracks.
inline std::vector<std::uint8_t> GenerateFile(int events = EventCount())
{
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 120};
    const int perTrack = events / kTracks;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<std::uint8_t> track;
        const auto channel = static_cast<std::uint8_t>(t);
        for (int e = 0; e + 1 < perTrack; e += 2) {
            const auto key = static_cast<std::uint8_t>(36 + (e / 2 + t * 5) % 60);
            if (e % 40 == 0) {
                PutVarLen(track, 0);
                track.insert(track.end(), {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(e % 128)});
                ++e;
            }
            PutVarLen(track, 30);
            track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | channel), key, 90});
            PutVarLen(track, 60);
            track.insert(track.end(), {static_cast<std::uint8_t>(0x80 | channel), key, 40});
        }
        track.insert(track.end(), {0, 0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<std::uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// Writes the bytes to the temporary folder under the name and answers the file's path.
inline std::string WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

inline const std::string& GeneratedPath()
{
    static const std::string path =
        WriteTemporary("parlivento-bench-16x" + std::to_string(EventCount()) + ".mid", GenerateFile());
    return path;
}

// A document holding the model read from the file.
struct CLoaded {
    CLoaded()
    {
        auto model = std::make_unique<CMidi>();
        midi = model.get();
        document.SetMidi(std::move(model));
        midi->SetDocument(&document);
    }
    CParlivento4Doc document;
    CMidi* midi = nullptr;
};

// Reads the generated file into the document's model; false when it does not read.
inline bool ReadGenerated(CLoaded& loaded)
{
    CMidiFileReader reader(GeneratedPath());
    return reader.Read(loaded.midi);
}

}  // namespace benchmidi
