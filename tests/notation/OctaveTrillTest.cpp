// Octave lines and trills: the stems they act on, their records across versions, the trill's value, accidental and
// snapping, and their pieces drawn through the score painter.

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "notation/All8Chunk.h"
#include "notation/All8ChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/TrillChunk.h"
#include "notation/TrillChunkData.h"
#include "tests/notation/MarkFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "undo/MarkOperations.h"
#include "undo/OperationStack.h"

using namespace notationtest;

namespace {

constexpr int kUndoList = 57643;

// The records of `writer` read as a file of `version`; the objects stay in `list`.
bool ReadAsVersion(const CEnfWriter& records, std::uint16_t version, CLoadedList& list)
{
    // The header is written here, not taken from `records`, so the same bytes can stand behind any
    // version number and the reader picks the fields to expect from it.
    CEnfWriter file;
    file.WriteU32(kEnfMagic);
    file.WriteU16(version);
    for (std::size_t i = 0; i < records.GetLength(); ++i)
        file.WriteU8(records.GetBuffer()[i]);
    CEnfReader reader(file, nullptr);
    // The header has to be read before the objects; && stops at a failed header, so no object is
    // then created.
    return reader.ReadFileHeader() && CreateEnfObjects(list, reader).Ok();
}

TEST(OctaveLine, AltaAndBassaShiftThePitchOfTheirStemsAndCancelOut)
{
    MarkDocument doc;
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CStemChunk* under = doc.AddStem(0, 5000);
    CStemChunk* outside = doc.AddStem(0, 20000);
    doc.At(0).UpdateAccidentals();
    // Both stems come with the same default note, so one written pitch is the reference for both
    // and for every shift below.
    const int written = under->GetNote(0)->GetPitch();
    EXPECT_EQ(outside->GetNote(0)->GetPitch(), written);

    // The line runs from 1000 to 10000 in measure 0, so it takes in the stem at 5000 and misses
    // the one at 20000. Shift 1 means 12 semitones up.
    CAll8ChunkData* alta = doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kAlta), 0, 1000,
                                       0, 10000);
    EXPECT_EQ(alta->GetMembers(), std::vector<CDurationChunk*>{under});
    EXPECT_EQ(under->GetOctaveShift(), 1);
    EXPECT_EQ(under->GetNote(0)->GetPitch(), written + 12);
    EXPECT_EQ(outside->GetNote(0)->GetPitch(), written);

    // From 2000 to 30000 the bassa covers both stems: `under` adds +1 and -1 to 0, while `outside`
    // has only the -1 and sounds 12 semitones lower.
    CAll8ChunkData* bassa = doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kBassa), 0,
                                        2000, 0, 30000);
    EXPECT_EQ(bassa->GetBasePitch(), CAll8ChunkData::kBottomWord) << "a bassa starts on the bottom line";
    EXPECT_EQ(alta->GetBasePitch(), CAll8ChunkData::kAboveWord);
    EXPECT_EQ(under->GetOctaveShift(), 0);
    EXPECT_EQ(under->GetNote(0)->GetPitch(), written) << "alta and bassa together: the written pitch";
    EXPECT_EQ(outside->GetNote(0)->GetPitch(), written - 12);

    // A line that goes away leaves its stems, and a stem that goes away leaves its lines.
    alta->Delete(nullptr);
    EXPECT_EQ(under->GetOctaveShift(), -1);
    // This time the link is cut from the stem's side; the bassa must drop the stem and keep only
    // `outside`.
    under->DetachFromEvent(true);
    EXPECT_EQ(bassa->GetMembers(), std::vector<CDurationChunk*>{outside});
}

TEST(OctaveLine, AVoiceOneLineShiftsOnlySlotOne)
{
    MarkDocument doc;
    // The last argument is the voice slot. `first` and `second` stand at the same position, so
    // only the slot can decide which of them the line takes.
    CStemChunk* first = doc.AddStem(0, 5000, 0);
    CStemChunk* second = doc.AddStem(0, 5000, 1);
    CStemChunk* later = doc.AddStem(1, 4000, 1);
    auto owned = std::make_unique<CAll8ChunkData>(doc.NewId(), CAll8ChunkData::kAlta);
    owned->SetVoice(1);
    CAll8ChunkData* line = doc.AddMark(std::move(owned), 0, 1000, 1, 9000);
    EXPECT_EQ(line->GetMembers(), (std::vector<CDurationChunk*>{second, later}));
    EXPECT_EQ(first->GetOctaveShift(), 0);
    EXPECT_EQ(second->GetOctaveShift(), 1);
    EXPECT_EQ(later->GetOctaveShift(), 1);
    EXPECT_EQ(line->GetSegments()[0]->GetVoice(), 1);
}

