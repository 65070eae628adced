#include "render/RecordPools.h"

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
    pool = owner;
    index = ownIndex;
    x = 0;
    word = 0;
    row = nullptr;
}
