/*
 * Checks the names shown for MIDI programs and drum keys, which are chosen by a number and a name
 * set. Two of the sets are custom: they can be changed one name at a time, replaced from a file or
 * reset to defaults, and are shared by the whole process. Writing takes the names of any chosen
 * sets into an INI text, and reading puts such a text into the custom sets.
 */
#include "core/instruments/InstrumentNames.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QComboBox>

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"

#include "core/IniFile.h"
#include "tests/support/TestFolders.h"

namespace {

using dialogstest::FileText;
using dialogstest::WriteFileBytes;

// The custom names are global, so they are reset before each test and again afterwards to keep
// changes from leaking into other tests.
class InstrumentNames : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultCustomNames(); }
    void TearDown() override { SetDefaultCustomNames(); }
};

struct NameCase {
    int number;
    int set;
    const char* name;
};

TEST_F(InstrumentNames, NamesNumbersInEverySet)
{
    // Where a set has no name for a number, the result is the number counted from one between
    // dashes: 34 in drum set 7 gives " - 35 - ". The drum set names only keys 35 to 81, and
    // unknown sets such as 12 or -1 and numbers beyond 127 get the same fallback.
    const NameCase cases[] = {
        {0, 0, "Grand Piano"},       {40, 0, "Violin"},         {127, 0, "Gun Shot"},
        {87, 0, "Bass & Lead"},      {0, 1, "Acou Piano 1"},    {127, 1, "Jungle Tune"},
        {35, 7, "Acou Bass Drum"},   {81, 7, "Open Triangle"},  {34, 7, " - 35 - "},
        {82, 7, " - 83 - "},         {12, 10, " - 13 - "},      {12, 4, " - 13 - "},
        {60, 6, " - 61 - "},         {0, 12, " - 1 - "},        {0, -1, " - 1 - "},
        {128, 0, " - 129 - "},       {38, 9, "Acou Snare"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetInstrumentName(c.number, c.set), c.name) << "number " << c.number << " of set " << c.set;
}

TEST_F(InstrumentNames, GsAndXgSetsNameLikeTheirGeneralMidiSets)
{
    for (int n = 0; n < kNamedNumberCount; ++n) {
        EXPECT_EQ(GetInstrumentName(n, 2), GetInstrumentName(n, 0));
        EXPECT_EQ(GetInstrumentName(n, 3), GetInstrumentName(n, 0));
        EXPECT_EQ(GetInstrumentOrDrumName(n, 8), GetInstrumentOrDrumName(n, 7));
        EXPECT_EQ(GetInstrumentOrDrumName(n, 9), GetInstrumentOrDrumName(n, 7));
        // The fallback contains " - ", so not finding it proves that a real name exists.
        EXPECT_EQ(GetInstrumentName(n, 0).find(" - "), std::string::npos) << "every program has a name: " << n;
        EXPECT_EQ(GetInstrumentName(n, 1).find(" - "), std::string::npos) << "every program has a name: " << n;
    }
}

TEST_F(InstrumentNames, SetNamesComeFromTheStringTable)
{
    EXPECT_EQ(GetNameSetName(0), "General Midi");
    EXPECT_EQ(GetNameSetName(1), "MT32");
    EXPECT_EQ(GetNameSetName(7), "General Midi Drums");
    EXPECT_EQ(GetNameSetName(10), "Numeric");
    EXPECT_EQ(GetNameSetName(11), "Custom");
    EXPECT_EQ(GetNameSetName(12), "");
}

TEST_F(InstrumentNames, CustomSetsGiveTheirNamesEvenWhenEmpty)
{
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "Grand Piano");
    EXPECT_EQ(GetInstrumentOrDrumName(34, kCustomDrumSet), " - 35 - ") << "the defaults name keys outside 35-81 so";
    EXPECT_EQ(GetInstrumentOrDrumName(35, kCustomDrumSet), "Acou Bass Drum");

    SetCustomInstrumentName(3, "");
    SetCustomDrumName(40, "My Snare");
    // 128 is out of range: the call changes nothing, and the lookup below gives the numeric
    // fallback.
    SetCustomDrumName(128, "ignored");
    EXPECT_EQ(GetInstrumentName(3, kCustomInstrumentSet), "");
    EXPECT_EQ(GetInstrumentOrDrumName(40, kCustomDrumSet), "My Snare");
    EXPECT_EQ(GetInstrumentOrDrumName(128, kCustomDrumSet), " - 129 - ");
}