TEST(OctaveLine, PiecesNameTheirToolAndAcceptItsTools)
{
    MarkDocument doc;
    CAll8ChunkData* alta = doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), 5), 0, 1000, 0, 9000);
    CAll8ChunkData* bassa = doc.AddMark(std::make_unique<CAll8ChunkData>(doc.NewId(), 6), 0, 1000, 0, 9000);
    const CLayoutRect rect;
    EXPECT_EQ(alta->GetSegments()[0]->GetToolId(), 16546);
    EXPECT_EQ(bassa->GetSegments()[0]->GetToolId(), 16547);
    EXPECT_TRUE(alta->GetSegments()[0]->AcceptsTool(0x40, 16547, 0, rect));
    EXPECT_FALSE(alta->GetSegments()[0]->AcceptsTool(0x40, 16440, 0, rect));
}

TEST(Trill, Version519RecordsKeepTheDefaultsOfTheFieldsTheyLack)
{
    MarkDocument doc;
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 1, 2000);
    // Voice, accidental and word get values unlike their defaults, so a field the reader passed
    // over would show.
    trill->SetVoice(2);
    trill->SetAccidental(128);
    trill->SetBasePitch(0x87FF000);
    trill->SetValue(0x1C7);
    CEnfWriter current;
    trill->SaveRecord(current, 0);

    // Version 519: staff, markers, hidden byte and the value only.
    CEnfWriter old;
    // Built by hand, because SaveRecord puts out the fuller record. Field order and widths matter:
    // ids take 32 bits, the hidden flag 8 and the value 16.
    old.BeginRecord(MakeTag("tri-"), 77);
    for (const std::uint32_t v : {doc.Staff().GetId(), trill->GetBeginMarker()->GetId(), trill->GetEndMarker()->GetId()})
        old.WriteU32(v);
    old.WriteU8(0);
    old.WriteU16(9);
    old.EndRecord();

    struct Case {
        const CEnfWriter* records;
        std::uint16_t version;
        int voice;
        std::uint16_t value;
        std::uint8_t accidental;
        std::int32_t word;
    };
    // The old record carries only the value 9, so voice, accidental and word must come out as
    // defaults; the 530 row must return what was set above.
    const Case cases[] = {
        {&old, 519, -1, 9, 0, 0x8801000},
        {&current, 530, 2, 0x1C7, 128, 0x87FF000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CLoadedList list;
        ASSERT_TRUE(ReadAsVersion(*c.records, c.version, list));
        ASSERT_EQ(list.size(), 1u);
        const auto* read = dynamic_cast<const CTrillChunkData*>(list.front().get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetVoice(), c.voice);
        EXPECT_EQ(read->GetValueWord(), c.value);
        EXPECT_EQ(read->GetAccidental(), c.accidental);
        EXPECT_EQ(read->GetBasePitch(), c.word);
        // The file holds no markers, so the reader can only keep their ids; entry 1 lists the
        // begin marker before the end marker.
        EXPECT_EQ(read->GetPendingLinks()[1],
                  (std::vector<std::uint32_t>{trill->GetBeginMarker()->GetId(), trill->GetEndMarker()->GetId()}));
    }
}

// The application's settings published, for the default trill speed.
class TrillWithSettings : public rendertest::PainterTest {};

TEST_F(TrillWithSettings, ValueBitsAboveTheSpeedSurviveRecordsAndUndo)
{
    MarkDocument doc;
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 0, 9000);
    EXPECT_EQ(trill->GetValue(), 5) << "the application's trill speed";
    // 0x2C5 is 709, or 11 * 64 + 5: the low six bits give speed 5, and the 11 above them has to
    // survive.
    trill->SetValue(0x2C5);
    EXPECT_EQ(trill->GetValue(), 5) << "only the low six bits are the speed";
    EXPECT_EQ(trill->GetValueWord(), 0x2C5);

    // The check leaves the edit applied, hence 12 afterwards. The edit replaces the whole word,
    // the bits above the speed included, so undo has to restore those too.
    doc.CheckMarkUndoRedo([&] { trill->SetValueWithUndo(doc.Transaction(), 12); });
    EXPECT_EQ(trill->GetValueWord(), 12);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(trill->GetValueWord(), 0x2C5) << "undo brings back the whole word";
}

