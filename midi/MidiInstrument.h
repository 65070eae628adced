#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiObject.h"

class CMidi;
class CMidiInstrumentList;
class CModelDocument;
class COperationTransaction;
class CStaff;

// A channel record: the output port and MIDI channel on which channel events sound, with their program,
// transposition, pan, channel volume, mute and solo. Channel events hold counted references to it; the list owns
// it. A program of 255 and a transposition of 100 follow the staff's instrument template; an instrument without
// a staff then plays program 0 untransposed.
class CMidiInstrument : public CMidiObject {
public:
    static constexpr int kFollowProgram = 255;
    static constexpr int kFollowTransposition = 100;

    CMidiInstrument();
    CMidiInstrument(std::int32_t id, CMidiInstrumentList* list);
    ~CMidiInstrument() override;

    CMidiInstrumentList* GetList() const { return m_list; }
    void SetList(CMidiInstrumentList* list) { m_list = list; }
    CMidi* GetMidi() const;

    // The staff voice the record belongs to; a null staff and voice -1 when unbound.
    void BindToStaff(CStaff* staff, int voice)
    {
        m_staff = staff;
        m_voice = voice;
    }
    CStaff* GetStaff() const { return m_staff; }
    // Program and transposition as a file stores them: 255 and 100 stand for "follow the template".
    int GetStoredProgram() const { return m_program; }
    int GetStoredTransposition() const { return m_transposition; }

    void SetChannel(int channel) { m_channel = static_cast<std::uint8_t>(channel & 0x0F); }
    int GetChannel() const { return m_channel; }
    void SetPort(int port) { m_port = port; }
    int GetPort() const { return m_port; }
    void SetLocked(bool locked) { m_locked = locked ? 1 : 0; }
    bool IsLocked() const { return m_locked != 0; }
    void SetPercussion(bool percussion) { m_percussion = percussion ? 1 : 0; }
    bool IsPercussion() const { return m_percussion != 0; }
    void SetProgram(int program) { m_program = static_cast<std::uint8_t>(program); }
    bool HasProgramOverride() const { return m_program != kFollowProgram; }
    int GetProgram() const { return HasProgramOverride() ? m_program : 0; }
    void SetChasedProgram(int program) { m_chasedProgram = static_cast<std::uint8_t>(program); }
    int GetCurrentProgram() const { return m_chasedProgram != kFollowProgram ? m_chasedProgram : GetProgram(); }
    bool HasOwnTransposition() const { return m_transposition != kFollowTransposition; }
    // Half-tones added to written keys: the own value, else the staff template's, 0 without either.
    int GetTransposition() const;
    void SetTransposition(int value) { m_transposition = value; }
    void SetPan(int value);
    int GetPan() const { return m_pan; }
    bool IsPanSet() const { return m_panSet != 0; }
    void SetChannelVolume(int value);
    int GetChannelVolume() const { return m_volume; }
    bool IsVolumeSet() const { return m_volumeSet != 0; }
    // The channel's pan and volume as the channel record holds them, not marked as set by the user.
    void TakePan(int value);
    void TakeChannelVolume(int value);

    // Words to the MIDI timer on the instrument's port and channel: reset-all-controllers, program change,
    // volume, pan, the channel's flags (word 0x81: muted, pan and volume set by the user) and its
    // transposition (word 0x82); and all-notes-off (controller 123). Only the playback layer, which owns the
    // timer, sends them: they are defined there (playback/MidiInstrumentChannel.cpp).
    void SendChannelSetup() const;
    void SendAllNotesOff() const;

    // Equal channel and port; true for a null other.
    bool IsSameChannel(const CMidiInstrument* other) const;
    bool IsSolo() const;
    void SetSolo(bool solo);
    bool IsMuted() const;
    void SetMute(bool mute);
    bool GetOwnMute() const { return m_muted != 0; }

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetVoiceOrChannel() const { return m_voice >= 0 ? m_voice : m_channel; }
    // The colour that shows the instrument (a COLORREF): bound to a staff of a part, by the program's colour mode
    // (setting 160) the colour of its voice, of its staff's instrument template, or black; without a staff the
    // colour of its channel.
    std::uint32_t GetColor() const;
    int GetVoice() const { return m_voice; }
    void CopySettings(const CMidiInstrument& other);
    // A free copy with the same id and the resolved values.
    std::unique_ptr<CMidiInstrument> CloneUnbound() const;

