#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <QObject>
#include <QTimer>

class CMidiDurationEvent;
class CMidiPlayer;
class CMidiTrackEvent;
class QEvent;

// The object through which the program talks to the MIDI timer: it receives the timer's messages (as queued
// events) and hands them to the current player, owns the playing and recording flags, starts and stops the
// timer, sends command words and plays a single previewed note for a while. One instance, GetMidiPlayback.
class CMidiPlayback : public QObject {
public:
    CMidiPlayback();
    ~CMidiPlayback() override;

    bool LoadMidiTimerLibrary();
    static bool IsMidiAvailable();
    std::uint32_t GetMidiInputPortMask() const;
    bool StopEcho();

    // The current player (not owned: every model owns its player). Setting another stops playback first.
    void SetPlayer(CMidiPlayer* player);
    CMidiPlayer* GetPlayer() const { return m_player; }
    bool IsPlaying() const { return m_playing; }
    bool IsRecording() const { return m_recording; }

    void StartPlaying();
    void StartRecording(int recordType);
    void StopPlaying();
    void GoTo(std::int32_t tick);
    void SendWord(std::uint32_t word);
    // Sends messages of an event: from `first` by `step`, `count` - |first| + 1 of them (count below 1: the
    // event's message count; first 0: step). Negative indexes give the messages that undo the forward ones.
    void SendEventMessages(const CMidiTrackEvent* event, int step, int first, int count);
    void SendMetronomeSettings();

    // A timer message; true when it was one of the timer's (handled and swallowed).
    bool HandleTimerMessage(int id, std::uintptr_t wParam, std::intptr_t lParam);

    // Note preview: the note sounds until EndNotePreview, or for its own length unless `hold` is set.
    void BeginNotePreview(CMidiDurationEvent* note, bool hold);
    void EndNotePreview(CMidiDurationEvent* note);
    CMidiDurationEvent* GetPreviewNote() const { return m_previewNote; }
    bool IsPreviewTimerActive() const { return m_previewTimer.isActive(); }
    // Ends the preview now, as its timer would.
    void OnPreviewTimer();
    // Told of every preview note that stops sounding (its time ran out, the next preview, Stop or playback).
    void SetPreviewEndedHandler(std::function<void(CMidiDurationEvent*)> handler)
    {
        m_previewEnded = std::move(handler);
    }

protected:
    bool event(QEvent* e) override;

private:
    bool StartTimerPlay(std::int32_t start, bool shuttle);
    bool StartTimerRecord(std::int32_t start, std::int32_t end, bool synchro, int type);
    bool PrepareTimer(int& measureMs, int& beatMs) const;
    std::uint32_t OutputMask() const;

    friend class CMidiPlaybackTestAccess;

    bool m_playing = false;
    bool m_recording = false;
    CMidiPlayer* m_player = nullptr;
    CMidiDurationEvent* m_previewNote = nullptr;  // not owned
    QTimer m_previewTimer;
    std::function<void(CMidiDurationEvent*)> m_previewEnded;
};

// The one playback window, made on first use.
CMidiPlayback* GetMidiPlayback();
// Whether it exists, without making it.
CMidiPlayback* FindMidiPlayback();
void DeleteMidiPlayback();

// Echo of the recorded input to the output devices: started with the port manager's input and output masks
// when the echo option is on (true when it is off, false when the timer refused).
bool StartEchoIfEnabled();
// The "Echo" command: stores the option, then starts echo (as above) or stops it; whether the timer did it.
bool SwitchEcho(bool on);

// The word of message `index` of an event as the timer takes it: a channel message with its port in bits 24-31,
// or a command word.
std::uint32_t EventWord(const CMidiTrackEvent& event, int index);
