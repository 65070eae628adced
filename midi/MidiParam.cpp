/*
 * Converts between the content of an in-place editor and a typed value held for one event cell.
 * ReadFromControl takes a list index or passes the text to ParseText; Apply hands a changed value
 * to the owning event and then calls Refresh, which reads the cell again. The numeric, string and
 * hex kinds keep a saved copy next to the value: IsChanged compares the two, and Refresh brings
 * them together. Numbers are read in 64 bits and saturated, and the bounded kind clamps them in
 * its SetValue override.
 */
#include "midi/MidiParam.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "midi/MidiTrackEvent.h"
#include "core/SettingsOwners.h"

namespace {

// The cast is needed because std::isspace is undefined for negative values, which bytes from 0x80
// up give where char is signed.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::int32_t Saturate(long long value)
{
    return static_cast<std::int32_t>(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// ---- CMidiParam ----

CMidiParam::CMidiParam(int column, std::string name, CMidiTrackEvent* owner)
    : m_column(column), m_name(std::move(name)), m_owner(owner)
{
}

bool CMidiParam::ReadFromControl(const CMidiParamControl& /*control*/)
{
    return true;
}

bool CMidiParam::Apply(COperationTransaction& transaction)
{
    CMidiTrackEvent* owner = GetOwner();
    if (!owner || !IsChanged())
        return false;
    const bool applied = owner->ApplyParam(transaction, this);
    // Done after a refusal too, so the parameter shows what the event holds and not the refused
    // input.
    Refresh();
    return applied;
}

void CMidiParam::Refresh()
{
    if (CMidiTrackEvent* owner = GetOwner())
        ParseText(owner->GetColumnText(m_column, m_variant));
}

// ---- CMidiNumericParam ----

CMidiNumericParam::CMidiNumericParam(int column, std::string name, CMidiTrackEvent* owner, std::int32_t value,
                                     int radix)
    : CMidiParam(column, std::move(name), owner), m_value(value), m_saved(value),
      m_radix(radix >= 2 && radix <= 36 ? radix : 10)
{
}

std::string CMidiNumericParam::GetValidChars() const
{
    std::string chars = "+-0123456789";
    // Radix 16 adds a to f in both cases; a radix of 10 or less adds nothing.
    for (int digit = 10; digit < m_radix; ++digit) {
        chars += static_cast<char>('a' + digit - 10);
        chars += static_cast<char>('A' + digit - 10);
    }
    return chars;
}

std::string CMidiNumericParam::Format() const
{
    return std::to_string(GetValue());
}

std::int32_t CMidiNumericParam::ReadNumber(const std::string& text, std::size_t& end) const
{
    const char* begin = text.c_str();
    char* stop = nullptr;
    errno = 0;
    // Skips leading white space and takes a sign. Without any digits the result is 0 and end is 0;
    // a number too large for 64 bits comes back as the nearest limit, which Saturate then narrows
    // to 32 bits.
    const long long number = std::strtoll(begin, &stop, m_radix);
    end = static_cast<std::size_t>(stop - begin);
    return Saturate(number);
}

bool CMidiNumericParam::IsValidText(const std::string& text) const
{
    std::size_t end = 0;
    // A result of 0 can mean a real zero or no number at all, and the end position tells them
    // apart: "0" passes, "x" does not, "12x" passes for its 12. An empty text passes as well.
    return ReadNumber(text, end) != 0 || end == text.size();
}

bool CMidiNumericParam::ParseText(const std::string& text)
{
    std::size_t end = 0;
    const std::int32_t number = ReadNumber(text, end);
    if (number == 0 && end < text.size() && !IsSpace(text[end]))
        return false;
    // Virtual, so a bounded parameter clamps here. An empty text arrives as 0.
    SetValue(number);
    return true;
}

bool CMidiNumericParam::ReadFromControl(const CMidiParamControl& control)
{
    switch (control.kind) {
    case CMidiParamControl::kList: SetValue(control.selection); return true;
    case CMidiParamControl::kEdit: return ParseText(control.text);
    default: return false;
    }
}

void CMidiNumericParam::Refresh()
{
    CMidiTrackEvent* owner = GetOwner();
    // The saved value follows only when the owner's text could be parsed; otherwise both values
    // stay as they were.
    if (owner && ParseText(owner->GetColumnText(GetColumn(), GetVariant())))
        m_saved = m_value;
}

void CMidiNumericParam::Reset(std::int32_t value)
{
    // Writes the fields directly, past SetValue, so a derived class's clamping does not apply.
    m_value = value;
    m_saved = value;
}

// ---- CMidiNumericBoundParam ----

CMidiNumericBoundParam::CMidiNumericBoundParam(int column, std::string name, CMidiTrackEvent* owner,
                                               std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                                               std::int32_t percentSetting)
    : CMidiNumericParam(column, std::move(name), owner, value), m_minimum(minimum),
      m_maximum(std::max(minimum, maximum)), m_percentSetting(percentSetting)
{
}

std::int32_t CMidiNumericBoundParam::Clamp(std::int32_t value) const
{
    // std::clamp requires the minimum not to exceed the maximum. The constructor raises the
    // maximum if necessary, but SetMaximum does not check, so its callers must keep to this.
    return std::clamp(value, m_minimum, m_maximum);
}

void CMidiNumericBoundParam::SetValue(std::int32_t value)
{
    SetValueField(Clamp(value));
}

bool CMidiNumericBoundParam::IsPercentMode() const
{
    // The setting is looked up at each call, so a change of it shows at the next format or parse.
    // A setting number of 0 means plain numbers without a lookup.
    return m_percentSetting != 0 && AppProperties().GetSettingInt(m_percentSetting) == 0;
}

std::string CMidiNumericBoundParam::Format() const
{
    if (!IsPercentMode())
        return CMidiNumericParam::Format();
    // Computed in double, since the difference of two 32-bit bounds may not fit 32 bits. For 64 in
    // 0 to 127 the share is 50.39, shown as "50 %".
    const double range = static_cast<double>(m_maximum) - m_minimum;
    // A range of one value is all of itself.
    const double share = range > 0 ? 100.0 * (static_cast<double>(GetValue()) - m_minimum) / range : 100.0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d %%", static_cast<int>(share + 0.5));
    return buffer;
}

bool CMidiNumericBoundParam::ParseText(const std::string& text)
{
    if (IsPercentMode()) {
        std::size_t end = 0;
        // Nothing is refused in this mode: a text without a number counts as 0 percent and gives
        // the minimum. For 0 to 127, an entry of 50 gives 6350 / 100 = 63, the fraction being
        // dropped, and 200 gives 254, which SetValue clamps to 127.
        const std::int64_t percent = ReadNumber(text, end);
        const std::int64_t range = std::int64_t{m_maximum} - m_minimum;
        SetValue(Saturate(m_minimum + range * percent / 100));
        return true;
    }
    if (!CMidiNumericParam::ParseText(text))
        return false;
    SetValue(GetValue());
    return true;
}

bool CMidiNumericBoundParam::ReadFromControl(const CMidiParamControl& control)
{
    if (control.kind == CMidiParamControl::kList) {
        // List items count from the minimum: with a minimum of 1, index 3 gives 4. An index of -1
        // falls below the minimum and is clamped to it.
        SetValue(Saturate(std::int64_t{m_minimum} + control.selection));
        return true;
    }
    return CMidiNumericParam::ReadFromControl(control);
}

// ---- CMidiStringParam ----

CMidiStringParam::CMidiStringParam(int column, std::string name, CMidiTrackEvent* owner, std::string text,
                                   std::int32_t maxLength)
    : CMidiParam(column, std::move(name), owner), m_text(text), m_saved(std::move(text)), m_maxLength(maxLength)
{
}

bool CMidiStringParam::ParseText(const std::string& text)
{
    m_text = text;
    // The limit counts bytes, not the characters of a multi-byte encoding.
    if (m_maxLength >= 0 && m_text.size() > static_cast<std::size_t>(m_maxLength))
        m_text.resize(static_cast<std::size_t>(m_maxLength));
    return true;
}

bool CMidiStringParam::ReadFromControl(const CMidiParamControl& control)
{
    return control.kind == CMidiParamControl::kEdit && ParseText(control.text);
}

void CMidiStringParam::Refresh()
{
    if (CMidiTrackEvent* owner = GetOwner()) {
        // Taken directly and not through ParseText, so the owner's text is not cut to the maximum
        // length.
        m_text = owner->GetColumnText(GetColumn(), GetVariant());
        m_saved = m_text;
    }
}

// ---- CMidiHexDataParam ----

CMidiHexDataParam::CMidiHexDataParam(int column, std::string name, CMidiTrackEvent* owner,
                                     std::vector<std::uint8_t> data)
    : CMidiParam(column, std::move(name), owner), m_data(data), m_saved(std::move(data))
{
}

std::string CMidiHexDataParam::Format() const
{
    std::string text;
    // Room for two digits, the space and the terminator; the space follows the last byte too.
    char buffer[4];
    for (std::uint8_t byte : m_data) {
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        text += buffer;
    }
    return text;
}

bool CMidiHexDataParam::IsValidText(const std::string& text) const
{
    // Only upper-case digits and the space are valid, so "f0" is refused. An empty text passes and
    // parses to no bytes.
    const std::string valid = GetValidChars();
    return std::all_of(text.begin(), text.end(), [&](char c) { return valid.find(c) != std::string::npos; });
}

bool CMidiHexDataParam::ParseText(const std::string& text)
{
    // Checked before the clear, so a refused text leaves the old bytes in place.
    if (!IsValidText(text))
        return false;
    m_data.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsSpace(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        // The token "F07E7" gives F0, 7E and 07.
        for (std::size_t digit = at; digit < end; digit += 2) {
            const std::string pair = text.substr(digit, std::min<std::size_t>(2, end - digit));
            m_data.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16) & 0xFF));
        }
        at = end;
    }
    return true;
}

bool CMidiHexDataParam::ReadFromControl(const CMidiParamControl& control)
{
    return control.kind == CMidiParamControl::kEdit && ParseText(control.text);
}

void CMidiHexDataParam::Refresh()
{
    if (CMidiTrackEvent* owner = GetOwner()) {
        ParseText(owner->GetColumnText(GetColumn(), GetVariant()));
        m_saved = m_data;
    }
}
