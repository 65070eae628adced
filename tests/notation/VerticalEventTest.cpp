/*
 * Checks the events that hold the voices and lyrics of one position in a measure, and the
 * durations of those voices. Direct setters prepare a small score; edits that must be undoable run
 * through its transaction inside CheckUndoRedo, which leaves the change in force. Stored events
 * take a fixed path: the record is written, all objects are created from it, an id map is built,
 * references are linked, and only then does the event adopt its voices. Further tests cover
 * placement, neighbours, pasting, and the events that stand in for one on the adjoining staves.
 */
#include <gtest/gtest.h>

#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VisitingVe.h"
#include "score/LoadedIndex.h"
#include "core/EnfStream.h"
#include "tests/notation/NotationFixture.h"

namespace {

using namespace notationtest;

// ---- duration ----

TEST(Duration, TicksByCodeDotsAndRules)
{
    struct Case {
        std::int32_t code;
        std::int32_t dots;
        bool grace;
        bool tremolo;
        std::int32_t ticks;
    };
    // Code 1 lasts 344064 ticks and each further code half as long; each dot adds half of the part
    // before. Code 9 is 1344, and six dots add 672, 336, 168, 84, 42 and 21, which makes 2667. For
    // code 5, 21504 ticks, grace gives a third, 7168, and a tremolo half, 10752.
    for (const Case& c : {Case{1, 0, false, false, 344064}, Case{2, 0, false, false, 172032},
                          Case{4, 1, false, false, 64512}, Case{3, 2, false, false, 86016 + 43008 + 21504},
                          Case{9, 6, false, false, 2667}, Case{5, 0, true, false, 7168}, Case{5, 0, false, true, 10752}}) {
        TestVoice voice(1, c.code, c.dots);
        voice.grace = c.grace;
        voice.tremolo = c.tremolo;
        EXPECT_EQ(voice.GetDurationTicks(true), c.ticks) << c.code << '.' << c.dots;
        if (c.grace) {
            EXPECT_EQ(voice.GetDurationTicks(false), c.ticks) << "a grace note lasts a third whatever is asked";
        }
    }
}

TEST(Duration, NestedTupletsTruncatePerStep)
{
    TestTuplet triplet(3, 2), quintuplet(5, 4), broken(0, 2);  // outlive their member
    TestVoice voice(1, 6);                                      // 10752
    voice.AddTuplet(&triplet);
    voice.AddTuplet(&quintuplet);
    // Worked through, 10752 × 2 / 3 is 7168, and 7168 × 4 / 5 is 5734.4, cut to 5734.
    EXPECT_EQ(voice.GetDurationTicks(true), 10752 * 2 / 3 * 4 / 5);
    // A quarter holds four notes of code 6, and each tuplet multiplies that by its actual number,
    // giving 60.
    EXPECT_EQ(voice.GetDivisionsPerQuarter(), 4 * 3 * 5);
    std::int64_t numerator = 0, denominator = 0;
    ASSERT_TRUE(voice.GetTupletRatio(numerator, denominator));
    // The ratio is actual over normal, 3 × 5 over 2 × 4, so it is the inverse of the factor
    // applied to the duration.
    EXPECT_EQ(std::make_pair(numerator, denominator), std::make_pair(std::int64_t{15}, std::int64_t{8}));
    EXPECT_EQ(triplet.members.size(), 1u);

    // A tuplet with a number below 1 divides nothing by zero.
    voice.AddTuplet(&broken);
    EXPECT_EQ(voice.GetDurationTicks(true), 10752 * 2 / 3 * 4 / 5);
    voice.RemoveTuplet(&broken);
    EXPECT_TRUE(broken.members.empty());
    // Takes the ticks of a quarter in another resolution: with 480, a note of code 6 has 120, then
    // 80 in the triplet and 64 in the quintuplet.
    EXPECT_EQ(voice.ScaleTicks(480), 120 * 2 / 3 * 4 / 5);
}

// The record body of a duration object: owner id, voice, fixed voice, code, dots, column order, fermata,
// slowdown, hidden, then a source reference without rectangle.
void DurationBody(CEnfWriter& writer, std::uint16_t code, std::uint8_t dots)
{
    writer.WriteU32(77);
    // In the voice, fixed voice and fermata bytes 0xFF is read back as -1.
    writer.WriteU8(0xFF);
    writer.WriteU8(0xFF);
    writer.WriteU16(code);
    writer.WriteU8(dots);
    writer.WriteU8(0);
    writer.WriteU8(0xFF);
    writer.WriteU8(40);
    writer.WriteU8(1);
    writer.WriteU16(0xFFFF);
}

TEST(Duration, ReadingRefusesCodesOutsideTheTable)
{
    // 0 and 10 lie just outside the codes 1 to 9; the larger values would give shift counts that
    // C++ leaves undefined for a 32-bit number.
    for (std::uint16_t code : {0, 10, 40, 0xFFFF}) {
        CEnfWriter writer;
        DurationBody(writer, code, 0);
        CEnfReader reader(writer, nullptr);
        TestVoice voice(1);
        voice.Read(reader);
        EXPECT_TRUE(reader.HasFailed()) << code;
        EXPECT_GE(voice.GetDurationTicks(true), 0) << "no shift by 32 or more";
    }
    CEnfWriter writer;
    DurationBody(writer, 5, 1);
    CEnfReader reader(writer, nullptr);
    TestVoice voice(1);
    voice.Read(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(voice.GetVoice(), -1);
    EXPECT_EQ(voice.GetPermanentVoice(), -1);
    EXPECT_EQ(voice.GetFermata(), -1) << "a fermata above";
    EXPECT_TRUE(voice.IsHidden());
    // One dot on code 5: 21504 + 10752 = 32256.
    EXPECT_EQ(voice.GetDurationTicks(true), 32256);
}

// ---- the record ----

TEST(VerticalEvent, TheRecordKeepsSlotsLyricsAndGrace)
{
    NotationDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 5000);
    // Slots 0 and 2 are filled and slot 1 is left free, so that a reader which closed the gap
    // would be noticed.
    TestVoice* first = doc.AddVoice(event, 0, 4);
    TestVoice* third = doc.AddVoice(event, 2, 6);
    event->SetGrace(true);
    ASSERT_TRUE(event->SetLyric(CLyricEntry("sing", '_', 3), 3));
    ASSERT_EQ(event->GetLyricEntryCount(), 4) << "lines 0 to 2 are made as empty entries";
    EXPECT_TRUE(event->GetLyric(1).empty);
    // Counts only lines with text, unlike the entry count, which includes the three empty ones
    // before it.
    EXPECT_EQ(event->CountLyricLines(), 1);

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        first->SetCopySelected(true);
        third->SetCopySelected(false);
        CEnfWriter writer;
        ASSERT_TRUE(event->SaveRecord(writer, mode));
        CEnfReader reader(writer, nullptr);
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, reader, VoiceRegistry()).Ok());
        // The event itself plus its voices: two in mode 0, but only the selected one in mode 1.
        ASSERT_EQ(list.size(), mode == 0 ? 3u : 2u) << "only copy-selected voices are written in a copy";
        CEnfIdMap ids;
        // References are linked once every object exists and has its id in the map, because a
        // record may name an object that is read after it.
        ASSERT_TRUE(BuildEnfIdMap(list, ids).Ok());
        for (auto& object : list)
            object->LinkReferences(ids);
        CLoadedIndex index(list);
        // The event is the first object in the list. Take() hands its ownership to this test, and
        // the event then fetches its voices from the same index.
        auto back = index.Take(dynamic_cast<CVerticalEventChunk*>(list.front().get()));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->AdoptLoadedChildren(index));
        EXPECT_TRUE(back->IsGrace());
        EXPECT_EQ(back->GetPosition(), 5000);
        ASSERT_NE(back->GetVoiceChunk(0), nullptr);
        EXPECT_EQ(back->GetVoiceChunk(0)->GetId(), first->GetId());
        EXPECT_EQ(back->GetVoiceChunk(0)->GetOwnerEvent(), back.get());
        EXPECT_EQ(back->GetVoiceChunk(1), nullptr);
        EXPECT_EQ(back->GetVoiceChunk(3), nullptr);
        if (mode == 0) {
            ASSERT_NE(back->GetVoiceChunk(2), nullptr);
            EXPECT_EQ(back->GetVoiceChunk(2)->GetDurationCode(), 6);
        } else {
            EXPECT_EQ(back->GetVoiceChunk(2), nullptr);
        }
        EXPECT_EQ(back->GetLyrics(), event->GetLyrics());
    }

    // Emptying the last line trims to the last non-empty one; emptying all leaves none.
    ASSERT_TRUE(event->SetLyric(CLyricEntry("one", ' ', 1), 1));
    event->SetLyric(CLyricEntry(), 3);
    EXPECT_EQ(event->GetLyricEntryCount(), 2);
    event->SetLyric(CLyricEntry(), 1);
    EXPECT_EQ(event->GetLyricEntryCount(), 0);
    event->SetLyric(CLyricEntry(), 6);
    EXPECT_EQ(event->GetLyricEntryCount(), 0) << "an empty entry beyond the end changes nothing";
}

