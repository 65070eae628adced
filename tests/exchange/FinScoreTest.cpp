/*
 * Checks the tree of chunks and lists that becomes a big-endian RIFF file, mainly by comparing the
 * sizes the tree reports with the bytes it writes. A root object creates the sections and chunks,
 * notation chunks land in the current staff, and texts go into a string table whose offsets other
 * chunks store. Sizes must stay right as content grows, including the pad byte after odd content.
 * A failure sticks to the root: later output is empty and saving writes no file, which is why the
 * tests use a new root for each scenario that fails.
 */
#include "exchange/FinScore.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "exchange/Rational.h"
#include "platform/Codec1252.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace {

// Reads four bytes with the highest first, so 00 00 01 48 gives 328. Positions past the end make
// at() throw, which fails the test instead of reading stray memory.
std::uint32_t ReadLong(const std::string& bytes, std::size_t pos)
{
    // Each byte goes through uint8_t first: where char is signed, a byte such as 0xE9 would
    // otherwise turn negative and fill the upper bits with ones.
    return (std::uint32_t(std::uint8_t(bytes.at(pos))) << 24) | (std::uint32_t(std::uint8_t(bytes.at(pos + 1))) << 16)
        | (std::uint32_t(std::uint8_t(bytes.at(pos + 2))) << 8) | std::uint32_t(std::uint8_t(bytes.at(pos + 3)));
}

// Walks the chunks of bytes[pos, end) as a RIFF reader would and answers how many it met; fails the test on a
// size that does not match the bytes or a pad byte that is missing or not zero.
int CheckChunks(const std::string& bytes, std::size_t pos, std::size_t end)
{
    int count = 0;
    while (pos < end) {
        const std::string id = bytes.substr(pos, 4);
        const std::size_t size = ReadLong(bytes, pos + 4);
        const std::size_t content = pos + 8;
        EXPECT_LE(content + size + (size & 1), end) << id << " at " << pos;
        // These two hold a four-byte type and then further chunks, so the walk goes down after
        // skipping the type. Nested chunks are counted as well as their container.
        if (id == "LIST" || id == "RIFX")
            count += CheckChunks(bytes, content + 4, content + size);
        if (size & 1) {
            EXPECT_EQ(bytes.at(content + size), '\0') << "pad of " << id << " at " << pos;
        }
        // The size field covers neither the eight header bytes nor the pad. A chunk with 3 bytes
        // of content therefore takes 8 + 3 + 1 = 12.
        pos = content + size + (size & 1);
        ++count;
    }
    EXPECT_EQ(pos, end);
    return count;
}

// The setup section as the exporter builds it, and one staff with a few chunks.
void BuildSmallFile(finscore& root, bool longForms, std::string_view composer, std::string_view title)
{
    // The ASSERT macros need a void function and only leave this one; the caller carries on after
    // a failure here.
    ASSERT_NE(root.NewLengthTable(longForms), nullptr);
    chk_FFINInfo* info = root.NewInfo();
    ASSERT_NE(info, nullptr);
    info->SetVersion(longForms ? "6b" : "6a");
    info->SetByte(8, 2);
    info->SetByte(9, 1);
    info->SetShort(10, 300);
    info->SetShort(12, -1);
    finlist* parts = root.NewPartsList();
    chk_StringTbl* strings = root.NewStringTable();
    ASSERT_NE(strings, nullptr);
    // Both forms describe the same part, but the long one stores text offsets in four bytes
    // instead of two, so the second offset moves from 4 to 6.
    fixedchunk* part = longForms ? static_cast<fixedchunk*>(root.NewChunk<chk_lPartDescr>(parts))
                                 : root.NewChunk<chk_PartDescr>(parts);
    part->SetShort(0, 0);
    if (longForms) {
        // The string table has to exist by now, since AddString answers the offset to store: 0 for
        // the first text and 7 for the second, after six letters and a zero byte.
        part->SetLong(2, strings->AddString("Violin", true));
        part->SetLong(6, strings->AddString("Vl.", true));
    } else {
        part->SetShort(2, static_cast<std::int16_t>(strings->AddString("Violin", false)));
        part->SetShort(4, static_cast<std::int16_t>(strings->AddString("Vl.", false)));
    }
    root.NewFontsList();
    ASSERT_NE(root.NewInfoSection("", composer, title), nullptr);

    // Page, system and staff have to be opened in this order before the notation chunks below,
    // which name no parent and go into the current staff.
    auto* pageHeader = root.NewChunk<chk_PageHdr>(root.NewPage());
    ASSERT_NE(pageHeader, nullptr);
    root.NewTag<tag_Width>(pageHeader)->SetShort(0, 2550);
    root.NewChunk<chk_SystemHdr>(root.NewSystem());
    root.NewChunk<chk_StaffHdr>(root.NewStaff());
    auto* slice = root.NewChunk<chk_TimeSlice>();
    ASSERT_NE(slice, nullptr);
    slice->SetByte(0, 2);
    slice->SetRational(1, CRational(1, 4));
    auto* note = root.NewChunk<chk_Notehead>();
    note->SetByte(0, 4);
    note->SetRational(2, CRational(3, 8));
    root.NewTag<tag_LogPlace>(note)->SetByte(0, 1);
    root.NewChunk<chk_Accidental>();
}

} // namespace

