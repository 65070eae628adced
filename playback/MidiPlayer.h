#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/MidiPlayerLink.h"

class CMidi;
class CMidiPart;
class CMidiPlayScheduler;
class CMidiSystem;
class CMidiTempo;
class CPlaySequence;
class IMidiRecorder;

// The playback state of one MIDI model: play range, current time and one play position per part, the tempo, and
// the scheduler (output) and recorder (input). It follows the timer's messages as the playback window's current
// player and tells the views where playback stands.
//
// Part time is the model's tick time; linear time runs along the first part's playing order with repeats
// unrolled, and the timer runs in it. A part without a play sequence (every part of a model without a score) has
// both the same.
class CMidiPlayer final : public IMidiPlayer {
public:
    using RecorderFactory = std::unique_ptr<IMidiRecorder> (*)(CMidiPlayer& player);

    explicit CMidiPlayer(CMidi& midi);
    ~CMidiPlayer() override;
    CMidiPlayer(const CMidiPlayer&) = delete;
    CMidiPlayer& operator=(const CMidiPlayer&) = delete;

    // The model's player factory: every model gets a CMidiPlayer.
    static void Install();
    // Makes the recorders (none until one is installed).
    static void SetRecorderFactory(RecorderFactory factory);

    // IMidiPlayer.
    bool IsPlaying() const override;
    bool IsRecording() const override;
    bool IsBusy() const override { return false; }
    bool IsShuttleMode() const override { return m_shuttle; }
    void StartPlaying(bool shuttle) override;
    void StartRecording(int recordType) override;
    void EnsureRecorder() override;
    void StopPlaying() override;
    int Rewind() override;
    void OnTrackInserted(CMidiTrack* track) override;
    void OnTrackRemoved(CMidiTrack* track) override;
    void OnEventRemoved(CMidiTrackEvent* event) override;
    void DetachDocument(CMidi* midi) override;

    CMidi* GetMidi() const { return m_midi; }
    CMidiPlayScheduler* GetScheduler() const { return m_scheduler.get(); }
    IMidiRecorder* GetRecorder() const { return m_recorder.get(); }

    // Transport.
    void BeginPlay();
    void PrepareRecording(int recordType);
    void OnStopped();
    void Locate(std::int32_t partTime);
    void Relocate(std::int32_t linearTime);
    void MoveBySystems(int count);
    // Moves the play position by `count` notes (the Left and Right keys of a score view while it plays): to the
    // start of the next note after it, or of the note before it, of the first part; nothing without notes.
    void StepPlayPosition(int count);
    void ShuttleTo(std::int32_t time);
    void SetShuttleMode(bool shuttle) { m_shuttle = shuttle; }

    // The timer's messages.
    void OnPeriod(std::int32_t tick);
    void OnTakenEvents(std::int32_t tick, std::uintptr_t reference);
    void OnInputEvents();
    void OnBufferRequest();

    // Positions and times.
    void SetCurrentTime(std::int32_t partTime);
    void SetPositions(std::int32_t linearTime, bool withEnds);
    std::int32_t MapToPart(int part, std::int32_t linearTime) const;
    std::int32_t MapFromPart(int part, std::int32_t partTime) const;
    std::int32_t PartEndTime(int part) const;
    // The earliest measure start flagged as a play start in the score; -1 for a model without a score.
    std::int32_t FirstFlaggedTime() const;
    // The position of a part (part time; -1 none, -2 ended) by its index in the model.
    std::int32_t GetPartPosition(int part) const;
    void SetPartPosition(int part, std::int32_t time);
    const std::vector<std::int32_t>& GetPartPositions() const { return m_positions; }

    std::int32_t GetRangeStart() const { return m_rangeStart; }
    std::int32_t GetRangeEnd() const { return m_rangeEnd; }
    std::int32_t GetLinearRangeEnd() const { return m_linearRangeEnd; }
    std::int32_t GetCurrentTime() const { return m_currentTime; }
    void SetCurrentTimeField(std::int32_t time) { m_currentTime = time; }
    std::int32_t GetLinearTime() const { return m_linearTime; }
    std::int32_t GetTimeOffset() const { return m_timeOffset; }
    bool IsAtStart() const { return m_atStart; }
    bool GetLoop() const { return m_loop; }
    bool IsRecordingUnderWay() const { return m_recording; }
    CMidiSystem* GetCurrentSystem() const { return m_currentSystem; }
    int GetRepetition() const { return m_repetition; }
    CPlaySequence* GetPlaySequence(int part) const;

    // Tempo and set-up.
    void SendSessionSetup();
    void SendTempo();
    // Beats per minute; false (nothing changes) for 0 or a negative rate.
    bool SetTempo(int beatsPerMinute);
    void ResetTempo();
    // The console's "Default": the document's tempo at the current time replaces a tempo set by hand, the
    // instruments take program, volume and pan from the events in force there, and the set-up words, channel
    // set-ups and port volumes are sent again.
    void ResetToDocument();
    // The tempo taken from a played tempo event (unless set by hand).
    void TakeTempo(std::int32_t microseconds);
    std::int32_t GetTempo() const;
    bool IsTempoSetByHand() const { return m_tempoByHand; }

private:
    void SendStateHints();
    void SendTimeHint(bool running);
    void BuildSequences();
    int PartCount() const;

    CMidi* m_midi;  // not owned: the model owns its player
    std::unique_ptr<CMidiPlayScheduler> m_scheduler;
    std::unique_ptr<IMidiRecorder> m_recorder;
    std::vector<std::unique_ptr<CPlaySequence>> m_sequences;  // per part; null: linear time is part time
    std::int32_t m_rangeStart = -1;
    std::int32_t m_rangeEnd = -1;
    std::int32_t m_linearRangeEnd = -1;
    std::int32_t m_currentTime = -1;
    std::vector<std::int32_t> m_positions;
    std::vector<std::int32_t> m_ends;
    std::int32_t m_linearTime = -1;
    std::int32_t m_timeOffset = 0;
    bool m_atStart = false;
    bool m_loop = false;
    bool m_shuttle = false;
    bool m_recording = false;
    std::unique_ptr<CMidiTempo> m_tempo;
    bool m_tempoByHand = false;
    CMidiSystem* m_currentSystem = nullptr;
    int m_repetition = 0;
};

// Steps the play position of the playback window's current player by `count` notes (see
// CMidiPlayer::StepPlayPosition); nothing without a player.
void StepPlayPosition(int count);
