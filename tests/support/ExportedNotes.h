#pragma once

// Reads the notes back out of files that the program exported, independently of the program's own readers: the
// note-ons of a standard MIDI file and the pitched notes of a partwise MusicXML file, each with its onset in quarter
// notes, so that a test can compare what two exports of one score play.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// An onset in quarter notes as an exact fraction (denominator above 0, lowest terms).
struct TQuarters {
    std::int64_t num = 0;
    std::int64_t den = 1;

    static TQuarters Of(std::int64_t num, std::int64_t den);
    TQuarters operator+(const TQuarters& other) const;
    // Fractions in lowest terms compare by cross products.
    std::strong_ordering operator<=>(const TQuarters& other) const;
    bool operator==(const TQuarters& other) const = default;
};

// A sounding note: when it starts and its MIDI pitch.
struct TPlayedNote {
    TQuarters onset;
    int pitch = 0;

    auto operator<=>(const TPlayedNote&) const = default;
};

// Every note-on (velocity above 0) of every track of a standard MIDI file, sorted by onset and pitch. Empty, with
// the reason in `error`, when the file cannot be read or is not a MIDI file of ticks per quarter note.
std::vector<TPlayedNote> ReadMidiFileNotes(const std::filesystem::path& path, std::string* error = nullptr);

// A pitched note of a MusicXML file as written: its part (0-based, in file order), 1-based measure, staff and
// voice, whether it is marked as a chord note, its spelling and the pitch and onset that spelling gives.
struct TMusicXmlNote {
    int part = 0;
    int measure = 0;
    int staff = 1;
    int voice = 1;
    bool chord = false;
    char step = '?';
    int alter = 0;
    int octave = 0;
    int pitch = 0;
    TQuarters onset;
};

// The pitched notes (rests and grace notes left out) of a partwise MusicXML file in file order. Onsets follow the
// time cursor ("duration", "backup", "forward", "chord" sharing the previous onset); a measure lasts as long as the
// furthest point its cursor reached. Empty, with the reason in `error`, when the file is not well formed.
std::vector<TMusicXmlNote> ReadMusicXmlNotes(const std::filesystem::path& path, std::string* error = nullptr);

// The notes as played: onset and pitch, sorted.
std::vector<TPlayedNote> PlayedNotes(const std::vector<TMusicXmlNote>& notes);

// "onset:pitch" items for a failure message.
std::string Describe(const std::vector<TPlayedNote>& notes);

}  // namespace testsupport
