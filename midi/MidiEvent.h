#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "midi/MidiTrackEvent.h"

class CMidiInstrument;

// A channel event: an event that sounds on a channel record (CMidiInstrument), to which it holds a counted
// reference. The channel nibble of its status is the record's channel (0 without one); the port stands in bits
// 24-31 of GetStatus.
class CMidiEvent : public CMidiTrackEvent {
public:
    explicit CMidiEvent(std::int32_t id, std::int32_t status);
    ~CMidiEvent() override;

    virtual void SetInstrument(CMidiInstrument* instrument);
    // The record's channel 0-15; -1 without a record.
    virtual int GetChannel() const;
    // Reads the data bytes that follow an already consumed status byte; false when too few remain.
    virtual bool Read(CMidiByteBuffer& buffer) = 0;

    CMidiInstrument* GetInstrument() const { return m_instrument; }
    CMidiInstrument* GetChannelInstrument() const override { return m_instrument; }
    int GetChannelNumber() const override { return GetChannel(); }
    std::uint32_t GetStatus(int index) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;
    // Writes messages 1..MessageCount from PackMessage, with a zero delta time between them.
    bool Write(CMidiByteBuffer& buffer, int variant) const override;

protected:
    // The status byte with the record's channel.
    int StatusByte(int status) const;
    // The record's transposition (0 without a record).
    int Transposition() const;
    // Moves the counted reference from `from` to `to` (either may be null) for a note or another event.
    void MoveReference(CMidiInstrument* from, CMidiInstrument* to, bool note);
    void SetInstrumentField(CMidiInstrument* instrument) { m_instrument = instrument; }

private:
    CMidiInstrument* m_instrument = nullptr;  // not owned: the instrument list owns it
};

// A note: a note-on whose end event is its note-off, with played and written velocities for both, a tie chain
// (pieces across barlines, the last owning the note-off) and a performance chain (notes generated for it).
class CMidiNote : public CMidiDurationEvent {
public:
    CMidiNote* AsNote() override { return this; }
    CMidiNote(std::int32_t id, std::int32_t status);
    CMidiNote(std::int32_t id, const CMidiNote& source);
    CMidiNote(std::int32_t id, int pitch, int velocity, std::int32_t start, std::int32_t length);
    // A note as a file reader makes it from a note-on: `key` struck with `velocity` on `instrument`, `start` ticks
    // into the measure it goes to next, its end marker deferred until its length is known (DeferEndEvent). The
    // same note as one made for the status, given the instrument and the message's data and then its times.
    CMidiNote(std::int32_t id, CMidiInstrument* instrument, int key, int velocity, std::int32_t start);
    ~CMidiNote() override;

    // The channel-event side of the note (the note cannot derive from both bases).
    void SetInstrument(CMidiInstrument* instrument);
    CMidiInstrument* GetInstrument() const { return m_instrument; }
    int GetChannel() const;
    bool Read(CMidiByteBuffer& buffer);
    // What Read makes of the two data bytes, for a reader that has them at hand.
    void SetMessageData(int key, int velocity);

    CMidiInstrument* GetChannelInstrument() const override { return m_instrument; }
    int GetChannelNumber() const override { return GetChannel(); }
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    int GetKey() const override { return m_pitch; }
    int GetVoice() const override { return m_voice; }
    int GetValue() const override { return m_velocity; }
    std::uint32_t GetStatus(int index) const override;
    std::uint32_t PackMessage(int index) const override;
    std::string GetDescription() const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool WriteEnd(CMidiByteBuffer& buffer, int variant) const override;
    bool IsWritten(int variant) const override;
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

    // Undoable changes (nothing when unchanged): the key and velocity of the whole tie chain, and the played
    // length of the chain (systems are appended when the note would reach past the part's end).
    bool ChangePitchAndVelocity(COperationTransaction& transaction, int pitch, int velocity);
    bool ChangeLength(COperationTransaction& transaction, std::int32_t length);

    int GetPitch() const { return m_pitch; }
    void SetPitch(int key);
    void SetVoice(int voice) { m_voice = static_cast<std::int8_t>(voice); }
    int GetVelocity() const { return m_velocity; }
    int GetWrittenVelocity() const { return m_writtenVelocity; }
    int GetOffVelocity() const { return m_offVelocity; }
    int GetWrittenOffVelocity() const { return m_writtenOffVelocity; }
    void SetPlayedVelocity(int v, bool chain);
    void SetWrittenVelocity(int v, bool chain);
    void SetVelocities(int played, int written, bool chain);
    void SetOffVelocity(int v, bool chain);
    void SetWrittenOffVelocity(int v, bool chain);
    void SetOffVelocities(int played, int written, bool chain);
    void CopyFrom(const CMidiNote& note);

    CMidiNote* GetFirstTiedNote();
    CMidiNote* GetLastTiedNote();
    std::int32_t GetTiedChainDuration(int variant) const { return GetChainLength(variant); }
    CMidiDurationEndEvent* GetChainEndEvent();