TEST(Trill, AccidentalToolsSetTheAccidentalInTheirOwnStep)
{
    MarkDocument doc;
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 0, 9000);
    auto* piece = static_cast<CTrillChunk*>(trill->GetSegments()[0]);
    const CLayoutRect rect;
    EXPECT_EQ(piece->GetToolId(), 16440);
    for (const std::int32_t tool : {16416, 16418, 16420}) {
        EXPECT_TRUE(piece->AcceptsTool(0x10, tool, 0, rect)) << tool;
        EXPECT_TRUE(piece->AcceptsTool(0x40, tool, 0, rect)) << tool;
    }
    EXPECT_FALSE(piece->AcceptsTool(0x10, 16440, 0, rect));
    EXPECT_TRUE(piece->AcceptsTool(0x40, 16440, 0, rect));

    const std::string before = doc.State();
    // No Begin and End surround this call: the method makes its own undo step, which the count of
    // 1 below confirms.
    piece->SetAccidentalWithUndo(doc.Transaction(), 128);
    EXPECT_EQ(trill->GetAccidental(), 128);
    ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(doc.Stack().FillListBox(kUndoList).front(), "Change trill accidental");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.State(), before);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(trill->GetAccidental(), 128);
}

TEST(Trill, SnapsToAnEventWithinANoteHeadAndStaysWhenFarther)
{
    MarkDocument doc;
    doc.AddStem(0, 10000);
    const std::int32_t reach = doc.At(0).GetWidthAsPosition();
    ASSERT_GT(reach, 0);
    // `near` begins exactly `reach` before the event, the farthest distance that still snaps;
    // `far` begins one unit earlier and must stay put.
    CTrillChunkData* near = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 10000 - reach, 0, 20000);
    CTrillChunkData* far = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 10000 - reach - 1, 1, 500);
    near->SnapToEvent();
    far->SnapToEvent();
    // The markers land one unit either side of the event at 10000, not on it, so the event lies
    // strictly between them.
    EXPECT_EQ(near->GetBeginMarker()->GetPosition(), 9999);
    EXPECT_EQ(near->GetEndMarker()->GetPosition(), 10001) << "an end marker in the same measure follows";
    EXPECT_EQ(far->GetBeginMarker()->GetPosition(), 10000 - reach - 1);
    EXPECT_EQ(far->GetEndMarker()->GetPosition(), 500);
    const auto& chunks = doc.At(0).GetChunks();
    // Snapping changes positions inside a list kept in position order, so a moved marker must also
    // end up in its right place there.
    EXPECT_TRUE(std::is_sorted(chunks.begin(), chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    }));
    // The pieces are rebuilt because the markers have moved; the members then belong to the new
    // span, 9999 to 10001.
    near->BuildSegments(&doc.Score().GetIdCounter());
    EXPECT_EQ(near->GetMembers().size(), 1u) << "the event now stands between the markers";
}

TEST(Trill, MembersAreStemsOnly)
{
    MarkDocument doc;
    CStemChunk* stem = doc.AddStem(0, 5000, 0);
    doc.AddRest(0, 5000, 1);
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 0, 9000);
    EXPECT_EQ(trill->GetMembers(), std::vector<CDurationChunk*>{stem});
    // The link is held on both sides: the stem counts its trills, answers nullptr past the last
    // one and loses the entry when the trill is deleted.
    ASSERT_EQ(stem->GetTrillCount(), 1);
    EXPECT_EQ(stem->GetTrill(0), trill);
    EXPECT_EQ(stem->GetTrill(1), nullptr);
    trill->Delete(nullptr);
    EXPECT_EQ(stem->GetTrillCount(), 0);
}

TEST(Trill, ValueOperationsFailForAnObjectNoLongerInItsStaff)
{
    MarkDocument doc;
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 0, 9000);
    // Both operations are made while the trill is still in its staff, so it is the deletion before
    // Execute that makes them fail.
    COpTrillChangeValue value(trill, 3);
    COpTrillChangeAccdt accidental(trill, 32);
    value.SetDocument(&doc.document);
    accidental.SetDocument(&doc.document);
    trill->Delete(nullptr);
    EXPECT_FALSE(value.Execute());
    EXPECT_FALSE(accidental.Execute());
}

}  // namespace
