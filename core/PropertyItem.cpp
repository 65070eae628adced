/*
 * Moves typed settings between memory, the profile and ENF streams. Loading from the profile
 * leaves the default and the edit copy alone, and the caller's fallback stands in for a value that
 * is missing or does not fit. A stream reader consumes the type byte, gathers the value in a local
 * and assigns it only when the reader has not failed, so each reader must match its writer in
 * order and width. Doubles pass through whole hundredths on both routes. An int also remembers
 * what the profile held, because the limits that decide whether it counts may arrive later, with
 * the bound controls.
 */
#include "core/PropertyItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Profile.h"
#include "core/EnfStream.h"

namespace {

// Files before this version store int and double values in one unsigned byte.
constexpr std::uint16_t kFirstFourByteNumberVersion = 528;
// Files before this version store a font as a length-prefixed copy of its memory form.
constexpr std::uint16_t kFirstFieldFontVersion = 526;

double HundredthsToDouble(std::int64_t hundredths)
{
    return static_cast<double>(hundredths) * 0.01;
}

}  // namespace

std::string ProfileValueName(std::int32_t id)
{
    // Eight hexadecimal digits and the terminator take 9 bytes, so any 32-bit id fits; a negative
    // id prints as its unsigned bits (-1 gives "ffffffff").
    char name[16];
    std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(id));
    return name;
}

std::int32_t DoubleToHundredths(double value)
{
    // The exact product decides the truncation: 4.3 is stored slightly below 4.3, so 4.3 × 100 lies just below
    // 430 and is stored as 429, as the program has always stored it, although the product rounded to a double
    // would be 430. fma gives the rounding error of the product.
    const double rounded = value * 100;
    // NaN has to leave here: clamp would pass it through, and converting it to an integer is
    // undefined.
    if (std::isnan(rounded))
        return 0;
    double whole = std::trunc(rounded);
    // Truncation can only be wrong when rounding landed on a whole number; otherwise the exact
    // product lies between the same two whole numbers. Infinity is left to the clamp below.
    if (whole == rounded && std::isfinite(rounded)) {
        const double error = std::fma(value, 100.0, -rounded);
        // The error is the exact product minus the rounded one, so a product just short of a whole
        // number steps one toward zero: 4.3 gives 429 and -4.3 gives -429.
        if (rounded > 0 && error < 0)
            whole -= 1;
        else if (rounded < 0 && error > 0)
            whole += 1;
    }
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // Clamping comes before the cast because converting an out-of-range double is undefined; 3e7
    // gives 3e9 hundredths and is stored as 2147483647.
    return static_cast<std::int32_t>(std::clamp(whole, low, high));
}

// ---- CPropertyItem ---------------------------------------------------------------------------------------------

CPropertyItem::~CPropertyItem() = default;

// Consumes nothing, which is right for a kind without a byte form; the command kind inherits this
// and the empty writer below.
void CPropertyItem::ReadFromStream(CEnfReader&) {}

void CPropertyItem::WriteToStream(CEnfWriter&) const {}

void CPropertyItem::OnBoundControlAdded(const TPropertyControl&) {}

// The caller owns the new item, whose id is still 0; it needs SetId before CPropertySet::AddItem
// will take it.
std::unique_ptr<CPropertyItem> CPropertyItem::Create(std::int32_t typeCode)
{
    switch (typeCode) {
    case kTypeBool: return std::make_unique<CPropertyItem_bool>();
    case kTypeInt: return std::make_unique<CPropertyItem_int>();
    case kTypeDouble: return std::make_unique<CPropertyItem_double>();
    case kTypeString: return std::make_unique<CPropertyItem_string>();
    case kTypeFont: return std::make_unique<CPropertyItem_font>();
    case kTypeDword: return std::make_unique<CPropertyItem_dword>();
    case kTypeCommand: return std::make_unique<CPropertyItem_command>();
    default: return nullptr;
    }
}

