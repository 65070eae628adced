#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/MidiMetaEvent.h"

// The tempo (FF 51): microseconds per quarter note, written as three bytes. It lives in the master track: added to
// any measure it goes to the master-track measure of that measure's system.
class CMidiTempo : public CMidiMetaEvent {
public:
    static constexpr std::int32_t kDefaultMicroseconds = 500000;

    explicit CMidiTempo(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    int MessageCount() const override { return 1; }
    std::uint32_t PackMessage(int index) const override;
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    int GetValue() const override { return m_microseconds; }
    bool SetValue(int value) override;

    std::int32_t GetMicroseconds() const { return m_microseconds; }
    void SetMicroseconds(std::int32_t value) { m_microseconds = value; }
    // Beats per minute, rounded to the nearest (MicrosecondsPerQuarterToBpm); a tempo set in beats per minute
    // keeps 60000000 / beats microseconds.
    int GetBpm() const;
    void SetBpm(int beats);
    // Not written while it is the model's default tempo and another tempo stands at its time in its measure.
    bool IsWritten(int variant) const override;
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    std::int32_t m_microseconds = kDefaultMicroseconds;
};

// Beats per minute of a tempo in microseconds per quarter, rounded to the nearest; 0 for 0 or less.
int MicrosecondsPerQuarterToBpm(std::int32_t microseconds);

// The time signature (FF 58): a view of its system's signature, always at the system's start in the master track.
// Reading it sets the system's signature (and that of the following systems up to the next signature event).
class CMidiTimeSignature : public CMidiMetaEvent {
public:
    explicit CMidiTimeSignature(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    bool SetStart(std::int32_t ticks) override;
    bool SetWrittenStart(std::int32_t ticks) override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    int MessageCount() const override { return 1; }
    std::uint32_t PackMessage(int index) const override;
    int GetColumnCount() const override { return 9; }
    // Refuses fewer than four bytes, a numerator of 0 and a denominator exponent above 7, which give a bar no
    // length or a denominator that does not exist.
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;

    // Numerator, denominator, clocks per click and 32nds per quarter: the system's, or the values held while the
    // event is in no measure (4/4, 24, 8 at first).
    void GetValues(int& numerator, int& denominator, int& clocks, int& thirtySeconds) const;
    void SetValues(int numerator, int denominator, int clocks, int thirtySeconds);
    // The exponent of the largest power of two not above the denominator.
    static int DenominatorExponent(int denominator);
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    int m_numerator = 4;
    int m_denominator = 4;
    int m_clocks = 24;
    int m_thirtySeconds = 8;
};

// The key signature (FF 59): sharps (positive) or flats (negative), -7..7, and the mode (0 major, 1 minor).
class CMidiMetaKeySignature : public CMidiMetaEvent {
public:
    explicit CMidiMetaKeySignature(std::int32_t id);
    std::unique_ptr<CMidiTrackEvent> Clone() const override;
    int GetColumnCount() const override { return 7; }
    bool ReadData(std::int32_t length, CMidiByteBuffer& buffer) override;
    std::vector<std::uint8_t> GetDataBytes() const override;
    int GetValue() const override { return m_key; }
    bool SetValue(int value) override;

    int GetKey() const override { return m_key; }
    void SetKey(int key);
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode == 1 ? 1 : 0; }
    std::string GetColumnName(int column) const override;
    std::string GetColumnText(int column, int variant) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationTransaction& transaction, CMidiParam* param) override;

private:
    int m_key = 0;
    int m_mode = 0;
};