TEST(VerticalEvent, ALyricThatWouldOverflowTheRecordIsRefused)
{
    CVerticalEventChunk event(1);
    const std::string long_text(30000, 'a');
    EXPECT_TRUE(event.SetLyric(CLyricEntry(long_text, ' ', 0), 0));
    EXPECT_TRUE(event.SetLyric(CLyricEntry(long_text, ' ', 1), 1));
    // Two texts make 60000 bytes and a third would make 90000, more than the 65535 a record can
    // hold. The refused call must leave the two entries as they were.
    EXPECT_FALSE(event.SetLyric(CLyricEntry(long_text, ' ', 2), 2));
    EXPECT_EQ(event.GetLyricEntryCount(), 2);
    EXPECT_FALSE(event.SetLyric(CLyricEntry("x", ' ', 0), 300)) << "the count is one byte";
    CEnfWriter writer;
    EXPECT_TRUE(event.SaveRecord(writer, 0));
}

// The measure's lyric line count follows the entries as lines are added and trimmed away; what the record can
// hold is counted in the file's bytes (one per character), not in UTF-8 bytes.
TEST(VerticalEvent, TrimmedLyricsRecountTheMeasuresLines)
{
    NotationDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 5000);
    ASSERT_TRUE(event->SetLyric(CLyricEntry("la", ' ', 2), 2));
    EXPECT_EQ(doc.At(0).GetLyricLineCount(), 3);
    ASSERT_TRUE(event->SetLyric(CLyricEntry("lo", ' ', 0), 0));
    ASSERT_TRUE(event->SetLyric(CLyricEntry(), 2));
    EXPECT_EQ(event->GetLyricEntryCount(), 1);
    EXPECT_EQ(doc.At(0).GetLyricLineCount(), 1);
    event->TrimLyrics();
    EXPECT_EQ(event->GetLyricEntryCount(), 1) << "nothing more to trim";
    ASSERT_TRUE(event->SetLyric(CLyricEntry(), 0));
    EXPECT_EQ(doc.At(0).GetLyricLineCount(), 0);

    // 65535 - 40 fixed bytes - 5 bytes of entry: 65490 characters, each 2 bytes in UTF-8 (an e acute).
    std::string accents;
    for (int i = 0; i < 65490; ++i)
        accents += "\xC3\xA9";
    // The text takes 130980 bytes in UTF-8 but 65490 in the file, so a limit checked on the
    // string's size would refuse it wrongly.
    EXPECT_TRUE(event->CanHoldLyric(CLyricEntry(accents, ' ', 0), 0));
    EXPECT_FALSE(event->CanHoldLyric(CLyricEntry(accents + "a", ' ', 0), 0));
    ASSERT_TRUE(event->SetLyric(CLyricEntry(accents, ' ', 0), 0));
    CEnfWriter writer;
    EXPECT_TRUE(event->SaveRecord(writer, 0));
    EXPECT_TRUE(event->CanHoldLyric(CLyricEntry(), 9)) << "an empty entry always fits";
}

