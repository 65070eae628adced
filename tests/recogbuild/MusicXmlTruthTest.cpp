// The MusicXML reader of the truth of engraved pages: a small hand-written score with two parts (the second of
// two staves), a chord, a second voice after <backup>, a <forward>, a tie across a barline, a grace note, a rest
// not printed, a triplet in divisions of 120, a clef change, a key and a time (cut time) changing on one staff of a
// part, an octave line; then files it refuses, each with a message that says why.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "tests/support/TestFolders.h"
#include "tools/MusicXmlTruth.h"

namespace {

using measuremusic::TEvent;
using measuremusic::TMusic;

// Part 1, one staff: measure 1 in 4/4, treble, one sharp: a chord C5+E5 quarter, a grace D5 before a half G4
// tied into measure 2, a quarter rest; voice 2 after <backup>: a half A3, a rest not printed, a forward of a
// quarter. Measure 2: the G4 quarter the tie reaches, a triplet of eighths (40 divisions each), a C clef on line 3
// then a half C4 under an 8va line (printed an octave below what the file writes).
// Part 2, two staves, divisions 2: measure 1 cut time, F clef on staff 2, a whole note on each staff; measure 2:
// the key of staff 2 changes to two flats, a whole rest on each staff.
constexpr const char* kScore = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <part-list>
    <score-part id="P1"><part-name>Violin</part-name></score-part>
    <score-part id="P2"><part-name>Piano</part-name></score-part>
  </part-list>
  <part id="P1">
    <measure number="1">
      <attributes>
        <divisions>120</divisions>
        <key><fifths>1</fifths></key>
        <time><beats>4</beats><beat-type>4</beat-type></time>
        <clef><sign>G</sign><line>2</line></clef>
      </attributes>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>120</duration><voice>1</voice><type>quarter</type></note>
      <note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>120</duration><voice>1</voice></note>
      <note><grace slash="yes"/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice></note>
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>240</duration><tie type="start"/><voice>1</voice></note>
      <note><rest/><duration>120</duration><voice>1</voice></note>
      <backup><duration>480</duration></backup>
      <note><pitch><step>A</step><octave>3</octave></pitch><duration>240</duration><voice>2</voice></note>
      <note print-object="no"><rest/><duration>120</duration><voice>2</voice></note>
      <forward><duration>120</duration></forward>
    </measure>
    <measure number="2">
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>120</duration><tie type="stop"/><voice>1</voice></note>
      <note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>40</duration><voice>1</voice></note>
      <note><pitch><step>E</step><octave>4</octave></pitch><duration>40</duration><voice>1</voice></note>
      <note><pitch><step>D</step><octave>4</octave></pitch><duration>40</duration><voice>1</voice></note>
      <attributes><clef><sign>C</sign><line>3</line></clef></attributes>
      <direction><direction-type><octave-shift type="down" size="8"/></direction-type></direction>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>240</duration><voice>1</voice></note>
      <direction><direction-type><octave-shift type="stop" size="8"/></direction-type></direction>
    </measure>
  </part>
  <part id="P2">
    <measure number="1">
      <attributes>
        <divisions>2</divisions>
        <key><fifths>0</fifths></key>
        <time symbol="cut"><beats>2</beats><beat-type>2</beat-type></time>
        <staves>2</staves>
        <clef number="1"><sign>G</sign><line>2</line></clef>
        <clef number="2"><sign>F</sign><line>4</line></clef>
      </attributes>
      <note><pitch><step>E</step><octave>5</octave></pitch><duration>8</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>8</duration></backup>
      <note><pitch><step>C</step><octave>3</octave></pitch><duration>8</duration><voice>5</voice><staff>2</staff></note>
    </measure>
    <measure number="2">
      <attributes><key number="2"><fifths>-2</fifths></key></attributes>
      <note><rest measure="yes"/><duration>8</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>8</duration></backup>
      <note><rest measure="yes"/><duration>8</duration><voice>5</voice><staff>2</staff></note>
    </measure>
  </part>
</score-partwise>
)";

