/*
 * Tests the instrument template table in memory, in the text form used for defaults files and in
 * the binary record of a score file, and then reads an instrument map from a record of its own.
 * SampleTable builds the five-entry table that many tests start from, and ExpectSameTemplates
 * judges whether a table came through a round trip or a rejected read unchanged. That helper
 * leaves out ids, percussion flags and the drum name set, so tests that care about those check
 * them separately. Tests that write the user's defaults file share a fixture that holds a scoped
 * user data folder.
 */
#include "core/instruments/InstrumentTemplateTable.h"

#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"

#include "core/DataFiles.h"
#include "core/EnfStream.h"
#include "tests/support/TestFolders.h"

namespace {

using dialogstest::FileText;
using dialogstest::WriteFileBytes;

namespace fs = std::filesystem;

std::string Field(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

struct EntryValues {
    const char* name;
    const char* abbreviation;
    int program;
    int transposition;
    int colour;
    bool drum;
};

// Tests refer to these rows by index, so their order matters. Row 1 holds a character that gets
// lost, row 2 fills both text fields to the last usable character (25 and 11), row 3 has accented
// letters that do exist in Windows-1252, and row 4 is the only drum.
const EntryValues kEntries[] = {
    {"Flute", "Flt", 73, 0, 0x0000FF, false},
    {"Clarinet in B\xE2\x99\xAD", "Cl.", 71, -2, 0x123456, false},  // a character outside Windows-1252 becomes "?"
    {"Exactly twenty-five chars", "Eleven char", 40, 12, 0, false},
    {"Fl\xC3\xBBte \xC3\xA0 bec", "Fl.", 74, 0, -1, false},
    {"Drum Kit", "Dr.", 38, 0, 0x00FF00, true},
};

CInstrumentTemplateTable SampleTable()
{
    auto table = CInstrumentTemplateTable::Empty();
    table.SetInstrumentNameSet(1);
    table.SetDrumNameSet(9);
    for (const auto& e : kEntries) {
        const int n = table.Add();
        table.SetName(n, e.name);
        table.SetAbbreviation(n, e.abbreviation);
        table.GetEntry(n).program = static_cast<std::int16_t>(e.program);
        table.GetEntry(n).transposition = static_cast<std::int16_t>(e.transposition);
        table.GetEntry(n).colour = e.colour;
        table.GetEntry(n).percussion = e.drum ? 1 : 0;
    }
    return table;
}

// The counts must agree first, because the loop reads both tables up to the count of a. A failed
// assertion leaves only this helper; the calling test goes on.
void ExpectSameTemplates(const CInstrumentTemplateTable& a, const CInstrumentTemplateTable& b)
{
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        EXPECT_EQ(a.GetName(i), b.GetName(i)) << i;
        EXPECT_EQ(a.GetAbbreviation(i), b.GetAbbreviation(i)) << i;
        EXPECT_EQ(a.GetEntry(i).program, b.GetEntry(i).program) << i;
        EXPECT_EQ(a.GetEntry(i).transposition, b.GetEntry(i).transposition) << i;
        EXPECT_EQ(a.GetEntry(i).colour, b.GetEntry(i).colour) << i;
    }
    EXPECT_EQ(a.GetInstrumentNameSet(), b.GetInstrumentNameSet());
}

// Bytes of an ENF file of the given version around a record that `write` produces.
fs::path EnfFileOfVersion(const std::string& name, std::uint16_t version,
                          const std::function<void(CEnfWriter&)>& write)
{
    const auto path = testsupport::FreshOutputFolder("templates-enf-" + name) / "score.enf";
    CEnfWriter writer(path.string());
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(version);
    write(writer);
    EXPECT_TRUE(writer.WriteFile());
    return path;
}

// ---------------------------------------------------------------------------------------------------------------
// Entries and lookups

TEST(InstrumentTemplateTable, AddInitialisesPianoEntriesUntil256)
{
    auto table = CInstrumentTemplateTable::Empty();
    EXPECT_EQ(table.GetCount(), 0);
    for (int i = 0; i < CInstrumentTemplateTable::kCapacity; ++i)
        ASSERT_EQ(table.Add(), i);
    EXPECT_EQ(table.Add(), -1);
    EXPECT_EQ(table.GetCount(), 256);
    EXPECT_EQ(table.GetName(255), "Piano");
    EXPECT_EQ(table.GetAbbreviation(255), "Piano");
    EXPECT_EQ(table.GetEntry(255).id, 255);
    EXPECT_THROW(table.GetEntry(256), std::out_of_range);

    // InitEntry puts back the Piano name, program and percussion flag but not the colour, so code
    // that reuses an entry has to set the colour itself.
    table.GetEntry(3).colour = 77;
    table.GetEntry(3).program = 9;
    table.GetEntry(3).percussion = 1;
    table.SetName(3, "Organ");
    table.InitEntry(3);
    EXPECT_EQ(table.GetName(3), "Piano");
    EXPECT_EQ(table.GetEntry(3).program, 0);
    EXPECT_EQ(table.GetEntry(3).percussion, 0);
    EXPECT_EQ(table.GetEntry(3).colour, 77) << "the colour stays";
}

TEST(InstrumentTemplateTable, NamesAreCutToTheirFields)
{
    auto table = CInstrumentTemplateTable::Empty();
    table.Add();
    table.SetName(0, "A name that is much longer than twenty-five characters");
    table.SetAbbreviation(0, "Abbreviation too long");
    EXPECT_EQ(table.GetName(0), "A name that is much longe");
    EXPECT_EQ(table.GetAbbreviation(0), "Abbreviatio");
}

TEST(InstrumentTemplateTable, LookupsByProgramAndName)
{
    const auto table = SampleTable();
    EXPECT_EQ(table.FindByProgram(71), 1);
    EXPECT_EQ(table.FindByProgram(0), -1);
    EXPECT_EQ(table.FindByProgramAndName(73, "Flute"), 0);
    EXPECT_EQ(table.FindByProgramAndName(73, "flute"), -1) << "names compare exactly";
    EXPECT_EQ(table.FindByProgramAndName(74, "Fl\xC3\xBBte \xC3\xA0 bec"), 3);
    // Both calls take an entry's index and look up its program number in one of the table's name
    // sets: instrument set 1 for entry 0, drum set 9 for entry 4, whose program serves as the drum
    // key.
    EXPECT_EQ(table.GetProgramName(0), "Flute 2") << "program 73 in the MT-32 set";
    EXPECT_EQ(table.GetDrumName(4), "Acou Snare") << "key 38 in the XG drum set";
}

TEST(InstrumentTemplateTable, FindIgnoresIdsAndAddFromAppendsOnlyNewEntries)
{
    const auto source = SampleTable();
    auto target = SampleTable();
    target.GetEntry(2).id = 999;
    EXPECT_EQ(target.Find(source, 2), 2) << "ids are not compared";
    EXPECT_EQ(target.AddFrom(source, 2), 2);
    EXPECT_EQ(target.GetCount(), 5);

    // With the flag cleared, source entry 4 has no match left and AddFrom appends it at index 5.
    // The copy takes its new position as id instead of keeping 4.
    target.GetEntry(4).percussion = 0;
    EXPECT_EQ(target.Find(source, 4), -1) << "the percussion flag is compared";
    EXPECT_EQ(target.AddFrom(source, 4), 5);
    EXPECT_EQ(target.GetEntry(5).id, 5);
    EXPECT_EQ(target.GetEntry(5).percussion, 1);

    auto full = CInstrumentTemplateTable::Empty();
    while (full.Add() >= 0) {
    }
    EXPECT_EQ(full.AddFrom(source, 0), -1);
    // Turns entry 17 into an equal of the sample's Flute. Transposition and percussion are not
    // set, since Add already left them at 0. A match must win over the lack of space.
    full.SetName(17, "Flute");
    full.SetAbbreviation(17, "Flt");
    full.GetEntry(17).program = 73;
    full.GetEntry(17).colour = 0xFF;
    EXPECT_EQ(full.AddFrom(source, 0), 17) << "a full table still finds equal entries";
}

TEST(InstrumentTemplateTable, MergeMapsEveryEntry)
{
    const auto source = SampleTable();
    auto target = CInstrumentTemplateTable::Empty();
    // Puts source entry 3 at index 0 beforehand. Merge must reuse it and append the other four in
    // order; map[i] is the target index of source entry i, hence 1, 2, 3, 0, 4.
    target.AddFrom(source, 3);
    std::vector<int> map;
    target.Merge(source, map);
    EXPECT_EQ(map, (std::vector<int>{1, 2, 3, 0, 4}));
    EXPECT_EQ(target.GetCount(), 5);

    auto full = CInstrumentTemplateTable::Empty();
    // Leaves one free slot, which source entry 0 takes at index 255. Entries that no longer fit
    // map to -1. The vector still holds the first result, so Merge must replace its contents
    // rather than append.
    for (int i = 0; i < 255; ++i)
        full.Add();
    full.Merge(source, map);
    EXPECT_EQ(map, (std::vector<int>{255, -1, -1, -1, -1}));
}

// ---------------------------------------------------------------------------------------------------------------
// Text files

TEST(InstrumentTemplateTable, WritesTheDefaultsFileFormat)
{
    const auto table = SampleTable();
    const std::string text = table.ToText();
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "5, 1, 9,\r\n");
    // Text fields are written at full width: a backslash and a zero show the terminator and dots
    // fill the rest. "Flute" gives 5 letters, one terminator and 20 dots, 26 in all. The colour
    // 0x0000FF appears as decimal 255.
    EXPECT_NE(text.find("\r\n          0, \"Flute\\0....................\", \"Flt\\0........\",  73,   0, 0, 255, "
                        "\"\\000\", \"\\000\", 0,\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Exactly twenty-five chars\\0\", \"Eleven char\\0\",  40,  12, 0,   0,"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Fl\xFBte \xE0 bec\\0"), std::string::npos) << "the file holds Windows-1252";
    EXPECT_NE(text.find("0,  -1, \"\\000\""), std::string::npos);
}

TEST(InstrumentTemplateTable, TextFileRoundTripsAllButIdsAndPercussion)
{
    const auto path = testsupport::FreshOutputFolder("templates-text") / "instemp.def";
    const auto table = SampleTable();
    std::string error;
    ASSERT_TRUE(table.WriteTextFile(path.string(), &error)) << error;

    auto read = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(read.ReadTextFile(path.string()));
    // The clarinet's name compares equal because the original table already returns "?" for the
    // flat sign; writing and reading lose nothing further.
    ExpectSameTemplates(read, table);
    EXPECT_EQ(read.GetDrumNameSet(), 9);
    EXPECT_EQ(read.GetName(1), "Clarinet in B?");
    EXPECT_EQ(read.GetEntry(4).percussion, 0) << "the text file does not carry the percussion flag";
    EXPECT_EQ(read.GetEntry(4).id, 4);
}

TEST(InstrumentTemplateTable, NamesWithCommasQuotesAndBackslashesRoundTrip)
{
    auto table = CInstrumentTemplateTable::Empty();
    table.Add();
    // These characters also structure a text line, so the reader cannot simply split at them. The
    // name of 25 backslashes below fills its field right up to the terminator, which is itself
    // written with a backslash.
    table.SetName(0, "Solo, \"tutti\" \\ B");
    table.SetAbbreviation(0, "a,b\\c");
    table.GetEntry(0).program = 12;
    table.Add();
    table.SetName(1, std::string(25, '\\'));
    table.SetAbbreviation(1, "\"");
    auto read = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(read.FromText(table.ToText()));
    ExpectSameTemplates(read, table);
}

TEST(InstrumentTemplateTable, ReadingOverATableKeepsIdsAndPercussionAndCutsTheCount)
{
    auto table = SampleTable();
    for (int i = 0; i < 3; ++i)
        table.Add();
    // An id that differs from row number 0 in the text shows that the row number is not taken over
    // as the id.
    table.GetEntry(0).id = 42;
    const std::string text = "2, 0, 7,\n"
                             "   0, \"Oboe\\0.....................\", \"Ob.\\0........\",  68,   0, 0,   0,\n"
                             "   1, \"Bells\\0....................\", \"Bl.\\0........\",   9,   0, 0,   0,\n";
    ASSERT_TRUE(table.FromText(text));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetName(0), "Oboe");
    EXPECT_EQ(table.GetEntry(0).id, 42);
    EXPECT_EQ(table.GetEntry(1).program, 9);
    EXPECT_EQ(table.GetInstrumentNameSet(), 0);
}

TEST(InstrumentTemplateTable, ANameWithoutBackslashInItsWindowReadsEmpty)
{
    auto table = CInstrumentTemplateTable::Empty();
    // No backslash marks the end of this name, so it reads as empty, yet the row is accepted and
    // the values after it are still read. The last number needs no comma behind it.
    const std::string text = "1, 0, 7,\n"
                             "   0, \"A name that runs on and on without end\", \"Ab\\0\",  5, -3, 0, 99\n";
    ASSERT_TRUE(table.FromText(text));
    EXPECT_EQ(table.GetName(0), "");
    EXPECT_EQ(table.GetAbbreviation(0), "Ab");
    EXPECT_EQ(table.GetEntry(0).program, 5);
    EXPECT_EQ(table.GetEntry(0).transposition, -3);
    EXPECT_EQ(table.GetEntry(0).colour, 99);
}

TEST(InstrumentTemplateTable, ADamagedDefaultsFileChangesNothing)
{
    // A valid row numbered 0. The header cases append it, so that only the header value can cause
    // the rejection.
    const std::string good = "   0, \"Oboe\\0\", \"Ob.\\0\",  68,   0, 0,   0,\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"count 0", "0, 0, 7,\n"},
        {"negative count", "-1, 0, 7,\n" + good},
        {"count above 256", "257, 0, 7,\n" + good},
        {"instrument name set 6", "1, 6, 7,\n" + good},
        {"drum name set 12", "1, 0, 12,\n" + good},
        {"drum name set 5", "1, 0, 5,\n" + good},
        {"entries numbered wrongly", "1, 0, 7,\n   1, \"Oboe\\0\", \"Ob.\\0\",  68,   0, 0,   0,\n"},
        {"fewer lines than the count", "2, 0, 7,\n" + good},
        {"program 128", "1, 0, 7,\n   0, \"Oboe\\0\", \"Ob.\\0\",  128,   0, 0,   0,\n"},
        {"negative program", "1, 0, 7,\n   0, \"Oboe\\0\", \"Ob.\\0\",  -1,   0, 0,   0,\n"},
        {"transposition beyond 16 bits", "1, 0, 7,\n   0, \"Oboe\\0\", \"Ob.\\0\",  1,   40000, 0,   0,\n"},
        {"no quotes", "1, 0, 7,\n   0, Oboe, Ob., 68, 0, 0, 0,\n"},
    };
    // Each case starts from a new filled table, so a partly applied text would show up as a
    // difference from the sample.
    for (const auto& c : cases) {
        auto table = SampleTable();
        EXPECT_FALSE(table.FromText(c.text)) << c.what;
        ExpectSameTemplates(table, SampleTable());
        EXPECT_EQ(table.GetDrumNameSet(), 9) << c.what;
    }
    auto table = SampleTable();
    EXPECT_FALSE(table.ReadTextFile((testsupport::FreshOutputFolder("templates-none") / "absent.def").string()));
    ExpectSameTemplates(table, SampleTable());
}

