#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PropertySet.h"

class CEnfReader;
class CEnfWriter;

// The definition cursor of an owner's sets: the set, category, group and item that definitions add to next,
// with the category and group counters. Owned by its IPropertiesOwner.
class CPropertySetBuilder {
public:
    // Points the builder at a new, empty set: no current category, group or item, both counters 0.
    void Begin(CPropertySet* set);

    void AddCategory(std::int32_t captionId);
    void AddGroup(std::int32_t captionId, TPropertyRect rect);
    // Lists the item in the current group (if any) and the current set (if any) and makes it the current item.
    // An item that no set takes (no current set, id 0, or an id defined twice) is dropped and leaves no current
    // item, so its controls go nowhere.
    CPropertyItem* AddItem(std::unique_ptr<CPropertyItem> item);
    // Attaches a control to the current item; nothing without one. The bind mode decides the control id.
    void AddControl(TPropertyControl control, std::int32_t bind);

    CPropertySet* GetSet() const { return m_set; }
    CPropertyCategory* GetCategory() const { return m_category; }
    CPropertyGroup* GetGroup() const { return m_group; }
    CPropertyItem* GetItem() const { return m_item; }
    // The ids of items that the definitions tried to add and no set took, in order since the builder was made
    // (empty for sound definitions).
    const std::vector<std::int32_t>& GetRefusedIds() const { return m_refusedIds; }

private:
    CPropertySet* m_set = nullptr;            // not owned
    CPropertyCategory* m_category = nullptr;  // not owned
    std::int32_t m_categoryCounter = 0;
    CPropertyGroup* m_group = nullptr;  // not owned
    std::int32_t m_groupCounter = 0;
    CPropertyItem* m_item = nullptr;  // not owned
    std::vector<std::int32_t> m_refusedIds;
    std::unique_ptr<CPropertyCategory> m_looseCategory;  // a category made while no set is current
    std::unique_ptr<CPropertyGroup> m_looseGroup;        // a group made while no category is current
};

// The settings store of the program: typed values addressed by numeric id, in an options set (items with dialog
// controls, edited in the properties dialog) and a settings set (items without controls). The application and
// every score document are owners. Owns both sets and the builder.
//
// Reads never fail: a missing set gives false, 0, 0.0, 0, a zeroed font or ""; an id the set does not define, or
// of another kind, gives false, -1, -1.0, 0, a zeroed font or "error". Every setter saves to the profile at once.
class IPropertiesOwner {
public:
    IPropertiesOwner();
    virtual ~IPropertiesOwner();
    IPropertiesOwner(const IPropertiesOwner&) = delete;
    IPropertiesOwner& operator=(const IPropertiesOwner&) = delete;

    CPropertySet* GetOptionSet() const { return m_optionSet.get(); }
    CPropertySet* GetSettingSet() const { return m_settingSet.get(); }
    const CPropertySetBuilder& GetBuilder() const { return *m_builder; }

    // Set definition: each Create replaces its set with an empty one and points the builder at it.
    void CreateOptionSet();
    void CreateSettingSet();
    void SetOptionSetCaption(std::string text);
    void AddCategory(std::int32_t captionId);
    void AddGroup(std::int32_t captionId, TPropertyRect rect);
    // With `load` the working value comes from the profile, the default standing in for a missing or unusable
    // value; otherwise it is the default.
    CPropertyItem_bool* AddBool(std::int32_t id, bool load, bool defaultValue);
    CPropertyItem_int* AddInt(std::int32_t id, bool load, std::int32_t defaultValue);
    CPropertyItem_double* AddDouble(std::int32_t id, bool load, double defaultValue);
    CPropertyItem_dword* AddColor(std::int32_t id, bool load, std::uint32_t defaultValue);
    CPropertyItem_string* AddString(std::int32_t id, bool load, const std::string& defaultValue);
    CPropertyItem_font* AddFont(std::int32_t id, bool load, const TLogFont& defaultValue);
    CPropertyItem_command* AddCommand(std::int32_t id, std::uint32_t commandId);

    // Dialog controls of the current item (see PropertyBindMode); caption ids are string-table ids loaded now.
    void AddStaticText(std::int32_t captionId, TPropertyRect rect, std::int32_t bind, std::int32_t colorFlag = 0,
                       std::uint32_t color = 0);
    void AddStaticString(const std::string& caption, TPropertyRect rect, std::int32_t bind,
                         std::int32_t colorFlag = 0, std::uint32_t color = 0);
    void AddPushButton(std::int32_t captionId, TPropertyRect rect, std::int32_t bind);
    void AddCheckBox(std::int32_t captionId, TPropertyRect rect, std::int32_t bind);
    void AddRadioButton(std::int32_t captionId, TPropertyRect rect, std::int32_t bind, std::int32_t value);
    void AddEditControl(TPropertyRect rect, std::int32_t bind, bool spin = false, std::int32_t spinLow = 0,
                        std::int32_t spinHigh = 0);
    void AddComboBox(const std::vector<std::string>& captions, TPropertyRect rect, std::int32_t bind, bool sorted);
    void AddComboBoxIds(const std::vector<std::int32_t>& captionIds, TPropertyRect rect, std::int32_t bind);

    // Typed access by id to the options set and the settings set.
    bool GetOptionBool(std::int32_t id) const;
    std::int32_t GetOptionInt(std::int32_t id) const;
    double GetOptionDouble(std::int32_t id) const;
    std::uint32_t GetOptionColor(std::int32_t id) const;
    TLogFont GetOptionFont(std::int32_t id) const;
    std::string GetOptionString(std::int32_t id) const;
    bool GetSettingBool(std::int32_t id) const;
    std::int32_t GetSettingInt(std::int32_t id) const;
    std::uint32_t GetSettingColor(std::int32_t id) const;
    std::string GetSettingString(std::int32_t id) const;

    // Setters: nothing happens when the set, the id or the kind does not match.
    void SetOptionBool(std::int32_t id, bool value);
    void SetOptionInt(std::int32_t id, std::int32_t value);
    void SetOptionDouble(std::int32_t id, double value);
    void SetOptionColor(std::int32_t id, std::uint32_t value);
    void SetOptionString(std::int32_t id, const std::string& value);
    void SetSettingBool(std::int32_t id, bool value);
    void SetSettingInt(std::int32_t id, std::int32_t value);
    void SetSettingColor(std::int32_t id, std::uint32_t value);
    void SetSettingString(std::int32_t id, const std::string& value);

    // Every working value of both sets := its default; the profile is untouched.
    void RefreshSets();
    // The options set, then the settings set, each when present, in the set stream form.
    void WriteSets(CEnfWriter& writer) const;
    // Reads them back in the same order; false when the stream is damaged (the reader has failed).
    bool ReadSets(CEnfReader& reader);
    // Takes the working values of another owner's sets through an in-memory stream (copying the settings of one
    // document into another); false, with these sets unchanged, when the other's sets do not read back here.
    bool CopySetsFrom(const IPropertiesOwner& other);

private:
    TPropertyControl MakeControl(std::int32_t kind, TPropertyRect rect) const;

    std::unique_ptr<CPropertySet> m_optionSet;
    std::unique_ptr<CPropertySet> m_settingSet;
    std::unique_ptr<CPropertySetBuilder> m_builder;
};