    CMidiNote* GetPerformancePrevious() const { return m_performancePrevious; }
    CMidiNote* GetPerformanceNext() const { return m_performanceNext; }
    void SetPerformanceNext(CMidiNote* note);
    void SetPerformancePrevious(CMidiNote* note);

private:
    template <typename Fn> void ForEachLinked(Fn fn);
    void LeavePerformanceChain();
    // For a note of no measure and no links (made by a reader or a copy): it plays `instrument`, counted on the
    // instrument's record alone. The note held no instrument before, or has let it go.
    void TakeUnplacedInstrument(CMidiInstrument* instrument);

    // Keys and velocities are kept to 0..127 and voices are few: a byte each, in the room after the duration
    // event's fields (a model holds a note for every note of its file).
    std::uint8_t m_pitch = 0;
    std::uint8_t m_velocity = 0;
    std::uint8_t m_writtenVelocity = 0;
    std::uint8_t m_offVelocity = 0;
    std::uint8_t m_writtenOffVelocity = 0;
    std::int8_t m_voice = -1;
    CMidiInstrument* m_instrument = nullptr;  // not owned
    CMidiNote* m_performancePrevious = nullptr;  // not owned
    CMidiNote* m_performanceNext = nullptr;      // not owned
};

// Channel pressure (0xD0): one pressure value.
class CMidiChannelPressure : public CMidiEvent {
public:
    explicit CMidiChannelPressure(std::int32_t id, std::int32_t status = kChannelPressure);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool Read(CMidiByteBuffer& buffer) override;
    int GetValue() const override { return m_pressure; }
    bool SetValue(int value) override;
    int GetPressure() const { return m_pressure; }
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

protected:
    int m_pressure = 0;
};

// Polyphonic key pressure (0xA0): a key and a pressure; the key is transposed when written.
class CMidiKeyPressure : public CMidiChannelPressure {
public:
    explicit CMidiKeyPressure(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool Read(CMidiByteBuffer& buffer) override;
    int GetKey() const override { return m_key; }
    void SetKey(int key);
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    int m_key = 0;
};

// Pitch bend (0xE0): -8192..8191, 0 for no bend.
class CMidiPitchBend : public CMidiEvent {
public:
    explicit CMidiPitchBend(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    std::uint32_t PackMessage(int index) const override;
    bool Read(CMidiByteBuffer& buffer) override;
    int GetValue() const override { return m_bend; }
    bool SetValue(int value) override;
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    int m_bend = 0;
};

// A controller (0xB0). A coarse controller (0-31) keeps 14 bits: the coarse part in bits 7-13 and the fine part
// (its partner controller number + 32) in bits 0-6; others keep 7 bits.
class CMidiControlEvent : public CMidiEvent {
public:
    CMidiControlEvent* AsControl() override { return this; }
    explicit CMidiControlEvent(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    int GetSubKind() const override { return m_controller; }
    std::uint32_t PackMessage(int index) const override;
    // The coarse message, and for a coarse controller with a fine part the fine message (number + 32) at the same
    // tick, so that the 14-bit value survives a file.
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool Read(CMidiByteBuffer& buffer) override;
    int GetValue() const override { return m_value; }
    bool SetValue(int value) override;
    int GetColumnCount() const override { return IsCoarse() ? 7 : 6; }
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

    int GetController() const { return m_controller; }
    void SetController(int controller) { m_controller = controller; }
    void SetControllerValue(int value);
    void SetLowValueFromMsb(int value);
    void SetFineValue(int value);
    bool IsCoarse() const { return m_controller >= 0 && m_controller < 32; }
    bool HasPairNumber() const { return m_controller >= 0 && m_controller < 64; }
    bool IsNotCoarse() const { return m_controller < 0 || m_controller >= 32; }
    // 32-63 map to 0-31, other numbers to themselves.
    int GetPairIndex() const { return m_controller >= 32 && m_controller < 64 ? m_controller - 32 : m_controller; }

private:
    int m_controller = -1;
    int m_value = 0;
};

// A program change (0xC0). One that follows its instrument is the automatic program change of a track: its
// program is the record's.
class CMidiProgramChange : public CMidiEvent {
public:
    explicit CMidiProgramChange(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool Read(CMidiByteBuffer& buffer) override;
    int GetValue() const override { return GetProgram(); }
    int GetChannel() const override;
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

    int GetProgram() const;
    void SetProgram(int program);
    bool FollowsInstrument() const { return m_follow != 0; }
    void SetFollowInstrument(bool follow) { m_follow = follow ? 1 : 0; }

private:
    std::uint8_t m_program = 0;
    std::uint8_t m_follow = 0;
};

// "C-5" for key 60: letter, "#" for a raised key, octave key / 12.
std::string FormatPitchName(int key);