TEST(InstrumentTemplateTable, ALongLineIsCutButReadingGoesOn)
{
    // The 5000 extra characters follow the last value of row 0, so cutting them loses nothing. The
    // reader must still skip to the real line end, or the remainder would be taken for row 1.
    auto table = CInstrumentTemplateTable::Empty();
    const std::string text =
        "2, 0, 7,\n   0, \"Oboe\\0.....................\", \"Ob.\\0........\",  68,   0, 0,   0, " +
        std::string(5000, 'x') + "\n   1, \"Horn\\0.....................\", \"Hn.\\0........\",  60,   0, 0,   0,\n";
    ASSERT_TRUE(table.FromText(text));
    EXPECT_EQ(table.GetName(1), "Horn");
}

class InstrumentTemplateDefaults : public ::testing::Test {
protected:
    dialogstest::ScopedUserDataFolder m_userData;
};

TEST_F(InstrumentTemplateDefaults, ANewTableTakesTheUserFileElseTheFactoryFile)
{
    // The default constructor loads a defaults file, unlike Empty. No user file may exist yet, or
    // this table would not match the factory file that is read below.
    const CInstrumentTemplateTable factory;
    ASSERT_GT(factory.GetCount(), 10) << "the factory file of the program folder";
    EXPECT_EQ(factory.GetName(0), "Piano");
    auto fromFactory = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(fromFactory.ReadTextFile(datafiles::ProgramFolderPath("instemp.dat")));
    ExpectSameTemplates(factory, fromFactory);

    std::string error;
    ASSERT_TRUE(SampleTable().WriteUserFile(&error)) << error;
    EXPECT_EQ(fs::path(CInstrumentTemplateTable::UserFileWritePath()).parent_path(),
              fs::path(datafiles::UserFolderPath("")).parent_path());
    const CInstrumentTemplateTable user;
    ExpectSameTemplates(user, SampleTable());
}