TEST(VerticalEvent, LyricEntriesMerge)
{
    CLyricEntry empty, la("la", '-', 0), di("di", ' ', 0);
    CLyricEntry a = empty;
    // The result is false only when both entries are empty. Text is appended, and the separator
    // comes from the entry merged in, unless that one is empty and so changes nothing.
    EXPECT_FALSE(a.Merge(empty));
    EXPECT_TRUE(a.Merge(la));
    EXPECT_EQ(a, la);
    CLyricEntry b = la;
    EXPECT_TRUE(b.Merge(empty));
    EXPECT_EQ(b, la);
    EXPECT_TRUE(b.Merge(di));
    EXPECT_EQ(b.text, "ladi");
    EXPECT_EQ(b.separator, ' ');
}

// ---- placement ----

TEST(VerticalEvent, MovingStopsShortOfTheNeighbour)
{
    NotationDocument doc;
    CMeasure& measure = doc.At(0);
    CVerticalEventChunk* left = doc.AddEvent(0, 4000);
    CVerticalEventChunk* right = doc.AddEvent(0, 20000);
    const std::int32_t w = measure.GetWidthAsPosition();
    // With a width of 0 the gap below would be 0 as well, and the limits would test nothing.
    ASSERT_GT(w, 0);
    // The least distance is one and a quarter widths. For a width of 1000 it is 1250, so the left
    // event may go to 18750; 18751 is refused, with 18750 as the suggestion.
    const std::int32_t g = w + w / 4;
    std::int32_t suggestion = 0;
    EXPECT_FALSE(left->CanPlaceAt(20000 - g + 1, &suggestion));
    EXPECT_EQ(suggestion, 20000 - g);
    EXPECT_TRUE(left->CanPlaceAt(20000 - g, nullptr));
    EXPECT_FALSE(right->CanPlaceAt(4000 + g - 1, &suggestion));
    EXPECT_EQ(suggestion, 4000 + g);
    EXPECT_TRUE(right->CanPlaceAt(30000, nullptr));
}

