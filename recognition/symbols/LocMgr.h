#pragma once

// The localizers: each holds the located items of one symbol kind of a page, with the virtual operations that
// order, export, mark and clear them. `CLocMgr` is the base; the kinds below add their item layout, their add
// rule and their export. Items are heap records owned by their localizer; the list holds pointers, so ordering and
// removal move pointers only. Every localizer is a member of the page's localizer set.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/symbols/LocRect.h"

class CLocContext;
class CPageMask;
class IRecogPageBuilder;

// One located item: its page-wide stave number and rectangle; the kinds add their fields.
struct TLocMgrData {
    virtual ~TLocMgrData() = default;

    std::int32_t stave = 0;
    TLocRect rect;
};

// An item with one value: a clef code, a measure attribute, the staff code of a grace note's head.
struct TLocValueItem : TLocMgrData {
    std::int32_t value = 0;
};

class CLocMgr {
public:
    CLocMgr() = default;
    CLocMgr(const CLocMgr&) = delete;
    CLocMgr& operator=(const CLocMgr&) = delete;
    virtual ~CLocMgr() = default;

    // -1 when item i goes before item j (a lower stave, or the same stave and a larger left edge), 0 for the same
    // stave and left edge, 1 otherwise: within a stave, right to left.
    virtual int Compare(int i, int j) const;
    virtual void Swap(int i, int j);
    virtual int GetCount() const { return static_cast<int>(m_items.size()); }
    // The score object of item i through the builder, on the staff that `cursor` addresses. Nothing here.
    virtual void ExportItem(int /*i*/, IRecogPageBuilder& /*builder*/, int /*cursor*/) {}
    virtual void RemoveAll();
    // Selection sort through Compare and Swap (the first of equal smallest items wins each place).
    virtual void Sort();
    // Sort, then every item exported on its stave: the cursor is moved to a stave when its first item comes up;
    // the items of a stave the builder cannot seek are skipped.
    virtual void Export(IRecogPageBuilder& builder, int cursor);
    // Each item's rectangle erased in the page mask.
    virtual void MarkAreas(CPageMask& mask) const;

    // Item i; CLocExc_BadNum(i) outside the list.
    TLocMgrData& GetAt(int i);
    const TLocMgrData& GetAt(int i) const;
    void RemoveAt(int i);
    // The first item in list order whose rectangle overlaps `rect`, touching edges counted, replaces it: true.
    bool SnapToItem(TLocRect& rect) const;
    // Appends an item with a value (clefs, multi-measure rests), or one without (barlines, regions, symbols).
    void AddRectItem(int stave, const TLocRect& rect, int value);
    void AddItem(int stave, const TLocRect& rect);

protected:
    template <class Item>
    Item& ItemAt(int i) const
    {
        return static_cast<Item&>(const_cast<CLocMgr*>(this)->GetAt(i));
    }
    // A new item of a kind on a stave with its rectangle.
    template <class Item>
    static std::unique_ptr<Item> NewItem(int stave, const TLocRect& rect)
    {
        auto item = std::make_unique<Item>();
        item->stave = stave;
        item->rect = rect;
        return item;
    }
    void Append(std::unique_ptr<TLocMgrData> item) { m_items.push_back(std::move(item)); }
    void InsertAt(int i, std::unique_ptr<TLocMgrData> item)
    {
        m_items.insert(m_items.begin() + i, std::move(item));
    }

private:
    std::vector<std::unique_ptr<TLocMgrData>> m_items;
};
