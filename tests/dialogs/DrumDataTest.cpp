/*
 * Checks drum patterns from the single event up to the file on disk. Events store a measure, a
 * beat and thousandths of a beat, and are converted to ticks and back from the measure's ticks and
 * its beat count. A pattern collects events, grows its length and beats to fit them, and hands
 * them out through a cursor: Seek picks the pattern measure that belongs to a measure of the
 * track, then Next runs until null. The file tests save and load by pattern name, so a plain name
 * has to be set first. They run on a user folder of their own, which is searched before the
 * program's patterns.
 */
#include "core/drums/DrumData.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/dialogs/FileHelpers.h"

#include "core/DataFiles.h"

namespace {

using dialogstest::FileText;
using dialogstest::WriteFileBytes;

namespace fs = std::filesystem;

// Takes plain ints and narrows them to the field widths, so tests can write boundary values such
// as 0xFFFF without casts. Measure and beat count from 0.
CDrumPatternEvent Event(int measure, int beat, int offset, int key, int duration = 250, int velocity = 100)
{
    CDrumPatternEvent event;
    event.measure = static_cast<std::uint16_t>(measure);
    event.beat = static_cast<std::uint8_t>(beat);
    event.offset = static_cast<std::uint16_t>(offset);
    event.key = static_cast<std::uint8_t>(key);
    event.duration = static_cast<std::uint16_t>(duration);
    event.velocity = static_cast<std::uint8_t>(velocity);
    return event;
}

// Pattern files of the tests live in the user's data folder, which every test empties.
class DrumPatternFiles : public ::testing::Test {
protected:
    dialogstest::ScopedUserDataFolder m_userData;

