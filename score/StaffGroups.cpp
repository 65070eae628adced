#include "score/StaffGroups.h"

#include <cstdint>

#include "score/Staff.h"
#include "score/SystemManager.h"

namespace {
// The connection flags: a triple (member, starts here, ends here) for barline groups and for braces.
constexpr std::uint32_t kBarlineMember = 0x1;
constexpr std::uint32_t kBarlineStart = 0x2;
constexpr std::uint32_t kBarlineEnd = 0x4;
constexpr std::uint32_t kBraceMember = 0x100;
constexpr std::uint32_t kBraceStart = 0x200;
constexpr std::uint32_t kBraceEnd = 0x400;
constexpr std::uint32_t kBarlineAndBrace = 0x707;  // the bits of both kinds; a bracket is kept
}  // namespace

void BraceStaves(CSystemManager& grid, int first, int last)
{
    if (first < 0 || last <= first || last >= grid.GetStaffCount())
        return;
    for (int s = first; s <= last; ++s) {
        CStaff* staff = grid.GetStaff(s);
        if (!staff)
            return;
        std::uint32_t flags = (staff->GetConnectionFlags() & ~kBarlineAndBrace) | kBarlineMember | kBraceMember;
        if (s == first)
            flags |= kBarlineStart | kBraceStart;
        if (s == last)
            flags |= kBarlineEnd | kBraceEnd;
        staff->SetConnectionFlags(flags);
    }
}