TEST_F(InstrumentNames, KeyNamesArePitches)
{
    // The octave is the key divided by 12 and the note is the remainder: 60 is 5 * 12 + 0, so C-5,
    // and 127 is 10 * 12 + 7, so G-10.
    EXPECT_EQ(MidiKeyName(60), "C-5");
    EXPECT_EQ(MidiKeyName(61), "C#-5");
    EXPECT_EQ(MidiKeyName(0), "C-0");
    EXPECT_EQ(MidiKeyName(127), "G-10");
    EXPECT_EQ(MidiKeyName(70), "A#-5");
}

TEST_F(InstrumentNames, FillInstrumentListPutsKey127FirstAndSelectsIt)
{
    QComboBox drums;
    FillInstrumentList(drums, true, kGeneralMidiDrumSet);
    ASSERT_EQ(drums.count(), 128);
    EXPECT_EQ(drums.currentIndex(), 0);
    EXPECT_EQ(drums.itemData(0).toInt(), 127);
    // Rows run from the highest key down, so key k is in row 127 - k; the item data holds the key
    // itself and spares callers the conversion.
    EXPECT_EQ(drums.itemText(127 - 35).toStdString(), "Acou Bass Drum");
    EXPECT_EQ(drums.itemData(127).toInt(), 0);

    QComboBox keys;
    // With false as the second argument the rows show pitches, although a drum set is passed.
    FillInstrumentList(keys, false, kGeneralMidiDrumSet);
    EXPECT_EQ(keys.itemText(127 - 60).toStdString(), "C-5");
}

TEST_F(InstrumentNames, CustomFileRoundTripsAllNamesWithoutOuterWhiteSpace)
{
    const auto path = testsupport::FreshOutputFolder("cif-roundtrip") / "mine.CIF";
    SetCustomInstrumentName(0, "  Spaced Piano \t");
    SetCustomInstrumentName(1, "Fl\xC3\xBBte");
    SetCustomInstrumentName(2, "");
    SetCustomDrumName(127, "Last Drum");
    std::string error;
    ASSERT_TRUE(WriteCustomInstrumentFile(kCustomInstrumentSet, kCustomDrumSet, path.string(), &error)) << error;

    const std::string text = FileText(path);
    EXPECT_NE(text.find("[InstrumentNames]\n0="), std::string::npos);
    EXPECT_NE(text.find("[DrumNames]\n"), std::string::npos);
    EXPECT_NE(text.find("\n127=Last Drum\n"), std::string::npos);

    std::array<std::string, 128> instruments, drums;
    for (int n = 0; n < 128; ++n) {
        // The file loses outer blanks, so the expected names are trimmed before they are compared.
        instruments[n] = QString::fromStdString(GetInstrumentName(n, kCustomInstrumentSet)).trimmed().toStdString();
        drums[n] = QString::fromStdString(GetInstrumentOrDrumName(n, kCustomDrumSet)).trimmed().toStdString();
        // Overwrites every name once its expected value is saved, so the later comparison can only
        // succeed with names that came from the file.
        SetCustomInstrumentName(n, "changed");
        SetCustomDrumName(n, "changed");
    }
    ASSERT_TRUE(ReadCustomInstrumentFile(path.string()));
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "Spaced Piano");
    EXPECT_EQ(GetInstrumentOrDrumName(0, kCustomDrumSet), "- 1 -") << "the blanks around the number are lost";
    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(GetInstrumentName(n, kCustomInstrumentSet), instruments[n]) << n;
        EXPECT_EQ(GetInstrumentOrDrumName(n, kCustomDrumSet), drums[n]) << n;
    }
}