TEST(VerticalEvent, NeighboursAlongTheStaff)
{
    NotationDocument doc(1, 2);
    CVerticalEventChunk* a = doc.AddEvent(0, 1000);
    CVerticalEventChunk* grace = doc.AddEvent(0, 2000);
    grace->SetGrace(true);
    CVerticalEventChunk* b = doc.AddEvent(1, 500);
    EXPECT_EQ(a->GetNeighbour(false, false), grace);
    EXPECT_EQ(a->GetNeighbour(false, true), b);
    EXPECT_EQ(a->GetNeighbour(true, true), nullptr);
    // The first flag has the opposite sense in the two functions: false looks forward in
    // GetNeighbour but backward in GetNeighbourEvent. The second skips grace events in both, which
    // is why the one at 2000 is passed over here.
    EXPECT_EQ(b->GetNeighbourEvent(false, true), a);
    EXPECT_EQ(b->GetNeighbourEvent(true, false), nullptr);
    EXPECT_EQ(b->GetNeighbour(false, false), nullptr);
}

TEST(VerticalEvent, ToolsOfGraceAndNormalEvents)
{
    CVerticalEventChunk event(1);
    CLayoutRect rect;
    EXPECT_FALSE(event.AcceptsTool(0x1000, 0, 1, rect)) << "a plain hit is refused";
    EXPECT_TRUE(event.AcceptsTool(0x10, 16400, 0, rect));
    EXPECT_TRUE(event.AcceptsTool(0x10, 16422, 0, rect));
    EXPECT_TRUE(event.AcceptsTool(0x10, 16530, 0, rect));
    event.SetGrace(true);
    // Grace narrows the choice: 16400, 16422 and 16530 were accepted just before on the same event
    // and are now refused.
    EXPECT_FALSE(event.AcceptsTool(0x10, 16400, 0, rect));
    EXPECT_TRUE(event.AcceptsTool(0x10, 16405, 0, rect));
    EXPECT_FALSE(event.AcceptsTool(0x10, 16422, 0, rect));
    EXPECT_FALSE(event.AcceptsTool(0x10, 16530, 0, rect));
    EXPECT_TRUE(event.AcceptsTool(0x2000, 0, 0, rect));
}

// ---- voices with undo ----