TEST_F(InstrumentTemplateDefaults, ADamagedUserFileFallsBackAndIsNotRewritten)
{
    const auto path = CInstrumentTemplateTable::UserFileWritePath();
    fs::create_directories(fs::path(path).parent_path());
    // Three rows are announced but the first is numbered 5 instead of 0, so the text is refused
    // and the constructor goes on to the factory file, leaving this one as it is.
    WriteFileBytes(path, "3, 0, 7,\n   5, broken\n");
    const CInstrumentTemplateTable table;
    EXPECT_EQ(table.GetName(0), "Piano");
    EXPECT_GT(table.GetCount(), 10);
    EXPECT_EQ(FileText(path), "3, 0, 7,\n   5, broken\n");
}

// ---------------------------------------------------------------------------------------------------------------
// The score-file record

TEST(InstrumentTemplateTable, EnfRecordRoundTripsWithTheDrumBit)
{
    auto table = SampleTable();
    table.GetEntry(2).id = 0x1234;
    CEnfWriter writer;
    ASSERT_TRUE(table.Write(writer));
    // Count and name set take 4 bytes. An entry takes 52: id 2, name 2 + 26, abbreviation 2 + 12,
    // program 2, transposition 2, colour 4. Five entries make 264 bytes in all.
    EXPECT_EQ(writer.GetLength(), 4u + 5u * (2 + 28 + 14 + 2 + 2 + 4));
    // Numbers are stored high byte first, so offset 212 is the upper byte of entry 4's id, which
    // is written as 0x8004.
    EXPECT_EQ(writer.GetBuffer()[4 + 4 * 52], 0x80) << "bit 15 of the id marks the drum template";

    CEnfReader reader(writer, nullptr);
    auto read = CInstrumentTemplateTable::Empty();
    read.SetDrumNameSet(11);
    ASSERT_TRUE(read.Read(reader));
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_TRUE(reader.AtEnd());
    ExpectSameTemplates(read, table);
    EXPECT_EQ(read.GetEntry(4).percussion, 1);
    EXPECT_EQ(read.GetEntry(4).id, 4);
    EXPECT_EQ(read.GetEntry(3).percussion, 0);
    EXPECT_EQ(read.GetEntry(2).id, 0x1234);
    EXPECT_EQ(read.GetDrumNameSet(), 11) << "the drum name set is not stored in the score";
}

