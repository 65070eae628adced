#pragma once

// The edit parameters of the MIDI views' event list: one parameter holds the value of one cell of one event while
// the user edits it, says which characters and texts are acceptable, formats and parses the text, reads the
// in-place editor back and finally hands itself to its event, which applies the value as one undoable step
// (CMidiTrackEvent::ApplyParam). The event creates the parameter for a column (CMidiTrackEvent::CreateParam); the
// caller owns it.

#include <cstdint>
#include <string>
#include <vector>

class CMidiTrackEvent;
class COperationTransaction;

// The application setting that shows note velocities as plain numbers (1) or as a percentage of the range (0).
inline constexpr std::int32_t kVelocityDisplaySetting = 1283;

// What an in-place editor holds when the user confirms: an edit box gives its text, a drop-down list the index of
// its selection. The views fill it from their widget.
struct CMidiParamControl {
    enum Kind { kOther, kEdit, kList };
    Kind kind = kOther;
    std::string text;
    int selection = -1;
};

// The base of every parameter: the column of the cell, the event it belongs to and the timing variant in which the
// value is shown (0 played, 1 written; 1 after construction).
class CMidiParam {
public:
    CMidiParam(int column, std::string name, CMidiTrackEvent* owner);
    virtual ~CMidiParam() = default;
    CMidiParam(const CMidiParam&) = delete;
    CMidiParam& operator=(const CMidiParam&) = delete;

    virtual CMidiTrackEvent* GetOwner() const { return m_owner; }
    // The characters an edit box lets through; empty for any character.
    virtual std::string GetValidChars() const { return {}; }
    virtual std::string Format() const { return {}; }
    virtual bool IsValidText(const std::string& text) const = 0;
    // Takes the value from a text; false leaves the value as it was.
    virtual bool ParseText(const std::string& text) = 0;
    virtual bool IsChanged() const { return true; }
    // The items of a drop-down editor (empty: the editor is an edit box) and the item that shows the value.
    virtual std::vector<std::string> GetListItems() const { return {}; }
    virtual int GetListSelection() const { return -1; }
    // Takes the editor's content; false makes the editor beep and keep the focus.
    virtual bool ReadFromControl(const CMidiParamControl& control);
    // Hands a changed value to the owner, which applies it as one undoable step, then reads the owner again.
    // False without owner, without change, or when the owner refused.
    virtual bool Apply(COperationTransaction& transaction);
    // Reads the value from the owner again (the saved value too).
    virtual void Refresh();

    int GetColumn() const { return m_column; }
    const std::string& GetName() const { return m_name; }
    int GetVariant() const { return m_variant; }
    void SetVariant(int variant) { m_variant = variant; }

private:
    int m_column;
    std::string m_name;
    CMidiTrackEvent* m_owner;  // not owned: the event whose cell this is
    int m_variant = 1;
};

// A signed 32-bit value written as a number in a radix (10 for every parameter the events make).
class CMidiNumericParam : public CMidiParam {
public:
    CMidiNumericParam(int column, std::string name, CMidiTrackEvent* owner, std::int32_t value, int radix = 10);

    virtual std::int32_t GetValue() const { return m_value; }
    virtual bool IsValueAllowed(std::int32_t /*value*/) const { return true; }
    virtual void SetValue(std::int32_t value) { m_value = value; }

    std::string GetValidChars() const override;
    std::string Format() const override;
    // Valid when the leading number is not 0, or when the whole text is the number.
    bool IsValidText(const std::string& text) const override;
    // Takes the leading number; a 0 followed by anything but white space is refused (so "12-3" gives 12 and
    // "0-3" is refused).
    bool ParseText(const std::string& text) override;
    bool IsChanged() const override { return m_value != m_saved; }
    bool ReadFromControl(const CMidiParamControl& control) override;
    void Refresh() override;

    std::int32_t GetSavedValue() const { return m_saved; }
    int GetRadix() const { return m_radix; }

protected:
    // Sets value and saved value, as a refresh from the owner does.
    void Reset(std::int32_t value);
    void SetValueField(std::int32_t value) { m_value = value; }
    // Reads the leading number of the text in the radix (saturated to 32 bits); `end` is where reading stopped.
    std::int32_t ReadNumber(const std::string& text, std::size_t& end) const;

private:
    std::int32_t m_value;
    std::int32_t m_saved;
    int m_radix;
};

// A value between two bounds, clamped, never refused. With a percent setting whose value is 0 the value is shown
// and entered as a percentage of the range.
class CMidiNumericBoundParam : public CMidiNumericParam {
public:
    CMidiNumericBoundParam(int column, std::string name, CMidiTrackEvent* owner, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, std::int32_t percentSetting = 0);

    bool IsValueAllowed(std::int32_t value) const override { return value >= m_minimum && value <= m_maximum; }
    void SetValue(std::int32_t value) override;
    std::string Format() const override;
    bool ParseText(const std::string& text) override;
    bool ReadFromControl(const CMidiParamControl& control) override;

    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    bool IsPercentMode() const;

protected:
    std::int32_t Clamp(std::int32_t value) const;
    void SetMaximum(std::int32_t maximum) { m_maximum = maximum; }

private:
    std::int32_t m_minimum;
    std::int32_t m_maximum;
    std::int32_t m_percentSetting;
};

// A text, cut to a maximum length when that is not negative.
class CMidiStringParam : public CMidiParam {
public:
    CMidiStringParam(int column, std::string name, CMidiTrackEvent* owner, std::string text,
                     std::int32_t maxLength = -1);

    std::string GetText() const { return m_text; }
    std::string Format() const override { return GetText(); }
    bool IsValidText(const std::string&) const override { return true; }
    bool ParseText(const std::string& text) override;
    bool IsChanged() const override { return m_text != m_saved; }
    bool ReadFromControl(const CMidiParamControl& control) override;
    void Refresh() override;

private:
    std::string m_text;
    std::string m_saved;
    std::int32_t m_maxLength;
};

// Data bytes written as hexadecimal pairs separated by spaces ("F0 7E 7F ").
class CMidiHexDataParam : public CMidiParam {
public:
    CMidiHexDataParam(int column, std::string name, CMidiTrackEvent* owner, std::vector<std::uint8_t> data);

    const std::vector<std::uint8_t>& GetData() const { return m_data; }
    std::string GetValidChars() const override { return "0123456789ABCDEF "; }
    std::string Format() const override;
    bool IsValidText(const std::string& text) const override;
    // Every token between spaces gives bytes: a token of one or two digits one byte, a longer token one byte per
    // two digits from the left (a last single digit a byte of its own), so no byte takes more than two digits.
    bool ParseText(const std::string& text) override;
    bool IsChanged() const override { return m_data != m_saved; }
    bool ReadFromControl(const CMidiParamControl& control) override;
    void Refresh() override;

private:
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_saved;
};
