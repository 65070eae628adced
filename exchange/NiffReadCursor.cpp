// The cursors of the NIFF reader: up to eight positions (page, system, staff, chunk) through which the import
// walks the data section.
#include "exchange/NiffRead.h"

namespace {

// Moves `index` among `count` entries to `position` (an index, or CNiffRead::kLast, kNext, kPrevious, kReset)
// and answers the index selected or a code; `changed` tells whether the selection moved.
int MoveIndex(int& index, int count, int position, bool& changed)
{
    // Stays false on every refusal and when the wanted entry is already selected, so callers drop
    // the levels below only after a real move.
    changed = false;
    int wanted = CNiffRead::kNone;
    if (position >= 0) {
        // An explicit index past the end answers kOutOfRange, while stepping off either end
        // answers kNone; both leave `index` as it was.
        if (position >= count)
            return CNiffRead::kOutOfRange;
        wanted = position;
    } else if (position == CNiffRead::kLast) {
        // With no entries this gives -1, which the range check below turns into kNone.
        wanted = count - 1;
    } else if (position == CNiffRead::kNext) {
        // With nothing selected, kNext starts at the first entry and kPrevious at the last.
        wanted = index < 0 ? 0 : index + 1;
    } else if (position == CNiffRead::kPrevious) {
        wanted = index < 0 ? count - 1 : index - 1;
    } else if (position == CNiffRead::kReset) {
        changed = index != -1;
        index = -1;
        return CNiffRead::kNone;
    } else {
        return CNiffRead::kNone;
    }
    // The selection survives a step off the end: with 3 entries and index 2, kNext wants 3,
    // answers kNone and keeps 2, so a loop can stop on kNone and still stand on the last entry.
    if (wanted < 0 || wanted >= count)
        return CNiffRead::kNone;
    if (wanted != index) {
        index = wanted;
        changed = true;
    }
    return index;
}

} // namespace

int CNiffRead::GetSystemCount(int page) const
{
    return page >= 0 && page < GetPageCount() ? m_pages[static_cast<std::size_t>(page)].systemCount : -1;
}

int CNiffRead::GetStaffCount(int page, int system) const
{
    const int systems = GetSystemCount(page);
    // For a bad page `systems` is -1, so even system 0 is rejected here before the tables are
    // touched.
    if (system < 0 || system >= systems)
        return -1;
    // A system number counts within its page: with firstSystem 3, system 1 is entry 4 of the
    // system table.
    return m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(page)].firstSystem + system)].staffCount;
}

int CNiffRead::GetStaffLineCount(int page, int system, int staff) const
{
    const int staves = GetStaffCount(page, system);
    if (staff < 0 || staff >= staves)
        return -1;
    const TNiffSystemRec& rec
        = m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(page)].firstSystem + system)];
    return m_staves[static_cast<std::size_t>(rec.firstStaff + staff)].lineCount;
}

int CNiffRead::OpenCursor()
{
    for (int i = 0; i < kMaxCursors; ++i) {
        TNiffCursor& c = m_cursors[static_cast<std::size_t>(i)];
        if (!c.inUse) {
            // A reused slot starts with no page, system, staff or chunk selected.
            c = TNiffCursor();
            c.inUse = true;
            return i;
        }
    }
    return kNoCursorFree;
}

int CNiffRead::CloseCursor(int cursor)
{
    if (FindCursor(cursor) == nullptr)
        return kBadCursor;
    m_cursors[static_cast<std::size_t>(cursor)] = TNiffCursor();
    return 0;
}

int CNiffRead::CloneCursor(int cursor)
{
    const TNiffCursor* source = FindCursor(cursor);
    if (source == nullptr)
        return kBadCursor;
    const TNiffCursor copy = *source;
    const int clone = OpenCursor();
    // The copy brings the source's inUse flag along, so the new slot stays taken; with all slots
    // in use the kNoCursorFree code goes back unchanged.
    if (clone >= 0)
        m_cursors[static_cast<std::size_t>(clone)] = copy;
    return clone;
}

const TNiffCursor* CNiffRead::FindCursor(int cursor) const
{
    if (cursor < 0 || cursor >= kMaxCursors || !m_cursors[static_cast<std::size_t>(cursor)].inUse)
        return nullptr;
    return &m_cursors[static_cast<std::size_t>(cursor)];
}

bool CNiffRead::EnsurePage(TNiffCursor& c) const
{
    // Fills in a missing selection only; a page already chosen is kept.
    if (c.page < 0 && GetPageCount() > 0)
        c.page = 0;
    return c.page >= 0;
}

bool CNiffRead::EnsureSystem(TNiffCursor& c) const
{
    if (!EnsurePage(c))
        return false;
    // A page without systems leaves this at -1; the search does not go on to the next page.
    if (c.system < 0 && GetSystemCount(c.page) > 0)
        c.system = 0;
    return c.system >= 0;
}

bool CNiffRead::EnsureStaff(TNiffCursor& c) const
{
    if (!EnsureSystem(c))
        return false;
    if (c.staff < 0 && GetStaffCount(c.page, c.system) > 0)
        c.staff = 0;
    return c.staff >= 0;
}

const TNiffStaffRec* CNiffRead::CursorStaff(const TNiffCursor& c) const
{
    // GetStaffCount answers -1 when the page or system is unset or out of range, which also ends
    // here as no staff.
    if (GetStaffCount(c.page, c.system) <= c.staff || c.staff < 0)
        return nullptr;
    const TNiffSystemRec& system
        = m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(c.page)].firstSystem + c.system)];
    return &m_staves[static_cast<std::size_t>(system.firstStaff + c.staff)];
}

