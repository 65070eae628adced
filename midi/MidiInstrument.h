#pragma once

#include <cstdint>

class CStaff;

// The MIDI channel record of one voice of a staff: output port, channel, channel lock, transposition and program
// override (100 and 255 mean "follow the staff's instrument template"), channel volume and pan with the marks
// that they were changed since they were taken from the MIDI data, mute and solo.
//
// This is the part of the channel record that the staff keeps and stores in its file record. The document's
// instrument list (port and channel allocation, the soloed instrument of the list, the default percussion
// instrument) and the sending of values to the port table come with the MIDI playback side; until then mute and
// solo are the instrument's own flags.
class CMidiInstrument {
public:
    static constexpr std::int32_t kFollowTransposition = 100;
    static constexpr std::uint8_t kFollowProgram = 255;

    CMidiInstrument() = default;

    // Binding to a staff voice; voice -1 with a null staff when unbound.
    void BindToStaff(CStaff* staff, int voice)
    {
        m_staff = staff;
        m_voice = voice;
    }
    CStaff* GetStaff() const { return m_staff; }
    int GetVoice() const { return m_voice; }

    std::int32_t GetPort() const { return m_port; }
    void SetPort(std::int32_t port) { m_port = port; }
    std::uint8_t GetChannel() const { return m_channel; }
    void SetChannel(std::uint8_t channel) { m_channel = channel & 0x0F; }
    bool IsChannelLocked() const { return m_locked; }
    void SetChannelLock(bool locked) { m_locked = locked; }
    // Half tones; 100 means the voice follows the template's transposition.
    std::int32_t GetTransposition() const { return m_transposition; }
    void SetTransposition(std::int32_t transposition) { m_transposition = transposition; }
    // The program override; 255 means the voice follows the template's program.
    std::uint8_t GetProgram() const { return m_program; }
    void SetProgram(std::uint8_t program) { m_program = program; }
    bool HasProgramOverride() const { return m_program != kFollowProgram; }

    // Controller 7 and 10 values; setting one marks it changed.
    std::uint8_t GetChannelVolume() const { return m_volume; }
    void SetChannelVolume(std::uint8_t volume)
    {
        m_volume = volume;
        m_volumeChanged = true;
    }
    std::uint8_t GetPan() const { return m_pan; }
    void SetPan(std::uint8_t pan)
    {
        m_pan = pan;
        m_panChanged = true;
    }
    bool IsVolumeChanged() const { return m_volumeChanged; }
    bool IsPanChanged() const { return m_panChanged; }

    void SetMute(bool mute) { m_mute = mute; }
    bool IsMuted() const { return m_mute; }
    void SetSolo(bool solo) { m_solo = solo; }
    bool IsSolo() const { return m_solo; }

private:
    CStaff* m_staff = nullptr;  // not owned
    int m_voice = -1;
    std::int32_t m_port = 0;
    std::uint8_t m_channel = 0;
    bool m_locked = false;
    std::int32_t m_transposition = kFollowTransposition;
    std::uint8_t m_program = kFollowProgram;
    std::uint8_t m_volume = 100;
    std::uint8_t m_pan = 64;
    bool m_volumeChanged = false;
    bool m_panChanged = false;
    bool m_mute = false;
    bool m_solo = false;
};