// Every byte accepted here must also have a case in Create, because CPropertySet::Read uses
// Create's result for such a byte without a null check.
bool CPropertyItem::IsStoredTypeByte(std::uint8_t byte)
{
    switch (byte) {
    case kTypeBool:
    case kTypeInt:
    case kTypeDouble:
    case kTypeString:
    case kTypeFont:
    case kTypeDword: return true;
    default: return false;
    }
}

void CPropertyItem::AddControl(TPropertyControl control, bool bound)
{
    m_controls.push_back(std::move(control));
    // The descriptor has been moved from by now, so the code below reads the stored copy through
    // back().
    if (bound) {
        m_boundControlKind = m_controls.back().kind;
        OnBoundControlAdded(m_controls.back());
    }
}

void CPropertyItem::WriteTypeByte(CEnfWriter& writer) const
{
    writer.WriteU8(static_cast<std::uint8_t>(m_typeCode & 0xFF));
}

// ---- bool ------------------------------------------------------------------------------------------------------

void CPropertyItem_bool::LoadFromProfile(bool fallback)
{
    // Any stored number but 0 means yes, so 2 loads as true and is saved again as 1.
    const auto stored = platform::ReadProfileInteger(kSettingsSection, ProfileValueName(GetId()));
    m_value = stored ? *stored != 0 : fallback;
}

void CPropertyItem_bool::SaveToProfile()
{
    platform::WriteProfileInt(kSettingsSection, ProfileValueName(GetId()), m_value ? 1 : 0);
}

void CPropertyItem_bool::Exchange(bool toValue)
{
    if (toValue)
        m_value = m_edit != 0;
    else
        m_edit = m_value ? 1 : 0;
}

void CPropertyItem_bool::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    // The one failure check after this read covers the type byte as well, and a truncated entry
    // leaves the old value standing.
    const bool value = reader.ReadU8() != 0;
    if (!reader.HasFailed())
        m_value = value;
}

void CPropertyItem_bool::WriteToStream(CEnfWriter& writer) const
{
    WriteTypeByte(writer);
    writer.WriteU8(m_value ? 1 : 0);
}

// ---- int -------------------------------------------------------------------------------------------------------

void CPropertyItem_int::LoadFromProfile(std::int32_t fallback)
{
    const auto stored = platform::ReadProfileInteger(kSettingsSection, ProfileValueName(GetId()));
    // A reload must forget the earlier number, or a control bound later would bring it back.
    m_profileValue.reset();
    if (stored)
        m_profileValue = static_cast<std::int32_t>(*stored);
    // A refused number stays in m_profileValue, since a later control may widen the limits to
    // admit it. The fallback itself is not checked; later checks fall back to m_default, so
    // callers should pass the same value for both.
    m_value = m_profileValue && Accepts(*m_profileValue) ? *m_profileValue : fallback;
}

void CPropertyItem_int::SaveToProfile()
{
    platform::WriteProfileInt(kSettingsSection, ProfileValueName(GetId()), m_value);
}

void CPropertyItem_int::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    // The old single byte is widened without a sign, so 200 stays 200 and does not become -56.
    const std::int32_t value = reader.GetVersion() >= kFirstFourByteNumberVersion
                                   ? static_cast<std::int32_t>(reader.ReadU32())
                                   : static_cast<std::int32_t>(reader.ReadU8());
    if (!reader.HasFailed())
        m_value = Accepts(value) ? value : m_default;
}

// The dword kind inherits this writer; WriteTypeByte takes the code from the item, so its entries
// still start with '2'.
void CPropertyItem_int::WriteToStream(CEnfWriter& writer) const
{
    WriteTypeByte(writer);
    writer.WriteU32(static_cast<std::uint32_t>(m_value));
}

// Both limits are inclusive, and a limit that is not set restricts nothing.
bool CPropertyItem_int::Accepts(std::int32_t value) const
{
    return (!m_low || value >= *m_low) && (!m_high || value <= *m_high);
}

