// Tuplets: the durations of their stems and rests, their numbers, text and tool, their records across versions,
// the bracket words and their operations.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "tests/notation/MarkFixture.h"
#include "undo/MarkOperations.h"

using namespace notationtest;

namespace {

class Tuplets : public ::testing::Test {
protected:
    // Spans a tuplet between two measure-and-position pairs. The document takes over the object,
    // and the pointer returned is only borrowed.
    CTupletChunkData* AddTuplet(int a, std::int32_t pa, int b, std::int32_t pb)
    {
        return doc.AddMark(std::make_unique<CTupletChunkData>(doc.NewId()), a, pa, b, pb);
    }

    MarkDocument doc;
};

// Follows the same three members through a triplet, a second tuplet around it and the deletion of
// both. An eighth is 21504 ticks, a third of two of them 14336, and three of those make 43008
// again.
TEST_F(Tuplets, TripletEighthsFillAQuarterAndARestIsAMember)
{
    CStemChunk* first = doc.AddStem(0, 2000);
    CRestChunk* rest = doc.AddRest(0, 4000);
    CStemChunk* third = doc.AddStem(0, 6000);
    CStemChunk* after = doc.AddStem(0, 12000);
    EXPECT_EQ(first->GetDurationTicks(true), 21504);
    // The markers at 1000 and 7000 enclose 2000, 4000 and 6000 but not 12000, so the last stem
    // keeps its plain duration. A new tuplet is 3 in the time of 2 without any call to SetRatio.
    CTupletChunkData* triplet = AddTuplet(0, 1000, 0, 7000);
    EXPECT_EQ(triplet->GetMembers(), (std::vector<CDurationChunk*>{first, rest, third}));
    std::int32_t sum = 0;
    for (const CDurationChunk* member : triplet->GetMembers()) {
        EXPECT_EQ(member->GetDurationTicks(true), 14336);
        sum += member->GetDurationTicks(true);
    }
    EXPECT_EQ(sum, 43008) << "one quarter";
    EXPECT_EQ(after->GetDurationTicks(true), 21504);
    ASSERT_EQ(rest->GetTupletCount(), 1);
    EXPECT_EQ(rest->GetTuplet(0), triplet);

    // A triplet inside a quintuplet: × 2 / 3, then × 4 / 5.
    CTupletChunkData* quintuplet = AddTuplet(0, 500, 0, 13000);
    quintuplet->SetRatio(5, 4, "5");
    // Each tuplet is applied in turn and its result cut to a whole number: 14336 × 4 / 5 is
    // 11468.8 and becomes 11468. The stem outside the triplet gets only the outer factor, 17203.
    EXPECT_EQ(first->GetDurationTicks(true), 14336 * 4 / 5);
    EXPECT_EQ(after->GetDurationTicks(true), 21504 * 4 / 5);

    // The tuplet goes: its members are plain eighths again.
    triplet->Delete(nullptr);
    quintuplet->Delete(nullptr);
    EXPECT_EQ(first->GetDurationTicks(true), 21504);
    // Deleting a tuplet must also remove it from its members' lists; otherwise the rest would keep
    // a pointer to an object that is gone.
    EXPECT_EQ(rest->GetTupletCount(), 0);
}

TEST_F(Tuplets, LargeNumbersScaleWithoutOverflow)
{
    // A breve times 65534 passes 32 bits; the products are formed in 64.
    CStemChunk* breve = doc.AddStem(0, 2000, 0, 1);
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 7000);
    tuplet->SetRatio(65535, 65534, "x");
    // The product is 22547890176, about ten times what a signed 32-bit number holds. The quotient,
    // 344058, fits again, so only the step in between needs the wider type.
    EXPECT_EQ(breve->GetDurationTicks(true), static_cast<std::int32_t>(std::int64_t{344064} * 65534 / 65535));
}

