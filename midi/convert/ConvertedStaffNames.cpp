// Telling apart the staves of a converted part that would show one name.

#include "midi/convert/ConvertedStaffNames.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "score/Staff.h"
#include "score/SystemManager.h"

// Takes the staves in order and gathers, for each name not yet handled, the later staves that
// share it. The done flags ensure each set is named once. Staves without an entry in the track
// list are left alone.
void NameConvertedStavesApart(CSystemManager& grid, const std::vector<std::string>& trackNames,
                              COperationTransaction& transaction)
{
    const int count = std::min(grid.GetStaffCount(), static_cast<int>(trackNames.size()));
    std::vector<bool> done(static_cast<std::size_t>(count), false);
    for (int s = 0; s < count; ++s) {
        if (done[static_cast<std::size_t>(s)])
            continue;
        const std::string name = grid.GetStaff(s)->GetName();
        std::vector<int> same;
        for (int t = s; t < count; ++t) {
            if (!done[static_cast<std::size_t>(t)] && grid.GetStaff(t)->GetName() == name) {
                same.push_back(t);
                done[static_cast<std::size_t>(t)] = true;
            }
        }
        if (same.size() < 2)
            continue;
        std::set<std::string> tracks;
        for (int t : same) {
            if (!trackNames[static_cast<std::size_t>(t)].empty())
                tracks.insert(trackNames[static_cast<std::size_t>(t)]);
        }
        // The set drops empty and repeated names, so the sizes match only when each staff has a
        // different, non-empty track name. Two tracks both called "Piano" give one entry for two
        // staves and fall back to suffixes.
        const bool byTrack = tracks.size() == same.size();
        const std::string abbreviation = grid.GetStaff(s)->GetAbbreviation();
        for (std::size_t i = 0; i < same.size(); ++i) {
            CStaff& staff = *grid.GetStaff(same[i]);
            if (byTrack) {
                const std::string& track = trackNames[static_cast<std::size_t>(same[i])];
                staff.SetNamesWithUndo(transaction, track, track);
                continue;
            }
            // Built from the name and abbreviation read before the loop, since the first staff is
            // renamed on the way. Three staves called "Violin" become "Violin 1", "Violin 2" and
            // "Violin 3".
            const std::string suffix =
                same.size() == 2 ? std::string(i == 0 ? "R" : "L") : " " + std::to_string(i + 1);
            staff.SetNamesWithUndo(transaction, name + suffix, abbreviation + suffix);
        }
    }
}