// Attach bound controls before the working value is changed by other means: once limits are set,
// the number remembered from the profile, or the default if that is refused, overwrites m_value.
// Combo boxes and spins replace earlier limits, while radio buttons extend them.
void CPropertyItem_int::OnBoundControlAdded(const TPropertyControl& control)
{
    switch (control.kind) {
    case kControlComboBox:
        // An empty list would give the range 0 to -1, which accepts nothing, so the limits stay as
        // they were. Three entries give 0 to 2.
        if (control.captions.empty())
            return;
        m_low = 0;
        m_high = static_cast<std::int32_t>(control.captions.size()) - 1;
        break;
    case kControlEditBox:
        if (!control.spin)
            return;
        // The spin's ends may come in either order; 100 and 1 give the range 1 to 100.
        m_low = std::min(control.spinLow, control.spinHigh);
        m_high = std::max(control.spinLow, control.spinHigh);
        break;
    case kControlRadioButton:
        // The buttons of a radio group widen the range one by one.
        m_low = std::min(m_low.value_or(control.radioValue), control.radioValue);
        // With buttons 0, 2 and 1 the range grows from 0..0 to 0..2. A profile value of 2 is
        // refused after the first button and accepted after the second, which is why the raw
        // number is kept.
        m_high = std::max(m_high.value_or(control.radioValue), control.radioValue);
        break;
    default: return;
    }
    // A value from the profile is checked against the limits known so far.
    if (m_profileValue)
        m_value = Accepts(*m_profileValue) ? *m_profileValue : m_default;
}

// ---- dword -----------------------------------------------------------------------------------------------------

void CPropertyItem_dword::LoadWordFromProfile(std::uint32_t fallback)
{
    // The bounds span both the signed and the unsigned 32-bit numbers, because the inherited save
    // passes the word as signed. Both -1 and 4294967295 become the word 0xFFFFFFFF.
    const auto stored = platform::ReadProfileInteger(kSettingsSection, ProfileValueName(GetId()),
                                                     std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::uint32_t>::max());
    m_value = static_cast<std::int32_t>(stored ? static_cast<std::uint32_t>(*stored) : fallback);
}

// Neither the file version nor Accepts plays a part here, unlike in the int reader this overrides.
void CPropertyItem_dword::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    const auto value = static_cast<std::int32_t>(reader.ReadU32());
    if (!reader.HasFailed())
        m_value = value;
}

// ---- double ----------------------------------------------------------------------------------------------------

void CPropertyItem_double::LoadFromProfile(double fallback)
{
    // The stored hundredths are read as a signed number, so that a negative value survives the round trip. A
    // missing value gives the default itself (4.3 stays 4.3 until it is first saved).
    const auto stored = platform::ReadProfileInteger(kSettingsSection, ProfileValueName(GetId()));
    m_value = stored ? HundredthsToDouble(*stored) : fallback;
}

void CPropertyItem_double::SaveToProfile()
{
    // Only the stored number is truncated: 4.3 stays in memory while 429 is written, so the next
    // load gives about 4.29.
    platform::WriteProfileInt(kSettingsSection, ProfileValueName(GetId()), DoubleToHundredths(m_value));
}

void CPropertyItem_double::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    // Four bytes are taken as signed, so negative values return; the old single byte can only hold
    // 0 to 2.55.
    const std::int64_t hundredths = reader.GetVersion() >= kFirstFourByteNumberVersion
                                        ? static_cast<std::int32_t>(reader.ReadU32())
                                        : static_cast<std::int32_t>(reader.ReadU8());
    if (!reader.HasFailed())
        m_value = HundredthsToDouble(hundredths);
}