    // Builds the path from the user folder that the fixture has redirected, so a file written here
    // is the one that CDrumData finds under the same name.
    static fs::path UserPattern(const std::string& name) { return datafiles::UserFolderPath("Style/" + name + ".pvd"); }
};

// ---------------------------------------------------------------------------------------------------------------
// Timing

TEST(DrumPatternEvent, TicksFromThousandthsOfABeat)
{
    // 1920 ticks over 4 beats make 480 per beat. Beat 2 gives 960 and 500 thousandths give 240,
    // together 1200.
    const auto event = Event(0, 2, 500, 38, 1);
    EXPECT_EQ(event.TimeToTicks(1920, 4), 1200) << "tpb 480: beat 2 and a half";
    EXPECT_EQ(event.DurationToTicks(1920, 4), 1) << "480 x 1 / 1000 is 0, raised to 1";
    // Both divisions truncate: 1441 / 3 is 480, and 333 x 480 / 1000 is 159.84, which becomes 159.
    // Beat 1 adds its 480.
    EXPECT_EQ(Event(0, 1, 333, 38, 999).TimeToTicks(1441, 3), 480 + 159) << "tpb 480 after truncation";
    EXPECT_EQ(Event(0, 0, 0, 38, 500).DurationToTicks(1920, 4), 240);
    EXPECT_EQ(event.TimeToTicks(1920, 0), 0) << "no beats: no ticks, no division by zero";
    // A measure without ticks still yields a duration of 1, so a note's end cannot fall on its
    // start.
    EXPECT_EQ(event.DurationToTicks(0, 4), 1);
}

TEST(DrumPatternEvent, SetFromTicksInvertsTheTiming)
{
    CDrumPatternEvent event;
    // 1200 / 480 is beat 2 with 240 ticks left, and 240 x 1000 / 480 is offset 500. The duration
    // of 120 ticks is 250 thousandths in the same way.
    ASSERT_TRUE(event.SetFromTicks(1200, 120, 1920, 4));
    EXPECT_EQ(event.beat, 2);
    EXPECT_EQ(event.offset, 500);
    EXPECT_EQ(event.duration, 250);
    EXPECT_EQ(event.TimeToTicks(1920, 4), 1200);
    EXPECT_EQ(event.DurationToTicks(1920, 4), 120);

    // A duration of 100 beats would be 100000 thousandths, more than the 16-bit field can hold, so
    // it is clamped and the call still succeeds.
    ASSERT_TRUE(event.SetFromTicks(100, 480 * 100, 1920, 4));
    EXPECT_EQ(event.duration, 0xFFFF) << "held at the field's largest value";
    // The copy shows that a refused conversion leaves the event as it was. 3 ticks over 4 beats
    // truncate to 0 per beat, which offers nothing to divide by.
    const CDrumPatternEvent before = event;
    EXPECT_FALSE(event.SetFromTicks(10, 10, 3, 4)) << "less than a tick per beat";
    EXPECT_EQ(event, before);
}

TEST(DrumPatternEvent, TheTwentyFourStyleNames)
{
    const char* names[] = {"Rock", "Pop", "Rock & Roll", "Rhytm & Blues", "Blues", "Dance", "Disco", "Triad Jazz",
                           "Contemp Jazz", "Latin", "Caribbean", "Country & Western", "World Music",
                           "Ballroom Standard", "Ballroom Latin", "Classic", "Swing", "Easy Jazz", "Rap", "House",
                           "Trance", "AfroCuban", "New Country", "Waltz"};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(DrumStyleName(i), names[i]);
        EXPECT_LE(DrumStyleName(i).size(), 31u);
    }
    // Indexes outside 0 to 23 get the same fallback at both ends, negative ones included.
    EXPECT_EQ(DrumStyleName(24), "Unknown");
    EXPECT_EQ(DrumStyleName(255), "Unknown");
    EXPECT_EQ(DrumStyleName(-1), "Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// Events and the cursor

TEST(DrumData, AddEventRaisesLengthAndBeatsButNeverLowersThem)
{
    CDrumData data;
    // An empty pattern already has one measure and one beat, so code that divides by them does not
    // meet zero.
    EXPECT_EQ(data.GetLength(), 1);
    EXPECT_EQ(data.GetBeats(), 1);
    // Positions count from 0 and sizes from 1: measure 2 needs a length of 3, and beat 5 needs 6
    // beats.
    EXPECT_TRUE(data.AddEvent(Event(2, 5, 0, 36)));
    EXPECT_EQ(data.GetLength(), 3);
    EXPECT_EQ(data.GetBeats(), 6);
    EXPECT_TRUE(data.AddEvent(Event(0, 0, 0, 36)));
    EXPECT_EQ(data.GetLength(), 3);
    data.EnsureLength(8);
    EXPECT_EQ(data.GetLength(), 8);
    data.EnsureLength(2);
    EXPECT_EQ(data.GetLength(), 8);
    // The refused event is not stored either, which is why two events remain. 0xFFFE is the last
    // measure that fits, as it needs a length of exactly 0xFFFF.
    EXPECT_FALSE(data.AddEvent(Event(0xFFFF, 0, 0, 36))) << "a length of 65536 measures does not fit";
    EXPECT_EQ(data.GetEvents().size(), 2u);
    EXPECT_TRUE(data.AddEvent(Event(0xFFFE, 255, 0, 36)));
    EXPECT_EQ(data.GetLength(), 0xFFFF);
    EXPECT_EQ(data.GetBeats(), 256);
}

TEST(DrumData, APatternOfTwoMeasuresAlternatesOverItsRange)
{
    CDrumData data;
    data.AddEvent(Event(0, 0, 0, 36));
    data.AddEvent(Event(1, 0, 0, 38));
    // The events are added with their measures interleaved, so Next has to skip those of the other
    // measure instead of reading one block.
    data.AddEvent(Event(0, 2, 0, 42));
    data.AddEvent(Event(1, 1, 0, 46));
    // The pattern measure is the distance from the range's begin modulo the length of 2. Measure
    // 13 is 3 past the begin, so it plays pattern measure 1.
    data.SetRange(10, 19);
    for (int measure = 10; measure <= 19; ++measure) {
        data.Seek(measure);
        std::vector<int> keys;
        while (const CDrumPatternEvent* event = data.Next())
            keys.push_back(event->key);
        if (measure % 2 == 0)
            EXPECT_EQ(keys, (std::vector<int>{36, 42})) << measure;
        else
            EXPECT_EQ(keys, (std::vector<int>{38, 46})) << measure;
        EXPECT_EQ(data.Next(), nullptr) << "no wrap-around";
    }
    // 9 - 10 wraps to the largest unsigned value, which is odd. Modulo 2 that selects pattern
    // measure 1, whose first key is 38.
    data.Seek(9);
    EXPECT_EQ(data.Next()->key, 38) << "a measure before the range counts backwards, unsigned";
}

TEST(DrumData, BeforeAnySeekNextGivesEveryEvent)
{
    CDrumData data;
    data.AddEvent(Event(0, 0, 0, 36));
    data.AddEvent(Event(1, 0, 0, 38));
    int count = 0;
    // Without a Seek no measure is selected, so events of both measures come through in one pass.
    while (data.Next())
        ++count;
    EXPECT_EQ(count, 2);
}

TEST(DrumData, ListTextAndNamesFromFileNames)
{
    CDrumData data;
    data.SetName("Rock");
    // Ranges are stored from 0 and shown from 1, with the numbers padded to three places so that
    // the lines align. An open end is shown as three dots.
    data.SetRange(0, CDrumData::kToEnd);
    EXPECT_EQ(data.GetListText(), "  1 - ...\tRock");
    data.SetRange(4, 7);
    EXPECT_EQ(data.GetListText(), "  5 - 8  \tRock");
    // The largest measure short of the open end still prints as a number after 1 is added for
    // display.
    data.SetRange(CDrumData::kToEnd - 1, CDrumData::kToEnd - 1);
    EXPECT_EQ(data.GetListText(), "2147483647 - 2147483647\tRock");

    // The name ends at the first dot and not at the last, so Funk.old.pvd gives Funk.
    data.SetNameFromFileName("Funk.old.pvd");
    EXPECT_EQ(data.GetName(), "Funk");
    data.SetNameFromFileName("Plain");
    EXPECT_EQ(data.GetName(), "Plain");
}

TEST(DrumData, OnlyPlainNamesBecomeFileNames)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"Rock", true},          {"Rock & Roll 2", true},  {"Fl\xC3\xBBte", true},  {"", false},
        {"..", false},           {"../evil", false},       {"a/b", false},          {"a\\b", false},
        {"Funk.old", false},     {"C:", false},            {"tab\there", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDrumData::IsPlainPatternName(c.name), c.plain) << c.name;
    // 64 characters is the longest name accepted.
    EXPECT_TRUE(CDrumData::IsPlainPatternName(std::string(64, 'x')));
    EXPECT_FALSE(CDrumData::IsPlainPatternName(std::string(65, 'x')));

