#pragma once

// A score document for the notation tests: a part of a chosen shape, a minimal duration kind ("rest") that stands
// in for stems and rests, and a text snapshot of everything the notation objects of a part hold, which tests
// compare after an edit, after undo and after redo.

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/RecordingDevice.h"
#include "core/TypeTags.h"
#include "score/Score.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "tests/score/ScoreFixture.h"

namespace notationtest {

// A duration object with a code and dots and nothing of its own, tagged "rest"; grace and tremolo on request.
class TestVoice : public CDurationChunk {
public:
    TestVoice(std::uint32_t id, std::int32_t code = 4, std::int32_t dots = 0)
        : CDurationChunk(MakeTag("rest"), id, code, dots)
    {
    }
    bool IsGrace() const override { return grace; }
    bool IsInTremolo() const override { return tremolo; }
    std::int32_t GetLowestWord() const override { return lowest; }
    const void* GetBeamKey() const override { return beam; }

    bool grace = false;
    bool tremolo = false;
    std::int32_t lowest = 0;
    const void* beam = nullptr;
};

// A tuplet of n notes in the time of m that records its members.
class TestTuplet : public ITupletGroup {
public:
    TestTuplet(std::int32_t notes, std::int32_t inTimeOf) : n(notes), m(inTimeOf) {}
    std::int32_t GetTupletNotes() const override { return n; }
    std::int32_t GetTupletInTimeOf() const override { return m; }
    void AddMember(CDurationChunk* chunk) override { members.push_back(chunk); }
    void RemoveMember(CDurationChunk* chunk) override { std::erase(members, chunk); }

    std::int32_t n;
    std::int32_t m;
    std::vector<CDurationChunk*> members;
};

// Where the texts (the glyphs) of the recorded calls were drawn, in order.
inline std::vector<QPoint> TextPositions(const CRecordingDevice& device)
{
    std::vector<QPoint> points;
    for (const auto& call : device.CallsOf(CRecordingDevice::kText))
        points.emplace_back(call.left, call.top);
    return points;
}

// The default registry plus the test voice kind.
inline CEnfRecordRegistry VoiceRegistry()
{
    CEnfRecordRegistry registry = CEnfRecordRegistry::Default();
    registry.Register(MakeTag("rest"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<TestVoice>(id); });
    return registry;
}

// Reads the records of `records` as a file of `version` and links them (the objects stay in `list`).
struct RecordsReadBack {
    RecordsReadBack(const CEnfWriter& records, std::uint16_t version)
    {
        CEnfWriter file;
        file.WriteU32(0x454E4620);  // "ENF "
        file.WriteU16(version);
        for (std::size_t i = 0; i < records.GetLength(); ++i)
            file.WriteU8(records.GetBuffer()[i]);
        CEnfReader reader(file, nullptr);
        reader.ReadFileHeader();
        ok = CreateEnfObjects(list, reader).Ok();
        CEnfIdMap ids;
        ok = ok && BuildEnfIdMap(list, ids).Ok();
        for (auto& object : list)
            object->LinkReferences(ids);
    }
    CLoadedList list;
    bool ok = false;
};

// Saves the score and reads it back into `loaded` with the record kinds of `registry`; false, with the reason
// as a test failure, when the records are refused.
inline bool ReadBack(CScore& score, CModelDocument& loaded,
                     const CEnfRecordRegistry& registry = CEnfRecordRegistry::Default())
{
    CEnfWriter writer;
    score.SaveEnf(writer, false);
    loaded.SetScore(std::make_unique<CScore>());
    CEnfReader reader(writer, &loaded);
    std::string error;
    if (!reader.ReadFileHeader() || !loaded.GetScore()->ReadRecords(reader, &error, registry)) {
        ADD_FAILURE() << "read back: " << error;
        return false;
    }
    return true;
}

// Reads the records of `records` as a file of `version` into `list` (unlinked); false when they are refused.
inline bool ReadRecordsAs(const CEnfWriter& records, std::uint16_t version, CLoadedList& list)
{
    CEnfWriter file;
    file.WriteU32(0x454E4620);  // "ENF "
    file.WriteU16(version);
    for (std::size_t i = 0; i < records.GetLength(); ++i)
        file.WriteU8(records.GetBuffer()[i]);
    CEnfReader reader(file, nullptr);
    return reader.ReadFileHeader() && CreateEnfObjects(list, reader).Ok();
}

// Everything the notation objects of the part hold, measure by measure, as text. Without ids every object id is
// shown as its order of appearance, for comparing a score with one read back under fresh ids.
inline std::string Snapshot(const CPart& part, bool withIds = true)
{
    std::map<std::uint32_t, int> seen;
    auto Describe = [&](const CChunk* chunk) -> std::string {
        if (!chunk)
            return "-";
        if (withIds)
            return std::to_string(chunk->GetId());
        return "#" + std::to_string(seen.emplace(chunk->GetId(), static_cast<int>(seen.size())).first->second);
    };
    std::ostringstream out;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* system = grid.GetSystem(k);
        if (const CTimeSignatureChunk* time = system->GetTimeSignature())
            out << "col " << k << " time " << Describe(time) << ' ' << time->GetNumerator() << '/'
                << time->GetDenominator() << (time->HasCourtesy() ? " c" : "") << (time->IsHidden() ? " h" : "")
                << (system->TimeSignatureStartsHere() ? " starts" : "") << '\n';
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            out << "m" << k << '.' << s << " clefs " << Describe(measure->GetStartClef()) << '/'
                << Describe(measure->GetEndClef());
            if (const CKeySignatureChunk* key = measure->GetKeySignature())
                out << " key " << Describe(key) << ' ' << int(key->GetCount()) << ' ' << int(key->GetMode())
                    << (key->IsHidden() ? " h" : "") << (key->StartsIn(measure) ? " starts" : "")
                    << " prev " << Describe(key->GetPrevious());
            out << '\n';
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                out << "  " << TagToString(chunk->GetTag()) << ' ' << Describe(chunk) << " @" << chunk->GetPosition()
                    << (chunk->IsHidden() ? " h" : "");
                if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                    out << " type " << int(clef->GetType());
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                    out << (event->IsGrace() ? " grace" : "") << " t" << event->GetTimePosition() << " voices";
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                        const CDurationChunk* voice = event->GetVoiceChunk(slot);
                        out << ' ' << Describe(voice);
                        if (voice)
                            out << ':' << voice->GetVoice() << ',' << voice->GetPermanentVoice() << ','
                                << int(voice->GetColumnOrder()) << ',' << voice->GetDurationCode() << '.'
                                << voice->GetDots();
                        if (const auto* stem = dynamic_cast<const CStemChunk*>(voice)) {
                            out << " len " << stem->GetStoredLength() << " notes";
                            for (int n = 0; n < stem->GetNoteCount(); ++n)
                                out << ' ' << Describe(stem->GetNote(n)) << '=' << stem->GetNote(n)->GetPosition()
                                    << '/' << int(stem->GetNote(n)->GetAccidental());
                        }
                    }
                    for (const CLyricEntry& lyric : event->GetLyrics())
                        out << " [" << (lyric.empty ? "empty" : lyric.text + lyric.separator) << ']';
                }
                out << '\n';
            }
        }
    }
    return out.str();
}