void CPropertyItem_double::WriteToStream(CEnfWriter& writer) const
{
    WriteTypeByte(writer);
    // The cast keeps the two's complement bits: -2.5 becomes -250 and is written as 0xFFFFFF06.
    writer.WriteU32(static_cast<std::uint32_t>(DoubleToHundredths(m_value)));
}

// ---- string ----------------------------------------------------------------------------------------------------

void CPropertyItem_string::LoadFromProfile(const std::string& fallback)
{
    m_value = platform::GetProfileString(kSettingsSection, ProfileValueName(GetId()), fallback);
}

void CPropertyItem_string::SaveToProfile()
{
    platform::WriteProfileString(kSettingsSection, ProfileValueName(GetId()), m_value);
}

void CPropertyItem_string::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    std::string value = reader.ReadStdString();
    if (!reader.HasFailed())
        m_value = std::move(value);
}

void CPropertyItem_string::WriteToStream(CEnfWriter& writer) const
{
    WriteTypeByte(writer);
    writer.WriteStdString(m_value);
}

// ---- font ------------------------------------------------------------------------------------------------------

void CPropertyItem_font::LoadFromProfile(const TLogFont& fallback)
{
    const auto stored = platform::GetProfileBinary(kSettingsSection, ProfileValueName(GetId()));
    // The size is checked before decoding, so a block of any other length gives the fallback and
    // not a half-filled font.
    m_value = stored && stored->size() == TLogFont::kSize ? TLogFont::FromBytes(stored->data(), stored->size())
                                                          : fallback;
}

void CPropertyItem_font::SaveToProfile()
{
    const auto bytes = m_value.ToBytes();
    platform::WriteProfileBinary(kSettingsSection, ProfileValueName(GetId()), bytes.data(), bytes.size());
}

void CPropertyItem_font::ReadFromStream(CEnfReader& reader)
{
    reader.ReadU8();  // the stored type byte
    TLogFont font;
    if (reader.GetVersion() >= kFirstFieldFontVersion) {
        // The order of this table and of the flags below is the stream layout; WriteToStream must
        // list the same fields in the same order.
        std::int32_t* numbers[] = {&font.height, &font.width, &font.escapement, &font.orientation, &font.weight};
        for (std::int32_t* number : numbers)
            *number = static_cast<std::int32_t>(reader.ReadU32());
        std::uint8_t* flags[] = {&font.italic,       &font.underline,     &font.strikeOut, &font.charSet,
                                 &font.outPrecision, &font.clipPrecision, &font.quality,   &font.pitchAndFamily};
        for (std::uint8_t* flag : flags)
            *flag = reader.ReadU8();
        font.faceName = TLogFont::LimitFaceName(reader.ReadStdString());
    } else {
        // Older files hold the memory form itself behind a 2-byte length; bytes beyond 60 are skipped.
        std::uint8_t bytes[TLogFont::kSize] = {};
        // A block shorter than 60 bytes is decoded with the count really copied, not the buffer
        // size.
        const std::size_t copied = reader.ReadBytesPrefixed(bytes, sizeof bytes);
        font = TLogFont::FromBytes(bytes, copied);
    }
    if (!reader.HasFailed())
        m_value = std::move(font);
}

// Writes only the field form: 1 type byte, 20 bytes of numbers and 8 flags, then the face name.
// The older memory form is read but not written.
void CPropertyItem_font::WriteToStream(CEnfWriter& writer) const
{
    WriteTypeByte(writer);
    for (std::int32_t number : {m_value.height, m_value.width, m_value.escapement, m_value.orientation,
                                m_value.weight})
        writer.WriteU32(static_cast<std::uint32_t>(number));
    for (std::uint8_t flag : {m_value.italic, m_value.underline, m_value.strikeOut, m_value.charSet,
                              m_value.outPrecision, m_value.clipPrecision, m_value.quality, m_value.pitchAndFamily})
        writer.WriteU8(flag);
    writer.WriteStdString(TLogFont::LimitFaceName(m_value.faceName));
}