TEST(FinScoreTest, RootSizeIsTheFileLengthLessEight)
{
    for (const bool longForms : { false, true }) {
        finscore root(niff::FourCC("NIFF"));
        BuildSmallFile(root, longForms, "Composer", "Title");
        ASSERT_FALSE(root.HasFailed());
        const std::string bytes = root.GetFileBytes();
        EXPECT_EQ(bytes.substr(0, 4), "RIFX");
        EXPECT_EQ(bytes.substr(8, 4), "NIFF");
        // The size leaves out the root's own id and size field, four bytes each.
        EXPECT_EQ(static_cast<std::size_t>(root.GetSize()), bytes.size() - 8);
        EXPECT_EQ(ReadLong(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(12, 4), "LIST");
        EXPECT_EQ(bytes.substr(20, 4), "setp");
        EXPECT_GT(CheckChunks(bytes, 0, bytes.size()), 15);
    }
}

TEST(FinScoreTest, ChunkLengthTableHasTheColumnOfItsForms)
{
    for (const bool longForms : { false, true }) {
        finscore root(niff::FourCC("FFIN"));
        root.NewLengthTable(longForms);
        const std::string bytes = root.GetFileBytes();
        const std::size_t table = 24; // after RIFX header, form type and LIST "setp" header with its type
        ASSERT_EQ(bytes.substr(table, 4), "clt ");
        // 41 entries of eight bytes, a chunk id and a length. The ids probed below are in
        // alphabetical order, from entry 0 to entry 40, the last.
        ASSERT_EQ(ReadLong(bytes, table + 4), 328u);
        const std::size_t entries = table + 8;
        EXPECT_EQ(bytes.substr(entries, 4), "acdl");
        EXPECT_EQ(ReadLong(bytes, entries + 4), 1u);
        EXPECT_EQ(bytes.substr(entries + 8, 4), "altg");
        EXPECT_EQ(ReadLong(bytes, entries + 12), longForms ? 5u : 3u);
        EXPECT_EQ(bytes.substr(entries + 9 * 8, 4), "clt ");
        // All bits set, which is -1 as a signed number, in both forms.
        EXPECT_EQ(ReadLong(bytes, entries + 9 * 8 + 4), 0xFFFFFFFFu);
        EXPECT_EQ(bytes.substr(entries + 18 * 8, 4), "nnfo");
        EXPECT_EQ(bytes.substr(entries + 22 * 8, 4), "part");
        // The part description has two text offsets, each two bytes wider in the long form: 10 + 2
        // * 2 = 14.
        EXPECT_EQ(ReadLong(bytes, entries + 22 * 8 + 4), longForms ? 14u : 10u);
        EXPECT_EQ(bytes.substr(entries + 40 * 8, 4), "tupl");
        EXPECT_EQ(bytes.substr(entries + 328, 4), "LIST"); // the empty LIST "data" follows
        // An empty list is still twelve bytes: id, size and type.
        EXPECT_EQ(bytes.size(), entries + 328 + 12);
    }
}

TEST(FinScoreTest, VersionFieldIsEightBytes)
{
    finscore root(niff::FourCC("NIFF"));
    chk_FFINInfo* info = root.NewInfo();
    info->SetVersion("6b");
    info->SetShort(10, 300);
    std::string out;
    info->Write(out);
    // The size is 0x0E = 14. The length is passed to std::string because the literal contains zero
    // bytes, at which it would otherwise end.
    EXPECT_EQ(out.substr(0, 8), std::string("nnfo") + std::string("\0\0\0\x0E", 4));
    EXPECT_EQ(out.substr(8, 8), std::string("6b\0\0\0\0\0\0", 8));
    // Content offset 10 is byte 18 after the eight header bytes, and 300 is 0x012C with the high
    // byte first.
    EXPECT_EQ(out.substr(18, 2), "\x01\x2C");
    info->SetVersion("1.0");
    // One character too many for the field: the ninth is cut off, and no room is left for a
    // closing zero byte.
    info->SetVersion("123456789");
    out.clear();
    info->Write(out);
    EXPECT_EQ(out.substr(8, 8), "12345678");
}

// Each step adds a text to the string table and checks how "setp" (which holds only the table) accounts for the
// table's pad byte: 4 bytes (even, no pad), 7 (pad), 9 (pad kept), 12 (pad dropped again).
TEST(FinScoreTest, StringTablePadAccounting)
{
    finscore root(niff::FourCC("NIFF"));
    chk_StringTbl* strings = root.NewStringTable();
    finlist* setup = root.GetSetup();
    // The list type and the header of the still empty table.
    EXPECT_EQ(setup->GetSize(), 4 + 8);
    struct Step {
        const char* text;
        std::int32_t offset, tableSize, setupSize;
    };
    const Step steps[] = {
        { "abc", 0, 4, 4 + 8 + 4 },
        { "de", 4, 7, 4 + 8 + 7 + 1 },
        { "f", 7, 9, 4 + 8 + 9 + 1 },
        { "gh", 9, 12, 4 + 8 + 12 },
    };
    for (const Step& step : steps) {
        // The offset answered is the table size before the text is added, so it equals the
        // tableSize of the step before.
        EXPECT_EQ(strings->AddString(step.text, false), step.offset) << step.text;
        EXPECT_EQ(strings->GetSize(), step.tableSize) << step.text;
        EXPECT_EQ(setup->GetSize(), step.setupSize) << step.text;
        const std::string bytes = root.GetFileBytes();
        // The reported size is kept apart from the writing, so it is compared with the real bytes
        // after each step; the walk then checks the pad byte itself.
        EXPECT_EQ(static_cast<std::size_t>(root.GetSize()), bytes.size() - 8);
        CheckChunks(bytes, 0, bytes.size());
    }
}

TEST(FinScoreTest, TextIsStoredOnce)
{
    finscore root(niff::FourCC("NIFF"));
    chk_StringTbl* strings = root.NewStringTable();
    EXPECT_EQ(strings->AddString("Piano", false), 0);
    // The zero byte that ends the first text, at 5, is not shared with the empty text.
    EXPECT_EQ(strings->AddString("", false), 6); // the empty text is a zero byte of its own
    EXPECT_EQ(strings->AddString("Piano", false), 0);
    EXPECT_EQ(strings->AddString("", false), 6);
    EXPECT_EQ(strings->GetSize(), 7);
    EXPECT_EQ(strings->FindString("Piano"), 0);
    // The beginning of a stored text is no match; only whole texts are found.
    EXPECT_EQ(strings->FindString("Pian"), -1);
    // The file holds the score's single-byte characters; a text ends at a NUL character.
    EXPECT_EQ(strings->AddString(platform::FromWindows1252("Caf\xE9"), false), 7);
    // The part after the NUL is dropped before the text is stored, so the table grows by three
    // bytes, not six.
    EXPECT_EQ(strings->AddString(std::string("ab\0cd", 5), false), 12);
    EXPECT_EQ(strings->FindString("ab"), 12);
    std::string out;
    strings->Write(out);
    // The texts take 6 + 1 + 5 + 3 = 15 bytes; the sixteenth is the pad.
    EXPECT_EQ(out.substr(8), std::string("Piano\0\0Caf\xE9\0ab\0\0", 16));
}

TEST(FinScoreTest, ShortFormStringTableStopsAt32767)
{
    finscore root(niff::FourCC("NIFF"));
    chk_StringTbl* strings = root.NewStringTable();
    const std::string text(99, 'a');
    std::int32_t last = 0;
    // A negative answer is the sign that the table is full and ends the loop. The growing number
    // makes each text new, since a repeated one would not enlarge the table.
    for (int i = 0; last >= 0; ++i)
        last = strings->AddString(text + std::to_string(i), false);
    EXPECT_TRUE(root.HasFailed());
    EXPECT_EQ(root.GetFailureMessage(), niff::kMsgStringTableFull);
    // The bound leaves room for a last text that starts no later than 32767 and runs past it.
    EXPECT_LE(strings->GetSize(), 32767 + 101);
    // Texts already stored are still found.
    EXPECT_EQ(strings->AddString(text + "0", false), 0);

    finscore longRoot(niff::FourCC("NIFF"));
    chk_StringTbl* longStrings = longRoot.NewStringTable();
    // With the closing zero byte the texts take 10 * 101 + 90 * 102 + 300 * 103 = 41090 bytes,
    // well past the limit of the short form.
    for (int i = 0; i < 400; ++i)
        longStrings->AddString(text + std::to_string(i), true);
    EXPECT_FALSE(longRoot.HasFailed());
    EXPECT_GT(longStrings->GetSize(), 32767 * 1.2);
}

TEST(FinScoreTest, InfoSectionLeavesOutEmptyComposerAndTitle)
{
    struct Case {
        const char* composer;
        const char* title;
        std::string ids;
    };
    // Three members are there in each case; the composer adds IART and the title INAM, in that
    // order.
    const Case cases[] = {
        { "", "", "ICOPIENGISFT" },
        { "Bach", "", "ICOPIENGISFTIART" },
        { "", "Air", "ICOPIENGISFTINAM" },
        { "Bach", "Air", "ICOPIENGISFTIARTINAM" },
    };
    for (const Case& c : cases) {
        finscore root(niff::FourCC("NIFF"));
        finlist* info = root.NewInfoSection("", c.composer, c.title);
        ASSERT_NE(info, nullptr);
        std::string ids;
        for (const auto& member : info->GetMembers())
            for (int shift = 24; shift >= 0; shift -= 8)
                ids += static_cast<char>((member->GetId() >> shift) & 0xFF);
        EXPECT_EQ(ids, c.ids);
        const std::string bytes = root.GetFileBytes();
        EXPECT_EQ(static_cast<std::size_t>(root.GetSize()), bytes.size() - 8);
        CheckChunks(bytes, 0, bytes.size());
    }
}

TEST(FinScoreTest, RiffInfoTextsCountTheirZeroByteAndPad)
{
    finscore root(niff::FourCC("NIFF"));
    finlist* info = root.NewInfoList();
    auto* engineer = root.NewRiffInfo<chk_IENG>(info, niff::kEngineerText);
    EXPECT_EQ(engineer->GetSize(), 18);
    EXPECT_EQ(info->GetSize(), 4 + 8 + 18);
    auto* title = root.NewRiffInfo<chk_INAM>(info, "Air");
    EXPECT_EQ(title->GetSize(), 4);
    auto* composer = root.NewRiffInfo<chk_IART>(info, "JS");
    EXPECT_EQ(composer->GetSize(), 3);
    // The composer's own size of 3 leaves the pad out, but the enclosing list has to count it,
    // hence the extra 1.
    EXPECT_EQ(info->GetSize(), 4 + (8 + 18) + (8 + 4) + (8 + 3 + 1));
    std::string out;
    composer->Write(out);
    EXPECT_EQ(out, std::string("IART\0\0\0\x03JS\0\0", 12));
}

TEST(FinScoreTest, NotationChunksGoIntoTheLatestStaff)
{
    finscore root(niff::FourCC("NIFF"));
    EXPECT_EQ(root.NewChunk<chk_Clef>(), nullptr);
    EXPECT_TRUE(root.HasFailed());
    EXPECT_EQ(root.GetFailureMessage(), niff::kMsgNoStaff);

    finscore good(niff::FourCC("NIFF"));
    good.NewPage();
    good.NewSystem();
    finlist* first = good.NewStaff();
    finlist* second = good.NewStaff();
    EXPECT_EQ(good.GetCurrentStaff(), 1);
    auto* clef = good.NewChunk<chk_Clef>();
    EXPECT_EQ(clef->GetParent(), second);
    EXPECT_EQ(first->GetMembers().size(), 0u);
    // A staff of an earlier system, named by its indices.
    good.NewSystem();
    EXPECT_EQ(good.GetCurrentSystem(), 1);
    EXPECT_EQ(good.GetCurrentStaff(), -1);
    // Opening a system resets the current staff to -1, so the staves of the system before no
    // longer take chunks by default.
    EXPECT_EQ(good.NewChunk<chk_Clef>(), nullptr);
    EXPECT_TRUE(good.HasFailed());

    finscore indexed(niff::FourCC("NIFF"));
    indexed.NewPage();
    indexed.NewSystem();
    indexed.NewSystem();
    // Naming an earlier system also makes it the current one again: the index goes from 1 back to
    // 0.
    ASSERT_NE(indexed.NewStaff(0, 0), nullptr);
    EXPECT_EQ(indexed.GetCurrentSystem(), 0);
    // Indices that name nothing give a null pointer and mark the build as failed; the system count
    // below is still 2.
    EXPECT_EQ(indexed.NewStaff(5, 0), nullptr);
    EXPECT_EQ(indexed.NewSystem(3), nullptr);
    EXPECT_TRUE(indexed.HasFailed());
    EXPECT_EQ(indexed.GetSystemCount(0), 2);
}

TEST(FinScoreTest, SaveWritesTheTreeOrNothing)
{
    const auto folder = testsupport::FreshOutputFolder("FinScoreSave");
    finscore root(niff::FourCC("NIFF"));
    BuildSmallFile(root, false, "", "");
    const auto path = folder / "song.nif";
    std::string error;
    ASSERT_TRUE(root.Save(path.string(), &error)) << error;
    EXPECT_EQ(testsupport::FileText(path), root.GetFileBytes());

    // A build that failed writes no file, and its message names the file.
    root.NewTag<tag_GraceNote>(root.NewChunk<chk_Stem>())->SetRational(0, CRational(1, 100000));
    ASSERT_TRUE(root.HasFailed());
    EXPECT_TRUE(root.GetFileBytes().empty());
    const auto failed = folder / "failed.nif";
    EXPECT_FALSE(root.Save(failed.string(), &error));
    EXPECT_NE(error.find(failed.string()), std::string::npos) << error;
    EXPECT_NE(error.find("32767"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(failed));
}

TEST(FinScoreTest, FailedWriteNamesTheFileAndLeavesNoPartialFile)
{
    const auto folder = testsupport::FreshOutputFolder("FinScoreWriteFails");
    const auto blocker = folder / "blocker";
    // An ordinary file stands where a folder would be needed, so opening a file below it must
    // fail. The temporary stream closes at the end of the statement.
    std::ofstream(blocker) << "x";
    finscore root(niff::FourCC("FFIN"));
    BuildSmallFile(root, false, "", "");
    const auto path = blocker / "song.fin";
    std::string error;
    EXPECT_FALSE(root.Save(path.string(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}