// The position words of a chord's notes, lowest first.
inline std::vector<std::int32_t> NoteWords(const CStemChunk& stem)
{
    std::vector<std::int32_t> words;
    for (int n = 0; n < stem.GetNoteCount(); ++n)
        words.push_back(stem.GetNote(n)->GetPosition());
    return words;
}

// A score document whose part has `staves` staves and `columns` columns, with helpers that place notation objects
// without undo (as a loader does) and a check of an edit with undo and redo.
class NotationDocument : public scoretest::ScoreDocument {
public:
    explicit NotationDocument(int staves = 1, int columns = 1) : scoretest::ScoreDocument(staves, columns) {}

    CMeasure& At(int column, int staff = 0) { return *Grid().GetSystem(column)->GetMeasure(staff); }
    std::uint32_t NewId() { return Score().GetIdCounter().fetch_add(1) + 1; }

    CVerticalEventChunk* AddEvent(int column, std::int32_t position, int staff = 0)
    {
        auto* event = new CVerticalEventChunk(NewId());
        event->SetPosition(position);
        At(column, staff).AddChunk(event);
        return event;
    }
    TestVoice* AddVoice(CVerticalEventChunk* event, int slot, std::int32_t code = 4)
    {
        auto* voice = new TestVoice(NewId(), code);
        if (!event->AddVoiceChunk(voice, slot)) {
            delete voice;
            return nullptr;
        }
        event->GetMeasure()->UpdateVerticalEvents();
        return voice;
    }
    CClefChunk* AddClef(int column, std::int32_t position, std::uint8_t type, int staff = 0)
    {
        auto* clef = new CClefChunk(NewId(), type);
        clef->SetPosition(position);
        At(column, staff).AddChunk(clef);
        At(column, staff).GetStaff()->UpdateClefChains();
        return clef;
    }
    CKeySignatureChunk* AddKey(int column, std::uint8_t count, std::uint8_t mode, int staff = 0)
    {
        auto* key = new CKeySignatureChunk(NewId());
        key->SetValues(count, mode, 0);
        key->AddMeasure(&At(column, staff));
        At(column, staff).GetStaff()->LinkKeySignatures();
        return key;
    }

    // A new vertical event at `position` of the column's measure holding, in its first slot, a quarter chord with
    // notes at the given steps of the own staff, or a quarter rest.
    CStemChunk* AddQuarterChord(int column, std::int32_t position, const std::vector<std::int32_t>& steps)
    {
        CVerticalEventChunk* event = AddEvent(column, position);
        auto* stem = new CStemChunk(NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        for (std::int32_t step : steps)
            stem->AddNote(NewId(), kStaffPartOwn | step);
        At(column).UpdateVerticalEvents();
        return stem;
    }
    CRestChunk* AddQuarterRest(int column, std::int32_t position)
    {
        CVerticalEventChunk* event = AddEvent(column, position);
        auto* rest = new CRestChunk(NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(rest, 0));
        At(column).UpdateVerticalEvents();
        return rest;
    }

    // Runs `edit` in one named step and compares the part's snapshot after it, after undo and after redo.
    template <class Edit>
    std::string CheckUndoRedo(Edit edit, std::int32_t stepName = 44000)
    {
        const std::string before = Snapshot(*part);
        const std::size_t undoCount = Stack().GetUndoCount();
        Transaction().Begin(stepName);
        edit();
        Transaction().End();
        const std::string after = Snapshot(*part);
        EXPECT_EQ(Stack().GetUndoCount(), undoCount + 1);
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(Stack().Undo());
        EXPECT_EQ(Snapshot(*part), before) << "after undo";
        EXPECT_EQ(Stack().GetRedoCount(), 1u);
        EXPECT_TRUE(Stack().Redo());
        EXPECT_EQ(Snapshot(*part), after) << "after redo";
        EXPECT_EQ(Stack().GetUndoCount(), undoCount + 1);
        return after;
    }
};

}  // namespace notationtest
