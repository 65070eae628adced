#pragma once

// The bound parameters that read their event directly and are edited in a drop-down list: pitch, channel,
// instrument (program), key signature, tonality and the two time-signature values.

#include "midi/MidiParam.h"

// A key 0-127; the list runs from 127 down to 0. A note owner gives its pitch on refresh; other owners keep the
// value given at construction.
class CMidiPitchParam : public CMidiNumericBoundParam {
public:
    CMidiPitchParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return 127 - GetValue(); }
    bool ReadFromControl(const CMidiParamControl& control) override;
    void Refresh() override;
};

// A channel 0-15, or a voice 0-3 when the owner lies in a track twinned with a score staff.
class CMidiChannelParam : public CMidiNumericBoundParam {
public:
    CMidiChannelParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    bool IsVoiceMode() const { return m_voice; }
    // " %2u" of 1 to 16 (or 1 to 4).
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;

private:
    bool m_voice = false;
};

// A program 0-127 of a program change, listed by instrument name.
class CMidiInstrumentParam : public CMidiNumericBoundParam {
public:
    CMidiInstrumentParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
};

// Sharps (positive) or flats (negative) of a key signature, -7..7: "3 b", "C", "2 #".
class CMidiKeySignatureParam : public CMidiNumericBoundParam {
public:
    CMidiKeySignatureParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::string Format() const override;
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() + 7; }
    void Refresh() override;
    static std::string FormatKey(int sharps);
};

// The mode of a key signature: 0 "major", 1 "minor".
class CMidiTonalityParam : public CMidiNumericBoundParam {
public:
    CMidiTonalityParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::string Format() const override;
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue(); }
    void Refresh() override;
    static std::string FormatMode(int mode);
};

// The numerator of a time signature, 1-32.
class CMidiMetrumNumerator : public CMidiNumericBoundParam {
public:
    CMidiMetrumNumerator(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
};

// The denominator of a time signature, 1-64; the list offers the powers of two.
class CMidiMetrumDenominator : public CMidiNumericBoundParam {
public:
    CMidiMetrumDenominator(int column, CMidiTrackEvent* owner, std::int32_t value);
    std::vector<std::string> GetListItems() const override;
    // The item equal to the value; -1 for a value that is not a power of two.
    int GetListSelection() const override;
    // The list gives 2 to the power of the selection.
    bool ReadFromControl(const CMidiParamControl& control) override;
    void Refresh() override;
};

// An absolute tick: the owner's start in the variant's timing, shown as measure:beat:tick (from 1, 1, 0) or as
// plain ticks in the tick display mode. Negative values are stored as 0.
class CMidiTimeParam : public CMidiNumericParam {
public:
    CMidiTimeParam(int column, CMidiTrackEvent* owner);
    void SetValue(std::int32_t value) override;
    std::string GetValidChars() const override;
    std::string Format() const override;
    bool IsValidText(const std::string& text) const override;
    bool ParseText(const std::string& text) override;
    void Refresh() override;

protected:
    CMidiTimeParam(int column, CMidiTrackEvent* owner, std::int32_t value);
    // Scans "%d:%d:%d", missing fields taking 1, 1 and 0.
    static void ScanFields(const std::string& text, int& first, int& second, int& third);
};

// A length in ticks: for a note the length of its whole tie chain in the variant's timing, shown as
// measures:beats:ticks (from 0) of the owner's system or as plain ticks.
class CMidiDurationParam : public CMidiTimeParam {
public:
    CMidiDurationParam(int column, CMidiTrackEvent* owner);
    // A length given by the caller (the note-off row turns a time into a length this way).
    CMidiDurationParam(int column, CMidiTrackEvent* owner, std::int32_t length);
    std::string Format() const override;
    bool IsValidText(const std::string& text) const override;
    bool ParseText(const std::string& text) override;
    void Refresh() override;
};
