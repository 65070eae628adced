#pragma once

#include <cstdint>
#include <set>
#include <vector>

class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

// The quantiser of MIDI notes: moves note starts and ends (or lengths) onto grids, protects recognised tuplet
// groups from being straightened, and evens out chords for a single voice. A plain record built on the stack by
// each user (the conversion into notation, the MIDI views' snap commands, the end of a recording). With a
// transaction every change is recorded as an undoable operation; without one the model is changed directly.
class CMidiToScoreConverter {
public:
    enum LengthMode : std::int32_t { kShorten = 0, kLengthen = 1, kJustify = 2 };

    // NoteOn / NoteOff: starts onto grid `a`, ends onto grid `b`; every measure of every track of every part.
    void QuantizeOnOffAllParts(CMidi& midi, std::int32_t a, std::int32_t b) const;
    // NoteOn / NoteDuration: starts onto grid `a`, lengths rounded to grid `b` by the length mode.
    void QuantizeOnDurationAllParts(CMidi& midi, std::int32_t a, std::int32_t b) const;
    // NoteOn / NoteDuration over every measure of one track.
    void QuantizeTrack(CMidiTrack& track, std::int32_t a, std::int32_t b) const;
    // No note is lost: one that would round to no length keeps the shortest length the end grid allows, and one
    // that the grid would bring to the start of a note of its key goes on to the next free line of the start
    // grid (notes of one key that start together, a unison, stay together).
    // Notes of different keys that start within a 32nd of each other (half a start-grid step at most), the first
    // still sounding when the next starts, are one chord played rolled or ragged: they take one start, the rounding
    // of their mean start.
    void QuantizeMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b, bool byDuration) const;

    // The single-voice chord pass over every measure of every track of every part, with the duration grid
    // `grid`: notes starting together whose lengths lie within a grid step of each other get one length (with
    // `equalise`), and a note that sounds into the next chord by a grid step at most ends where that starts.
    // Notes held longer keep their lengths: the notation ties them through the chords they span.
    void ApplyToAllParts(CMidi& midi, bool equalise, std::int32_t grid) const;

    // The notes of the measure that belong to recognised tuplet groups (two in the time of three) on grid `g`.
    std::set<const CMidiNote*> FindTupletNotes(const CMidiMeasure& measure, std::int32_t g) const;

    // A length rounded to a multiple of `grid` by the length mode; a value below 0 goes toward zero.
    std::int32_t RoundLength(std::int32_t value, std::int32_t grid) const;
    // The nearest multiple of `grid`; exactly half way rounds down.
    static std::int32_t RoundToNearest(std::int32_t value, std::int32_t grid);

    std::int32_t lengthMode = kJustify;
    std::int32_t tolerance = 0;  // ticks
    std::uint8_t interpretTuplets = 0;
    // With interpretTuplets: the straight grid that triplets are weighed against, cell by cell (TripletCells.h).
    // Starts and ends in a triplet cell go to the triplet grid, the others to grids a and b. 0: the older
    // protection of recognised tuplet groups (FindTupletNotes), whose notes keep their times.
    std::int32_t tripletGrid = 0;
    std::uint8_t selectedOnly = 0;  // only events marked in the MIDI views move
    COperationTransaction* transaction = nullptr;  // not owned; null: direct changes

private:
    void QuantizeAllParts(CMidi& midi, std::int32_t a, std::int32_t b, bool byDuration) const;
    // The triplet cells of every measure of the track, read before any note of it moves.
    std::vector<std::vector<bool>> TrackTripletCells(const CMidiTrack& track) const;
    // `cells`: the measure's triplet cells (null or empty: none).
    void QuantizeMeasureCells(CMidiMeasure& measure, std::int32_t a, std::int32_t b, bool byDuration,
                              const std::vector<bool>* cells) const;
    struct TChordPassTrack;
    // The chord pass over one measure of the track `pass` walks.
    void ApplyToMeasure(TChordPassTrack& pass, CMidiMeasure& measure, bool equalise, std::int32_t grid) const;
    bool IsNear(std::int64_t value, std::int32_t x) const;
    bool Takes(const CMidiTrackEvent& event) const;
    void PlaceNote(CMidiNote& note, std::int32_t tick, std::int32_t length) const;
    void SetNoteLength(CMidiNote& note, std::int32_t length) const;
    void MoveEvent(CMidiTrackEvent& event, std::int32_t tick) const;
};
