#pragma once

// The state of the text blocks, guitar chords, arpeggios and MIDI chunks of a part as text, for comparing a part
// after an edit, after undo and after redo, and with a part read back from its records.

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notation/ArpeggioChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/TextChunk.h"
#include "tests/notation/NotationFixture.h"

namespace notationtest {

// Shows an id as itself, or with `ids` as its order of first appearance (for parts read back under new ids).
struct IdNames {
    std::map<std::uint32_t, int>* ids = nullptr;
    std::string operator()(std::uint32_t id) const
    {
        if (!ids || id == 0)
            return std::to_string(id);
        return "#" + std::to_string(ids->emplace(id, static_cast<int>(ids->size())).first->second);
    }
};

inline std::string DescribeValues(const CMeasureChunk& chunk, const IdNames& name = {})
{
    std::ostringstream out;
    if (const auto* text = dynamic_cast<const CTextChunk*>(&chunk)) {
        out << " word " << std::hex << text->GetWord() << std::dec << " style " << text->Lines().style;
        for (const std::string& line : text->Lines().lines)
            out << " [" << line << ']';
    }
    if (const auto* chord = dynamic_cast<const CGuitarChordChunk*>(&chunk)) {
        const CGuitarChordInfo& info = chord->GetInfo();
        out << " word " << std::hex << chord->GetWord() << std::dec << " mode " << int(chord->GetDisplayMode())
            << " name " << BuildChordName(info, false) << " diagram " << int(info.diagram.stringsAndFrets) << '/'
            << int(info.diagram.firstFret);
        for (int i = 0; i < info.GetStringCount(); ++i)
            out << ' ' << info.diagram.strings[static_cast<std::size_t>(i)];
    }
    if (const auto* midi = dynamic_cast<const CMidiChunk*>(&chunk)) {
        const CMidiChunkEvent& event = midi->Event();
        out << " t" << event.time << " v" << event.voice << " p" << event.parameter << " d" << event.data1 << ','
            << event.data2 << " bytes " << event.bytes.size();
    }
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(&chunk)) {
        if (const CArpeggioChunk* arpeggio = event->GetArpeggio())
            out << " arpeggio " << name(arpeggio->GetId()) << " dir " << int(arpeggio->GetDirection()) << " range "
                << arpeggio->GetTop() << '/' << arpeggio->GetBottom() << " spread " << int(arpeggio->GetSpread())
                << " above " << name(arpeggio->GetAbove() ? arpeggio->GetAbove()->GetId() : 0) << " below "
                << name(arpeggio->GetBelow() ? arpeggio->GetBelow()->GetId() : 0);
    }
    return out.str();
}

// Every chunk of the part with its values; without ids, ids are shown in their order of appearance.
inline std::string ChunkState(const CPart& part, bool withIds = true)
{
    std::map<std::uint32_t, int> seen;
    const IdNames name{withIds ? nullptr : &seen};
    std::ostringstream out;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetSystem(k)->GetSlotCount(); ++s) {
            for (const CMeasureChunk* chunk : grid.GetSystem(k)->GetMeasure(s)->GetChunks())
                out << 'm' << k << '.' << s << ' ' << TagToString(chunk->GetTag()) << ' ' << name(chunk->GetId())
                    << " @" << chunk->GetPosition() << (chunk->IsHidden() ? " h" : "") << DescribeValues(*chunk, name)
                    << '\n';
        }
    }
    return out.str();
}

// Runs `edit` in one named step and compares the chunk state after it, after undo and after redo; answers the
// state after the edit.
template <class Edit>
std::string CheckChunkSteps(NotationDocument& doc, Edit edit, std::int32_t stepName = 44000)
{
    const std::string before = ChunkState(*doc.part);
    const std::size_t undoCount = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(stepName);
    edit();
    doc.Transaction().End();
    const std::string after = ChunkState(*doc.part);
    EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount + 1);
    EXPECT_NE(after, before) << "the edit changed nothing";
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(ChunkState(*doc.part), before) << "after undo";
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(ChunkState(*doc.part), after) << "after redo";
    return after;
}

}  // namespace notationtest
