#pragma once

// The pages a recognition run reads, in order: page entries (an image file and a page of it, counted from 1, with
// a holder that loads the picture when first asked) and group entries (page 0, a list of their own) that start a
// new part of the score. The list owns its entries; a group entry owns its list. A cursor walks the entries.

#include <list>
#include <memory>
#include <string>

#include "image/Gear.h"

class CRecogList;

class CRecogItem {
public:
    CRecogItem(std::string path, int page, std::unique_ptr<CRecogList> group = nullptr);
    ~CRecogItem();
    CRecogItem(const CRecogItem&) = delete;
    CRecogItem& operator=(const CRecogItem&) = delete;

    const std::string& GetPath() const { return m_path; }
    int GetPage() const { return m_page; }
    CRecogList* GetGroup() const { return m_group.get(); }
    bool IsGroup() const { return m_group != nullptr; }
    // The holder with the entry's page, loaded first when it holds no image with pixels; it stays empty when the
    // page cannot be loaded.
    CGear& GetImage();
    // True when the holder has the page's pixels now (nothing is loaded to answer).
    bool HoldsImage() const { return m_image.GetBits() != nullptr; }
    // Frees the held page.
    void ReleaseImage() { m_image.ClearImages(); }

private:
    std::string m_path;
    CGear m_image;
    int m_page;
    std::unique_ptr<CRecogList> m_group;  // owned; null for a page entry
};

class CRecogList {
public:
    CRecogList() = default;
    CRecogList(const CRecogList&) = delete;
    CRecogList& operator=(const CRecogList&) = delete;

    void AddTail(std::unique_ptr<CRecogItem> item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CRecogItem* GetAt(int index) const;
    void RemoveAll() { m_items.clear(); ResetCursor(); }

    // The cursor: the head entry, then each next one; null at the end.
    void ResetCursor();
    CRecogItem* GetHeadItem();
    CRecogItem* GetNextItem();

    // The largest page width and height in inches over the pages whose resolution is plausible (0 when made).
    double GetLargestWidth() const { return m_largestWidth; }
    double GetLargestHeight() const { return m_largestHeight; }
    void SetLargestSize(double width, double height);

private:
    std::list<std::unique_ptr<CRecogItem>> m_items;
    double m_largestWidth = 0.0;
    double m_largestHeight = 0.0;
    std::list<std::unique_ptr<CRecogItem>>::iterator m_next = m_items.end();
    CRecogItem* m_last = nullptr;  // the entry returned last; not owned
};
