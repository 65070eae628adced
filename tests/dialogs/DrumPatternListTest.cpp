/*
 * Exercises the list that splits a score's measures into back-to-back ranges, where a range is
 * either a named drum pattern or a silence. The tests build a list through Reset, AddFrom and
 * AddRange or read it from a binary block, then compare its text form, so a single string checks
 * ranges, names and merging at once. The same list also carries a rendering cursor and a
 * selection, and both are tested against the entry indexes that merging leaves behind. Measures
 * count from 0, and Reset comes before the first addition because a new list has no entries to
 * split.
 */
#include "core/drums/DrumPatternList.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"

#include "core/DataFiles.h"
#include "core/EnfStream.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// The list as text: "first-last:name" per entry, "end" for the last measure of the score.
std::string Describe(const CDrumPatternList& list)
{
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CDrumData& entry = list.GetEntry(i);
        // Each entry adds at least its range and colon, so the text is empty just for the first
        // one and no leading space appears.
        if (!text.empty())
            text += ' ';
        // The open end is a sentinel value, printed as a word so that the expected strings don't
        // depend on its number.
        text += std::to_string(entry.GetFirst()) + '-' +
                (entry.GetLast() == CDrumData::kToEnd ? std::string("end") : std::to_string(entry.GetLast())) + ':' +
                entry.GetName();
    }
    return text;
}

// A list built by the dialog's own additions: "0-3:A 4-5: 6-9:B 10-end:".
CDrumPatternList FourEntries()
{
    // Each addition cuts the open last entry: 0-end:A becomes 0-3:A 4-end:, then B at 6 leaves 4-5
    // silent, and the silence at 10 ends B at 9.
    CDrumPatternList list;
    list.Reset();
    list.AddFrom("A", 0);
    list.AddFrom("", 4);
    list.AddFrom("B", 6);
    list.AddFrom("", 10);
    return list;
}

// The bounds are signed and unchecked so that a test can describe ranges the list has to refuse,
// such as one starting at -3.
struct Range {
    std::int32_t first, last;
    std::string name;
};

// Lays out the block by hand instead of through CDrumPatternList::Write, which lets tests store
// equal neighbours or reversed bounds that a normalized list would not contain.
void WriteBlock(CEnfWriter& writer, const std::vector<Range>& ranges)
{
    writer.WriteU16(static_cast<std::uint16_t>(ranges.size()));
    for (const auto& r : ranges) {
        // A negative bound keeps its bit pattern: -3 is stored as 4294967293.
        writer.WriteU32(static_cast<std::uint32_t>(r.first));
        writer.WriteU32(static_cast<std::uint32_t>(r.last));
        writer.WriteStdString(r.name);
    }
}

bool ReadBlock(CDrumPatternList& list, const std::vector<Range>& ranges)
{
    CEnfWriter writer;
    WriteBlock(writer, ranges);
    CEnfReader reader(writer, nullptr);
    const bool read = list.Read(reader);
    // A successful read must use up the whole block, since leftover bytes would shift whatever
    // follows in a score file. A failed read may stop anywhere, and the caller judges it by the
    // returned value.
    EXPECT_TRUE(!read || reader.AtEnd());
    return read;
}

// A reader over a file of an old version holding one pattern name.
bool ReadOldBlock(CDrumPatternList& list, const std::string& name, const std::string& folder)
{
    // This block goes through a real file because the reader takes the version from the file
    // header, which the in-memory blocks of the other tests don't have.
    const auto path = testsupport::FreshOutputFolder(folder) / "old.enf";
    CEnfWriter writer(path.string());
    // Magic and version come first, so that ReadFileHeader takes them and list.Read starts at the
    // name.
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(295);
    writer.WriteStdString(name);
    EXPECT_TRUE(writer.WriteFile());
    CEnfReader reader(path.string(), nullptr);
    // The header can be parsed only once the file's bytes are loaded, hence the order of the two
    // calls.
    EXPECT_TRUE(reader.ReadFile() && reader.ReadFileHeader());
    return list.Read(reader);
}

// ---------------------------------------------------------------------------------------------------------------
// The normal form