TEST(InstrumentTemplateTable, Version275CarriesReservedBytesAfterEachProgram)
{
    for (const std::uint16_t version : {std::uint16_t(275), std::uint16_t(276)}) {
        const auto path = EnfFileOfVersion(std::to_string(version), version, [&](CEnfWriter& w) {
            w.WriteU16(1);
            w.WriteU16(0);
            w.WriteU16(0x8003);
            const std::string name = Field("Congas", 26), abbreviation = Field("Cga", 12);
            w.WriteBytesPrefixed(name.data(), name.size());
            w.WriteBytesPrefixed(abbreviation.data(), abbreviation.size());
            w.WriteU16(63);
            // A reader that did not skip these four bytes would take 0xDEAD for the transposition
            // and 0xBEEFFFFE for the colour, and would not reach the end.
            if (version == 275)
                w.WriteU32(0xDEADBEEF);
            w.WriteU16(0xFFFE);
            w.WriteU32(0x00ABCDEF);
        });
        CEnfReader reader(path.string(), nullptr);
        // The file header has to be read before the record, because its version decides whether
        // Read expects the extra four bytes.
        ASSERT_TRUE(reader.ReadFile());
        ASSERT_TRUE(reader.ReadFileHeader());
        auto table = CInstrumentTemplateTable::Empty();
        ASSERT_TRUE(table.Read(reader)) << version;
        EXPECT_TRUE(reader.AtEnd()) << version;
        EXPECT_EQ(table.GetName(0), "Congas");
        EXPECT_EQ(table.GetEntry(0).program, 63);
        EXPECT_EQ(table.GetEntry(0).transposition, -2);
        EXPECT_EQ(table.GetEntry(0).colour, 0x00ABCDEF);
        EXPECT_EQ(table.GetEntry(0).id, 3);
        EXPECT_EQ(table.GetEntry(0).percussion, 1);
    }
}

