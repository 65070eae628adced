/*
 * Holds the entries of a run in order and hands them out by index or through a cursor. The cursor
 * points at the entry to return next; once at the end it stays there even when entries are
 * appended, so a new walk has to begin with GetHeadItem or ResetCursor.
 */
#include "recognition/RecogList.h"

#include <iterator>

CRecogItem::CRecogItem(std::string path, int page, std::unique_ptr<CRecogList> group)
    : m_path(std::move(path)), m_page(page), m_group(std::move(group))
{
}

CRecogItem::~CRecogItem() = default;

CGear& CRecogItem::GetImage()
{
    // A failed load leaves the bits null, so the next call tries the file again.
    if (m_image.GetBits() == nullptr && !IsGroup())
        m_image.LoadPage(m_path, m_page, false);
    return m_image;
}

void CRecogList::AddTail(std::unique_ptr<CRecogItem> item)
{
    m_items.push_back(std::move(item));
}

CRecogItem* CRecogList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return std::next(m_items.begin(), index)->get();
}

void CRecogList::ResetCursor()
{
    m_next = m_items.begin();
    m_last = nullptr;
}

CRecogItem* CRecogList::GetHeadItem()
{
    ResetCursor();
    return GetNextItem();
}

CRecogItem* CRecogList::GetNextItem()
{
    if (m_next == m_items.end())
        return nullptr;
    m_last = m_next->get();
    ++m_next;
    return m_last;
}

void CRecogList::SetLargestSize(double width, double height)
{
    m_largestWidth = width;
    m_largestHeight = height;
}
