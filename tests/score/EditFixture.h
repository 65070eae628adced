#pragma once

// The whole observable state of a score for the edit tests: its ENF bytes (every record with its fields, flags,
// parameters and ids), the notation snapshot of every part (clef and key links, positions) and the grid of every
// part. An edit is checked after it ran, after undo (equal to the state before) and after redo (equal to the
// state after the edit).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "score/Score.h"
#include "core/EnfStream.h"
#include "tests/notation/NotationFixture.h"
#include "undo/OperationStack.h"

namespace edittest {

using scoretest::GridShot;

struct WholeState {
    std::string enf;
    std::vector<std::string> notation;
    std::vector<GridShot> grids;
    bool operator==(const WholeState& other) const
    {
        return enf == other.enf && notation == other.notation && grids == other.grids;
    }
};

inline WholeState Capture(CScore& score)
{
    WholeState state;
    // Timing is derived from the content whenever a column is shown; bring it up to date before comparing.
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& grid = *score.GetPart(p)->GetSystemManager();
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            grid.GetSystem(k)->UpdateMeasures();
    }
    CEnfWriter writer;
    score.SaveEnf(writer, false);
    state.enf.assign(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetLength());
    for (int p = 0; p < score.GetPartCount(); ++p) {
        state.notation.push_back(notationtest::Snapshot(*score.GetPart(p)));
        state.grids.push_back(scoretest::Shoot(*score.GetPart(p)));
    }
    return state;
}

inline std::ostream& operator<<(std::ostream& out, const WholeState& state)
{
    for (std::size_t p = 0; p < state.grids.size(); ++p)
        out << "part " << p << ": " << state.grids[p] << "\n" << state.notation[p];
    return out << "(" << state.enf.size() << " ENF bytes)";
}

// Where two states' ENF bytes first differ, with the tag of the record there, for failure messages.
inline std::string FirstEnfDifference(const WholeState& a, const WholeState& b)
{
    std::size_t i = 0;
    while (i < a.enf.size() && i < b.enf.size() && a.enf[i] == b.enf[i])
        ++i;
    if (i == a.enf.size() && i == b.enf.size())
        return "same bytes";
    // Records start after the 6-byte header with a 4-byte tag and a 2-byte length.
    std::size_t at = 6;
    std::string tag = "header";
    while (at + 6 <= a.enf.size() && at <= i) {
        tag = a.enf.substr(at, 4);
        const std::size_t length = (static_cast<unsigned char>(a.enf[at + 4]) << 8) | static_cast<unsigned char>(a.enf[at + 5]);
        if (length < 10 || at + length > i)
            break;
        at += length;
    }
    return "first difference at byte " + std::to_string(i) + " in a '" + tag + "' record at " + std::to_string(at);
}

class EditDocument : public notationtest::NotationDocument {
public:
    explicit EditDocument(int staves = 1, int columns = 1) : NotationDocument(staves, columns) {}

    WholeState State() { return Capture(Score()); }

    // Runs `edit` in one step, then `check` on the result; undoes and compares with the state before; redoes,
    // compares with the state after the edit and runs `check` again.
    template <class Edit, class Check>
    void CheckEdit(Edit edit, Check check, std::int32_t stepName = 44000)
    {
        const WholeState before = State();
        const std::size_t undoCount = Stack().GetUndoCount();
        Transaction().Begin(stepName);
        edit();
        Transaction().End();
        const WholeState after = State();
        for (const GridShot& grid : after.grids)
            EXPECT_TRUE(grid.whole) << grid;
        EXPECT_FALSE(after == before) << "the edit changed nothing";
        check();
        ASSERT_EQ(Stack().GetUndoCount(), undoCount + 1);
        ASSERT_TRUE(Stack().Undo());
        const WholeState undone = State();
        EXPECT_EQ(undone, before) << "after undo; " << FirstEnfDifference(undone, before);
        ASSERT_TRUE(Stack().Redo());
        const WholeState redone = State();
        EXPECT_EQ(redone, after) << "after redo; " << FirstEnfDifference(redone, after);
        check();
    }

    CSystem& Column(int k) { return *Grid().GetSystem(k); }
    CStaff& StaffAt(int s) { return *Grid().GetStaff(s); }
};

}  // namespace edittest
