#pragma once

// A part with spanning objects of a test-only kind ("cre-" with plain "cre~" pieces) for the undo tests of the
// spanning framework: the kind keeps every value the framework can change (kind value, voice, base pitch, main
// value, a second property, extensions) and deletes itself the way the real kinds do. The state text holds the
// whole grid and every spanning object with its markers, values and piece geometry.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace notationtest {

// A marker-bounded kind with a kind value, a voice, a base pitch, a main value and property 1.
class KindSpan : public CLongChunkData {
public:
    static constexpr std::int32_t kDeleteStep = 44063;  // "Delete crescendo"
    static constexpr std::int32_t kNewPitch = 0x8801000;

    KindSpan(std::uint32_t tag, std::uint32_t id, std::int32_t kind) : CLongChunkData(tag, id), m_kind(kind) {}
    std::int32_t GetKind() const override { return m_kind; }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_pitch; }
    void SetBasePitch(std::int32_t word) override { m_pitch = word; }
    bool HasMainValue() const override { return true; }
    std::int32_t GetMainValue() const override { return m_main; }
    void SetMainValue(std::int32_t value) override { m_main = value; }
    std::int32_t GetProperty(int index) const override
    {
        return index == 1 ? m_second : CLongChunkData::GetProperty(index);
    }
    void SetProperty(int index, std::int32_t value) override
    {
        if (index == 1)
            m_second = value;
        else
            CLongChunkData::SetProperty(index, value);
    }
    std::int32_t GetBeginExtension(std::int32_t spacing) const override { return spacing / 2; }
    std::int32_t GetEndExtension(std::int32_t spacing) const override { return spacing * 9 / 8; }
    void RecollectMembers() override { ++recollections; }

    int recollections = 0;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override
    {
        return new CLongChunk((GetTag() & 0xFFFFFF00u) | '~', id, this);
    }
    std::int32_t GetDeleteStepId() const override { return kDeleteStep; }
    // Voice, visibility and base pitch as a new object has them; the values after the markers.
    void RecordStateForDelete(COperationTransaction& transaction) override
    {
        SetVoiceWithUndo(transaction, -1);
        Hide(transaction, false);
        SetBasePitchWithUndo(transaction, kNewPitch);
    }
    void RecordStateAfterMarkers(COperationTransaction& transaction) override
    {
        SetMainValueWithUndo(transaction, 0);
        SetPropertyWithUndo(transaction, 1, 0);
    }

private:
    std::int32_t m_kind;
    int m_voice = -1;
    std::int32_t m_pitch = kNewPitch;
    std::int32_t m_main = 0;
    std::int32_t m_second = 0;
};

class SpanningUndo : public ::testing::Test {
protected:
    SpanningUndo() : doc(2, 3)
    {
        UseKind(MakeTag("cre-"), [](std::uint32_t tag, std::uint32_t id, std::int32_t kind) {
            return std::make_unique<KindSpan>(tag, id, kind);
        });
    }
    // The real kinds' makers come back after the test.
    ~SpanningUndo() override
    {
        for (auto& [tag, maker] : m_saved)
            RegisterLongChunkDataKind(tag, std::move(maker));
    }

    // Makes `tag` a test kind for the test's duration.
    void UseKind(std::uint32_t tag, LongChunkDataMaker maker)
    {
        if (!m_saved.count(tag))
            m_saved[tag] = FindLongChunkDataMaker(tag);
        RegisterLongChunkDataKind(tag, std::move(maker));
    }

    CStaff& Staff(int s = 0) { return *doc.Grid().GetStaff(s); }
    KindSpan* Find(std::uint32_t id, int staff = 0)
    {
        return static_cast<KindSpan*>(Staff(staff).FindLongChunkById(id));
    }

    // The grid with its chunks, then every spanning object with its id, kind, values, markers and pieces (rebuilt
    // first, as the layout after an edit does).
    std::string State()
    {
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            Staff(s).BuildSpanningSegments();
            for (int c = 0; c < doc.Grid().GetSystemCount(); ++c)
                doc.At(c, s).SortChunks();
        }
        std::string out = Snapshot(*doc.part);
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            CStaff& staff = Staff(s);
            for (int i = 0; i < staff.GetSpanningCount(); ++i) {
                const CLongChunkData* data = staff.GetSpanning(i);
                out += "staff " + std::to_string(s) + ' ' + TagToString(data->GetTag()) + " #" +
                       std::to_string(data->GetId()) + " kind " + std::to_string(data->GetKind()) + " voice " +
                       std::to_string(data->GetVoice()) + " pitch " + std::to_string(data->GetBasePitch()) +
                       " props " + std::to_string(data->GetProperty(0)) + ',' + std::to_string(data->GetProperty(1)) +
                       (data->IsHidden() ? " hidden" : "") + (data->GetStaff() == &staff ? "" : " wrong staff");
                for (const CLongChunkEnd* marker : {data->GetBeginMarker(), data->GetEndMarker()}) {
                    if (!marker) {
                        out += " | none";
                        continue;
                    }
                    out += " | " + TagToString(marker->GetTag()) + " #" + std::to_string(marker->GetId()) + " col " +
                           std::to_string(marker->GetMeasure()->GetSystem()->GetIndex()) + " @" +
                           std::to_string(marker->GetPosition()) + (marker->GetData() == data ? "" : " unlinked");
                }
                out += " | pieces";
                for (const CLongChunk* piece : data->GetSegments())
                    out += ' ' + std::to_string(piece->GetMeasure()->GetSystem()->GetIndex()) + ':' +
                           std::to_string(piece->GetBeginX()) + '-' + std::to_string(piece->GetEndX()) + '/' +
                           std::to_string(piece->GetLengthBefore()) + '/' + std::to_string(piece->GetLengthAfter());
                out += '\n';
            }
        }
        return out;
    }

    // Runs `edit` as one step and compares the whole state after it, after undo and after redo.
    std::string CheckUndoRedo(const std::function<void()>& edit, std::int32_t step = 44000)
    {
        const std::string before = State();
        const std::size_t undoCount = doc.Stack().GetUndoCount();
        doc.Transaction().Begin(step);
        edit();
        doc.Transaction().End();
        const std::string after = State();
        EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount + 1);
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        return after;
    }

    // Creates an object from (column a, pa) to (column b, pb) on `staff` the way an insert command does.
    std::uint32_t Create(int a, std::int32_t pa, int b, std::int32_t pb, std::int32_t kind = 2, int staff = 0)
    {
        COperationTransaction& t = doc.Transaction();
        const std::uint32_t id = doc.NewId();
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkCreate>(&Staff(staff), MakeTag("cre-"), id, kind)));
        CLongChunkData* data = Staff(staff).FindLongChunkById(id);
        EXPECT_NE(data, nullptr);
        if (!data)
            return id;
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(a, staff), MakeTag("cre["),
                                                                  doc.NewId(), pa)));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(b, staff), MakeTag("cre]"),
                                                                  doc.NewId(), pb)));
        return id;
    }
    // The same in a step of its own.
    std::uint32_t CreateStep(int a, std::int32_t pa, int b, std::int32_t pb, std::int32_t kind = 2, int staff = 0)
    {
        doc.Transaction().Begin(44000);
        const std::uint32_t id = Create(a, pa, b, pb, kind, staff);
        doc.Transaction().End();
        return id;
    }

    NotationDocument doc;

private:
    std::map<std::uint32_t, LongChunkDataMaker> m_saved;
};

}  // namespace notationtest
