/*
 * Holds located symbols in an owned list and supplies the default ways to order, export, erase and
 * look them up. Export drives the others: it sorts through the virtual Compare and Swap, then
 * seeks a staff for each run of equal staves and passes the items on by index. References from
 * GetAt survive sorting, which moves pointers only, but not removal of the item.
 */
#include "recognition/symbols/LocMgr.h"

#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPageBuilder.h"

int CLocMgr::Compare(int i, int j) const
{
    const TLocMgrData& a = GetAt(i);
    const TLocMgrData& b = GetAt(j);
    if (a.stave < b.stave || (a.stave == b.stave && a.rect.left > b.rect.left))
        return -1;
    if (a.stave == b.stave && a.rect.left == b.rect.left)
        return 0;
    return 1;
}

void CLocMgr::Swap(int i, int j)
{
    // A bad index raises std::out_of_range here, not the CLocExc_BadNum that GetAt throws.
    std::swap(m_items.at(static_cast<std::size_t>(i)), m_items.at(static_cast<std::size_t>(j)));
}

void CLocMgr::RemoveAll()
{
    m_items.clear();
    m_items.shrink_to_fit();
}

void CLocMgr::Sort()
{
    const int n = GetCount();
    for (int p = 0; p + 1 < n; ++p) {
        int smallest = p;
        for (int q = p + 1; q < n; ++q)
            if (Compare(q, smallest) < 0)
                smallest = q;
        if (smallest != p)
            Swap(p, smallest);
    }
}

void CLocMgr::Export(IRecogPageBuilder& builder, int cursor)
{
    Sort();
    bool seated = false;
    for (int i = 0; i < GetCount(); ++i) {
        const int stave = GetAt(i).stave;
        // Staves 0, 0, 2 give two seeks, at i = 0 and i = 2; the result in seated holds for the
        // rest of the run.
        if (i == 0 || stave != GetAt(i - 1).stave)
            seated = builder.SeekStaff(cursor, stave) != 0;
        // An item whose stave the builder does not have would land on whatever staff the cursor was on.
        if (seated)
            ExportItem(i, builder, cursor);
    }
}

void CLocMgr::MarkAreas(CPageMask& mask) const
{
    for (const auto& item : m_items)
        mask.EraseRect(item->rect);
}

TLocMgrData& CLocMgr::GetAt(int i)
{
    if (i < 0 || i >= GetCount())
        throw CLocExc_BadNum(i);
    return *m_items[static_cast<std::size_t>(i)];
}

const TLocMgrData& CLocMgr::GetAt(int i) const
{
    return const_cast<CLocMgr*>(this)->GetAt(i);
}

void CLocMgr::RemoveAt(int i)
{
    // Called just for its range check, since erasing at a bad position is undefined behaviour.
    GetAt(i);
    m_items.erase(m_items.begin() + i);
}

bool CLocMgr::SnapToItem(TLocRect& rect) const
{
    for (const auto& item : m_items)
        if (LocRectsTouch(item->rect, rect)) {
            rect = item->rect;
            return true;
        }
    return false;
}

void CLocMgr::AddRectItem(int stave, const TLocRect& rect, int value)
{
    auto item = NewItem<TLocValueItem>(stave, rect);
    item->value = value;
    Append(std::move(item));
}

void CLocMgr::AddItem(int stave, const TLocRect& rect)
{
    auto item = NewItem<TLocMgrData>(stave, rect);
    Append(std::move(item));
}