// Both numbers decide the text: 5 with 4 is written "5", but 5 with 3 is written "5:3". The tool
// goes with the text, so the cases written as a ratio share 16503.
TEST_F(Tuplets, TextAndToolFollowTheNumbers)
{
    struct Case {
        std::int32_t actual;
        std::int32_t normal;
        const char* text;
        std::int32_t tool;
    };
    const Case cases[] = {
        {2, 3, "2", 16498}, {3, 2, "3", 16499}, {4, 3, "4", 16500}, {5, 4, "5", 16501},
        {6, 4, "6", 16502}, {7, 2, "7", 16561}, {5, 3, "5:3", 16503}, {3, 4, "3:4", 16503},
    };
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 9000);
    // Fetched once and used in every round, so SetRatio has to leave the existing piece in place
    // rather than build a new one.
    const CLongChunk* piece = tuplet->GetSegments().at(0);
    const CLayoutRect rect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatTupletText(c.actual, c.normal), c.text);
        tuplet->SetRatio(c.actual, c.normal, FormatTupletText(c.actual, c.normal));
        EXPECT_EQ(piece->GetToolId(), c.tool);
        EXPECT_TRUE(piece->AcceptsTool(0x40, c.tool, 0, rect));
    }
    // The last case leaves the tuplet at 3:4, whose tool is 16503; the number right after it is
    // refused.
    EXPECT_FALSE(piece->AcceptsTool(0x40, 16504, 0, rect));
}

TEST_F(Tuplets, RecordsOfOlderVersionsAndZeroNumbers)
{
    // Supplies real staff and marker ids for the handwritten records; its own numbers play no
    // part.
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 9000);
    // Body after the base: [voice], normal, actual, text, [begin word, end word].
    auto record = [&](bool voice, bool words, std::uint16_t normal, std::uint16_t actual) {
        auto writer = std::make_unique<CEnfWriter>();
        writer->WriteU32(kEnfMagic);
        // The version tells the reader which optional fields to expect, so it has to match what is
        // written below. A record with a voice also needs its words, and the table has no case
        // with the one but not the other.
        writer->WriteU16(voice ? 530 : words ? 514 : 513);
        writer->BeginRecord(MakeTag("tup-"), 90);
        for (const std::uint32_t v : {doc.Staff().GetId(), tuplet->GetBeginMarker()->GetId(),
                                      tuplet->GetEndMarker()->GetId()})
            writer->WriteU32(v);
        writer->WriteU8(1);
        if (voice)
            writer->WriteU8(3);
        // The record holds normal before actual, the reverse of the argument order of SetRatio.
        writer->WriteU16(normal);
        writer->WriteU16(actual);
        writer->WriteStdString("x");
        if (words) {
            writer->WriteU32(0x8800000);
            writer->WriteU32(0x8800800);
        }
        writer->EndRecord();
        return writer;
    };
    struct Case {
        bool voice;
        bool words;
        std::uint16_t normal;
        std::uint16_t actual;
        int readVoice;
        std::int32_t begin;
        std::int32_t end;
        std::int32_t readNormal;
        std::int32_t readActual;
    };
    const Case cases[] = {
        {false, false, 2, 5, -1, 0x8801000, 0x8801000, 2, 5},  // version 513
        {false, true, 4, 3, -1, 0x8800000, 0x8800800, 4, 3},   // version 514
        {true, true, 2, 3, 3, 0x8800000, 0x8800800, 2, 3},     // version 530
        {true, true, 0, 0, 3, 0x8800000, 0x8800800, 1, 1},     // numbers of 0 are taken as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice << c.words << c.normal);
        const auto file = record(c.voice, c.words, c.normal, c.actual);
        CEnfReader reader(*file, nullptr);
        // The header comes first, because the version in it decides how the body is read.
        ASSERT_TRUE(reader.ReadFileHeader());
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, reader).Ok());
        ASSERT_EQ(list.size(), 1u);
        const auto* read = dynamic_cast<const CTupletChunkData*>(list.front().get());
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->IsHidden());
        // A record without the voice byte gives -1, and one without the two words gives 0x8801000
        // for both ends.
        EXPECT_EQ(read->GetVoice(), c.readVoice);
        EXPECT_EQ(read->GetNormal(), c.readNormal);
        EXPECT_EQ(read->GetActual(), c.readActual);
        EXPECT_EQ(read->GetText(), "x");
        EXPECT_EQ(read->GetParam(0), c.begin);
        EXPECT_EQ(read->GetParam(1), c.end);
    }
}

