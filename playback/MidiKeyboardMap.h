#pragma once

#include <cstdint>
#include <unordered_map>

class CMidiInstrument;
class CMidi;

// The PC keyboard as a MIDI percussion keyboard while a drum-keyboard recording runs: a mapped key sends the
// note-on of its note to the MIDI timer (word 0x9E, channel 9, velocity 85) when it goes down and the note-off when
// it comes up; the timer sounds it and records it. Settings 1301-1428 name the key of each note (0 none). One
// instance, GetMidiKeyboardMap.
//
// A key code is a Qt key with the Shift (Qt::ShiftModifier) and Ctrl (Qt::ControlModifier) bits, so that Shift+Z
// and Z are different keys.
class CMidiKeyboardMap {
public:
    enum Mode : int { kOff = 0, kDrumMode = 1 };
    static constexpr int kVelocity = 85;
    static constexpr int kDrumChannel = 9;

    CMidiKeyboardMap();

    // The map from settings 1301-1428 (a later note with the same key wins).
    void Load();
    // On in a mode, sounding on the first output port in use (none: nothing is sent).
    void Enable(int mode);
    void Disable();
    bool IsEnabled() const { return m_enabled && m_mode != kOff; }
    // The note of a key code; -1 when none.
    int FindNote(std::uint32_t keyCode) const;

    // A key press or release: true when the map takes it (everything but the space bar while it is on), whether
    // the key is mapped or not. Auto-repeated presses are taken and send nothing.
    bool OnKey(bool down, std::uint32_t keyCode, bool autoRepeat);

private:
    void Send(std::uint32_t keyCode, bool down) const;

    bool m_enabled = false;
    int m_mode = kOff;
    int m_port = -1;  // the output port of the notes; -1 none
    std::unordered_map<std::uint32_t, int> m_keys;
};

// The map, made (and loaded) on first use.
CMidiKeyboardMap* GetMidiKeyboardMap();
void DeleteMidiKeyboardMap();

// Plays one note for audition on an instrument (null: port 0, channel 0): for `length` ticks, or until the next
// preview or StopMidiNotePreview when `hold` is set. The preview that sounds ends first; a length of 0 without
// hold sounds nothing. Whether the note started.
bool PreviewMidiNote(int key, std::int32_t length, CMidiInstrument* instrument, bool hold);
void StopMidiNotePreview();
// The model is going away: a preview on one of its instruments ends.
void OnMidiDestroyed(const CMidi* midi);