TEST(VerticalEvent, SplittingSpreadsTheSelectedVoices)
{
    NotationDocument doc;
    doc.AddEvent(0, 0);
    CVerticalEventChunk* event = doc.AddEvent(0, 15000);
    doc.AddEvent(0, 30000);
    for (int slot = 0; slot < 3; ++slot)
        doc.AddVoice(event, slot)->Select();
    const std::string after = doc.CheckUndoRedo([&] { event->SplitSelectedVoices(doc.Transaction()); });
    std::vector<std::int32_t> positions;
    // Collects only events that hold voices, so the empty neighbours at 0 and 30000, which merely
    // bound the space, do not count.
    for (const CMeasureChunk* chunk : doc.At(0).GetChunks()) {
        const auto* made = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (made && made->HasVoices())
            positions.push_back(made->GetPosition());
    }
    // The voices fill the middle third between the neighbours: from 10000 on in steps of a third
    // of 10000, cut to whole numbers.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{10000, 13333, 16666})) << after;
}

TEST(VerticalEvent, MergingAndNormalisingVoices)
{
    NotationDocument doc;
    CVerticalEventChunk* source = doc.AddEvent(0, 1000);
    CVerticalEventChunk* target = doc.AddEvent(0, 1200);
    TestVoice* a = doc.AddVoice(source, 0);
    TestVoice* b = doc.AddVoice(source, 1);
    doc.AddVoice(target, 0);
    // Only the address matters: two voices that point to the same object count as sharing a beam.
    int beam = 0;
    b->beam = &beam;
    static_cast<TestVoice*>(target->GetVoiceChunk(0))->beam = &beam;
    EXPECT_TRUE(source->CanMergeWith(*target) == false) << "a shared beam keeps them apart";
    b->beam = nullptr;
    EXPECT_TRUE(source->CanMergeWith(*target));
    doc.CheckUndoRedo([&] { source->MergeInto(doc.Transaction(), *target); });
    EXPECT_EQ(target->CountVoices(false), 3);
    EXPECT_FALSE(source->HasVoices());
    // The same voice object is found in its new event after undo and redo, so merging moves voices
    // instead of copying them.
    EXPECT_EQ(a->GetOwnerEvent(), target);
    // The order comes out as 5; a step of 4 stands for one column, as in the swap test further
    // down, where 3 becomes 7.
    EXPECT_EQ(a->GetColumnOrder(), 1 + 4);

    // A voice fixed to slot 3 goes there; the others close up from slot 0.
    CVerticalEventChunk* event = doc.AddEvent(0, 20000);
    TestVoice* x = doc.AddVoice(event, 1);
    TestVoice* y = doc.AddVoice(event, 2);
    x->SetPermanentVoice(3);
    // Entry by entry, the permutation names the old slot that fills each new one: slot 0 takes
    // from 2, which is y, and slot 3 from 1, which is x. The other two entries only distribute the
    // empty slots.
    EXPECT_EQ(event->ComputeVoicePermutation(), (CVerticalEventChunk::TPermutation{2, 0, 3, 1}));
    doc.CheckUndoRedo([&] { event->NormalizeVoices(doc.Transaction()); });
    EXPECT_EQ(event->GetVoiceChunk(3), x);
    EXPECT_EQ(event->GetVoiceChunk(0), y);
    EXPECT_EQ(x->GetVoice(), 3);

    doc.CheckUndoRedo([&] { y->SetVoiceWithUndo(doc.Transaction(), 1); });
    EXPECT_EQ(event->GetVoiceChunk(1), y);
    // Choosing a voice by hand also fixes it, so a later normalisation would not move it back to
    // slot 0.
    EXPECT_EQ(y->GetPermanentVoice(), 1);
    EXPECT_EQ(x->GetPermanentVoice(), 3) << "a fixed voice that matches its slot stays";
}

