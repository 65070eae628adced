#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LogFont.h"

class CEnfReader;
class CEnfWriter;
class CPropertyGroup;

// The profile section that holds every setting, each under its id in lower-case hexadecimal.
inline constexpr char kSettingsSection[] = "Settings";

// The profile value name of a setting: its id formatted as "%x" (64 is "40", 1301 is "515").
std::string ProfileValueName(std::int32_t id);

// A value in hundredths, as doubles are stored in the profile and in ENF streams: value × 100 truncated toward
// zero, kept within the 32-bit range (a value beyond it is stored as the nearest limit, not wrapped).
std::int32_t DoubleToHundredths(double value);

// A colour word as the colour settings hold it: 0x00BBGGRR, red in the low byte.
constexpr std::uint32_t ColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (static_cast<std::uint32_t>(green) << 8) | (static_cast<std::uint32_t>(blue) << 16);
}

// A rectangle of the settings store, left, top, right, bottom in dialog pixels.
struct TPropertyRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TPropertyRect&) const = default;
};

// Kinds of dialog controls that a property item can carry.
enum PropertyControlKind : std::int32_t {
    kControlStaticText = 1,
    kControlPushButton = 2,
    kControlCheckBox = 3,
    kControlRadioButton = 4,
    kControlEditBox = 6,
    kControlComboBox = 8,
};

// How a control relates to its item: bound (shows the item's value), swatch (paints it), or plain.
enum PropertyBindMode : std::int32_t { kBindPlain = 0, kBindBound = 1, kBindSwatch = 2 };

inline constexpr std::int32_t kSwatchIdOffset = 16384;  // control id of a swatch: item id + 16384

// The descriptor of one dialog control that the properties dialog makes for an item; owned by the item.
struct TPropertyControl {
    std::int32_t kind = 0;
    bool spin = false;    // edit boxes: an up-down control goes with it
    bool sorted = false;  // combo boxes: the entries are sorted
    std::int32_t radioValue = 0;
    std::int32_t spinLow = 0;
    std::int32_t spinHigh = 0;
    std::vector<std::string> captions;  // one caption, or the entries of a combo box
    TPropertyRect rect;                 // relative to the group's origin
    std::int32_t controlId = 0;
    std::int32_t colorFlag = 0;  // 1: a swatch of the fixed colour below
    std::uint32_t color = 0;     // COLORREF 0x00BBGGRR
    std::int32_t categoryIndex = -1;
};

// One typed setting of the settings store: a numeric id, a working value (what the program reads), an edit copy
// (what the properties dialog edits) and a default fixed at creation. Owned by its CPropertySet; listed (not
// owned) by at most one CPropertyGroup. It saves itself to the profile and writes and reads its byte form in
// ENF streams; it owns its control descriptors.
class CPropertyItem {
public:
    // Type codes: one character naming the kind, also the type byte of the ENF form.
    static constexpr std::int32_t kTypeUnknown = 'u';
    static constexpr std::int32_t kTypeBool = 'b';
    static constexpr std::int32_t kTypeInt = 'i';
    static constexpr std::int32_t kTypeDouble = 'd';
    static constexpr std::int32_t kTypeString = 's';
    static constexpr std::int32_t kTypeFont = 'f';
    static constexpr std::int32_t kTypeDword = '2';
    static constexpr std::int32_t kTypeCommand = 'c';

    virtual ~CPropertyItem();
    CPropertyItem(const CPropertyItem&) = delete;
    CPropertyItem& operator=(const CPropertyItem&) = delete;

    // Writes the working value to the profile ("Settings", the id in hexadecimal).
    virtual void SaveToProfile() = 0;
    // true: working value := edit copy; false: edit copy := working value.
    virtual void Exchange(bool toValue) = 0;
    // Edit copy := default.
    virtual void RevertEdit() = 0;
    // Reads the item's byte form (type byte and value) into the working value; the stored type byte is not
    // compared (the set reader does that). Nothing changes when the stream ends inside the entry.
    virtual void ReadFromStream(CEnfReader& reader);
    // Writes the item's byte form from the working value.
    virtual void WriteToStream(CEnfWriter& writer) const;

    // An item of the kind that `typeCode` names, or null for an unknown code.
    static std::unique_ptr<CPropertyItem> Create(std::int32_t typeCode);
    // Whether `byte` is the type byte of a kind that has a byte form ("2", "b", "d", "f", "i", "s").
    static bool IsStoredTypeByte(std::uint8_t byte);

    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    std::int32_t GetTypeCode() const { return m_typeCode; }
    CPropertyGroup* GetGroup() const { return m_group; }
    void SetGroup(CPropertyGroup* group) { m_group = group; }
    // The kind of the dialog control bound last (0 while none is bound).
    std::int32_t GetBoundControlKind() const { return m_boundControlKind; }

    const std::vector<TPropertyControl>& GetControls() const { return m_controls; }
    // Attaches a control descriptor. A bound control (one that shows the item's value) becomes the item's
    // bound-control kind and may narrow the values the item accepts.
    void AddControl(TPropertyControl control, bool bound);

protected:
    explicit CPropertyItem(std::int32_t typeCode) : m_typeCode(typeCode) {}
    void WriteTypeByte(CEnfWriter& writer) const;
    // Lets a kind narrow the values it accepts when a bound control shows it.
    virtual void OnBoundControlAdded(const TPropertyControl& control);

private:
    CPropertyGroup* m_group = nullptr;  // not owned
    std::int32_t m_id = 0;
    std::int32_t m_typeCode;
    std::int32_t m_boundControlKind = 0;
    std::vector<TPropertyControl> m_controls;
};

