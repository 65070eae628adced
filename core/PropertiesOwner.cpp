/*
 * Builds an owner's options and settings sets from a sequence of definition calls, then gives
 * typed access to their values by id. The builder remembers the last category, group and item, so
 * call order decides where things land: a Create call first, then category, group, item and the
 * item's controls. Typed getters and setters pass the call to the matching set and cope with that
 * set being absent. Resetting, writing, reading and copying walk the options set before the
 * settings set, and the stream can be read back only because both directions keep that order.
 */
#include "core/PropertiesOwner.h"

#include "platform/Strings.h"
#include "core/EnfStream.h"

// ---- CPropertySetBuilder ---------------------------------------------------------------------------------------

void CPropertySetBuilder::Begin(CPropertySet* set)
{
    // The cursor pointers refer to objects owned by the set or by the loose holders, so all are
    // cleared before the holders let go. The list of refused ids is kept, as it spans every set
    // built.
    m_set = set;
    m_category = nullptr;
    m_group = nullptr;
    m_item = nullptr;
    m_categoryCounter = 0;
    m_groupCounter = 0;
    m_looseCategory.reset();
    m_looseGroup.reset();
}

// The current group is not cleared here. Until the next AddGroup, new items still join the
// previous category's group, so each category needs a group of its own before its items.
void CPropertySetBuilder::AddCategory(std::int32_t captionId)
{
    if (m_set) {
        auto category = std::make_unique<CPropertyCategory>(m_set, captionId, m_categoryCounter);
        // The raw pointer is taken before the move, which hands ownership to the set and leaves
        // `category` null.
        m_category = category.get();
        m_set->AddCategory(m_categoryCounter++, std::move(category));
    } else {
        // Without a set the builder itself keeps the category alive, under index -1. The next one
        // made this way replaces it.
        m_looseCategory = std::make_unique<CPropertyCategory>(nullptr, captionId, -1);
        m_category = m_looseCategory.get();
    }
}

void CPropertySetBuilder::AddGroup(std::int32_t captionId, TPropertyRect rect)
{
    // Group numbers are not per category: if the first category has four groups, 0 to 3, the first
    // group of the second category gets 4.
    auto group = std::make_unique<CPropertyGroup>(m_category, captionId, rect);
    m_group = group.get();
    if (m_category)
        m_category->AddGroup(m_groupCounter++, std::move(group));  // the counter runs on across categories
    else
        m_looseGroup = std::move(group);
}

CPropertyItem* CPropertySetBuilder::AddItem(std::unique_ptr<CPropertyItem> item)
{
    // Pointer and id are read now because the move below empties `item`. A null item counts as id
    // 0.
    CPropertyItem* raw = item.get();
    const std::int32_t id = item ? item->GetId() : 0;
    m_item = m_set ? m_set->AddItem(std::move(item)) : nullptr;
    // Leaving the current item null makes AddControl skip the controls that follow, rather than
    // attach them to the item before.
    if (!m_item) {
        m_refusedIds.push_back(id);
        return nullptr;
    }
    // The set owns the item by now, so the group and the item merely refer to each other through
    // raw pointers.
    if (m_group) {
        raw->SetGroup(m_group);
        m_group->AddItem(raw);
    }
    return m_item;
}

void CPropertySetBuilder::AddControl(TPropertyControl control, std::int32_t bind)
{
    if (!m_item)
        return;
    // A control records the category current at this moment, or -1 when there is none.
    control.categoryIndex = m_category ? m_category->GetIndex() : -1;
    // A bound control takes its item's id, and a radio button adds its value to tell the buttons
    // of one item apart: value 3 on item 112 gives 115. A swatch is offset by kSwatchIdOffset.
    // Anything else gets an id unrelated to the item: 0 for static text, 65535 for other kinds.
    if (bind == kBindBound)
        control.controlId = m_item->GetId() + (control.kind == kControlRadioButton ? control.radioValue : 0);
    else if (bind == kBindSwatch)
        control.controlId = m_item->GetId() + kSwatchIdOffset;
    else
        control.controlId = control.kind == kControlStaticText ? 0 : 65535;
    m_item->AddControl(std::move(control), bind == kBindBound);
}

// ---- IPropertiesOwner: definition ------------------------------------------------------------------------------

IPropertiesOwner::IPropertiesOwner() : m_builder(std::make_unique<CPropertySetBuilder>()) {}

// Members are destroyed in reverse order of declaration, so the builder goes before the sets it
// points into.
IPropertiesOwner::~IPropertiesOwner() = default;