TMusic Read(const std::string& text)
{
    TMusic music;
    std::string error;
    EXPECT_TRUE(musicxmltruth::ReadMusicXml(text, music, error)) << error;
    return music;
}

std::string Describe(const TEvent& e)
{
    return (e.rest ? std::string("rest") : std::to_string(e.pitch)) + (e.grace ? " grace" : "") + " @" +
           e.onset.ToString() + " dur " + e.duration.ToString() + " voice " + std::to_string(e.voice) +
           (e.tieOut ? " tie" : "");
}

TEST(MusicXmlTruth, ReadsMeasuresOfStavesOverTheParts)
{
    const TMusic music = Read(kScore);
    ASSERT_EQ(music.staves, 3);
    ASSERT_EQ(music.measures.size(), 2u);
    for (const auto& measure : music.measures)
        EXPECT_EQ(measure.size(), 3u);
}

TEST(MusicXmlTruth, ReadsEveryNoteAndRestWithItsTimes)
{
    const TMusic music = Read(kScore);
    ASSERT_EQ(music.measures.size(), 2u);
    struct TCase {
        int measure, staff;
        std::vector<std::string> events;  // in file order
    };
    const TCase cases[] = {
        // The chord shares its onset; the grace note has no duration and stands where the G leads on; the second
        // voice starts again at 0 after <backup>; the rest not printed is left out, only moving the time.
        {0, 0,
         {"72 @0 dur 1/4 voice 1", "76 @0 dur 1/4 voice 1", "74 grace @1/4 dur 0 voice 1",
          "67 @1/4 dur 1/2 voice 1 tie", "rest @3/4 dur 1/4 voice 1", "57 @0 dur 1/2 voice 2"}},
        // Triplet eighths of 40 divisions each (a twelfth of a whole); under the 8va line the C5 is printed as C4.
        {1, 0,
         {"67 @0 dur 1/4 voice 1", "66 @1/4 dur 1/12 voice 1", "64 @1/3 dur 1/12 voice 1",
          "62 @5/12 dur 1/12 voice 1", "60 @1/2 dur 1/2 voice 1"}},
        {0, 1, {"76 @0 dur 1 voice 1"}},
        {0, 2, {"48 @0 dur 1 voice 5"}},
        {1, 1, {"rest @0 dur 1 voice 1"}},
        {1, 2, {"rest @0 dur 1 voice 5"}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> got;
        for (const TEvent& e : music.measures[static_cast<std::size_t>(c.measure)][static_cast<std::size_t>(c.staff)].events)
            got.push_back(Describe(e));
        EXPECT_EQ(got, c.events) << "measure " << c.measure + 1 << " staff " << c.staff + 1;
    }
}

TEST(MusicXmlTruth, SignsInForceAtEachMeasureStart)
{
    const TMusic music = Read(kScore);
    ASSERT_EQ(music.measures.size(), 2u);
    struct TCase {
        int measure, staff, clef, key, numerator, denominator;
    };
    const TCase cases[] = {
        {0, 0, CClefChunk::kTreble, 1, 4, 4},
        // The alto clef came in the middle of measure 2: it is the next measure's, not measure 2's.
        {1, 0, CClefChunk::kTreble, 1, 4, 4},
        {0, 1, CClefChunk::kTreble, 0, 2, 2},
        {0, 2, CClefChunk::kBass, 0, 2, 2},
        // The key with a staff number changes that staff alone.
        {1, 1, CClefChunk::kTreble, 0, 2, 2},
        {1, 2, CClefChunk::kBass, -2, 2, 2},
    };
    for (const TCase& c : cases) {
        const auto& m = music.measures[static_cast<std::size_t>(c.measure)][static_cast<std::size_t>(c.staff)];
        EXPECT_EQ(m.clef, c.clef) << "measure " << c.measure + 1 << " staff " << c.staff + 1;
        EXPECT_EQ(m.key, c.key) << "measure " << c.measure + 1 << " staff " << c.staff + 1;
        EXPECT_EQ(m.timeNumerator, c.numerator) << "measure " << c.measure + 1 << " staff " << c.staff + 1;
        EXPECT_EQ(m.timeDenominator, c.denominator) << "measure " << c.measure + 1 << " staff " << c.staff + 1;
    }
    // Every measure of this score fills its time, the second voice's hidden rest and forward included.
    for (const auto& measure : music.measures)
        for (const auto& staff : measure)
            EXPECT_TRUE(staff.FillsTime());
}

TEST(MusicXmlTruth, RefusesWhatItCannotRead)
{
    struct TCase {
        const char* name;
        std::string text;
        const char* message;  // a part of the error
    };
    const TCase cases[] = {
        {"empty", " \n", "the text is empty"},
        {"not XML", "this is no score", "line 1"},
        {"cut short", std::string(kScore).substr(0, 900), "line"},
        {"timewise", "<score-timewise><part-list/></score-timewise>", "not a partwise MusicXML score"},
        {"no part", "<score-partwise><part-list/></score-partwise>", "no part"},
        {"no divisions",
         "<score-partwise><part id='P1'><measure><note><pitch><step>C</step><octave>4</octave></pitch>"
         "<duration>1</duration></note></measure></part></score-partwise>",
         "before any <divisions>"},
        {"bad step",
         "<score-partwise><part id='P1'><measure><attributes><divisions>1</divisions></attributes><note><pitch>"
         "<step>H</step><octave>4</octave></pitch><duration>1</duration></note></measure></part></score-partwise>",
         "not a step"},
        {"bad number",
         "<score-partwise><part id='P1'><measure><attributes><divisions>many</divisions></attributes></measure>"
         "</part></score-partwise>",
         "not a number"},
    };
    for (const TCase& c : cases) {
        TMusic music;
        music.staves = 7;
        std::string error;
        EXPECT_FALSE(musicxmltruth::ReadMusicXml(c.text, music, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(music.staves, 0) << c.name;
        EXPECT_TRUE(music.measures.empty()) << c.name;
    }
}

TEST(MusicXmlTruth, NamesAFileItCannotRead)
{
    TMusic music;
    std::string error;
    const std::filesystem::path folder = testsupport::FreshOutputFolder("musicxml-truth");
    const std::string missing = (folder / "no-such-score.musicxml").string();
    EXPECT_FALSE(musicxmltruth::ReadMusicXmlFile(missing, music, error));
    EXPECT_NE(error.find("no-such-score.musicxml: cannot be read"), std::string::npos) << error;

    const std::string bad = (folder / "bad.musicxml").string();
    std::ofstream(bad) << "<score-timewise/>";
    EXPECT_FALSE(musicxmltruth::ReadMusicXmlFile(bad, music, error));
    EXPECT_NE(error.find("bad.musicxml: not a partwise"), std::string::npos) << error;
}

TEST(MusicXmlTruth, ReadsEveryPieceOfTheEngravedCorpus)
{
    const std::filesystem::path folder = testsupport::TestDataFile("engraved/musicxml");
    std::ifstream list(testsupport::TestDataFile("engraved/pieces.txt"));
    std::string line;
    int pieces = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string name = line.substr(0, line.find(' '));
        TMusic music;
        std::string error;
        ASSERT_TRUE(musicxmltruth::ReadMusicXmlFile((folder / (name + ".musicxml")).string(), music, error)) << error;
        EXPECT_GE(music.staves, 1) << name;
        EXPECT_GE(music.measures.size(), 14u) << name;
        int notes = 0, filled = 0, measures = 0;
        for (const auto& measure : music.measures)
            for (const auto& staff : measure) {
                EXPECT_NE(staff.clef, 0) << name;
                EXPECT_GT(staff.timeDenominator, 0) << name;
                for (const TEvent& e : staff.events)
                    notes += e.rest ? 0 : 1;
                filled += staff.FillsTime() ? 1 : 0;
                ++measures;
            }
        EXPECT_GT(notes, 40) << name;
        // Pickups, endings and measures cut short by a repeat or a verse's end are few.
        EXPECT_GT(filled * 3, measures * 2) << name;
        ++pieces;
    }
    EXPECT_EQ(pieces, 31);
}

}  // namespace
