#pragma once

// A score with stems and notes for the slur and tie tests, and a text description of every slur and tie of the
// part (points, voice, extension, markers, notes, pieces) that tests compare across undo, redo and reading back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"
#include "tests/notation/SpacingRow.h"

namespace notationtest {

constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kMiddleLine = 32772;

// A staff row that only stands for itself, at line spacing 600: the arcs compare rows and ask their spacing.
class FakeRow : public SpacingRow {
public:
    FakeRow() : SpacingRow(600) {}
};

// The pieces of every spanning object rebuilt and laid out, as the layout after a step leaves them.
inline void RebuildSpanning(CPart& part)
{
    CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        for (int c = 0; c < grid.GetSystemCount(); ++c)
            grid.GetSystem(c)->GetMeasure(s)->SortChunks();
        grid.GetStaff(s)->BuildSpanningSegments();
    }
}

// Every slur and tie of the part after a rebuild: points, voice, extension, markers, notes and pieces; `withIds`
// shows object ids, else only what survives reading back.
inline std::string DescribeArcs(CPart& part, bool withIds = true)
{
    RebuildSpanning(part);
    std::string out;
    auto column = [](const CMeasureChunk* chunk) {
        const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
        return measure ? std::to_string(measure->GetSystem()->GetIndex()) : std::string("-");
    };
    CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            const CLongChunkData* data = staff.GetSpanning(i);
            out += "staff " + std::to_string(s) + ' ' + TagToString(data->GetTag());
            if (withIds)
                out += " #" + std::to_string(data->GetId());
            if (data->IsHidden())
                out += " hidden";
            if (const auto* arc = dynamic_cast<const CArcChunkData*>(data)) {
                out += " points";
                for (const TArcPoint& p : arc->GetPoints())
                    out += ' ' + std::to_string(p.x) + ',' + std::to_string(p.y);
            }
            if (const auto* slur = dynamic_cast<const CSlurChunkData*>(data)) {
                out += " voice " + std::to_string(slur->GetVoice()) + " extend " +
                       std::to_string(slur->GetExtendDuration()) + (slur->IsExtendOff() ? " off" : "") +
                       " stems " + std::to_string(slur->GetStems().size());
                for (const CLongChunkEnd* marker : {slur->GetBeginMarker(), slur->GetEndMarker()})
                    out += marker ? " | " + TagToString(marker->GetTag()) + " col " + column(marker) + " @" +
                                        std::to_string(marker->GetPosition())
                                  : " | none";
            }
            if (const auto* tie = dynamic_cast<const CTieChunkData*>(data)) {
                out += std::string(tie->IsBelow() ? " below" : " above");
                for (const CNoteChunk* note : {tie->GetBeginNote(), tie->GetEndNote()}) {
                    out += note ? " | note " + std::to_string(note->GetPosition()) + " col " +
                                      column(note->GetStem()->GetOwnerEvent()) + " @" +
                                      std::to_string(note->GetStem()->GetOwnerEvent()->GetPosition())
                                : " | none";
                    if (note && note->GetTieIn() != tie && note->GetTieOut() != tie)
                        out += " unlinked";
                }
            }
            out += " | pieces";
            for (const CLongChunk* piece : data->GetSegments())
                out += ' ' + column(piece) + ':' + std::to_string(piece->GetBeginX()) + '-' +
                       std::to_string(piece->GetEndX());
            out += '\n';
        }
    }
    return out;
}

class ArcDocument : public NotationDocument {
public:
    explicit ArcDocument(int staves = 1, int columns = 3) : NotationDocument(staves, columns) {}

    CStaff& Staff(int s = 0) { return *Grid().GetStaff(s); }

    // A stem of quarter notes at the steps given, in a new event at (column, position).
    CStemChunk* AddChord(int column, std::int32_t position, std::vector<std::int32_t> steps, int slot = 0,
                         int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        auto* stem = new CStemChunk(NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        for (std::int32_t step : steps)
            stem->AddNote(NewId(), kOwnStaff | step);
        event->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    CLongChunkEnd* AddMarker(const char (&tag)[5], int column, std::int32_t position, int staff = 0)
    {
        auto* marker = new CLongChunkEnd(MakeTag(tag), NewId());
        marker->SetPosition(position);
        At(column, staff).AddChunk(marker);
        return marker;
    }
    // A slur placed without undo, as a loader leaves it.
    CSlurChunkData* AddSlur(int a, std::int32_t pa, int b, std::int32_t pb, int staff = 0)
    {
        auto* slur = new CSlurChunkData(NewId());
        slur->SetStaff(&Staff(staff));
        slur->AttachEnd(AddMarker("slu[", a, pa, staff));
        slur->AttachEnd(AddMarker("slu]", b, pb, staff));
        return slur;
    }
    // A tie between two notes placed without undo.
    CTieChunkData* AddTie(CNoteChunk* from, CNoteChunk* to, int staff = 0)
    {
        auto* tie = new CTieChunkData(NewId());
        tie->SetStaff(&Staff(staff));
        EXPECT_TRUE(tie->AddNote(from));
        EXPECT_TRUE(tie->AddNote(to));
        return tie;
    }
    // Pieces rebuilt and laid out, as the layout after a step leaves them.
    void Rebuild() { RebuildSpanning(*part); }

    // Runs `edit` as one step and compares the notation and the arcs after it, after undo and after redo.
    template <class Edit>
    std::string CheckArcUndoRedo(Edit edit)
    {
        const std::string before = Snapshot(*part) + Arcs();
        Transaction().Begin(44000);
        edit();
        Transaction().End();
        const std::string after = Snapshot(*part) + Arcs();
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(Stack().Undo());
        EXPECT_EQ(Snapshot(*part) + Arcs(), before) << "after undo";
        EXPECT_TRUE(Stack().Redo());
        EXPECT_EQ(Snapshot(*part) + Arcs(), after) << "after redo";
        return after;
    }

    // Every slur and tie of the part (see DescribeArcs).
    std::string Arcs(bool withIds = true) { return DescribeArcs(*part, withIds); }
};

}  // namespace notationtest