TEST(InstrumentTemplateTable, EnfFieldsWithoutTerminatorAreCutToTheirFields)
{
    CEnfWriter writer;
    writer.WriteU16(1);
    writer.WriteU16(0);
    writer.WriteU16(0);
    // The length prefix says 40, more than the field holds. Read must keep 25 characters and still
    // pass all 40 bytes, or the abbreviation would start in the wrong place. The 12 letters below
    // lose their last one to the terminator.
    const std::string name(40, 'N');
    writer.WriteBytesPrefixed(name.data(), name.size());
    writer.WriteBytesPrefixed("ABCDEFGHIJKL", 12);
    writer.WriteU16(1);
    writer.WriteU16(0);
    writer.WriteU32(0);
    CEnfReader reader(writer, nullptr);
    auto table = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(table.Read(reader));
    EXPECT_EQ(table.GetName(0), std::string(25, 'N'));
    EXPECT_EQ(table.GetAbbreviation(0), "ABCDEFGHIJK");
    EXPECT_TRUE(reader.AtEnd());
}

TEST(InstrumentTemplateTable, ADamagedEnfRecordFailsAndChangesNothing)
{
    const auto wholeRecord = [] {
        auto writer = std::make_unique<CEnfWriter>();
        SampleTable().Write(*writer);
        return std::vector<std::uint8_t>(writer->GetBuffer(), writer->GetBuffer() + writer->GetLength());
    }();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The offsets follow the record layout, high bytes first. Bytes 0 and 1 are the count (0x0101
    // is 257, 0xFF05 is negative), byte 3 is the low byte of the name set and byte 49 that of the
    // first program. The shortened record breaks off inside the last colour, so four whole entries
    // come before the failure.
    const Case cases[] = {
        {"cut short", [](auto& b) { b.resize(b.size() - 3); }},
        {"count 257", [](auto& b) { b[0] = 0x01; b[1] = 0x01; }},
        {"negative count", [](auto& b) { b[0] = 0xFF; }},
        {"name set 9", [](auto& b) { b[3] = 9; }},
        {"program 200", [](auto& b) { b[4 + 2 + 28 + 14 + 1] = 200; }},
    };
    for (const auto& c : cases) {
        auto bytes = wholeRecord;
        c.damage(bytes);
        CEnfWriter copy;
        // The two-byte length written in front is taken off again by ReadU16. The limit then ends
        // the readable range right behind the record, so the shortened one runs out of bytes.
        copy.WriteBytesPrefixed(bytes.data(), bytes.size());
        CEnfReader reader(copy, nullptr);
        reader.ReadU16();
        reader.SetLimit(reader.GetCursor() + bytes.size());
        auto table = SampleTable();
        EXPECT_FALSE(table.Read(reader)) << c.what;
        ExpectSameTemplates(table, SampleTable());
    }
}

TEST(InstrumentMap, ReadsUpTo21PairsAndSkipsTheRest)
{
    CEnfWriter writer;
    // The map keeps 21 pairs, but Read must consume all 25, or the marker 0x7777 would not come
    // next. The second values are written as unsigned 16-bit numbers and must come back signed:
    // 0xFFEC is -20.
    writer.WriteU16(25);
    for (int k = 0; k < 25; ++k) {
        writer.WriteU16(static_cast<std::uint16_t>(k));
        writer.WriteU16(static_cast<std::uint16_t>(-k));
    }
    writer.WriteU16(0x7777);
    CEnfReader reader(writer, nullptr);
    CInstrumentMap map;
    ASSERT_TRUE(map.Read(reader));
    EXPECT_EQ(map.GetCount(), 21);
    EXPECT_EQ(map.GetFirst(20), 20);
    EXPECT_EQ(map.GetSecond(20), -20);
    EXPECT_EQ(reader.ReadU16(), 0x7777) << "the surplus pairs were read past";

    // A count of 0xFFFF is -1 and is refused. The second table announces three pairs, which need
    // twelve bytes, but only four follow. The pairs from the first read survive both failures.
    CEnfWriter bad;
    bad.WriteU16(0xFFFF);
    CEnfReader badReader(bad, nullptr);
    EXPECT_FALSE(map.Read(badReader));
    CEnfWriter shortTable;
    shortTable.WriteU16(3);
    shortTable.WriteU32(1);
    CEnfReader shortReader(shortTable, nullptr);
    EXPECT_FALSE(map.Read(shortReader));
    EXPECT_EQ(map.GetCount(), 21) << "a damaged table changes nothing";
}

}  // namespace