// The shared working value, edit copy and default of every kind but the command kind.
template <class Value, class Edit = Value>
class CPropertyValueItem : public CPropertyItem {
public:
    const Value& GetValue() const { return m_value; }
    void SetValue(const Value& value) { m_value = value; }
    const Edit& GetEdit() const { return m_edit; }
    void SetEdit(const Edit& edit) { m_edit = edit; }
    const Value& GetDefault() const { return m_default; }
    // The builder fixes the default once, at creation.
    void SetDefault(const Value& value) { m_default = value; }

    void Exchange(bool toValue) override
    {
        if (toValue)
            m_value = static_cast<Value>(m_edit);
        else
            m_edit = static_cast<Edit>(m_value);
    }
    void RevertEdit() override { m_edit = static_cast<Edit>(m_default); }

protected:
    using CPropertyItem::CPropertyItem;

    Value m_value{};
    Edit m_edit{};
    Value m_default{};
};

// A yes/no setting; its edit copy is a check-box state or a radio index, any value but 0 meaning yes.
class CPropertyItem_bool final : public CPropertyValueItem<bool, std::int32_t> {
public:
    CPropertyItem_bool() : CPropertyValueItem(kTypeBool) {}
    void LoadFromProfile(bool fallback);
    void SaveToProfile() override;
    void Exchange(bool toValue) override;
    void ReadFromStream(CEnfReader& reader) override;
    void WriteToStream(CEnfWriter& writer) const override;
};

// A signed 32-bit setting; also the index of a combo box or radio group. When its bound controls limit the values
// (the entries of a combo box, the values of its radio buttons, the range of a spin), a value from the profile
// or a stream outside those limits is taken as absent and the default stands.
class CPropertyItem_int : public CPropertyValueItem<std::int32_t> {
public:
    CPropertyItem_int() : CPropertyValueItem(kTypeInt) {}
    void LoadFromProfile(std::int32_t fallback);
    void SaveToProfile() override;
    void ReadFromStream(CEnfReader& reader) override;
    void WriteToStream(CEnfWriter& writer) const override;

    // Whether the bound controls can show `value` (any value while none limits it).
    bool Accepts(std::int32_t value) const;

protected:
    explicit CPropertyItem_int(std::int32_t typeCode) : CPropertyValueItem(typeCode) {}
    void OnBoundControlAdded(const TPropertyControl& control) override;

private:
    std::optional<std::int32_t> m_low;
    std::optional<std::int32_t> m_high;
    std::optional<std::int32_t> m_profileValue;  // the value the profile held, checked again as limits arrive
};

// A 32-bit word: colours as 0x00BBGGRR (red in the low byte) and key codes. It stores and saves as the int kind
// does, takes no limits from controls, and reads four bytes in every file version.
class CPropertyItem_dword final : public CPropertyItem_int {
public:
    CPropertyItem_dword() : CPropertyItem_int(kTypeDword) {}
    std::uint32_t GetWord() const { return static_cast<std::uint32_t>(GetValue()); }
    void LoadWordFromProfile(std::uint32_t fallback);
    void ReadFromStream(CEnfReader& reader) override;

protected:
    void OnBoundControlAdded(const TPropertyControl&) override {}
};

// A floating-point setting, kept to hundredths in the profile and in streams.
class CPropertyItem_double final : public CPropertyValueItem<double> {
public:
    CPropertyItem_double() : CPropertyValueItem(kTypeDouble) {}
    void LoadFromProfile(double fallback);
    void SaveToProfile() override;
    void ReadFromStream(CEnfReader& reader) override;
    void WriteToStream(CEnfWriter& writer) const override;
};

// A text setting (UTF-8 in memory, Windows-1252 in streams).
class CPropertyItem_string final : public CPropertyValueItem<std::string> {
public:
    CPropertyItem_string() : CPropertyValueItem(kTypeString) {}
    void LoadFromProfile(const std::string& fallback);
    void SaveToProfile() override;
    void ReadFromStream(CEnfReader& reader) override;
    void WriteToStream(CEnfWriter& writer) const override;
};

// A font setting: a LOGFONT-like record, saved to the profile as its 60-byte memory form.
class CPropertyItem_font final : public CPropertyValueItem<TLogFont> {
public:
    CPropertyItem_font() : CPropertyValueItem(kTypeFont) {}
    // Takes the profile's 60-byte block; any other stored value counts as absent.
    void LoadFromProfile(const TLogFont& fallback);
    void SaveToProfile() override;
    void ReadFromStream(CEnfReader& reader) override;
    void WriteToStream(CEnfWriter& writer) const override;
};

// A button of the properties dialog that sends a command id; it has no value and no byte form.
class CPropertyItem_command final : public CPropertyItem {
public:
    CPropertyItem_command() : CPropertyItem(kTypeCommand) {}
    std::uint32_t GetCommandId() const { return m_commandId; }
    void SetCommandId(std::uint32_t commandId) { m_commandId = commandId; }
    void SaveToProfile() override {}
    void Exchange(bool) override {}
    void RevertEdit() override {}

private:
    std::uint32_t m_commandId = 0;
};