TEST_F(Tuplets, BracketWordsAndNumbersChangeWithUndo)
{
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 9000);
    // The check leaves the change in force after undoing and redoing it, so the values can be read
    // directly afterwards.
    doc.CheckMarkUndoRedo([&] { tuplet->SetParamWithUndo(doc.Transaction(), 0, 0x8800200); });
    EXPECT_EQ(tuplet->GetParam(0), 0x8800200);
    EXPECT_EQ(tuplet->GetParam(1), CTupletChunkData::kDefaultWord);
    doc.CheckMarkUndoRedo([&] { tuplet->SetDataWithUndo(doc.Transaction(), 5, 3, "5:3"); });
    EXPECT_EQ(tuplet->GetActual(), 5);
    EXPECT_EQ(tuplet->GetText(), "5:3");

    // Index 2 names no word: it records 0 as its old word and changes nothing, also on undo.
    const std::string before = doc.State();
    COpTupletParam other(tuplet, 2, 0x8800300);
    // The operation is run by hand, outside a transaction and the undo stack, so it has to be
    // given its document here.
    other.SetDocument(&doc.document);
    EXPECT_TRUE(other.Execute());
    EXPECT_EQ(doc.State(), before);
    EXPECT_EQ(tuplet->GetParam(2), 0);
    auto inverse = other.CreateInverse();
    EXPECT_TRUE(inverse->Execute());
    EXPECT_EQ(doc.State(), before);
}

TEST_F(Tuplets, TheStyleDecidesTheEndWordAsDrawn)
{
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 9000);
    // The two words differ, so the result shows which was used: styles 1 and 2 take the end word,
    // while 0, 3 and 7 repeat the begin word. The stored end word is left alone, as style 1 still
    // finds it after style 0.
    tuplet->SetEndpoint(0, 0x8800200);
    tuplet->SetEndpoint(1, 0x8800900);
    IPropertiesOwner* settings = doc.Score().GetDocumentSettings();
    ASSERT_NE(settings, nullptr);
    struct Case {
        std::int32_t style;
        std::int32_t end;
    };
    for (const Case& c : {Case{0, 0x8800200}, Case{1, 0x8800900}, Case{2, 0x8800900}, Case{3, 0x8800200},
                          Case{7, 0x8800200}}) {
        settings->SetOptionInt(CTupletChunkData::kStyleOption, c.style);
        EXPECT_EQ(tuplet->GetEffectiveEndWord(), c.end) << c.style;
    }
}

TEST_F(Tuplets, ChooseVoiceTakesTheOuterMember)
{
    CStemChunk* low = doc.AddStem(0, 2000, 0, 5, 32764);
    CStemChunk* high = doc.AddStem(0, 2000, 1, 5, 32780);
    CTupletChunkData* tuplet = AddTuplet(0, 1000, 0, 9000);
    ASSERT_EQ(tuplet->GetMembers().size(), 2u);
    // With both words at 0x8800000 the lower stem's voice is taken, with both at 0x8801000 the
    // higher one's.
    tuplet->SetEndpoint(0, 0x8800000);
    tuplet->SetEndpoint(1, 0x8800000);
    tuplet->ChooseVoice();
    EXPECT_EQ(tuplet->GetVoice(), low->GetVoice());
    tuplet->SetEndpoint(0, 0x8801000);
    tuplet->SetEndpoint(1, 0x8801000);
    tuplet->ChooseVoice();
    EXPECT_EQ(tuplet->GetVoice(), high->GetVoice());

    // The staff's re-evaluation after recognition does the same, and snaps its trills.
    tuplet->SetEndpoint(0, 0x8800000);
    tuplet->SetEndpoint(1, 0x8800000);
    CTrillChunkData* trill = doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 2000, 0, 9000);
    doc.Staff().ReevaluateSpanningObjects();
    EXPECT_EQ(tuplet->GetVoice(), low->GetVoice());
    EXPECT_EQ(trill->GetBeginMarker()->GetPosition(), 1999);
    // Both stems stand at 2000, so the trill closes around them, one unit to either side, and its
    // end comes back from 9000.
    EXPECT_EQ(trill->GetEndMarker()->GetPosition(), 2001);
}

}  // namespace
