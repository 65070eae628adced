#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/PropertyItem.h"

class CEnfReader;
class CEnfWriter;
class CPropertyCategory;
class CPropertySet;

// One group box on a page of the properties dialog: a caption, a rectangle relative to the page origin, and
// the items it lists (not owned; the set owns them). Owned by its category.
class CPropertyGroup {
public:
    CPropertyGroup(CPropertyCategory* category, std::int32_t captionId, TPropertyRect rect)
        : m_category(category), m_captionId(captionId), m_rect(rect)
    {
    }

    CPropertyCategory* GetCategory() const { return m_category; }
    std::int32_t GetCaptionId() const { return m_captionId; }
    const TPropertyRect& GetRect() const { return m_rect; }
    const std::map<std::int32_t, CPropertyItem*>& GetItems() const { return m_items; }
    void AddItem(CPropertyItem* item) { m_items[item->GetId()] = item; }

private:
    CPropertyCategory* m_category;  // not owned
    std::int32_t m_captionId;
    TPropertyRect m_rect;
    std::map<std::int32_t, CPropertyItem*> m_items;  // not owned
};

// One page of the properties dialog: a caption and its groups by index. Owned by its set; owns its groups.
class CPropertyCategory {
public:
    CPropertyCategory(CPropertySet* set, std::int32_t captionId, std::int32_t index)
        : m_set(set), m_captionId(captionId), m_index(index)
    {
    }

    CPropertySet* GetSet() const { return m_set; }
    std::int32_t GetCaptionId() const { return m_captionId; }
    // The index under which the set lists this category (-1 when it is in no set).
    std::int32_t GetIndex() const { return m_index; }
    const std::map<std::int32_t, std::unique_ptr<CPropertyGroup>>& GetGroups() const { return m_groups; }
    void AddGroup(std::int32_t index, std::unique_ptr<CPropertyGroup> group) { m_groups[index] = std::move(group); }

private:
    CPropertySet* m_set;  // not owned
    std::int32_t m_captionId;
    std::int32_t m_index;
    std::map<std::int32_t, std::unique_ptr<CPropertyGroup>> m_groups;
};

// A set of settings keyed by numeric id, with the categories and groups that arrange them in the properties
// dialog. Owns its categories and its items; items iterate in ascending id. Typed access accepts only the kind
// asked for and never fails: an id that is missing or of another kind gives false, -1, -1.0, 0, a zeroed font or
// "error".
class CPropertySet {
public:
    CPropertySet() = default;
    CPropertySet(const CPropertySet&) = delete;
    CPropertySet& operator=(const CPropertySet&) = delete;

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }

    const std::map<std::int32_t, std::unique_ptr<CPropertyCategory>>& GetCategories() const { return m_categories; }
    void AddCategory(std::int32_t index, std::unique_ptr<CPropertyCategory> category);

    const std::map<std::int32_t, std::unique_ptr<CPropertyItem>>& GetItems() const { return m_items; }
    // Takes the item; refused (and the item dropped, null answered) when its id is 0 or already defined.
    CPropertyItem* AddItem(std::unique_ptr<CPropertyItem> item);
    CPropertyItem* FindItem(std::int32_t id) const;
    // The item of that id when it is of the kind that `typeCode` names, else null.
    template <class Item>
    Item* FindItemOfKind(std::int32_t id, std::int32_t typeCode) const
    {
        CPropertyItem* item = FindItem(id);
        return item && item->GetTypeCode() == typeCode ? static_cast<Item*>(item) : nullptr;
    }

    bool GetBool(std::int32_t id) const;
    std::int32_t GetInt(std::int32_t id) const;
    double GetDouble(std::int32_t id) const;
    std::uint32_t GetColor(std::int32_t id) const;
    TLogFont GetFont(std::int32_t id) const;
    std::string GetString(std::int32_t id) const;

    // Each sets the working value and saves it to the profile at once; false (and nothing done) when the id is
    // missing or of another kind.
    bool SetBool(std::int32_t id, bool value);
    bool SetInt(std::int32_t id, std::int32_t value);
    bool SetDouble(std::int32_t id, double value);
    bool SetColor(std::int32_t id, std::uint32_t value);
    bool SetFont(std::int32_t id, const TLogFont& value);
    bool SetString(std::int32_t id, const std::string& value);

    // Every item's Exchange, RevertEdit or SaveToProfile, in ascending id (what the properties dialog does).
    void ExchangeAll(bool toValue);
    void RevertAllEdits();
    void SaveAllToProfile();
    // Every working value := its default, without touching the profile.
    void ResetToDefaults();

    // The set's stream form: per item in ascending id its 4-byte id and its byte form, then a 4-byte 0.
    void Write(CEnfWriter& writer) const;
    // Reads the stream form. An entry of an id the set does not define, or stored with a type byte of another
    // kind than the defined item's, is skipped whole by its stored kind; an entry without a type byte (a command)
    // takes no bytes. False when the stream ends inside the set (the reader has failed).
    bool Read(CEnfReader& reader);

private:
    std::string m_title;
    std::map<std::int32_t, std::unique_ptr<CPropertyCategory>> m_categories;
    std::map<std::int32_t, std::unique_ptr<CPropertyItem>> m_items;
};
