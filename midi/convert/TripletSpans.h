#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "midi/convert/MidiVoiceWriter.h"
#include "midi/convert/TripletCells.h"

class CMeasure;
class CMidiMeasure;
class CMidiTrackEvent;
class CNoteChunk;
class COperationTransaction;

// A span of a measure (ticks from its start) that one voice writes as triplets.
struct TTickSpan {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The spans of a voice (its notes and their end markers, in written-time order) written as triplets: every cell of
// the grid in which a note of the voice starts or ends on a line that only the triplet grid has. Two such cells
// that fill one pair of cells from the measure's start are one span when a note of the voice runs from the inside
// of the first into the inside of the second (triplet quarters over two beats). None when the grid is off.
std::vector<TTickSpan> VoiceTripletSpans(const std::vector<CMidiTrackEvent*>& events, const CMidiMeasure& measure,
                                         const CTripletGrid& grid);

// Writes one voice's notes and rests through the straight writer of the measure and, inside the triplet spans,
// through a writer of each span, tying the pieces of a note from one writer to the next; then brackets each span
// that received anything as a triplet (three in the time of two) of the voice.
class CTripletSpans {
public:
    // `units`: ticks (from the measure's start) to wholes / 512; `ticksPerWhole` the same scale as a count.
    CTripletSpans(CMeasure& measure, COperationTransaction& transaction, int voice, std::vector<TTickSpan> spans,
                  const std::vector<CMidiTrackEvent*>& events, std::function<std::int32_t(std::int64_t)> units,
                  std::int64_t ticksPerWhole);
    ~CTripletSpans();

    // Rests from `from` to `to` (ticks); with `toEnd` the straight part runs to the measure's end.
    void WriteRests(CMidiVoiceWriter& straight, std::int64_t from, std::int64_t to, bool toEnd = false);
    // A note from `start` to `end` (ticks); answers its first and last score notes.
    void WriteNote(CMidiVoiceWriter& straight, int pitch, int letter, std::int64_t start, std::int64_t end,
                   CNoteChunk*& first, CNoteChunk*& last);
    // The tuplets of the spans written into.
    void MarkTuplets();

private:
    struct TPiece {
        std::int64_t from;
        std::int64_t to;
        int span;  // -1: straight
    };
    std::vector<TPiece> Pieces(std::int64_t from, std::int64_t to) const;
    CMidiVoiceWriter& SpanWriter(int span);
    std::int32_t Written(int span, std::int64_t ticks) const;

    CMeasure& m_measure;
    COperationTransaction& m_transaction;
    int m_voice;
    std::vector<TTickSpan> m_spans;
    std::vector<std::int64_t> m_times;  // the voice's note starts and end markers, ticks
    std::function<std::int32_t(std::int64_t)> m_units;
    std::int64_t m_ticksPerWhole;
    std::vector<std::unique_ptr<CMidiVoiceWriter>> m_writers;  // by span; null until used
};