TEST_F(InstrumentNames, WritingFromOtherSetsStoresTheirNames)
{
    const auto path = testsupport::FreshOutputFolder("cif-sets") / "gm.CIF";
    // The sets written need not be the custom ones: here MT32 supplies the instruments and the
    // numeric set the drums.
    ASSERT_TRUE(WriteCustomInstrumentFile(1, 10, path.string()));
    CIniFile file;
    file.Parse(FileText(path));
    EXPECT_EQ(file.Get("InstrumentNames", "0"), "Acou Piano 1");
    EXPECT_EQ(file.Get("DrumNames", "35"), "- 36 -") << "the value of a key has no outer blanks";
}

TEST_F(InstrumentNames, AMissingKeyReadsEmptyAndAMissingFileChangesNothing)
{
    const auto folder = testsupport::FreshOutputFolder("cif-missing");
    std::ofstream(folder / "short.CIF") << "[InstrumentNames]\n5=  Five  \n[DrumNames]\n36=Kick\n";
    EXPECT_FALSE(ReadCustomInstrumentFile((folder / "absent.CIF").string()));
    // A failed read leaves the names as they were, here the defaults from SetUp.
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "Grand Piano");

    // A successful read replaces both custom sets completely: keys the file lacks become empty
    // instead of keeping their former names.
    ASSERT_TRUE(ReadCustomInstrumentFile((folder / "short.CIF").string()));
    EXPECT_EQ(GetInstrumentName(5, kCustomInstrumentSet), "Five");
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "");
    EXPECT_EQ(GetInstrumentOrDrumName(36, kCustomDrumSet), "Kick");
    EXPECT_EQ(GetInstrumentOrDrumName(35, kCustomDrumSet), "");
}

TEST_F(InstrumentNames, AReadOnlyFileIsReadAndLeftUntouched)
{
    const auto folder = testsupport::FreshOutputFolder("cif-readonly");
    const auto path = folder / "locked.CIF";
    std::ofstream(path) << "[InstrumentNames]\n0=Locked Piano\n";
    // Takes away write permission, so reading must not depend on opening the file for writing.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto before = std::filesystem::last_write_time(path);

    EXPECT_TRUE(ReadCustomInstrumentFile(path.string()));
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "Locked Piano");
    // The time would reveal a rewrite even if the same bytes were written.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(FileText(path), "[InstrumentNames]\n0=Locked Piano\n");
    // Gives the owner full rights back, so no locked file is left behind.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST_F(InstrumentNames, AFailedWriteNamesTheFileAndKeepsThePreviousOne)
{
    const auto folder = testsupport::FreshOutputFolder("cif-fail");
    std::ofstream(folder / "plain-file") << "x";
    // A plain file stands where a folder is needed, so the write can't succeed whatever rights the
    // user has.
    const auto path = folder / "plain-file" / "names.CIF";
    std::string error;
    EXPECT_FALSE(WriteCustomInstrumentFile(kCustomInstrumentSet, kCustomDrumSet, path.string(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(FileText(folder / "plain-file"), "x");
}

TEST_F(InstrumentNames, StartUpFallsBackToTheDefaultNames)
{
    const auto folder = testsupport::FreshOutputFolder("cif-startup");
    std::ofstream(folder / "last.CIF") << "[InstrumentNames]\n0=From File\n";
    SetCustomInstrumentName(0, "something else");
    LoadCustomInstrumentNames((folder / "last.CIF").string());
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "From File");

    // The names now come from last.CIF, so seeing "Grand Piano" proves that the defaults are
    // actively restored. ReadCustomInstrumentFile differs here: when it fails, it keeps the
    // current names.
    LoadCustomInstrumentNames((folder / "gone.CIF").string());
    EXPECT_EQ(GetInstrumentName(0, kCustomInstrumentSet), "Grand Piano");
    LoadCustomInstrumentNames("");
    EXPECT_EQ(GetInstrumentOrDrumName(81, kCustomDrumSet), "Open Triangle");
}

}  // namespace