TEST(DrumPatternList, ANewListIsEmptyAndResetLeavesOneSilence)
{
    CDrumPatternList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.HasUsableEntries());

    // Four entries and a selection give Reset something to discard; on a new list the -1 below
    // would prove nothing.
    list = FourEntries();
    list.Select(2);
    list.Reset();
    EXPECT_EQ(Describe(list), "0-end:");
    EXPECT_EQ(list.GetSelectionIndex(), -1);
    CEnfWriter writer;
    ASSERT_TRUE(list.Write(writer));
    // A lone silence is stored as a 16-bit count of zero with no entries after it.
    ASSERT_EQ(writer.GetLength(), 2u);
    EXPECT_EQ(writer.GetBuffer()[0], 0);
    EXPECT_EQ(writer.GetBuffer()[1], 0);
}

TEST(DrumPatternList, AddFromEndsTheEntryThatHeldItsFirstMeasure)
{
    CDrumPatternList list;
    list.Reset();
    // A pattern starting on the first measure of an entry replaces it whole, so no empty range
    // remains in front.
    list.AddFrom("A", 0);
    EXPECT_EQ(Describe(list), "0-end:A");
    list.AddFrom("B", 5);
    EXPECT_EQ(Describe(list), "0-4:A 5-end:B");

    CDrumPatternList silent;
    silent.Reset();
    silent.AddFrom("A", 0);
    silent.AddFrom("", 5);
    EXPECT_EQ(Describe(silent), "0-4:A 5-end:");
    // Measure 7 lies inside the silence from 5 on. The cut would give 5-6 and 7-end, both unnamed,
    // and these join again.
    silent.AddFrom("", 7);
    EXPECT_EQ(Describe(silent), "0-4:A 5-end:") << "neighbouring silences merge";

    EXPECT_EQ(Describe(FourEntries()), "0-3:A 4-5: 6-9:B 10-end:");
    CDrumPatternList list2 = FourEntries();
    // C cuts A down to 0-1 and then swallows the rest of A and the silence 4-5, because only the
    // named B at 6 stops it.
    list2.AddFrom("C", 2);
    EXPECT_EQ(Describe(list2), "0-1:A 2-5:C 6-9:B 10-end:") << "a named pattern runs until the next named entry";
    // B takes the place of C at 2-5 and then touches the B at 6-9, so the two become 2-9.
    list2.AddFrom("B", 2);
    EXPECT_EQ(Describe(list2), "0-1:A 2-9:B 10-end:") << "equal neighbours merge";
}

TEST(DrumPatternList, NormalizeRepairsOverlapsGapsAndEmptyRanges)
{
    CDrumPatternList list;
    list.Reset();
    // Unlike AddFrom, AddRange fixes the last measure too, so the silence around it survives on
    // both sides.
    list.AddRange("A", 3, 8);
    EXPECT_EQ(Describe(list), "0-2: 3-8:A 9-end:");
    list.AddRange("C", 20, 30);
    EXPECT_EQ(Describe(list), "0-2: 3-8:A 9-19: 20-30:C 31-end:");
    // The new A follows C without a gap, so no silence is put between them. It stays apart from
    // the A at 3-8 because only direct neighbours merge.
    list.AddRange("A", 31, 40);
    EXPECT_EQ(Describe(list), "0-2: 3-8:A 9-19: 20-30:C 31-40:A 41-end:");
}

// ---------------------------------------------------------------------------------------------------------------
// The score-file block

TEST(DrumPatternList, ReadingACountOfZeroGivesOneSilence)
{
    // Starting from a filled list shows that reading replaces the old entries instead of adding to
    // them.
    CDrumPatternList list = FourEntries();
    ASSERT_TRUE(ReadBlock(list, {}));
    EXPECT_EQ(Describe(list), "0-end:");
}

TEST(DrumPatternList, ReadingMergesEqualNeighbours)
{
    CDrumPatternList list;
    // The stored ranges stop at measure 7, so reading also has to append the silence from 8 to the
    // end.
    ASSERT_TRUE(ReadBlock(list, {{0, 3, "A"}, {4, 7, "A"}}));
    EXPECT_EQ(Describe(list), "0-7:A 8-end:");
}

