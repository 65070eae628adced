/*
 * Makes the clefs at the measure starts of each staff agree by majority vote. AgreeLineStartClefs
 * walks the staves of each part and sums what AgreeStaff changed. Each staff is decided alone: its
 * clefs are gathered first and rewritten only after all checks pass, so a rejected staff stays
 * untouched.
 */
#include "recogbuild/RecogLineClefs.h"

#include <map>
#include <vector>

#include "notation/ClefChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {

const std::uint32_t kClefTag = MakeTag("clef");

// The treble clefs with and without an 8 (1), the bass clefs likewise (2); 0 for the C clefs, whose kinds differ
// by their line, and percussion.
int OctaveFamily(int type)
{
    switch (type) {
    case CClefChunk::kTreble:
    case CClefChunk::kTrebleOctaveUp:
    case CClefChunk::kTrebleOctaveDown:
        return 1;
    case CClefChunk::kBass:
    case CClefChunk::kBassOctaveUp:
    case CClefChunk::kBassOctaveDown:
        return 2;
    default:
        return 0;
    }
}

int AgreeStaff(const CStaff& staff)
{
    // Clefs at position 0 of any measure count here, not only those of a line's first measure.
    std::vector<CClefChunk*> starts;
    for (int k = 0; k < staff.GetMeasureCount(); ++k) {
        const CMeasure* measure = staff.GetMeasure(k);
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk->GetTag() != kClefTag)
                continue;
            // A clef inside a line is a printed change: the staff's clefs are left as read.
            if (chunk->GetPosition() != 0)
                return 0;
            starts.push_back(static_cast<CClefChunk*>(chunk));
        }
    }
    std::map<int, int> counts;
    for (const CClefChunk* clef : starts) {
        const int family = OctaveFamily(clef->GetType());
        // Matching the first clef's family is enough to keep all in one family; front() is valid
        // because the loop body runs only when starts has an entry.
        if (family == 0 || family != OctaveFamily(starts.front()->GetType()))
            return 0;
        ++counts[clef->GetType()];
    }
    if (counts.size() < 2)
        return 0;
    int most = 0, type = 0;
    for (const auto& [t, n] : counts) {
        if (n > most)
            most = n, type = t;
    }
    // A strict majority is needed: 3 of 5 wins (6 > 5), 2 of 4 does not (4 <= 4). So a tie for the
    // highest count never gets past here.
    if (2 * most <= static_cast<int>(starts.size()))
        return 0;
    int changed = 0;
    for (CClefChunk* clef : starts) {
        if (clef->GetType() != type) {
            clef->SetType(static_cast<std::uint8_t>(type));
            ++changed;
        }
    }
    return changed;
}

}  // namespace

int AgreeLineStartClefs(CScore& score)
{
    int changed = 0;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        // A part without a grid adds nothing.
        for (int s = 0; grid && s < grid->GetStaffCount(); ++s)
            changed += AgreeStaff(*grid->GetStaff(s));
    }
    return changed;
}
