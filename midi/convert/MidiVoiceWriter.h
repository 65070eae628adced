#pragma once

#include <cstdint>
#include <vector>

class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class COperationTransaction;

// Writes the notes and rests of one voice of one score measure from spans in wholes / 512. A span is cut at the
// voice's boundaries (the starts and ends of its notes) and split at the beats of the measure, from the beat down
// to shorter values, until every piece is one note value; the pieces of a note are tied. Used by the conversion of
// MIDI into notation for one voice at a time; the measure and the transaction belong to the caller.
class CMidiVoiceWriter {
public:
    // `numerator` / `denominator`: the time signature of the MIDI measure; `boundaries` in wholes / 512.
    CMidiVoiceWriter(CMeasure& measure, COperationTransaction& transaction, int voice, int numerator,
                     int denominator, std::vector<std::int32_t> boundaries);

    // A span of the measure written as triplets: from `origin` (wholes / 512 of the measure) it holds `length`
    // written wholes / 512, three written steps of `step` each sounding in the time of two. Positions and lengths
    // handed to the writer are written ones, from the span's start; the notes are split at the written steps.
    struct TTripletSpan {
        std::int32_t origin = 0;
        std::int32_t length = 0;
        std::int32_t step = 0;
    };
    CMidiVoiceWriter(CMeasure& measure, COperationTransaction& transaction, int voice, const TTripletSpan& span,
                     std::vector<std::int32_t> boundaries);

    // A note of `pitch` from `start` for `length`, written with `letter` (0 C .. 6 B) or, for -1, as the key
    // spells it; answers the first and last score note written (null when none). `tieFrom`, when given, is tied to
    // the first note written (the piece of the note before it, written by another writer).
    void WriteNote(int pitch, int letter, std::int32_t start, std::int32_t length, CNoteChunk*& first,
                   CNoteChunk*& last, CNoteChunk* tieFrom = nullptr);
    // Rests from `start` for `length`, largest values on the strongest beats; rests are not tied.
    void WriteRests(std::int32_t start, std::int32_t length);

    // The measure's length in wholes / 512 (a triplet span's written length).
    std::int32_t GetMeasureLength() const { return m_measureLength; }
    // The positions (0..32768) of the first and the last event that received a note or a rest; -1 before any.
    std::int32_t GetFirstPosition() const { return m_firstPosition; }
    std::int32_t GetLastPosition() const { return m_lastPosition; }

private:
    void SplitNote(std::int32_t start, std::int32_t length, std::int32_t level);
    void PlaceNote(std::int32_t start, std::int32_t length, std::int32_t level);
    void EmitNote(std::int32_t start, std::int32_t length, std::int32_t level);
    // A span that starts and ends on boundaries of `level`, as note values, longest first, each ending on a beat
    // group's boundary where one can (a dotted quarter and a quarter for five eighths in 6/8).
    std::vector<std::pair<std::int32_t, std::int32_t>> AlignedPieces(std::int32_t start, std::int32_t length,
                                                                     std::int32_t level) const;
    void InsertNotePiece(std::int32_t start, std::int32_t length);
    void WriteRestsAt(std::int32_t start, std::int32_t length, std::int32_t level);
    void EmitRests(std::int32_t start, std::int32_t length, std::int32_t level);
    // The span cut at every boundary strictly inside it.
    std::vector<std::pair<std::int32_t, std::int32_t>> CutAtBoundaries(std::int32_t start, std::int32_t length) const;
    // The fraction of the measure that the score's insertion turns back into exactly this time.
    double Fraction(std::int32_t position) const;

    CMeasure& m_measure;
    COperationTransaction& m_transaction;
    int m_voice;
    std::int32_t m_beat;           // one beat of the time signature, in wholes / 512
    std::int32_t m_measureLength;  // in wholes / 512
    std::int32_t m_group;          // one beam group of the time signature, in wholes / 512
    std::vector<std::int32_t> m_boundaries;
    // Written positions are score ticks from m_origin (score ticks), m_scale / 3 score ticks each: 3 for the
    // measure's own time, 2 in a triplet span.
    std::int64_t m_origin = 0;
    std::int64_t m_scale = 3;
    std::int32_t m_firstPosition = -1;
    std::int32_t m_lastPosition = -1;
    void NoteEvent(const CMeasureChunk* event);
    // The note being written.
    int m_pitch = 0;
    int m_letter = -1;
    CNoteChunk* m_first = nullptr;
    CNoteChunk* m_previous = nullptr;
};
