#include "recognition/symbols/LocStem.h"

void CLocStem::Init(const CLocContext* owner)
{
    *this = CLocStem();
    LinkToSet(owner);
}

void CLocStem::LinkToSet(const CLocContext* owner)
{
    set = owner;
    for (CLocNoteSlot& slot : notes)
        slot.set = owner;
}

bool CLocStem::HasEndZonePoints(int x1, int y1, int x2, int y2) const
{
    const std::int32_t zoneFlags[2] = {kTopEndZone, kBottomEndZone};
    for (int i = 0; i < 2; ++i) {
        if ((flags & zoneFlags[i]) == 0)
            continue;
        const TLocRect& zone = endZones[static_cast<std::size_t>(i)];
        const int dx = zone.Width() / 2, dy = zone.Height() / 2;
        const TLocRect grown{zone.left - dx, zone.top - dy, zone.right + dx, zone.bottom + dy};
        if (grown.Contains(x1, y1) && grown.Contains(x2, y2))
            return true;
    }
    return false;
}