TEST(VerticalEvent, DeleteThenUndoRestoresLyricsAndGrace)
{
    NotationDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 8000);
    doc.AddVoice(event, 1, 5);
    event->SetGrace(true);
    event->SetLyric(CLyricEntry("ah", ' ', 0), 0);
    event->SetLyric(CLyricEntry("oh", '-', 2), 2);
    // Kept because the event pointer must not be used once the deletion has run; from here on the
    // event is looked up by its id, which undo restores.
    const std::uint32_t id = event->GetId();
    doc.CheckUndoRedo([&] { event->DeleteWithUndo(doc.Transaction()); }, 44044);
    EXPECT_EQ(doc.At(0).FindChunkById(id), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<CVerticalEventChunk*>(doc.At(0).FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsGrace());
    EXPECT_EQ(back->GetLyric(2).text, "oh");
    EXPECT_EQ(back->CountVoices(false), 1);
}

TEST(VerticalEvent, GraceLyricAndNewEventsWithUndo)
{
    NotationDocument doc;
    CVerticalEventChunk* event = nullptr;
    doc.CheckUndoRedo([&] {
        event = CreateVerticalEventWithUndo(doc.Transaction(), &doc.At(0), 6000);
        // Within the lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_NE(event, nullptr);
        event->SetGraceWithUndo(doc.Transaction(), true);
        event->SetLyricWithUndo(doc.Transaction(), 1, "lo", '_');
    });
    // Undo and redo may have replaced the object made in the lambda, so it is looked up again by
    // its tag.
    event = dynamic_cast<CVerticalEventChunk*>(doc.At(0).FindFirstChunkOfType(MakeTag("vert")));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->IsGrace());
    EXPECT_EQ(event->GetLyric(1).separator, '_');
}

TEST(VerticalEvent, PastingMakesACopyOrMergesIntoANearEvent)
{
    NotationDocument doc(1, 2);
    CVerticalEventChunk* event = doc.AddEvent(0, 30000);
    event->SetGrace(true);
    event->SetLyric(CLyricEntry("ra", ' ', 0), 0);
    CPasteMap map;
    std::uint32_t id = 0;
    doc.CheckUndoRedo([&] { id = event->PasteCopy(&doc.At(0), doc.Transaction(), map, CPasteOptions{nullptr, 5000}); });
    auto* copy = dynamic_cast<CVerticalEventChunk*>(doc.At(1).FindChunkById(id));
    ASSERT_NE(copy, nullptr);
    // The shift carries it over the barline: 30000 + 5000 = 35000, less the 32768 positions of a
    // measure, is 2232 in measure 1.
    EXPECT_EQ(copy->GetPosition(), 2232);
    EXPECT_TRUE(copy->IsGrace());
    EXPECT_EQ(copy->GetLyric(0).text, "ra");
    // The map leads from the id of the original to that of its copy, so that other pasted objects
    // can find it.
    EXPECT_EQ(map.at(event->GetId()), id);

    // Onto a grace event at the same place the copy merges and, left without voices, goes away.
    map.clear();
    // The copy from the first paste is still in measure 1, so the second lands exactly on it. An
    // id of 0 and an empty map report that no event of its own remains.
    doc.Transaction().Begin(44000);
    EXPECT_EQ(event->PasteCopy(&doc.At(0), doc.Transaction(), map, CPasteOptions{nullptr, 5000}), 0u);
    doc.Transaction().End();
    EXPECT_TRUE(map.empty());
    int events = 0;
    for (const CMeasureChunk* chunk : doc.At(1).GetChunks())
        events += chunk->GetTag() == MakeTag("vert");
    EXPECT_EQ(events, 1);
}

// ---- visiting events ----

