/*
 * Resets and fills the records that the layout pools reuse; a record counts as taken from Init,
 * which sets its pool pointer, until Release nulls that pointer.
 */
#include "render/RecordPools.h"

#include <algorithm>

void CStaffSlot::Init(CStaffSlotPool* owner, std::int32_t ownIndex)
{
    staff = nullptr;
    row = nullptr;
    system = nullptr;
    pool = owner;
    index = ownIndex;
    x = 0;
    y = 0;
    pointer = QRect();
}

void CStaffSlot::Release()
{
    staff = nullptr;
    row = nullptr;
    system = nullptr;
    pool = nullptr;
}

void CStaffMark::Init(CStaffMarkPool* owner, std::int32_t ownIndex)
{
    *this = CStaffMark();
    pool = owner;
    index = ownIndex;
}

void CStaffMark::Set(CChunk* object, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                     std::int32_t ref)
{
    // The corners may come in either order: xa 40 and xb 10 are stored as x1 10 and x2 40.
    x1 = std::min(xa, xb);
    x2 = std::max(xa, xb);
    y1 = std::min(ya, yb);
    y2 = std::max(ya, yb);
    refX = ref;
    chunk = object;
}

void CStaffMark::Release()
{
    row = nullptr;
    chunk = nullptr;
    pool = nullptr;
}
