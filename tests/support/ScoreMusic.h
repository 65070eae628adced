#pragma once

// The music of a score part in forms that tests compare: a text per measure (signatures, clefs, and every event
// with its voice, value, pitches and ties), the notes as they sound (a tied chain counting once, with its whole
// length), and the measures whose voices do not fill their time signature.

#include <cstdint>
#include <string>
#include <vector>

class CMeasure;
class CPart;
class CVerticalEventChunk;

namespace testsupport {

// A score tick is 1/172032 of a whole note.
constexpr std::int64_t kScoreTicksPerWhole = 172032;

// One sounding note: a note head and the heads tied on from it, in score ticks from the part's start.
struct SoundingNote {
    int staff = 0;
    int pitch = 0;
    std::int64_t onset = 0;
    std::int64_t length = 0;
};

// The measure's vertical events in time order (those of one time in the measure's order).
std::vector<const CVerticalEventChunk*> EventsInTime(const CMeasure& measure);

// What a measure holds, in one line: its clefs, key and time signature, and every vertical event's voices in time
// order, "time:voice:rest code.dots" or "time:voice:code.dots[pitches]" with "~" for a note tied on. Times and
// values are the score's own (ticks, duration codes).
std::string MeasureMusic(const CMeasure& measure);

// The lines of every measure of the part, column by column and staff by staff ("column/staff: ...").
std::vector<std::string> PartMusic(const CPart& part);

// Every note chain of the part: the head that no tie reaches, its pitch, its onset from the part's start and the
// sum of the values of the heads tied on from it.
std::vector<SoundingNote> SoundingNotes(const CPart& part);

// The measures of visible staves whose used voices do not add up to their measure's length (a lone whole rest
// fills any measure), as "column/staff voice v: length of length" lines; empty when every measure is full.
std::vector<std::string> UnfilledMeasures(const CPart& part);

}  // namespace testsupport