    // Undoable edits, each one named step of the transaction. The program: nothing when it is already the
    // instrument's program; false when the change was refused.
    bool SetProgramOp(COperationTransaction& transaction, int program);
    bool DeleteInstrumentOp(COperationTransaction& transaction);
    // Sets a controller at an absolute tick on every track that uses the instrument, in the step "Change
    // controller value": the first controller event of that number and of this instrument at the tick gets the
    // value, or a new one is inserted where the track has a measure at the tick. The number of events set.
    int SetControllerOp(COperationTransaction& transaction, std::int32_t tick, int controller, int value);

    // Use counts, kept by the channel events that refer to the record.
    int GetEventUses() const { return m_eventUses; }
    int GetNoteUses() const { return m_noteUses; }
    void AddUse(bool note);
    void ReleaseUse(bool note);
    bool IsUsageChanged() const { return m_usageChanged != 0; }
    void SetUsageChanged(bool changed) { m_usageChanged = changed ? 1 : 0; }

private:
    CMidiInstrumentList* m_list = nullptr;  // not owned
    std::int32_t m_eventUses = 0;
    std::int32_t m_noteUses = 0;
    std::uint8_t m_usageChanged = 0;
    CStaff* m_staff = nullptr;  // not owned
    std::int32_t m_voice = -1;
    std::uint8_t m_program = kFollowProgram;
    std::uint8_t m_chasedProgram = kFollowProgram;
    std::uint8_t m_channel = 0;
    std::int32_t m_port = 0;
    std::uint8_t m_locked = 0;
    std::uint8_t m_percussion = 0;
    std::int32_t m_transposition = kFollowTransposition;
    std::int32_t m_pan = 64;
    std::int32_t m_volume = 100;
    std::uint8_t m_muted = 0;
    std::uint8_t m_ownSolo = 0;  // the solo flag of a record that belongs to no list yet
    std::uint8_t m_panSet = 0;
    std::uint8_t m_volumeSet = 0;
    std::string m_name;
};

// All channel records of a document, in list order (owned), with the soloed record and the default percussion
// record. Object ids come from the document's id counter. The document owns its list, so that the records outlive
// the MIDI models made and dropped for it; a model without a document owns a list of its own.
class CMidiInstrumentList {
public:
    explicit CMidiInstrumentList(CMidi* midi = nullptr);
    ~CMidiInstrumentList();
    CMidiInstrumentList(const CMidiInstrumentList&) = delete;
    CMidiInstrumentList& operator=(const CMidiInstrumentList&) = delete;

    void SetMidi(CMidi* midi) { m_midi = midi; }
    // The list of a document answers the document's current MIDI model.
    void SetDocument(CModelDocument* document) { m_document = document; }
    CMidi* GetMidi() const;
    // The name set in which programs are named: the one chosen for the score (File Settings) when the model has
    // a score, else the General MIDI names (0).
    int GetInstrumentNameKind() const;
    bool SetSolo(CMidiInstrument* instrument);
    CMidiInstrument* GetSolo() const { return m_solo; }

    CMidiInstrument* CreateInstrument();
    // Undoable: adds an instrument with a new object id and these values in the step "Insert instrument";
    // the new instrument, or null when the step failed.
    CMidiInstrument* CreateInstrumentOp(COperationTransaction& transaction, int program, int port, int channel,
                                        bool percussion, bool locked);
    // Undoable: deletes, in one step, every instrument that no event uses, the default percussion instrument
    // excepted; the number deleted.
    int DeleteUnusedOp(COperationTransaction& transaction);
    bool AddInstrument(std::unique_ptr<CMidiInstrument> instrument);
    void RemoveAndDelete(CMidiInstrument* instrument);
    CMidiInstrument* FindById(std::int32_t id) const;
    CMidiInstrument* FindByChannel(int channel);
    CMidiInstrument* GetDefaultPercussion();
    void MarkAllChanged();
    void DeleteAll();
    // Sorts the list when a use count changed between 0 and 1 (bound first, then by port and channel).
    bool RefreshAssignments();

    int GetCount() const { return static_cast<int>(m_instruments.size()); }
    CMidiInstrument* GetAt(int index) const { return m_instruments[index].get(); }

private:
    std::int32_t NextId();

    std::vector<std::unique_ptr<CMidiInstrument>> m_instruments;
    CMidiInstrument* m_solo = nullptr;              // not owned
    CMidiInstrument* m_defaultPercussion = nullptr;  // not owned
    CMidi* m_midi = nullptr;                         // not owned
    CModelDocument* m_document = nullptr;           // not owned: the owner, when a document owns the list
};
