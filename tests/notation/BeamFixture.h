#pragma once

// A score document for the beam and tremolo tests: chords placed in events without undo, beams and tremolos made
// on a staff, and a text snapshot of the part with every beam and tremolo (words, members, segments, links of the
// stems) that tests compare after an edit, after undo and after redo.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BeamChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/LongTremoloChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "tests/notation/NotationFixture.h"

namespace beamtest {

using notationtest::NotationDocument;

// Own-staff note position of a staff step (32768 the bottom line).
constexpr std::int32_t Own(std::int32_t step)
{
    return 0x80000 | step;
}

class BeamDocument : public NotationDocument {
public:
    explicit BeamDocument(int staves = 1, int columns = 3) : NotationDocument(staves, columns) {}

    CStaff& StaffAt(int s = 0) { return *Grid().GetStaff(s); }

    // A chord of `code` (and dots) with one note at `step` in a new event at `position` of a column.
    CStemChunk* AddStem(int column, std::int32_t position, std::int32_t code, std::int32_t step = 32772,
                        std::int32_t dots = 0, int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        auto* stem = new CStemChunk(NewId(), code, dots);
        stem->AddNote(NewId(), Own(step));
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        event->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    // A beam on a staff over the stems, as a loader or the recognition makes it.
    CBeamChunkData* Beam(const std::vector<CStemChunk*>& stems, int staff = 0)
    {
        auto* beam = new CBeamChunkData(NewId());
        beam->SetStaff(&StaffAt(staff));
        for (CStemChunk* stem : stems)
            beam->AddStem(stem);
        return beam;
    }
    CLongTremoloChunkData* Tremolo(CStemChunk* first, CStemChunk* second, int bars, int staff = 0)
    {
        auto* tremolo = new CLongTremoloChunkData(NewId());
        tremolo->SetStaff(&StaffAt(staff));
        tremolo->AddStem(first);
        tremolo->AddStem(second);
        tremolo->SetProperty(CLongTremoloChunkData::kBarCountProperty, bars);
        tremolo->BuildSegments(StaffAt(staff).GetIdCounter());
        return tremolo;
    }

    // The part's notation objects, then for every staff its beams and tremolos with their words, members and
    // segments, and every stem's links; pieces are rebuilt first, as the layout after a step does.
    std::string State(bool withIds = true)
    {
        for (int s = 0; s < Grid().GetStaffCount(); ++s) {
            StaffAt(s).BuildSpanningSegments();
            for (int k = 0; k < Grid().GetSystemCount(); ++k)
                At(k, s).UpdateVerticalEvents();
        }
        // The pieces are listed with their objects below: their place among the measure's chunks is not kept
        // when undo re-creates an object.
        std::string out;
        std::istringstream grid(notationtest::Snapshot(*part, withIds));
        for (std::string line; std::getline(grid, line);) {
            if (line.find("~ ") == std::string::npos)
                out += line + '\n';
        }
        auto id = [withIds](const CScoreObject* object) {
            return !object ? std::string("-") : withIds ? std::to_string(object->GetId()) : std::string("#");
        };
        auto column = [](const CChunk* chunk) {
            const auto* measure = dynamic_cast<const CMeasureChunk*>(chunk);
            return measure && measure->GetMeasure() ? std::to_string(measure->GetMeasure()->GetSystem()->GetIndex())
                                                    : std::string("?");
        };
        // Spanning objects by id: undo appends a re-created object to its staff's list.
        for (int s = 0; s < Grid().GetStaffCount(); ++s) {
            CStaff& staff = StaffAt(s);
            std::vector<const CLongChunkData*> spanning;
            for (int i = 0; i < staff.GetSpanningCount(); ++i)
                spanning.push_back(staff.GetSpanning(i));
            std::stable_sort(spanning.begin(), spanning.end(),
                             [](const auto* x, const auto* y) { return x->GetId() < y->GetId(); });
            for (const CLongChunkData* data : spanning) {
                out += "staff " + std::to_string(s) + ' ' + TagToString(data->GetTag()) + ' ' + id(data);
                if (const auto* beam = dynamic_cast<const CBeamChunkData*>(data)) {
                    out += " words " + std::to_string(beam->GetStartWord()) + ' ' +
                           std::to_string(beam->GetEndWord()) + " stems";
                    for (const CStemChunk* stem : beam->GetStems())
                        out += ' ' + id(stem);
                }
                if (const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(data))
                    out += " bars " + std::to_string(tremolo->GetBarCount()) + " stems " +
                           id(tremolo->GetFirstStem()) + ' ' + id(tremolo->GetSecondStem());
                out += " pieces";
                for (const CLongChunk* piece : data->GetSegments())
                    out += ' ' + column(piece);
                out += '\n';
            }
        }
        for (int k = 0; k < Grid().GetSystemCount(); ++k) {
            for (int s = 0; s < Grid().GetStaffCount(); ++s) {
                for (const CMeasureChunk* chunk : At(k, s).GetChunks()) {
                    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                            out += "stem " + id(stem) + " beam " + id(stem->GetBeam()) + " tremolo " +
                                   id(stem->GetTremolo()) + " len " + std::to_string(stem->GetStemLength()) + '\n';
                    }
                }
            }
        }
        return out;
    }

    // Runs `edit` in one step and compares the state after it, after undo and after redo; answers the state after.
    template <class Edit>
    std::string CheckEdit(Edit edit)
    {
        const std::string before = State();
        Transaction().Begin(44000);
        edit();
        Transaction().End();
        const std::string after = State();
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_TRUE(Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        return after;
    }
};

}  // namespace beamtest
