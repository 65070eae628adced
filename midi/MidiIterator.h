#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CPlaySequence;

// Where an iterator stands: the current event (null at a measure boundary), the measure (kept only without event
// or when the event lies in another measure than the one being played, as for a repeat-last measure) and the
// step (1 forward or by a measure change, -1 by a backward step inside a measure).
class CMidiIteratorPos {
public:
    void Clear();
    bool SetMeasure(CMidiMeasure* measure, int step);
    bool Set(CMidiTrackEvent* event, CMidiMeasure* measure, int step);
    CMidiMeasure* GetMeasure() const;
    CMidiTrackEvent* GetEvent() const { return m_event; }
    int GetStep() const { return m_step; }
    bool IsEmpty() const { return !m_event && !m_measure; }
    // Absolute time of the position in played ticks of the model (kind 0), without play-sequence bases.
    std::int32_t GetTime() const;
    CMidiPart* GetPart() const;

private:
    CMidiMeasure* m_measure = nullptr;  // not owned
    CMidiTrackEvent* m_event = nullptr;  // not owned
    int m_step = 1;
};

// A walk of the MIDI model in time order, forward or backward. Times are absolute ticks in played order (a system
// that a play sequence plays twice has two time bases); kind 0 is the played start, kind 1 the written start.
class IMidiIterator {
public:
    virtual void Seek(int kind, std::int32_t tick) = 0;
    virtual void SeekInDirection(int direction, int kind, std::int32_t tick) = 0;
    virtual bool Next() = 0;
    virtual CMidiSystem* GetSystem() const = 0;
    virtual std::int32_t GetTime(int kind) const = 0;
    virtual std::int32_t GetCurrentTime() const { return GetTime(0); }
    virtual bool IsReset() const = 0;
    virtual bool IsAtEnd() const = 0;
    virtual bool HasMore() const { return !IsReset() && !IsAtEnd(); }
    virtual int GetDirection() const = 0;

protected:
    ~IMidiIterator() = default;
};

// Walks one track event by event, measure by measure, along its part's play sequence when it has one (else the
// part's systems in order), playing the events of the nearest earlier measure for a repeat-last measure. A step
// into a system by a jump of the sequence first delivers a boundary position without event.
class CMidiTrackIterator final : public IMidiIterator {
public:
    CMidiTrackIterator(int direction, CMidiTrack* track, CPlaySequence* sequence, bool ownsSequence);
    ~CMidiTrackIterator();
    CMidiTrackIterator(const CMidiTrackIterator&) = delete;
    CMidiTrackIterator& operator=(const CMidiTrackIterator&) = delete;

    void Seek(int kind, std::int32_t tick) override;
    void SeekInDirection(int direction, int kind, std::int32_t tick) override;
    bool Next() override;
    CMidiSystem* GetSystem() const override { return m_system; }
    std::int32_t GetTime(int kind) const override;
    bool IsReset() const override { return m_reset != 0; }
    bool IsAtEnd() const override { return m_position.IsEmpty() && !m_reset; }
    int GetDirection() const override { return m_direction; }

    // Seeks a tick in written time: the sequence entry of the system holding it nearest in the direction.
    void SeekNear(int kind, std::int32_t tick);
    void SeekNearInDirection(int direction, int kind, std::int32_t tick);
    void SetDirection(int direction);

    const CMidiIteratorPos& GetPosition() const { return m_position; }
    CMidiTrack* GetTrack() const { return m_track; }
    CPlaySequence* GetPlaySequence() const { return m_sequence; }
    int GetSequenceIndex() const { return m_sequenceIndex; }
    // The system played before the current one in the walking direction.
    CMidiSystem* GetPreviousPlayedSystem() const;

private:
    CMidiMeasure* PlayedMeasureOf(CMidiSystem* system) const;
    bool StepToNextSystem();
    bool StepToPreviousSystem();
    bool Deliver(int step);
    void SeekInside(int kind, std::int32_t offset);
    void MoveAgainstDirection();
    void Finish();

    CMidiIteratorPos m_position;
    CMidiTrack* m_track;
    CPlaySequence* m_sequence;  // owned when m_ownsSequence
    std::uint8_t m_ownsSequence;
    std::uint8_t m_jumpPending = 0;
    std::uint8_t m_enterBySeek = 0;  // the next system step returns to the system a seek stepped back from
    int m_sequenceIndex = -1;
    CMidiSystem* m_system = nullptr;
    CMidiMeasure* m_playedMeasure = nullptr;
    int m_node = 0;  // index in the played measure's events; -1 before the first, the count past the last
    std::uint8_t m_reset = 1;
    std::uint8_t m_direction;
    std::int32_t m_base = 0;
};

// Merges many track iterators into one time-ordered walk (all tracks of a model, the tracks of a part, or a
// selection of tracks).
class CMidiFlatIterator final : public IMidiIterator {
public:
    CMidiFlatIterator(int direction, CMidi* midi, bool usePlaySequences);
    CMidiFlatIterator(int direction, CMidiPart* part, CPlaySequence* sequence, bool ownsSequence);
    CMidiFlatIterator(int direction, const std::vector<CMidiTrack*>& tracks, bool usePlaySequences);
    ~CMidiFlatIterator();
    CMidiFlatIterator(const CMidiFlatIterator&) = delete;
    CMidiFlatIterator& operator=(const CMidiFlatIterator&) = delete;

    void Seek(int kind, std::int32_t tick) override;
    void SeekInDirection(int direction, int kind, std::int32_t tick) override;
    bool Next() override;
    CMidiSystem* GetSystem() const override;
    std::int32_t GetTime(int kind) const override;
    bool IsReset() const override;
    bool IsAtEnd() const override;
    int GetDirection() const override { return m_direction; }

    void SeekNear(int kind, std::int32_t tick);
    void AddTrack(CMidiTrack* track);
    void RemoveTrack(CMidiTrack* track);
    void ForgetEvent(const CMidiTrackEvent* event);
    void SetDirection(int direction);

    const CMidiIteratorPos& GetPosition() const { return m_position; }
    CMidiTrackIterator* GetCurrentIterator() const;
    CPlaySequence* GetPlaySequence(int partIndex) const;

private:
    void AddIterator(CMidiTrack* track);
    CPlaySequence* SequenceFor(CMidiPart* part);
    void Sort(bool allButFront);
    void StepFront();
    void CopyFront();

    CMidiIteratorPos m_position;
    std::vector<std::unique_ptr<CMidiTrackIterator>> m_iterators;  // ascending by the merge order
    int m_kind = 0;
    std::vector<CPlaySequence*> m_sequences;  // by part index; owned when m_ownsSequences
    std::uint8_t m_useSequences;
    std::uint8_t m_ownsSequences;
    std::uint8_t m_direction;
};
