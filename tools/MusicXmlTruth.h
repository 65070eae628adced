#pragma once

// A small MusicXML reader for the truth of engraved test pages: a partwise score read into measures of staves
// (tools/MeasureMusic.h) with what the comparison of a recognised score needs and nothing else.
//
// Read: the parts in file order, each with its staves (<staves>), numbered top to bottom over the whole score;
// measures in the order printed; divisions, clefs (with their octave change), keys, times (common and cut time
// as 4/4 and 2/2, "3+2" beats added up) in force at each measure's start, per staff where the file says so; notes
// and rests with their onset in the measure (chords share the onset of their first note, <backup> and <forward>
// move the time, so every voice has its own times), written pitch (step, alter, octave; an octave line taken off,
// so that the pitch is the one the head is printed at), duration, voice, staff, grace notes (duration 0, their
// onset the time of the note they lead to) and ties (<tie> or <tied> of type "start"). Notes and rests not
// printed (print-object="no") only move the time. Left out: everything else (directions but octave lines,
// lyrics, notations but ties, layout).
//
// Typical use:
//     measuremusic::TMusic truth;
//     std::string error;
//     if (!musicxmltruth::ReadMusicXmlFile("quartet.musicxml", truth, error))
//         std::fprintf(stderr, "%s\n", error.c_str());

#include <string>
#include <string_view>

#include "tools/MeasureMusic.h"

namespace musicxmltruth {

// Reads MusicXML text. False with `error` saying what and where (the line) for text that is no XML, no partwise
// score, a score without parts, or a duration before any <divisions>; `music` is then left empty.
bool ReadMusicXml(std::string_view text, measuremusic::TMusic& music, std::string& error);

// The same for a file; a file that cannot be read is named in `error`.
bool ReadMusicXmlFile(const std::string& path, measuremusic::TMusic& music, std::string& error);

}  // namespace musicxmltruth
