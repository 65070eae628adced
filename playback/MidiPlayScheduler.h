#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "playback/engine/TimerTypes.h"

class CMidi;
class CMidiDurationEvent;
class CMidiFlatIterator;
class CMidiMeasure;
class CMidiPlayer;
class CMidiTrack;
class CMidiTrackEvent;

// The output side of a player: walks the model in time order and puts every message of every event into the
// timer's output buffer as a record, keeping a queue of what it put until the timer reports it played. Records
// refer to their queue entries by number, never by address: a report for an entry that a reset, a jump or an
// edit removed finds nothing and is dropped.
class CMidiPlayScheduler {
public:
    static constexpr int kBufferSize = 4096;

    explicit CMidiPlayScheduler(CMidiPlayer& player);
    ~CMidiPlayScheduler();
    CMidiPlayScheduler(const CMidiPlayScheduler&) = delete;
    CMidiPlayScheduler& operator=(const CMidiPlayScheduler&) = delete;

    // Clears (or allocates) the output buffer, empties the queue, the sounding notes and the highlights, and
    // drops the walk.
    void Reset();
    // Begins at the player's linear time: a start record, then as much as the buffer takes.
    void Start();
    // Answers a buffer request: whether anything is left to play.
    bool FillMore();
    // The timer played the record of that reference: the entries up to it are processed.
    void OnEventsTaken(std::uintptr_t reference);
    void ShuttleTo(std::int32_t tick);
    bool GetDirection() const;
    void OnTrackInserted(CMidiTrack* track);
    void OnTrackRemoved(CMidiTrack* track);
    void OnEventRemoved(CMidiTrackEvent* event);
    void Detach(CMidi* midi);
    void ClearHighlights();

    TimerBufferHandle GetOutputBuffer() const { return m_output; }
    std::int32_t GetShuttlePosition() const { return m_shuttlePosition; }
    std::size_t GetQueueLength() const { return m_queue.size(); }
    std::size_t GetHighlightCount() const { return m_highlights.size(); }

private:
    // One record put and not yet reported played. A part marker has no event.
    struct TEntry {
        std::uintptr_t id = 0;
        CMidiTrackEvent* event = nullptr;
        int index = 0;
        int part = -1;
        std::int32_t time = 0;  // part time of the position
    };
    // What is being put: an event from a message index on, or a part marker whose note-offs are being put.
    struct TPending {
        CMidiTrackEvent* event = nullptr;
        int index = 0;
        int part = -1;
        std::int32_t time = 0;
        std::int32_t recordTime = 0;
        bool marker = false;
    };

    bool Fill();
    bool LoopBack(std::int32_t tick);
    void Reseat(bool shuttle, std::int32_t tick);
    bool ShouldPut(CMidiTrackEvent* event, std::int32_t linearTime) const;
    bool PutPending();
    bool QueueSoundingNoteEnds(std::int32_t recordTime, int part);
    std::uintptr_t Enqueue(CMidiTrackEvent* event, int index, int part, std::int32_t time);
    bool Put(std::int32_t time, std::uint32_t word, std::uint32_t reverse, std::uintptr_t reference,
             std::uintptr_t reference2);
    void ProcessPlayedEntry(const TEntry& entry);
    bool ShuttleFill();
    void ResetSounding();
    CMidi* Midi() const;

    CMidiPlayer& m_player;
    TimerBufferHandle m_output = 0;
    std::deque<TEntry> m_queue;
    std::uintptr_t m_nextId = 1;  // never reused, so a stale reference cannot match a later entry
    std::vector<CMidiTrackEvent*> m_highlights;
    std::unique_ptr<CMidiFlatIterator> m_iterator;
    bool m_iteratorSequences = false;
    bool m_iteratorDone = false;
    TPending m_pending;
    std::vector<std::vector<CMidiDurationEvent*>> m_sounding;  // first pieces of the notes sounding, per part
    std::int32_t m_lastRecordTime = 0;
    std::int32_t m_shuttlePosition = 0;
    std::int32_t m_shuttleStart = 0;
    std::int32_t m_shuttleEnd = 0;
};
