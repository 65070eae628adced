#pragma once

// Helpers of the tests of the layout edits: the whole observable state of a part (its grid, every column's width
// and parameters, every measure's visibility, parameters and notation objects) and the check of an edit after it
// is made, undone and redone.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/notation/NotationFixture.h"
#include "tests/score/ScoreFixture.h"

namespace layouttest {

inline std::string LayoutShot(const CPart& part)
{
    std::ostringstream out;
    out << scoretest::Shoot(part) << '\n';
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* system = grid.GetSystem(k);
        out << "col " << k << " w" << system->GetWidth();
        for (int kind = 0; kind <= CSystem::kSpaceAbove; ++kind)
            out << ' ' << system->GetParam(kind);
        out << '\n';
        for (int s = 0; s < system->GetSlotCount(); ++s)
            if (const CMeasure* measure = system->GetMeasure(s)) {
                out << "  m" << k << '.' << s << (measure->IsVisible() ? " shown" : " hidden");
                for (int kind = 0; kind <= CMeasure::kLyricsPosition; ++kind)
                    out << ' ' << measure->GetParam(kind);
                out << '\n';
            }
    }
    // The velocities of the notes, which the notation snapshot leaves out.
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        for (int s = 0; s < grid.GetSystem(k)->GetSlotCount(); ++s)
            if (const CMeasure* measure = grid.GetSystem(k)->GetMeasure(s)) {
                std::vector<CVerticalEventChunk*> events;
                measure->CollectVerticalEvents(events);
                for (const CVerticalEventChunk* event : events)
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                            for (int n = 0; n < stem->GetNoteCount(); ++n)
                                out << "velocity " << event->GetId() << '.' << slot << '.' << n << ' '
                                    << int(stem->GetNote(n)->GetVelocity()) << '\n';
            }
    return out.str() + notationtest::Snapshot(part);
}

// Runs `edit` in one step (its own when `ownStep` is false) and compares the whole state after it, after undo and
// after redo; answers the state after the edit.
template <class Edit>
std::string CheckEdit(notationtest::NotationDocument& doc, Edit edit, bool ownStep = true)
{
    const std::string before = LayoutShot(*doc.part);
    const std::size_t undoCount = doc.Stack().GetUndoCount();
    if (ownStep)
        doc.Transaction().Begin(44000);
    edit();
    if (ownStep)
        doc.Transaction().End();
    const std::string after = LayoutShot(*doc.part);
    EXPECT_NE(after, before) << "the edit changed nothing";
    EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount + 1);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(LayoutShot(*doc.part), before) << "after undo";
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(LayoutShot(*doc.part), after) << "after redo";
    return after;
}

}  // namespace layouttest
