#pragma once

// A document for the tests of octave lines, trills and tuplets: stems, rests and marks placed without undo, and
// a text of everything the part and its marks hold, compared after an edit, after undo and after redo.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/All8ChunkData.h"
#include "notation/LongChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"

namespace notationtest {

// The chunks of the part's first staff, then every spanning object of that staff with its values, markers, pieces
// and members (pieces and members rebuilt first, as the layout after a step does).
inline std::string MarksState(CPart& part, bool withIds = true)
{
    CSystemManager& grid = *part.GetSystemManager();
    CStaff& staff = *grid.GetStaff(0);
    staff.BuildSpanningSegments();
    for (int c = 0; c < grid.GetSystemCount(); ++c)
        grid.GetSystem(c)->GetMeasure(0)->SortChunks();
    std::string out = Snapshot(part, withIds);
    auto id = [withIds](std::uint32_t value) { return withIds ? " #" + std::to_string(value) : std::string(); };
    for (int i = 0; i < staff.GetSpanningCount(); ++i) {
        const CLongChunkData* data = staff.GetSpanning(i);
        out += TagToString(data->GetTag()) + id(data->GetId()) + " voice " + std::to_string(data->GetVoice()) +
               (data->IsHidden() ? " hidden" : "");
        if (const auto* line = dynamic_cast<const CAll8ChunkData*>(data))
            out += " kind " + std::to_string(line->GetKind()) + " word " + std::to_string(line->GetBasePitch());
        if (const auto* trill = dynamic_cast<const CTrillChunkData*>(data))
            out += " value " + std::to_string(trill->GetValueWord()) + " accidental " +
                   std::to_string(trill->GetAccidental()) + " word " + std::to_string(trill->GetBasePitch());
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data))
            out += ' ' + std::to_string(tuplet->GetActual()) + ':' + std::to_string(tuplet->GetNormal()) + " '" +
                   tuplet->GetText() + "' words " + std::to_string(tuplet->GetParam(0)) + ' ' +
                   std::to_string(tuplet->GetParam(1));
        for (const CLongChunkEnd* marker : {data->GetBeginMarker(), data->GetEndMarker()}) {
            if (!marker) {
                out += " | none";
                continue;
            }
            out += " | " + TagToString(marker->GetTag()) + id(marker->GetId()) + " col " +
                   std::to_string(marker->GetMeasure()->GetSystem()->GetIndex()) + " @" +
                   std::to_string(marker->GetPosition()) + (marker->GetData() == data ? "" : " unlinked");
        }
        out += " | pieces";
        for (const CLongChunk* piece : data->GetSegments())
            out += ' ' + std::to_string(piece->GetMeasure()->GetSystem()->GetIndex());
        if (const auto* mark = dynamic_cast<const CMarkChunkData*>(data)) {
            out += " | members";
            for (const CDurationChunk* member : mark->GetMembers())
                out += " c" + std::to_string(member->GetMeasure()->GetSystem()->GetIndex()) + '@' +
                       std::to_string(member->GetEventPosition()) + 's' + std::to_string(member->GetVoice()) + 't' +
                       std::to_string(member->GetDurationTicks(true));
        }
        out += '\n';
    }
    return out;
}

class MarkDocument : public NotationDocument {
public:
    static constexpr std::int32_t kOwn = 0x80000;

    explicit MarkDocument(int columns = 3) : NotationDocument(1, columns) {}

    CStaff& Staff() { return *Grid().GetStaff(0); }

    // A stem of `code` with one note on `step` in `slot` of a new event at `position` of `column`.
    CStemChunk* AddStem(int column, std::int32_t position, int slot = 0, std::int32_t code = 5,
                        std::int32_t step = 32772)
    {
        CVerticalEventChunk* event = FindOrAddEvent(column, position);
        auto* stem = new CStemChunk(NewId(), code, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        stem->AddNote(NewId(), kOwn | step);
        event->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    CRestChunk* AddRest(int column, std::int32_t position, int slot = 0, std::int32_t code = 5)
    {
        CVerticalEventChunk* event = FindOrAddEvent(column, position);
        auto* rest = new CRestChunk(NewId(), code, 0);
        EXPECT_TRUE(event->AddVoiceChunk(rest, slot));
        event->GetMeasure()->UpdateVerticalEvents();
        return rest;
    }
    // Gives the staff the mark with markers at (column a, position pa) and (column b, position pb), then builds
    // its pieces and members.
    template <class T>
    T* AddMark(std::unique_ptr<T> owned, int a, std::int32_t pa, int b, std::int32_t pb)
    {
        T* mark = owned.release();
        mark->SetStaff(&Staff());
        EXPECT_TRUE(mark->AttachEnd(AddMarker(mark->GetBeginTag(), a, pa)));
        EXPECT_TRUE(mark->AttachEnd(AddMarker(mark->GetEndTag(), b, pb)));
        mark->BuildSegments(&Score().GetIdCounter());
        return mark;
    }
    CLongChunkEnd* AddMarker(std::uint32_t tag, int column, std::int32_t position)
    {
        auto* marker = new CLongChunkEnd(tag, NewId());
        marker->SetPosition(position);
        At(column).AddChunk(marker);
        return marker;
    }

    // The part's chunks, then every spanning object with its values, markers, pieces and members (pieces and
    // members rebuilt first, as the layout after a step does).
    std::string State(bool withIds = true) { return MarksState(*part, withIds); }

    // Runs `edit` in one step named `step` and compares the state after it, after undo and after redo.
    template <class Edit>
    std::string CheckMarkUndoRedo(Edit edit, std::int32_t step = 44000)
    {
        const std::string before = State();
        const std::size_t undoCount = Stack().GetUndoCount();
        Transaction().Begin(step);
        edit();
        Transaction().End();
        const std::string after = State();
        EXPECT_EQ(Stack().GetUndoCount(), undoCount + 1);
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_TRUE(Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        return after;
    }

private:
    CVerticalEventChunk* FindOrAddEvent(int column, std::int32_t position)
    {
        for (CMeasureChunk* chunk : At(column).GetChunks()) {
            if (chunk->GetTag() == MakeTag("vert") && chunk->GetPosition() == position)
                return static_cast<CVerticalEventChunk*>(chunk);
        }
        return AddEvent(column, position);
    }
};

}  // namespace notationtest