    CDrumData data;
    // A name that could lead out of the pattern folder gives empty paths, and Save, FileExists and
    // Load all fail on it. Save also names the rejected pattern in its error.
    data.SetName("../../outside");
    data.AddEvent(Event(0, 0, 0, 36));
    EXPECT_EQ(data.GetFilePath(false), "");
    EXPECT_EQ(data.GetReadPath(), "");
    std::string error;
    EXPECT_FALSE(data.Save(&error));
    EXPECT_NE(error.find("../../outside"), std::string::npos);
    EXPECT_FALSE(data.FileExists());
    EXPECT_FALSE(data.Load(true));
}

// ---------------------------------------------------------------------------------------------------------------
// Pattern files

TEST_F(DrumPatternFiles, SaveWritesTheLittleEndianLayoutAndLoadReadsIt)
{
    CDrumData data;
    data.SetName("Test Groove");
    data.SetStyle(16);
    data.SetBeats(4);
    // The offset 0x1234 and the duration 0x0203 have two different bytes each, so a swapped byte
    // order would show in the file. The event of the later measure goes in first, because the file
    // keeps the order of adding.
    data.AddEvent(Event(1, 2, 0x1234, 42, 0x0203, 99));
    data.AddEvent(Event(0, 0, 0, 36, 250, 120));
    std::string error;
    ASSERT_TRUE(data.Save(&error)) << error;
    EXPECT_EQ(data.GetFilePath(false), UserPattern("Test Groove").string());

    const std::string bytes = FileText(UserPattern("Test Groove"));
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain
    // conversion to std::string would stop. They make 15 bytes of header and 9 for each event.
    const std::string expected = std::string("PVDP\x01\x00\x10\x04\x00\x02\x00\x02\x00\x00\x00", 15) +
                                 std::string("\x01\x00\x02\x34\x12\x2A\x03\x02\x63", 9) +
                                 std::string("\x00\x00\x00\x00\x00\x24\xFA\x00\x78", 9);
    EXPECT_EQ(bytes, expected);

    CDrumData read;
    read.SetName("Test Groove");
    EXPECT_TRUE(read.FileExists());
    ASSERT_TRUE(read.Load(true));
    EXPECT_EQ(read.GetEvents(), data.GetEvents());
    EXPECT_EQ(read.GetStyle(), 16);
    EXPECT_EQ(read.GetLength(), 2);
    EXPECT_EQ(read.GetBeats(), 4);

    CDrumData header;
    header.SetName("Test Groove");
    // Load(false) reads the header alone: the style is known, but no events are held.
    ASSERT_TRUE(header.Load(false));
    EXPECT_FALSE(header.HasEvents());
    EXPECT_EQ(header.GetStyle(), 16);
}