TEST(VerticalEvent, VisitingEventsStandOnTheNeighbouringStaves)
{
    NotationDocument doc(3, 1);
    CVerticalEventChunk* event = doc.AddEvent(0, 7000, 1);
    // The own staff never gets a visiting event, even when the second argument asks for one to be
    // made; with false, only an existing one is returned.
    EXPECT_EQ(event->GetVisitingEvent(kStaffPartOwn, true), nullptr);
    EXPECT_EQ(event->GetVisitingEvent(kStaffPartAbove, false), nullptr);
    CVisitingVe* above = event->GetVisitingEvent(kStaffPartAbove, true);
    CVisitingVe* below = event->GetVisitingEvent(kStaffPartBelow, true);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(above->GetMeasure(), &doc.At(0, 0));
    EXPECT_EQ(below->GetMeasure(), &doc.At(0, 2));
    EXPECT_EQ(above->GetPosition(), 7000);
    EXPECT_EQ(above->GetHost(), event);
    // Asking again gives the same object, so there is at most one for each neighbouring staff.
    EXPECT_EQ(event->GetVisitingEvent(kStaffPartAbove, true), above);
    CEnfWriter writer;
    above->SaveRecord(writer, 0);
    EXPECT_EQ(writer.GetLength(), 0u) << "a visiting event is never stored";

    // Leaving its measure takes the visiting events out of theirs.
    doc.At(0, 1).RemoveChunk(event, true, nullptr);
    // Searched for by tag, since the two pointers from above may no longer be valid after the
    // removal.
    EXPECT_EQ(doc.At(0, 0).FindFirstChunkOfType(MakeTag("~vis")), nullptr);
    EXPECT_EQ(doc.At(0, 2).FindFirstChunkOfType(MakeTag("~vis")), nullptr);

    // On the top staff there is nothing above.
    CVerticalEventChunk* top = doc.AddEvent(0, 100, 0);
    EXPECT_EQ(top->GetVisitingEvent(kStaffPartAbove, true), nullptr);
}

}  // namespace

namespace {

TEST(VerticalEvent, SwappingTwoSelectedVoicesExchangesTheirColumns)
{
    NotationDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 8000);
    TestVoice* a = doc.AddVoice(event, 0);
    TestVoice* b = doc.AddVoice(event, 1);
    TestVoice* c = doc.AddVoice(event, 3);
    a->SetParam(CDurationChunk::kParamColumnOrder, 1);
    b->SetParam(CDurationChunk::kParamColumnOrder, 2);
    c->SetParam(CDurationChunk::kParamColumnOrder, 3);

    std::vector<CDurationChunk*> voices;
    event->CollectVoices(voices);
    // Voices are collected in slot order, and the empty slot 2 is skipped rather than returned as
    // null.
    EXPECT_EQ(voices, (std::vector<CDurationChunk*>{a, b, c}));

    a->Select();
    // Remembered to show that a transaction in which nothing is recorded adds no step to the undo
    // stack.
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    event->SwapTwoSelectedVoices(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps) << "one selected voice swaps nothing";
    EXPECT_EQ(a->GetColumnOrder(), 1);

    c->Select();
    voices.clear();
    event->CollectSelectedVoices(voices);
    EXPECT_EQ(voices, (std::vector<CDurationChunk*>{a, c}));
    doc.CheckUndoRedo([&] { event->SwapTwoSelectedVoices(doc.Transaction()); });
    EXPECT_EQ(a->GetColumnOrder(), 3);
    EXPECT_EQ(c->GetColumnOrder(), 1);
    EXPECT_EQ(b->GetColumnOrder(), 2);

    // Equal orders: the voice further left moves a column right.
    c->SetParam(CDurationChunk::kParamColumnOrder, 3);
    a->SetXOffset(40);
    c->SetXOffset(-40);
    doc.CheckUndoRedo([&] { event->SwapTwoSelectedVoices(doc.Transaction()); });
    EXPECT_EQ(a->GetColumnOrder(), 3);
    EXPECT_EQ(c->GetColumnOrder(), 7);
}

TEST(VerticalEvent, ARestLiesOnTheStaffItsPositionWordNames)
{
    TestVoice rest(1);
    // All four words share the low part 0x8004, and the bits above it choose the staff: none or
    // 0x80000 for the own staff, 0x200000 for the one above, 0x10000 for the one below. Exactly
    // one of the three answers is true in each row.
    const struct {
        std::int32_t word;
        bool own, above, below;
    } cases[] = {{0x88004, true, false, false},
                 {0x8004, true, false, false},
                 {0x208004, false, true, false},
                 {0x18004, false, false, true}};
    for (const auto& c : cases) {
        rest.lowest = c.word;
        EXPECT_EQ(rest.IsOnOwnStaff(), c.own) << std::hex << c.word;
        EXPECT_EQ(rest.IsOnStaffAbove(), c.above) << std::hex << c.word;
        EXPECT_EQ(rest.IsOnStaffBelow(), c.below) << std::hex << c.word;
    }
}

}  // namespace
