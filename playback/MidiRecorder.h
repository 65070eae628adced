#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "playback/MidiRecorderLink.h"

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiPlayer;
class CMidiTrack;
class COperationTransaction;

// The window that shows the step-recording keypad while a step-time recording runs; the user interface makes it
// (SetStepWindowFactory) and the recorder owns it from Begin to End.
class IStepRecordWindow {
public:
    virtual ~IStepRecordWindow() = default;
    virtual void ShowWindow() = 0;
};

// The input side of a player: it reads the MIDI input that the timer recorded into its input buffer and turns
// every message into an event of the MIDI model, all of a recording in one editing step ("Record midi", or
// "Record virtual drum kit" for the PC keyboard's drums), or in step time one step "Record step" per note at a
// position that the step commands (310-327) move. Owned by its player (made by the recorder factory).
//
// Input words: bits 0-7 status and channel, 8-15 data 1, 16-23 data 2, 24-31 the input device.
class CMidiRecorder final : public IMidiRecorder {
public:
    enum Type : int { kRecordMidi = 0, kDrumKeyboard = 1, kStepTime = 2 };
    enum StepCommand : int { kFirstStepCommand = 310, kStepBack = 323, kPreviousBeat = 324, kNextBeat = 325,
                             kPreviousSystem = 326, kNextSystem = 327, kLastStepCommand = 327 };
    using StepWindowFactory = std::function<std::unique_ptr<IStepRecordWindow>()>;

    explicit CMidiRecorder(CMidiPlayer& player);
    ~CMidiRecorder() override;
    CMidiRecorder(const CMidiRecorder&) = delete;
    CMidiRecorder& operator=(const CMidiRecorder&) = delete;

    // The player factory's recorder: every player gets a CMidiRecorder.
    static void Install();
    static void SetStepWindowFactory(StepWindowFactory factory);
    // The recorder of the playback window's current player while it records in step time; null otherwise.
    static CMidiRecorder* FindStepRecorder();

    // IMidiRecorder.
    void Begin(int recordType) override;
    void End() override;
    int GetRecordType() const override { return m_type; }
    std::int32_t GetCountInOffset(int recordType) const override;
    std::uint32_t GetInputBuffer() const override { return m_input; }
    void ClearInput() override;
    void ReadInput() override;
    int GetRecordPort() const override;
    int GetRecordChannel() const override;
    void OnTrackRemoved(CMidiTrack* track) override { RemoveTrack(track); }

    // Record tracks. One track: split value 128 and the key of its first free voice. Several, with their split
    // values (a key goes to the first track whose value is not below it, else to the last): the lists are cut
    // to the shorter of the two; a staff-linked track records into its first free voice, another into the first
    // unused channel.
    void SetRecordTrack(CMidiTrack* track);
    void SetRecordTracks(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& values);
    // The value of a record track, the key it records into: a voice (0-3) of a staff-linked track, else the
    // channel (0-15) of its instrument. A value out of that range changes nothing (the choice above stands).
    void SetTrackValue(CMidiTrack* track, int value);
    const std::vector<CMidiTrack*>& GetRecordTracks() const { return m_tracks; }
    const std::vector<int>& GetSplitValues() const { return m_splits; }
    const std::vector<int>& GetTrackKeys() const { return m_keys; }
    void RemoveTrack(CMidiTrack* track);
    // The tracks that took events in the last recording, each once, in record-track order; kept after End.
    std::vector<CMidiTrack*> GetRecordedTracks() const;

    // The first voice (0-3) of the track's staff whose instrument has no notes; 0 when none or without staff.
    static int FirstFreeVoice(const CMidiTrack* track);
    // For a model without score: the first channel (9 skipped) that no instrument of the list has; else 0.
    int FirstUnusedChannel() const;
    static int FirstUnusedChannelOf(CMidi* midi);
    // The value a recording view pairs with its track, the key its recording goes into: for a staff's track the
    // first free voice; for another track the channel it plays on (that of its main instrument), so that what is
    // recorded sounds with the track's instrument; for a track without events the first unused channel.
    static int TrackValueOf(const CMidiTrack* track);

    // One input word at a tick of linear time (the count-in already taken off).
    void RecordEvent(std::int32_t tick, std::uint32_t word);
    // Step commands 310-327 while this recorder's player records in step time.
    void OnStepCommand(int command);

    // Step time: the length of one step in ticks of the model's division; whether a step is open.
    std::int32_t GetStepTicks() const;
    int GetStepNumerator() const { return m_stepNumerator; }
    int GetStepDenominator() const { return m_stepDenominator; }
    bool IsStepOpen() const { return m_stepOpen; }
    int GetStepsDone() const { return m_stepsDone; }
    bool HasStepWindow() const { return m_stepWindow != nullptr; }
    // The transaction of the recording that runs (the document's or the recorder's own); null outside one.
    COperationTransaction* GetRecordTransaction() const { return m_transaction; }

private:
    struct TPending {
        std::int32_t start;
        int velocity;
    };
    // A note made directly in a score's twin during step time: its track and id.
    struct TDirectNote {
        CMidiTrack* track;
        std::int32_t id;
    };
    struct TControllerSlot {
        CMidiControlEvent* event = nullptr;
        std::int32_t time = 0;
    };

    CMidi* Midi() const;
    bool IsRecordingHere() const;
    void ResetTables();
    int TrackIndexForKey(int key) const;
    CMidiInstrument* FindInstrument(int trackIndex, int channel, std::uint32_t device);
    void OpenStep();
    void CloseStep();
    void NoteOff(int trackIndex, CMidiInstrument* instrument, int slot, std::int32_t time);
    CMidiNote* MakeNote(CMidiTrack* track, CMidiMeasure* measure, CMidiInstrument* instrument, std::int32_t offset,
                        std::int32_t length, int key, int velocity);
    void RemoveDirectNote(const TDirectNote& made);
    void Controller(CMidiTrack* track, CMidiInstrument* instrument, int channel, int controller, int value,
                    std::int32_t time);
    void MarkRecorded(CMidiTrack* track);
    void MoveTo(std::int32_t time);

    CMidiPlayer& m_player;
    std::uint32_t m_input = 0;
    int m_type = kRecordMidi;
    std::unique_ptr<IStepRecordWindow> m_stepWindow;
    int m_stepNumerator = 1;
    int m_stepDenominator = 1;
    bool m_chord = true;
    bool m_stepOpen = false;
    int m_stepsDone = 0;
    std::vector<CMidiTrack*> m_tracks;  // not owned
    std::vector<int> m_splits;
    std::vector<int> m_keys;
    std::vector<CMidiTrack*> m_recorded;  // not owned: the tracks that took events
    // Per input channel, one slot per input device (not owned: the instrument list owns them).
    std::array<std::vector<CMidiInstrument*>, 16> m_instrumentCache;
    // Per input channel x 128 + key: the notes held down.
    std::vector<std::vector<TPending>> m_pending;
    // Per input channel x 128 + controller (fine controllers on their coarse partner's slot).
    std::vector<TControllerSlot> m_controllers;
    COperationTransaction* m_transaction = nullptr;  // the document's (not owned) or m_ownTransaction
    std::unique_ptr<COperationTransaction> m_ownTransaction;
    std::vector<TDirectNote> m_directNotes;  // step time in a score: the notes of the steps, in order
};

// A new instrument for recorded input on a channel, on the first output port in use, program 0 and no
// transposition, in the step "Insert instrument"; null when the step failed.
CMidiInstrument* CreateInstrumentForChannel(CMidi& midi, COperationTransaction& transaction, int channel);