// The builder is detached first because the assignment destroys the old set, which its cursor may
// still point into. Item pointers handed out earlier for that set become invalid too.
void IPropertiesOwner::CreateOptionSet()
{
    m_builder->Begin(nullptr);
    m_optionSet = std::make_unique<CPropertySet>();
    m_builder->Begin(m_optionSet.get());
}

// Detaches, replaces and attaches in the same order as CreateOptionSet. Definitions then go to the
// settings set, and the way back to the options set is CreateOptionSet, which empties it.
void IPropertiesOwner::CreateSettingSet()
{
    m_builder->Begin(nullptr);
    m_settingSet = std::make_unique<CPropertySet>();
    m_builder->Begin(m_settingSet.get());
}

// Has no effect before CreateOptionSet, and replacing the set means setting the caption again.
void IPropertiesOwner::SetOptionSetCaption(std::string text)
{
    if (m_optionSet)
        m_optionSet->SetTitle(std::move(text));
}

void IPropertiesOwner::AddCategory(std::int32_t captionId)
{
    m_builder->AddCategory(captionId);
}

void IPropertiesOwner::AddGroup(std::int32_t captionId, TPropertyRect rect)
{
    m_builder->AddGroup(captionId, rect);
}

namespace {

// Makes an item of one kind with its id and default; the caller then sets its start value.
template <class Item>
std::unique_ptr<Item> NewItem(std::int32_t id)
{
    auto item = std::make_unique<Item>();
    // The id is needed before the item reaches the builder, where an id of 0 is refused.
    item->SetId(id);
    return item;
}

}  // namespace

// The default is stored apart from the working value, so RefreshSets can return to it even when
// the profile supplied something else. Returns null when the set refuses the item, and the refused
// item is destroyed. The other typed Add functions follow the same pattern.
CPropertyItem_bool* IPropertiesOwner::AddBool(std::int32_t id, bool load, bool defaultValue)
{
    auto item = NewItem<CPropertyItem_bool>(id);
    item->SetDefault(defaultValue);
    if (load)
        item->LoadFromProfile(defaultValue);
    else
        item->SetValue(defaultValue);
    // The cast relies on the builder answering with the very item passed in, or null.
    return static_cast<CPropertyItem_bool*>(m_builder->AddItem(std::move(item)));
}

CPropertyItem_int* IPropertiesOwner::AddInt(std::int32_t id, bool load, std::int32_t defaultValue)
{
    auto item = NewItem<CPropertyItem_int>(id);
    item->SetDefault(defaultValue);
    if (load)
        item->LoadFromProfile(defaultValue);
    else
        item->SetValue(defaultValue);
    return static_cast<CPropertyItem_int*>(m_builder->AddItem(std::move(item)));
}

CPropertyItem_double* IPropertiesOwner::AddDouble(std::int32_t id, bool load, double defaultValue)
{
    auto item = NewItem<CPropertyItem_double>(id);
    item->SetDefault(defaultValue);
    if (load)
        item->LoadFromProfile(defaultValue);
    else
        item->SetValue(defaultValue);
    return static_cast<CPropertyItem_double*>(m_builder->AddItem(std::move(item)));
}

// Colours are unsigned for callers but held as signed 32-bit numbers, so both the default and the
// working value are cast on the way in.
CPropertyItem_dword* IPropertiesOwner::AddColor(std::int32_t id, bool load, std::uint32_t defaultValue)
{
    auto item = NewItem<CPropertyItem_dword>(id);
    item->SetDefault(static_cast<std::int32_t>(defaultValue));
    if (load)
        item->LoadWordFromProfile(defaultValue);
    else
        item->SetValue(static_cast<std::int32_t>(defaultValue));
    return static_cast<CPropertyItem_dword*>(m_builder->AddItem(std::move(item)));
}

CPropertyItem_string* IPropertiesOwner::AddString(std::int32_t id, bool load, const std::string& defaultValue)
{
    auto item = NewItem<CPropertyItem_string>(id);
    item->SetDefault(defaultValue);
    if (load)
        item->LoadFromProfile(defaultValue);
    else
        item->SetValue(defaultValue);
    return static_cast<CPropertyItem_string*>(m_builder->AddItem(std::move(item)));
}

