// Line-start clefs of a recognised staff made to agree where only the 8 of a treble or bass clef differs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/ClefChunk.h"
#include "recogbuild/RecogLineClefs.h"
#include "score/Measure.h"
#include "tests/score/ScoreFixture.h"

namespace {

using namespace scoretest;

// The G and F pairs differ only by their 8, so the table lets one turn into the other; the two C
// clefs must stay as they are.
constexpr int kG = CClefChunk::kTreble, kG8 = CClefChunk::kTrebleOctaveDown, kF = CClefChunk::kBass,
              kF8 = CClefChunk::kBassOctaveDown, kAlto = CClefChunk::kAlto, kTenor = CClefChunk::kTenor;

// Each row becomes a one-staff score with a column per entry of `starts`; the clefs are read back
// through pointers kept while building.
TEST(RecogLineClefs, LineStartsTakeTheClefMostOfThemShow)
{
    struct TCase {
        const char* what;
        std::vector<int> starts;  // the clef opening each column's measure (0: none)
        int innerAt;              // a column with a clef change inside its measure, -1 for none
        std::vector<int> after;
        int changed;
    };
    // In the second row two kG stand against one kG8 and the empty column has no vote, so column 2
    // turns to kG and the count is 1. One against one changes nothing.
    const TCase cases[] = {
        {"an 8 lost on one line", {kG8, kG8, kG, kG8}, -1, {kG8, kG8, kG8, kG8}, 1},
        {"an 8 read into one line", {kG, 0, kG8, kG}, -1, {kG, 0, kG, kG}, 1},
        {"bass clefs likewise", {kF, kF8, kF}, -1, {kF, kF, kF}, 1},
        {"no majority", {kG8, kG}, -1, {kG8, kG}, 0},
        {"all alike", {kG, kG, kG}, -1, {kG, kG, kG}, 0},
        {"two families: a printed change", {kG, kF, kG}, -1, {kG, kF, kG}, 0},
        {"C clefs differ by their line", {kAlto, kTenor, kAlto}, -1, {kAlto, kTenor, kAlto}, 0},
        {"a change inside a line", {kG8, kG8, kG}, 1, {kG8, kG8, kG}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreDocument doc(1, static_cast<int>(c.starts.size()));
        CSystemManager& grid = doc.Grid();
        // Holds null for a column without a clef, which keeps its indexes in step with `after`.
        std::vector<CClefChunk*> clefs;
        for (int k = 0; k < static_cast<int>(c.starts.size()); ++k) {
            CMeasure* measure = grid.GetSystem(k)->GetMeasure(0);
            CClefChunk* clef = nullptr;
            if (c.starts[static_cast<std::size_t>(k)] != 0) {
                clef = new CClefChunk(grid.NewId(), static_cast<std::uint8_t>(c.starts[static_cast<std::size_t>(k)]));
                measure->AddChunk(clef);
            }
            clefs.push_back(clef);
            // Only the last row gets here: kG8 leads two to one, yet the inner clef in column 1
            // keeps everything unchanged.
            if (k == c.innerAt) {
                auto* inner = new CClefChunk(grid.NewId(), kG8);
                inner->SetPosition(20000);
                measure->AddChunk(inner);
            }
        }
        EXPECT_EQ(AgreeLineStartClefs(doc.Score()), c.changed);
        // A null entry compares as 0, the table's mark for no clef.
        for (std::size_t k = 0; k < clefs.size(); ++k)
            EXPECT_EQ(clefs[k] ? clefs[k]->GetType() : 0, c.after[k]) << "column " << k;
    }
}

}  // namespace