TEST(DrumPatternList, TheBlockRoundTripsNamedEntriesOnly)
{
    CDrumPatternList list = FourEntries();
    // The name has six bytes in UTF-8 but takes five in the block, as the length check below
    // shows, so the text is converted on writing and back on reading.
    list.AddFrom("Fl\xC3\xBBte", 20);
    EXPECT_EQ(Describe(list), "0-3:A 4-5: 6-9:B 10-19: 20-end:Fl\xC3\xBBte");
    CEnfWriter writer;
    ASSERT_TRUE(list.Write(writer));
    // The count is stored high byte first, so the low byte is the second one.
    EXPECT_EQ(writer.GetBuffer()[1], 3) << "only named entries are stored";
    // Count 2, three pairs of bounds 24, and three strings with 2-byte lengths 3 + 3 + 7 make 39
    // bytes.
    EXPECT_EQ(writer.GetLength(), 2u + 3 * 8 + (2 + 1) + (2 + 1) + (2 + 5));

    CEnfReader reader(writer, nullptr);
    CDrumPatternList read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_TRUE(reader.AtEnd());
    // The silences 4-5 and 10-19 were not stored; reading rebuilds them from the gaps between the
    // named ranges.
    EXPECT_EQ(Describe(read), Describe(list));
}

TEST(DrumPatternList, AnOldBlockNamesOnePatternFromTheSecondMeasure)
{
    CDrumPatternList list;
    ASSERT_TRUE(ReadOldBlock(list, "X", "drums-old-x"));
    // The old form holds no bounds. The pattern starts at index 1, which leaves measure 0 as a
    // silence of its own.
    EXPECT_EQ(Describe(list), "0-0: 1-end:X");
    ASSERT_TRUE(ReadOldBlock(list, "", "drums-old-empty"));
    // With an empty name both parts are silent and merge into one entry.
    EXPECT_EQ(Describe(list), "0-end:");
}