CPropertyItem_font* IPropertiesOwner::AddFont(std::int32_t id, bool load, const TLogFont& defaultValue)
{
    auto item = NewItem<CPropertyItem_font>(id);
    item->SetDefault(defaultValue);
    if (load)
        item->LoadFromProfile(defaultValue);
    else
        item->SetValue(defaultValue);
    return static_cast<CPropertyItem_font*>(m_builder->AddItem(std::move(item)));
}

// A command item gets neither a default nor a profile value here, just the command id.
CPropertyItem_command* IPropertiesOwner::AddCommand(std::int32_t id, std::uint32_t commandId)
{
    auto item = NewItem<CPropertyItem_command>(id);
    item->SetCommandId(commandId);
    return static_cast<CPropertyItem_command*>(m_builder->AddItem(std::move(item)));
}

// ---- IPropertiesOwner: controls --------------------------------------------------------------------------------

TPropertyControl IPropertiesOwner::MakeControl(std::int32_t kind, TPropertyRect rect) const
{
    // Sets what all kinds share. The callers add the fields of their kind, and the builder fills
    // in the control id and category index.
    TPropertyControl control;
    control.kind = kind;
    control.rect = rect;
    return control;
}

void IPropertiesOwner::AddStaticText(std::int32_t captionId, TPropertyRect rect, std::int32_t bind,
                                     std::int32_t colorFlag, std::uint32_t color)
{
    AddStaticString(platform::LoadString(static_cast<unsigned>(captionId)), rect, bind, colorFlag, color);
}

void IPropertiesOwner::AddStaticString(const std::string& caption, TPropertyRect rect, std::int32_t bind,
                                       std::int32_t colorFlag, std::uint32_t color)
{
    TPropertyControl control = MakeControl(kControlStaticText, rect);
    control.captions = {caption};
    control.colorFlag = colorFlag;
    control.color = color;
    m_builder->AddControl(std::move(control), bind);
}

void IPropertiesOwner::AddPushButton(std::int32_t captionId, TPropertyRect rect, std::int32_t bind)
{
    TPropertyControl control = MakeControl(kControlPushButton, rect);
    control.captions = {platform::LoadString(static_cast<unsigned>(captionId))};
    m_builder->AddControl(std::move(control), bind);
}

void IPropertiesOwner::AddCheckBox(std::int32_t captionId, TPropertyRect rect, std::int32_t bind)
{
    TPropertyControl control = MakeControl(kControlCheckBox, rect);
    control.captions = {platform::LoadString(static_cast<unsigned>(captionId))};
    m_builder->AddControl(std::move(control), bind);
}

// The value has two uses: it is kept with the button and, when bound, is added to the item's id to
// form the control id. Values within one item must therefore differ.
void IPropertiesOwner::AddRadioButton(std::int32_t captionId, TPropertyRect rect, std::int32_t bind,
                                      std::int32_t value)
{
    TPropertyControl control = MakeControl(kControlRadioButton, rect);
    control.captions = {platform::LoadString(static_cast<unsigned>(captionId))};
    control.radioValue = value;
    m_builder->AddControl(std::move(control), bind);
}

void IPropertiesOwner::AddEditControl(TPropertyRect rect, std::int32_t bind, bool spin, std::int32_t spinLow,
                                      std::int32_t spinHigh)
{
    TPropertyControl control = MakeControl(kControlEditBox, rect);
    control.spin = spin;
    control.spinLow = spinLow;
    control.spinHigh = spinHigh;
    m_builder->AddControl(std::move(control), bind);
}

void IPropertiesOwner::AddComboBox(const std::vector<std::string>& captions, TPropertyRect rect, std::int32_t bind,
                                   bool sorted)
{
    TPropertyControl control = MakeControl(kControlComboBox, rect);
    control.captions = captions;
    control.sorted = sorted;
    m_builder->AddControl(std::move(control), bind);
}

void IPropertiesOwner::AddComboBoxIds(const std::vector<std::int32_t>& captionIds, TPropertyRect rect,
                                      std::int32_t bind)
{
    std::vector<std::string> captions;
    for (std::int32_t id : captionIds)
        captions.push_back(platform::LoadString(static_cast<unsigned>(id)));
    // Passing false for `sorted` keeps the entries in the order of the ids given.
    AddComboBox(captions, rect, bind, false);
}

// ---- IPropertiesOwner: typed access ----------------------------------------------------------------------------

bool IPropertiesOwner::GetOptionBool(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetBool(id) : false;
}

// The 0 stands for a missing set only. With a set present, its own answer for an unknown id is
// passed on.
std::int32_t IPropertiesOwner::GetOptionInt(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetInt(id) : 0;
}