TEST_F(DrumPatternFiles, DamagedPatternFilesLoadWhatTheyCan)
{
    CDrumData source;
    source.SetName("Source");
    for (int i = 0; i < 4; ++i)
        source.AddEvent(Event(0, i, 0, 36 + i));
    // The damaged variants start from one good image and change a single byte or cut the end, so
    // each case fails for one reason.
    const std::string good = source.ToFileBytes();
    std::string version2 = good;
    version2[4] = 2;
    std::string length0 = good;
    length0[9] = 0;
    std::string moreStated = good;
    moreStated[11] = 9;

    const struct {
        const char* what;
        std::string bytes;
        bool result;
        std::size_t events;
    } cases[] = {
        {"whole", good, true, 4},
        {"version 2", version2, false, 0},
        {"wrong magic", "PVDQ" + good.substr(4), false, 0},
        {"header cut short", good.substr(0, 10), false, 0},
        {"no event count", good.substr(0, 11), false, 0},
        {"pattern length 0", length0, false, 0},
        {"count larger than the events present", moreStated, false, 4},
        {"last event cut", good.substr(0, good.size() - 4), false, 3},
    };
    for (const auto& c : cases) {
        WriteFileBytes(UserPattern("Damaged"), c.bytes);
        CDrumData data;
        data.SetName("Damaged");
        // Load has to discard this event first. If it stayed, each expected count would be one
        // higher.
        data.AddEvent(Event(0, 0, 0, 99));
        // A false result does not mean an empty pattern. Events that were read whole are kept:
        // cutting 4 bytes spoils the last 9-byte event and leaves the other three.
        EXPECT_EQ(data.Load(true), c.result) << c.what;
        EXPECT_EQ(data.GetEvents().size(), c.events) << c.what;
        EXPECT_GT(data.GetLength(), 0) << c.what;
    }
}

TEST_F(DrumPatternFiles, AMissingFileLoadsNothingAndAnEmptyNameNeedsNoFile)
{
    CDrumData data;
    data.SetName("Nowhere");
    data.AddEvent(Event(0, 0, 0, 36));
    EXPECT_FALSE(data.FileExists());
    // A failed load still clears the events held before, so the pattern does not go on playing its
    // old content.
    EXPECT_FALSE(data.Load(true));
    EXPECT_FALSE(data.HasEvents());

    // A pattern without a name stands for silence and loads successfully without a file.
    CDrumData silence;
    EXPECT_TRUE(silence.Load(true));
}

TEST_F(DrumPatternFiles, AUserCopyIsReadBeforeTheFactoryPattern)
{
    CDrumData factory;
    factory.SetName("Rock");
    // The user folder is still empty at this point, so the search falls through to the program
    // folder.
    ASSERT_TRUE(factory.Load(true)) << "the factory pattern of the program folder";
    EXPECT_EQ(factory.GetReadPath(), datafiles::ProgramFolderPath("Style/Rock.pvd"));

    CDrumData mine;
    mine.SetName("Rock");
    // One event on key 81 marks the user's copy, so that the later load shows which of the two
    // files was read.
    mine.AddEvent(Event(0, 0, 0, 81));
    ASSERT_TRUE(mine.Save());
    CDrumData read;
    read.SetName("Rock");
    ASSERT_TRUE(read.Load(true));
    EXPECT_EQ(read.GetEvents().size(), 1u);
    EXPECT_EQ(read.GetEvents()[0].key, 81);
}

TEST_F(DrumPatternFiles, TheFactoryPatternsPlayTheirStyles)
{
    const struct {
        const char* name;
        int style, beats, length;
    } patterns[] = {
        {"Rock", 0, 4, 1}, {"Waltz", 23, 3, 1}, {"Shuffle", 4, 4, 1}, {"Swing", 16, 4, 1}, {"Bossa", 9, 4, 2},
    };
    for (const auto& p : patterns) {
        CDrumData data;
        data.SetName(p.name);
        ASSERT_TRUE(data.Load(true)) << p.name;
        EXPECT_EQ(data.GetStyle(), p.style) << p.name;
        EXPECT_EQ(data.GetBeats(), p.beats) << p.name;
        EXPECT_EQ(data.GetLength(), p.length) << p.name;
        bool downbeatKick = false;
        for (const auto& event : data.GetEvents()) {
            // Beats have to lie below the pattern's own beat count and offsets below a full beat,
            // otherwise an event would sound in the wrong beat or measure.
            EXPECT_LT(event.beat, p.beats) << p.name;
            EXPECT_LT(event.offset, 1000) << p.name;
            EXPECT_GE(event.key, 35) << p.name;
            EXPECT_LE(event.key, 81) << p.name;
            EXPECT_GT(event.velocity, 0) << p.name;
            // The flag gathers over the whole pattern: one event on key 36 at the very start is
            // enough, wherever it stands in the file.
            downbeatKick |= event.measure == 0 && event.beat == 0 && event.offset == 0 && event.key == 36;
        }
        EXPECT_TRUE(downbeatKick) << p.name;
    }
}

}  // namespace
