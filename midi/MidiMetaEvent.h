#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiTrackEvent.h"

class CMidiInstrument;

// A meta event (status 0xFF): its meta type is its sub-kind. It writes 0xFF, the type, the length of its data
// bytes as a variable-length number and the bytes; playback gets no message from it.
class CMidiMetaEvent : public CMidiTrackEvent {
public:
    CMidiMetaEvent(std::int32_t id, int type);

    int GetSubKind() const override { return m_type; }
    int MessageCount() const override { return 0; }
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    std::string GetColumnName(int column) const override;

    // Takes the data from `buffer`, positioned after the length; false refuses them.
    virtual bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) = 0;
    // The data bytes as they stand in a file.
    virtual std::vector<std::uint8_t> GetDataBytes() const = 0;
    virtual bool SetDataBytes(const std::vector<std::uint8_t>& bytes);

protected:
    // Copies the times of this event to `copy` and hands it back.
    std::unique_ptr<CMidiTrackEvent> WithTimes(std::unique_ptr<CMidiTrackEvent> copy) const;

private:
    int m_type;
};

// Any meta type that no other class serves (sequencer-specific 0x7F among them): raw data bytes.
class CMidiMetaData : public CMidiMetaEvent {
public:
    CMidiMetaData(std::int32_t id, int type);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override { return m_data; }
    bool SetDataBytes(const std::vector<std::uint8_t>& bytes) override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    std::vector<std::uint8_t> m_data;
};

// A number of `width` bytes, big-endian: the sequence number (0x00, 2 bytes), the channel and port prefixes
// (0x20 and 0x21, 1 byte).
class CMidiMetaNumber : public CMidiMetaEvent {
public:
    CMidiMetaNumber(std::int32_t id, int width, int type);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    int GetValue() const override { return static_cast<int>(m_value); }
    bool SetValue(int value) override;
    int GetWidth() const { return m_width; }
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    int m_width;
    std::uint32_t m_value = 0;
};

// The SMPTE offset (0x54): hours, minutes, seconds, frames and fractional frames.
class CMidiMetaSMPTE : public CMidiMetaEvent {
public:
    explicit CMidiMetaSMPTE(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    int GetColumnCount() const override { return 10; }
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    void SetValues(const std::uint8_t values[5]);
    int GetByte(int index) const { return m_values[index]; }
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    std::uint8_t m_values[5] = {};
};

// A text meta event (0x01 and 0x06-0x09; subclasses for 0x02-0x05).
class CMidiMetaText : public CMidiMetaEvent {
public:
    CMidiMetaText(std::int32_t id, int type);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    std::string GetDescription() const override { return GetText(); }
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

    virtual std::string GetText() const { return m_text; }
    virtual void SetText(const std::string& text) { m_text = text; }

protected:
    const std::string& GetOwnText() const { return m_text; }

private:
    std::string m_text;
};

class CMidiCopyrightText : public CMidiMetaText {
public:
    explicit CMidiCopyrightText(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
};

// The track name (0x03): the first one of a track names the track.
class CMidiTrackNameText : public CMidiMetaText {
public:
    explicit CMidiTrackNameText(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    std::string GetText() const override;
    void SetText(const std::string& text) override;
};

// The instrument name (0x04), optionally bound to a channel record: it then names the record and writes a channel
// prefix for the record's channel before itself.
class CMidiInstrumentNameText : public CMidiMetaText {
public:
    explicit CMidiInstrumentNameText(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    void SetInstrument(CMidiInstrument* instrument) { m_instrument = instrument; }
    CMidiInstrument* GetInstrument() const { return m_instrument; }

private:
    CMidiInstrument* m_instrument = nullptr;  // not owned
};

class CMidiLyricText : public CMidiMetaText {
public:
    explicit CMidiLyricText(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
};

// A system-exclusive message (0xF0 and its data bytes).
class CMidiSysExEvent : public CMidiTrackEvent {
public:
    explicit CMidiSysExEvent(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    int GetSubKind() const override { return m_messageType; }
    std::uint32_t GetStatus(int index) const override;
    int MessageCount() const override { return 0; }
    std::uint32_t PackMessage(int index) const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;

    virtual bool ReadData(std::int32_t length, CMidiByteBuffer& buffer);
    virtual std::vector<std::uint8_t> GetDataBytes() const { return m_data; }
    virtual bool SetDataBytes(const std::vector<std::uint8_t>& bytes);
    int GetMessageType() const { return m_messageType; }
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

protected:
    void SetMessageType(int type) { m_messageType = type; }
    std::vector<std::uint8_t>& Data() { return m_data; }
    const std::vector<std::uint8_t>& Data() const { return m_data; }

private:
    int m_messageType = kSysEx;
    std::vector<std::uint8_t> m_data;
};

// A system common or real-time message carried in an 0xF7 escape packet: its first data byte is the message
// status; it writes 0xF7, the length, that status and the rest.
class CMidiSysCommon : public CMidiSysExEvent {
public:
    CMidiSysCommon(std::int32_t id, int messageType);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool Write(CMidiByteBuffer& buffer, int variant) const override;
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    bool SetDataBytes(const std::vector<std::uint8_t>& bytes) override;
    std::string GetColumnText(int column, int variant) const override;
};

// The column-0 name of a system message type ("System Exclusive", "Song Position", ... "Simple").
std::string SystemMessageName(int type);
