// MIDI events placed in measures: their records, creation and changes with undo, paste, the size limit of data
// blocks and the staff's track-name event.

#include <gtest/gtest.h>

#include "notation/MidiChunkKinds.h"
#include "score/Staff.h"
#include "tests/notation/MeasureChunkStates.h"
#include "undo/MidiChunkOperations.h"

namespace {

using namespace notationtest;

// The record tests index into saved bytes with these sizes. The header's 10 bytes come before the
// first field, so a field at offset n of the body is found at kHeader + n.
constexpr std::size_t kHeader = 10;      // tag, length, id
// Four words of 4 bytes and one voice byte make 17. The parameter therefore starts at offset 8,
// the time at 12 and the voice at 16, and whatever a kind adds of its own starts at kHeader +
// kFixed.
constexpr std::size_t kFixed = 17;       // measure, position, parameter, time, voice

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function returning void. A failed save is
// reported, but the bytes written so far are still returned, so callers check the size before they
// index.
std::vector<std::uint8_t> RecordOf(const CChunk& chunk)
{
    CEnfWriter writer;
    EXPECT_TRUE(chunk.SaveRecord(writer, 0));
    // The pointer pair selects the vector's range constructor, which copies the bytes before the
    // writer and its buffer go out of scope.
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

// Reads four bytes, highest first: 00 00 A8 00 gives 0xA8 << 8 = 43008. The caller must make sure
// that at + 3 lies inside the vector.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// gtest builds a new fixture for each test, so every test starts with its own document of two
// staves and three columns and its own undo stack.
class MidiChunks : public ::testing::Test {
protected:
    MidiChunks() : doc(2, 3) {}

    // Runs `make` between Begin and End and hands its result on, so a test can keep the pointer to
    // a chunk it created. The result is stored in a variable, so `make` must return a value;
    // lambdas with nothing to report return 0.
    template <class Make>
    auto Step(Make make)
    {
        doc.Transaction().Begin(44000);
        auto made = make(doc.Transaction());
        doc.Transaction().End();
        return made;
    }
    CMeasure* M(int column, int staff = 0) { return &doc.At(column, staff); }

    NotationDocument doc;
};

TEST_F(MidiChunks, EveryKindRoundTripsThroughItsRecord)
{
    // One event of each kind, spread over all three columns and both staves, with limit values
    // among them: 0x3FFF is the largest 14-bit value and -8192 the lowest MIDI pitch bend. The
    // 0x7F meta event has no data at all.
    Step([&](COperationTransaction& t) {
        EXPECT_NE(CreateChanPressureEventWithUndo(t, M(0), t.NewObjectId(), 100, 0, 64), nullptr);
        EXPECT_NE(CreateKeyPressureEventWithUndo(t, M(0), t.NewObjectId(), 200, 1, 90, 60), nullptr);
        EXPECT_NE(CreateControlEventWithUndo(t, M(0), t.NewObjectId(), 300, 2, 7, 0x3FFF), nullptr);
        EXPECT_NE(CreatePitchBendEventWithUndo(t, M(1), t.NewObjectId(), 400, 3, -8192), nullptr);
        EXPECT_NE(CreateProgramChangeEventWithUndo(t, M(1), t.NewObjectId(), 500, 0, 127), nullptr);
        EXPECT_NE(CreateMetaTextEventWithUndo(t, M(1), t.NewObjectId(), 1, 600, "cue"), nullptr);
        EXPECT_NE(CreateMetaEventWithUndo(t, M(2), t.NewObjectId(), 0x7F, 0, {}), nullptr);
        EXPECT_NE(CreateSysExEventWithUndo(t, M(2, 1), t.NewObjectId(), 5, 700, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
                  nullptr);
        return 0;
    });
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    // A loaded measure lists its chunks by position; an edited one in the order they came.
    for (int column = 0; column < 3; ++column)
        for (int staff = 0; staff < 2; ++staff)
            M(column, staff)->SortChunks();
    const std::string state = ChunkState(*doc.part);
    // Both sides are described without ids, since each call numbers the ids from #0 in order of
    // appearance. This makes the comparison independent of the ids the loaded objects carry.
    EXPECT_EQ(ChunkState(*loaded.GetScore()->GetPart(0), false), ChunkState(*doc.part, false));
    // Equal states alone would not show that every kind took part, so each tag is looked for as
    // well.
    for (const char* tag : {"chpr", "kepr", "ctrl", "bend", "pchg", "meta", "sysx"})
        EXPECT_NE(state.find(tag), std::string::npos) << tag;
}

TEST_F(MidiChunks, RecordLayouts)
{
    auto* program = Step([&](COperationTransaction& t) {
        return CreateProgramChangeEventWithUndo(t, M(0), t.NewObjectId(), 0, -1, 0xAB);
    });
    // Pressure 0x11 and key 0x3C differ, so a swapped order in the record would show.
    auto* key = Step([&](COperationTransaction& t) {
        return CreateKeyPressureEventWithUndo(t, M(0), t.NewObjectId(), 43008, 2, 0x11, 0x3C);
    });
    auto* meta = Step([&](COperationTransaction& t) {
        return CreateMetaEventWithUndo(t, M(0), t.NewObjectId(), 0x7F, 0, {});
    });
    ASSERT_TRUE(program && key && meta);

    // "pchg": exactly one byte after the voice, which is 0xFF for no voice.
    const auto pchg = RecordOf(*program);
    // 10 + 17 + 1 = 28 bytes. The size is asserted first because the lines below index into the
    // vector.
    ASSERT_EQ(pchg.size(), kHeader + kFixed + 1);
    EXPECT_EQ(pchg[kHeader + 16], 0xFF);
    EXPECT_EQ(pchg.back(), 0xAB);
    // "kepr": the pressure before the key.
    const auto kepr = RecordOf(*key);
    ASSERT_EQ(kepr.size(), kHeader + kFixed + 8);
    EXPECT_EQ(WordAt(kepr, kHeader + 12), 43008u);
    EXPECT_EQ(kepr[kHeader + 16], 2);
    EXPECT_EQ(WordAt(kepr, kHeader + kFixed), 0x11u);
    EXPECT_EQ(WordAt(kepr, kHeader + kFixed + 4), 0x3Cu);
    // "meta" without data: its type as parameter and a length of 0.
    const auto bare = RecordOf(*meta);
    // 10 + 17 + 2 = 29 bytes: the two length bytes are present even when no data follows.
    ASSERT_EQ(bare.size(), kHeader + kFixed + 2);
    EXPECT_EQ(WordAt(bare, kHeader + 8), 0x7Fu);
    EXPECT_EQ(bare[kHeader + kFixed], 0);
    EXPECT_EQ(bare[kHeader + kFixed + 1], 0);

    // Voice -1 is read back as -1.
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    const auto& chunks = loaded.GetScore()->GetPart(0)->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front()->GetVoice(), -1);
}

TEST_F(MidiChunks, ChangesRecordOnlyNewValues)
{
    auto* pressure = Step([&](COperationTransaction& t) {
        return CreateChanPressureEventWithUndo(t, M(0), t.NewObjectId(), 0, 1, 50);
    });
    ASSERT_NE(pressure, nullptr);
    // Counted after the creation step, so only the step below can change it.
    const std::size_t steps = doc.Stack().GetUndoCount();
    Step([&](COperationTransaction& t) {
        pressure->SetPressureWithUndo(t, 50);
        pressure->SetVoiceWithUndo(t, 1);
        return 0;
    });
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps) << "an equal value records nothing";
    // Two setters in one transaction must give exactly one undo step. The helper finishes with a
    // redo, so the getters below see the new values.
    CheckChunkSteps(doc, [&] {
        pressure->SetPressureWithUndo(doc.Transaction(), 51);
        pressure->SetVoiceWithUndo(doc.Transaction(), 3);
    });
    EXPECT_EQ(pressure->GetPressure(), 51);
    EXPECT_EQ(pressure->GetVoice(), 3);
}

TEST_F(MidiChunks, DeletingAControllerAndUndoingRestoresIt)
{
    auto* control = Step([&](COperationTransaction& t) {
        return CreateControlEventWithUndo(t, M(1), t.NewObjectId(), 21504, 2, 64, 127);
    });
    ASSERT_NE(control, nullptr);
    // The event is created with a time in ticks; its position must be what the measure's own
    // conversion makes of that time.
    EXPECT_EQ(control->GetPosition(), M(1)->TicksToLinearPosition(21504));
    CheckChunkSteps(doc, [&] { control->DeleteWithUndo(doc.Transaction()); });
    const auto* back = dynamic_cast<const CControlEvChunk*>(M(1)->GetChunks().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetController(), 64);
    EXPECT_EQ(back->GetEventValue(0), 127);
    EXPECT_EQ(back->GetVoice(), 2);
    EXPECT_EQ(back->GetChunkTime(), 21504);
}

TEST_F(MidiChunks, PasteCrossesMeasuresAndLeavesTrackNamesOut)
{
    auto* bend = Step([&](COperationTransaction& t) {
        return CreatePitchBendEventWithUndo(t, M(0), t.NewObjectId(), M(0)->PositionToTicks(16384), 1, 300);
    });
    auto* name = Step([&](COperationTransaction& t) {
        return CreateMetaTextEventWithUndo(t, M(0), t.NewObjectId(), CMetaEvChunk::kTrackName, 0, "Flute");
    });
    ASSERT_TRUE(bend && name);
    // Position 16384 was turned into ticks for the creation and must come back unchanged, as the
    // copy's position is compared with the same number.
    ASSERT_EQ(bend->GetPosition(), 16384);
    CPasteMap map;
    CPasteOptions options;
    // Two measure widths carry the copy from column 0 to column 2 at the same position within the
    // measure.
    options.offset = 2 * CMeasureChunk::kMeasureWidth;
    const std::string after = CheckChunkSteps(doc, [&] {
        EXPECT_NE(bend->PasteCopy(M(0), doc.Transaction(), map, options), 0u);
        // A track name answers 0 instead of a new id and leaves no entry in the map, which is why
        // the map holds one entry afterwards.
        EXPECT_EQ(name->PasteCopy(M(0), doc.Transaction(), map, options), 0u);
    });
    ASSERT_EQ(M(2)->GetChunks().size(), 1u);
    const auto& copy = dynamic_cast<const CPitchBendChunk&>(*M(2)->GetChunks().front());
    EXPECT_EQ(copy.GetBend(), 300);
    EXPECT_EQ(copy.GetVoice(), 1);
    EXPECT_EQ(copy.GetPosition(), 16384);
    EXPECT_EQ(map.size(), 1u);
    // Past the last measure nothing is pasted.
    options.offset = 3 * CMeasureChunk::kMeasureWidth;
    Step([&](COperationTransaction& t) { return bend->PasteCopy(M(0), t, map, options); });
    EXPECT_EQ(ChunkState(*doc.part), after);
}

TEST_F(MidiChunks, ADataBlockTooLongForItsRecordIsRefused)
{
    const std::vector<std::uint8_t> largest(CMidiChunk::kMaxDataBytes, 0x11);
    // One byte over the limit, to test both sides of the boundary.
    const std::vector<std::uint8_t> tooLong(CMidiChunk::kMaxDataBytes + 1, 0x11);
    const std::string before = ChunkState(*doc.part);
    EXPECT_EQ(Step([&](COperationTransaction& t) { return CreateSysExEventWithUndo(t, M(0), t.NewObjectId(), 0, 0, tooLong); }),
              nullptr);
    EXPECT_EQ(Step([&](COperationTransaction& t) {
                  return CreateMetaEventWithUndo(t, M(0), t.NewObjectId(), 0x7F, 0, tooLong);
              }),
              nullptr);
    // Both refused creations must leave no chunk behind in the measure.
    EXPECT_EQ(ChunkState(*doc.part), before);

    auto* sysex = Step([&](COperationTransaction& t) {
        return CreateSysExEventWithUndo(t, M(0), t.NewObjectId(), 0, 0, largest);
    });
    ASSERT_NE(sysex, nullptr);
    CEnfWriter writer;
    EXPECT_TRUE(sysex->SaveRecord(writer, 0)) << "the largest block still fits its record";
    // A refused change answers false and keeps the old block, as the size check below confirms.
    EXPECT_FALSE(Step([&](COperationTransaction& t) { return sysex->SetDataWithUndo(t, tooLong); }));
    EXPECT_EQ(sysex->Event().bytes.size(), largest.size());
}

TEST_F(MidiChunks, RenamingAStaffUpdatesItsTrackName)
{
    CStaff& staff = *doc.Grid().GetStaff(0);
    ASSERT_EQ(staff.FindTrackNameEvent(), nullptr);
    // The first rename makes the event in the first measure; undo takes it away again.
    CheckChunkSteps(doc, [&] { staff.SetNamesWithUndo(doc.Transaction(), "Flute", "Fl."); });
    CMetaEvChunk* event = staff.FindTrackNameEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetMeasure(), M(0));
    EXPECT_EQ(event->GetText(), "Flute");
    // A later rename changes its text.
    CheckChunkSteps(doc, [&] { staff.SetNamesWithUndo(doc.Transaction(), "Oboe", "Ob."); });
    // The same object must be found again: a rename edits the existing event and does not replace
    // it. That also keeps `event` usable for the checks after the undo.
    EXPECT_EQ(staff.FindTrackNameEvent(), event);
    EXPECT_EQ(event->GetText(), "Oboe");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(event->GetText(), "Flute");

    // Without a transaction the event is brought in step at once.
    staff.SetName("Clarinet");
    staff.UpdateTrackNameEvent(nullptr);
    EXPECT_EQ(event->GetText(), "Clarinet");
}

}  // namespace
