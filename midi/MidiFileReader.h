#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiByteBuffer.h"

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CModelDocument;

// Reads a standard MIDI file (formats 0, 1 and 2, plain or in a RIFF "RMID" wrapper, with running status) into a
// MIDI model: file tracks become tracks (formats 0 and 1) or parts (format 2), all tracks are merged in time
// order, note-offs pair with the open note-ons of their channel and key, fine controller values join their coarse
// event, program changes give each program of a channel its own channel record, and every event goes into the
// measure of the system that holds its tick, systems being appended as the music grows (up to kMaxSystems a part
// and kMaxMeasureCells in all: a track with an event beyond them is dropped, and the drop reported).
class CMidiFileReader : public CMidiByteBuffer {
public:
    // The most systems a part gets from a file; an event later than that is treated as a delta time too big.
    static constexpr int kMaxSystems = 20000;
    // The most measures (a system times the tracks of its part) a file may make in all, so that a few far events
    // on many tracks do not fill memory; a real score of 100 tracks and 5,000 measures stays below it.
    static constexpr std::int64_t kMaxMeasureCells = std::int64_t{1} << 19;
    // The most pieces (beyond each note's first) that notes held over barlines may get: 16 for every byte of the
    // file, at least 32,768; a note that would pass it drops the rest of its track, and the drop is reported.
    static constexpr std::int64_t kNotePiecesPerFileByte = 16;
    static constexpr std::int64_t kMinNotePieceBudget = std::int64_t{1} << 15;

    explicit CMidiFileReader(std::string fileName);
    // Reads the bytes of `file`, a whole standard MIDI file in memory, which the reader takes over (leaving
    // `file` empty), instead of a named file.
    explicit CMidiFileReader(CMidiByteBuffer& file);
    ~CMidiFileReader() override;

    // Fills `target`; false on failure, with GetMessage explaining it (possibly empty) and GetPosition where the
    // read stopped. The model then has no parts.
    bool Read(CMidi* target);
    // File tracks dropped because their times ran out of range (reported by message 316).
    int GetDroppedTrackCount() const { return m_droppedTracks; }
    // The text shown for a failed read: the file, the message (or 313) and " at position %X".
    std::string FormatFailure() const;
    // The text shown after a successful read that dropped tracks; empty when nothing was dropped.
    std::string FormatWarning() const;

private:
    struct CChannelState {
        CMidiInstrument* instrument = nullptr;
        std::array<std::vector<CMidiNote*>, 128> openNotes;
        std::array<CMidiControlEvent*, 32> pendingControllers{};
    };
    struct CTrackCursor {
        CMidiTrack* target = nullptr;
        CMidiSystem* cachedSystem = nullptr;
        CMidiMeasure* cachedMeasure = nullptr;  // the track's measure in the cached system
        // The ticks [cachedStart, cachedEnd) of the cached system as of the timeline generation.
        std::int64_t cachedStart = 0;
        std::int64_t cachedEnd = 0;
        std::uint32_t cachedGeneration = 0;
        std::uint8_t runningStatus = 0;
        std::uint8_t lastChannel = 255;
        std::int32_t readPosition = 0;
        std::int32_t endPosition = 0;
        bool ended = false;
        std::int32_t time = 0;
        std::int32_t length = 0;
    };
    bool ReadFile(CMidi* target);
    bool ReadHeader();
    bool CreateTracks(int format, int trackCount);
    // Finds the track chunks the header announces; fails when the file holds fewer.
    bool ReadTrackHeaders(int trackCount);
    bool ReadTracks();
    bool ReadEvent(CTrackCursor& cursor);
    bool ReadChannelEvent(CTrackCursor& cursor, int status);
    bool ReadMetaEvent(CTrackCursor& cursor, int type);
    bool ReadSysEx(CTrackCursor& cursor, int status);
    // Reads a data length and checks that the data lie inside the track chunk.
    bool ReadDataLength(const CTrackCursor& cursor, std::int32_t& length);
    bool SkipTo(const CTrackCursor& cursor, std::int32_t position);
    CMidiInstrument* GetChannelInstrument(int channel);
    // The system of the part holding the tick, appended when needed; null beyond kMaxSystems or kMaxMeasureCells.
    CMidiSystem* FindSystem(CMidiPart* part, std::int32_t tick, CMidiSystem*& cache);
    // Appends a system to the part, its measures taking their room where the model's do.
    CMidiSystem* AppendSystem(CMidiPart& part);
    // FindSystem for the track's next event: the bounds of the system of its last one are kept while no meta event
    // (a time signature) may have moved them.
    CMidiSystem* FindCursorSystem(std::int32_t tick, CTrackCursor& cursor);
    // The part of FindCursorSystem past its cache, apart so that the cache's test is inlined where it is asked.
    CMidiSystem* FindCursorSystemAgain(std::int32_t tick, CTrackCursor& cursor);
    CMidiMeasure* FindMeasure(std::int32_t tick, CTrackCursor& cursor);
    bool PlaceEvent(std::int32_t tick, CTrackCursor& cursor, CMidiTrackEvent* event);
    // Gives the open note its length and its end marker; false, leaving it without length, when its pieces would
    // pass the budget.
    // The cursor is the one whose event ends the note: while the system of its time is known, a note that ends in
    // its own measure takes the short way.
    bool EndOpenNote(CMidiNote* note, std::int32_t duration, const CTrackCursor& cursor);
    // The short way for a note that makes no piece (it ends in its measure or on its barline): its length and
    // marker are set at once, with what SetOpenNoteLength would count; one held over a single barline is passed
    // to EndInNextMeasure. False, changing nothing, for any other.
    bool EndInOwnMeasure(CMidiNote* note, std::int32_t duration, const CTrackCursor& cursor);
    // The short way for a note held over one barline into the next system, already there, where it ends
    // (`rest` ticks into it): its two pieces and marker at once. False, changing nothing, for any other.
    bool EndInNextMeasure(CMidiNote* note, std::int32_t duration, const CMidiSystem* system, std::int64_t rest);
    bool SetOpenNoteLength(CMidiNote* note, std::int32_t duration);
    // Gives the notes still open their end markers (of no length).
    void ReleaseOpenNotes();
    // Reads no more of the track, and reports the drop.
    bool DropTrack(CTrackCursor& cursor);
    bool Fail(unsigned stringId);

    CMidi* m_target = nullptr;  // not owned
    std::array<CChannelState, 16> m_channels;
    std::vector<CTrackCursor> m_cursors;  // by file track
    std::vector<CMidiTrack*> m_targets;   // by file track
    int m_droppedTracks = 0;
    std::int64_t m_measureCells = 0;  // measures made so far
    std::int64_t m_notePieces = 0;    // pieces made so far beyond each note's first
    std::int64_t m_notePieceBudget = kMinNotePieceBudget;
    int m_openNoteCount = 0;          // notes on the channel stacks
    // Counts the meta events read: a time signature among them changes the lengths and starts of systems.
    std::uint32_t m_timelineGeneration = 1;
    std::int32_t m_failurePosition = 0;
    bool m_inMemory = false;  // the file's bytes were given: no file to load
};

// Opens a standard MIDI file as the document's MIDI model: the file is read into a new model, which replaces the
// document's only when the read succeeds; a failure is shown in a message box (and answered false) and leaves
// the open model as it was.
bool OpenMidiFileForDocument(CModelDocument& document, const std::string& path);