TEST(DrumPatternList, ADamagedBlockFailsAndLeavesTheListReset)
{
    // Each case breaks one rule of the block. The first promises two entries but holds one valid
    // entry, which must not survive the failure; the last has one byte where the count needs two.
    const struct {
        const char* what;
        std::function<void(CEnfWriter&)> write;
    } cases[] = {
        {"cut short", [](CEnfWriter& w) { w.WriteU16(2); w.WriteU32(0); w.WriteU32(3); w.WriteStdString("A"); }},
        {"last before first", [](CEnfWriter& w) { WriteBlock(w, {{5, 4, "A"}}); }},
        {"negative first", [](CEnfWriter& w) { WriteBlock(w, {{-3, 4, "A"}}); }},
        {"no count", [](CEnfWriter& w) { w.WriteU8(1); }},
    };
    for (const auto& c : cases) {
        CEnfWriter writer;
        c.write(writer);
        CEnfReader reader(writer, nullptr);
        // A filled list tells a reset apart from a list that was merely left untouched.
        CDrumPatternList list = FourEntries();
        EXPECT_FALSE(list.Read(reader)) << c.what;
        EXPECT_EQ(Describe(list), "0-end:") << c.what;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Rendering cursor and usable entries

TEST(DrumPatternList, RewindAndGetNextWalkFromTheCoveringEntry)
{
    CDrumPatternList list = FourEntries();
    // Measure 5 lies in the middle of the entry 4-5. The cursor stops on that entry, and GetNext
    // hands it out whole, from measure 4.
    list.Rewind(5);
    CDrumData* entry = nullptr;
    ASSERT_TRUE(list.GetNext(entry));
    EXPECT_EQ(entry->GetFirst(), 4);
    ASSERT_TRUE(list.GetNext(entry));
    EXPECT_EQ(entry->GetName(), "B");
    ASSERT_TRUE(list.GetNext(entry));
    EXPECT_EQ(entry->GetFirst(), 10);
    EXPECT_FALSE(list.GetNext(entry));
    // At the end the pointer is cleared as well, so a caller can't go on using the previous entry.
    EXPECT_EQ(entry, nullptr);

    // The measure is compared as unsigned, so -1 becomes 4294967295, beyond even the open last
    // entry.
    list.Rewind(-1);
    EXPECT_FALSE(list.GetNext(entry)) << "no entry covers measure 2^32 - 1";
    list.ResetCursor();
    ASSERT_TRUE(list.GetNext(entry));
    EXPECT_EQ(entry->GetName(), "A");

    CDrumPatternList empty;
    // Rewinding a list without entries is allowed and leaves nothing to fetch.
    empty.Rewind(0);
    EXPECT_FALSE(empty.GetNext(entry));
}

// GoogleTest builds a new fixture object for each test, so the folder is set up before the body
// runs and given up after it.
class DrumTrackFiles : public ::testing::Test {
protected:
    dialogstest::ScopedUserDataFolder m_userData;
};

TEST_F(DrumTrackFiles, AddingByNameLoadsEventsAndMissingOnesAreLoadedLater)
{
    CDrumPatternList list;
    list.Reset();
    list.AddFrom("Rock", 0);
    EXPECT_TRUE(list.GetEntry(0).HasEvents()) << "the factory pattern";
    EXPECT_TRUE(list.HasUsableEntries());

    CDrumPatternList later;
    later.Reset();
    // Measures 0-1 stay silent, which makes the pattern entry 1. Its name is accepted although no
    // file exists for it yet.
    later.AddFrom("Later", 2);
    EXPECT_FALSE(later.GetEntry(1).HasEvents());
    EXPECT_FALSE(later.HasUsableEntries());
    CDrumData pattern;
    pattern.SetName("Later");
    CDrumPatternEvent kick;
    kick.key = 36;
    pattern.AddEvent(kick);
    ASSERT_TRUE(pattern.Save());
    // This call tries the load again, so it has to come before the check of HasEvents below.
    EXPECT_TRUE(later.HasUsableEntries());
    EXPECT_TRUE(later.GetEntry(1).HasEvents());

    CDrumPatternList silent;
    silent.Reset();
    EXPECT_FALSE(silent.HasUsableEntries());
    EXPECT_EQ(silent.CountNamed(), 0);
}

TEST_F(DrumTrackFiles, RenderingAMeasureRangeRepeatsThePattern)
{
    CDrumPatternList list;
    list.Reset();
    list.AddFrom("Bossa", 3);
    // Starts at the pattern itself and skips the silence over measures 0-2.
    list.Rewind(3);
    CDrumData* entry = nullptr;
    ASSERT_TRUE(list.GetNext(entry));
    ASSERT_EQ(entry->GetLength(), 2);
    std::vector<std::int64_t> firstTicks;
    for (const int measure : {3, 4, 5}) {
        // Seek takes a measure of the score, while the events carry measures of the pattern. With
        // a length of 2 and a start at 3, measures 3, 4 and 5 map to 0, 1 and 0.
        entry->Seek(measure);
        const CDrumPatternEvent* event = entry->Next();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->measure, (measure - 3) % 2);
        firstTicks.push_back(event->TimeToTicks(172032, 4));
    }
    // Score measures 3 and 5 both play pattern measure 0, so their first events fall on the same
    // tick.
    EXPECT_EQ(firstTicks[0], firstTicks[2]);
}

// ---------------------------------------------------------------------------------------------------------------
// The dialog's selection and edits

TEST(DrumPatternList, SelectStepsNoFurtherThanTheLastEntry)
{
    CDrumPatternList list = FourEntries();
    // An index past the end stops at the last entry, here 3, instead of failing.
    list.Select(10);
    EXPECT_EQ(list.GetSelectionIndex(), 3);
    EXPECT_TRUE(list.IsLastOrNoneSelected());
    EXPECT_EQ(list.GetSelectedNext(), nullptr);
    list.Select(0);
    EXPECT_TRUE(list.IsFirstSelected());
    EXPECT_FALSE(list.IsLastOrNoneSelected());
    EXPECT_EQ(list.GetSelectedNext()->GetFirst(), 4);
    list.Select(-1);
    EXPECT_EQ(list.GetSelected(), nullptr);
    // No selection counts as last, so one test covers both cases in which no next entry exists.
    EXPECT_TRUE(list.IsLastOrNoneSelected());
    CDrumPatternList empty;
    empty.Select(2);
    EXPECT_EQ(empty.GetSelectionIndex(), -1);
}

TEST(DrumPatternList, ClearingAPatternLeavesASilenceAndClearingTheFinalSilenceExtendsTheEntryBefore)
{
    CDrumPatternList list = FourEntries();
    // B at 6-9 turns silent between two silences, so three entries become 4-end. The selection
    // moves from 2 to the merged entry 1.
    list.Select(2);
    list.ClearSelected();
    EXPECT_EQ(Describe(list), "0-3:A 4-end:");
    EXPECT_EQ(list.GetSelectionIndex(), 1);

    list = FourEntries();
    list.Select(3);
    // Turning a silence into a silence would change nothing, so the final one is removed and B
    // takes over its measures.
    list.ClearSelected();
    EXPECT_EQ(Describe(list), "0-3:A 4-5: 6-end:B");

    list.Select(-1);
    list.ClearSelected();
    EXPECT_EQ(Describe(list), "0-3:A 4-5: 6-end:B");
}

TEST(DrumPatternList, SwappingExchangesRangesAndTheSelectionFollows)
{
    CDrumPatternList list;
    list.Reset();
    list.AddFrom("A", 0);
    list.AddFrom("B", 4);
    list.AddFrom("C", 10);
    list.Select(0);
    EXPECT_FALSE(list.SwapWithPrev());
    // The ranges keep their places and the names change over: A moves from 0-3 to 4-9. The
    // selection goes with A, so repeated calls carry it on to the end.
    ASSERT_TRUE(list.SwapWithNext());
    EXPECT_EQ(Describe(list), "0-3:B 4-9:A 10-end:C");
    EXPECT_EQ(list.GetSelected()->GetName(), "A");
    ASSERT_TRUE(list.SwapWithNext());
    EXPECT_EQ(Describe(list), "0-3:B 4-9:C 10-end:A");
    EXPECT_FALSE(list.SwapWithNext());
    ASSERT_TRUE(list.SwapWithPrev());
    EXPECT_EQ(Describe(list), "0-3:B 4-9:A 10-end:C");
    list.Select(-1);
    EXPECT_FALSE(list.SwapWithNext());
}

TEST(DrumPatternList, BeginBoundsForMovingTheSelection)
{
    CDrumPatternList list = FourEntries();
    list.AddFrom("C", 10);
    list.AddFrom("", 15);
    ASSERT_EQ(Describe(list), "0-3:A 4-5: 6-9:B 10-14:C 15-end:");
    // In these cases the highest begin is one before the last measure of the next named entry: B
    // ends at 9, which gives 8, and C at 14 gives 13. Without a later named entry it is 998. The
    // lowest begin of entry 3 is 7, one after B's first measure, and that of entry 4 is 11, one
    // after C's.
    const struct {
        int selected;
        std::int32_t lowest, highest;
    } cases[] = {
        {0, 0, 8}, {1, 0, 8}, {2, 0, 13}, {3, 7, 998}, {4, 11, 998}, {-1, 0, 998},
    };
    for (const auto& c : cases) {
        list.Select(c.selected);
        EXPECT_EQ(list.GetLowestBegin(), c.lowest) << c.selected;
        EXPECT_EQ(list.GetHighestBegin(), c.highest) << c.selected;
    }
    CDrumPatternList two;
    two.Reset();
    two.AddFrom("A", 0);
    two.AddFrom("", 4);
    two.AddFrom("B", 6);
    two.AddFrom("", 10);
    // This silence merges into the one from 10 on, so it adds no entry. The bound of 8 again comes
    // from B, which ends at 9.
    two.AddFrom("", 12);
    two.Select(1);
    EXPECT_EQ(two.GetHighestBegin(), 8);
}

}  // namespace