int CNiffRead::MovePage(int cursor, int position)
{
    if (FindCursor(cursor) == nullptr)
        return kBadCursor;
    TNiffCursor& c = m_cursors[static_cast<std::size_t>(cursor)];
    bool changed = false;
    const int result = MoveIndex(c.page, GetPageCount(), position, changed);
    // System, staff and chunk are relative to the page, so they lose their meaning once it
    // changes.
    if (changed) {
        c.system = c.staff = -1;
        c.current = CNiffChunk();
    }
    return result;
}

int CNiffRead::MoveSystem(int cursor, int position)
{
    if (FindCursor(cursor) == nullptr)
        return kBadCursor;
    TNiffCursor& c = m_cursors[static_cast<std::size_t>(cursor)];
    // Selects page 0 on a fresh cursor even when the move itself then fails or is a reset.
    if (!EnsurePage(c))
        return kNone;
    bool changed = false;
    const int result = MoveIndex(c.system, GetSystemCount(c.page), position, changed);
    if (changed) {
        c.staff = -1;
        c.current = CNiffChunk();
    }
    return result;
}

int CNiffRead::MoveStaff(int cursor, int position)
{
    if (FindCursor(cursor) == nullptr)
        return kBadCursor;
    TNiffCursor& c = m_cursors[static_cast<std::size_t>(cursor)];
    if (!EnsureSystem(c))
        return kNone;
    bool changed = false;
    const int result = MoveIndex(c.staff, GetStaffCount(c.page, c.system), position, changed);
    // The current chunk belongs to the previous staff's list and must not be used as a member of
    // the new one.
    if (changed)
        c.current = CNiffChunk();
    return result;
}

int CNiffRead::GetStaffIndex(int cursor) const
{
    const TNiffCursor* c = FindCursor(cursor);
    return c == nullptr ? kBadCursor : c->staff;
}

CNiffChunk CNiffRead::NextObject(int cursor, int mode)
{
    if (FindCursor(cursor) == nullptr)
        return {};
    TNiffCursor& c = m_cursors[static_cast<std::size_t>(cursor)];
    if (mode == kReset) {
        c.current = CNiffChunk();
        return {};
    }
    if (!EnsureStaff(c))
        return {};
    // The unchecked dereference relies on EnsureStaff having succeeded and on the cursor's indexes
    // lying inside the tables.
    const CNiffChunk list = CursorStaff(c)->list;
    // The inner call finds the staff header, the outer one the chunk after it.
    if (mode == 0)
        c.current = NextChild(list, NextChild(list, {}));
    else
        c.current = NextChild(list, c.current);
    // Past the last chunk the current one becomes none, so a further call with a nonzero mode
    // starts again at the staff header; a walk has to stop at the first empty answer.
    return c.current;
}

CNiffChunk CNiffRead::GetObject(int cursor) const
{
    const TNiffCursor* c = FindCursor(cursor);
    return c == nullptr ? CNiffChunk() : c->current;
}

bool CNiffRead::GetPageSize(int cursor, std::int32_t& width, std::int32_t& height) const
{
    // Both outputs are zero whenever the answer is false.
    width = height = 0;
    const TNiffCursor* c = FindCursor(cursor);
    if (c == nullptr || c->page < 0 || c->page >= GetPageCount())
        return false;
    width = m_pages[static_cast<std::size_t>(c->page)].width;
    height = m_pages[static_cast<std::size_t>(c->page)].height;
    return true;
}

TNiffRect CNiffRead::GetSystemRect(int cursor) const
{
    const TNiffCursor* c = FindCursor(cursor);
    // Unlike the Move methods, the getters select nothing, so a fresh cursor yields an all-zero
    // rectangle.
    if (c == nullptr || c->system < 0 || c->system >= GetSystemCount(c->page))
        return {};
    return m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(c->page)].firstSystem + c->system)].rect;
}

TNiffRect CNiffRead::GetStaffRect(int cursor) const
{
    const TNiffCursor* c = FindCursor(cursor);
    const TNiffStaffRec* staff = c == nullptr ? nullptr : CursorStaff(*c);
    return staff == nullptr ? TNiffRect() : staff->rect;
}

std::uint16_t CNiffRead::GetStaffId(int cursor) const
{
    const TNiffCursor* c = FindCursor(cursor);
    const TNiffStaffRec* staff = c == nullptr ? nullptr : CursorStaff(*c);
    // A staffId of -1 also converts to 0xFFFF, so a staff without an id and a cursor without a
    // staff give the same answer.
    return staff == nullptr ? 0xFFFF : static_cast<std::uint16_t>(staff->staffId);
}

CNiffTag CNiffRead::FindObjectTag(int cursor, std::uint8_t tagId) const
{
    const TNiffCursor* c = FindCursor(cursor);
    return c == nullptr ? CNiffTag() : FindTag(c->current, tagId);
}

bool CNiffRead::GetPlacement(int cursor, std::int32_t& x, std::int32_t& y) const
{
    x = y = 0;
    const CNiffTag place = FindObjectTag(cursor, 1);
    std::int16_t px = 0;
    std::int16_t py = 0;
    // Tag 1 holds x at byte 0 and y at byte 2, both signed 16-bit; the outputs are set only once
    // both are read, so a half-read pair leaves 0, 0.
    if (!place.GetData().GetShort(0, px) || !place.GetData().GetShort(2, py))
        return false;
    x = px;
    y = py;
    return true;
}