double IPropertiesOwner::GetOptionDouble(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetDouble(id) : 0.0;
}

std::uint32_t IPropertiesOwner::GetOptionColor(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetColor(id) : 0;
}

TLogFont IPropertiesOwner::GetOptionFont(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetFont(id) : TLogFont{};
}

std::string IPropertiesOwner::GetOptionString(std::int32_t id) const
{
    return m_optionSet ? m_optionSet->GetString(id) : std::string();
}

bool IPropertiesOwner::GetSettingBool(std::int32_t id) const
{
    return m_settingSet ? m_settingSet->GetBool(id) : false;
}

std::int32_t IPropertiesOwner::GetSettingInt(std::int32_t id) const
{
    return m_settingSet ? m_settingSet->GetInt(id) : 0;
}

std::uint32_t IPropertiesOwner::GetSettingColor(std::int32_t id) const
{
    return m_settingSet ? m_settingSet->GetColor(id) : 0;
}

std::string IPropertiesOwner::GetSettingString(std::int32_t id) const
{
    return m_settingSet ? m_settingSet->GetString(id) : std::string();
}

// Without an options set the value is dropped silently, and a later GetOptionBool still answers
// false.
void IPropertiesOwner::SetOptionBool(std::int32_t id, bool value)
{
    if (m_optionSet)
        m_optionSet->SetBool(id, value);
}

void IPropertiesOwner::SetOptionInt(std::int32_t id, std::int32_t value)
{
    if (m_optionSet)
        m_optionSet->SetInt(id, value);
}

void IPropertiesOwner::SetOptionDouble(std::int32_t id, double value)
{
    if (m_optionSet)
        m_optionSet->SetDouble(id, value);
}

void IPropertiesOwner::SetOptionColor(std::int32_t id, std::uint32_t value)
{
    if (m_optionSet)
        m_optionSet->SetColor(id, value);
}

void IPropertiesOwner::SetOptionString(std::int32_t id, const std::string& value)
{
    if (m_optionSet)
        m_optionSet->SetString(id, value);
}

void IPropertiesOwner::SetSettingBool(std::int32_t id, bool value)
{
    if (m_settingSet)
        m_settingSet->SetBool(id, value);
}

void IPropertiesOwner::SetSettingInt(std::int32_t id, std::int32_t value)
{
    if (m_settingSet)
        m_settingSet->SetInt(id, value);
}

void IPropertiesOwner::SetSettingColor(std::int32_t id, std::uint32_t value)
{
    if (m_settingSet)
        m_settingSet->SetColor(id, value);
}

void IPropertiesOwner::SetSettingString(std::int32_t id, const std::string& value)
{
    if (m_settingSet)
        m_settingSet->SetString(id, value);
}

// ---- IPropertiesOwner: whole sets ------------------------------------------------------------------------------

void IPropertiesOwner::RefreshSets()
{
    // Either set may be absent and is then skipped.
    for (CPropertySet* set : {m_optionSet.get(), m_settingSet.get()}) {
        if (set)
            set->ResetToDefaults();
    }
}

void IPropertiesOwner::WriteSets(CEnfWriter& writer) const
{
    // Nothing written here tells which sets are present, so the reading side must have the same
    // ones.
    for (const CPropertySet* set : {m_optionSet.get(), m_settingSet.get()}) {
        if (set)
            set->Write(writer);
    }
}

bool IPropertiesOwner::CopySetsFrom(const IPropertiesOwner& other)
{
    // These sets are saved first because ReadSets overwrites them in place and can fail halfway.
    // If the options read well and the settings do not, the options already hold foreign values
    // and must be restored from `mine`.
    CEnfWriter mine;
    WriteSets(mine);
    CEnfWriter theirs;
    other.WriteSets(theirs);
    CEnfReader reader(theirs, nullptr);
    // Both tests must pass: every set accepted its part, and the reader itself reports no failure.
    if (ReadSets(reader) && !reader.HasFailed())
        return true;
    CEnfReader back(mine, nullptr);
    ReadSets(back);
    return false;
}

// Stops at the first set that fails and undoes nothing, so sets read before it keep their new
// values. A caller that needs all or nothing must restore them, as CopySetsFrom does.
bool IPropertiesOwner::ReadSets(CEnfReader& reader)
{
    for (CPropertySet* set : {m_optionSet.get(), m_settingSet.get()}) {
        if (set && !set->Read(reader))
            return false;
    }
    return true;
}
