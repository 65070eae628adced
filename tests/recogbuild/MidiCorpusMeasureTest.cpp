// The measure of MIDI to notation on MIDI files made from MusicXML (tools/MidiConversionEvaluation.h): the truth's
// notes from a small hand-written score (a pickup, a note tied over the barline, a grace note left out, a
// transposing part of two staves), the counting of matches, and two pieces of the corpus converted for real: a
// quartet movement in straight time that the defaults give back whole, and one in triplets that only Interpret
// Tuplets gives back.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFolders.h"
#include "tools/MidiConversionEvaluation.h"
#include "tools/MusicXmlTruth.h"

namespace midicorpustest {

using measuremusic::TWholeFraction;
using midieval::TSoundingNote;

// The first part (one staff, 2/4): a pickup of an eighth (E5), then a half G4 tied into the next measure's quarter, a
// grace note before it. The second part (a B flat instrument written a tone up, two staves): a quarter D5 on staff 1
// and a quarter rest on staff 2 in the pickup, then a half C5 on each staff.
constexpr const char* kTransposedScore = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
  <part-list>
    <score-part id="P1"><part-name>Violin</part-name></score-part>
    <score-part id="P2"><part-name>Clarinet</part-name></score-part>
  </part-list>
  <part id="P1">
    <measure number="0" implicit="yes">
      <attributes><divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time>
        <clef><sign>G</sign><line>2</line></clef></attributes>
      <note><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice></note>
    </measure>
    <measure number="1">
      <note><grace/><pitch><step>A</step><octave>4</octave></pitch><voice>1</voice></note>
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration><tie type="start"/><voice>1</voice></note>
    </measure>
    <measure number="2">
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><tie type="stop"/><voice>1</voice></note>
      <note><rest/><duration>2</duration><voice>1</voice></note>
    </measure>
  </part>
  <part id="P2">
    <measure number="0" implicit="yes">
      <attributes><divisions>2</divisions><staves>2</staves>
        <transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>
      <note><rest/><duration>1</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>1</duration></backup>
      <note><rest/><duration>1</duration><voice>5</voice><staff>2</staff></note>
    </measure>
    <measure number="1">
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</voice><staff>1</staff></note>
      <backup><duration>4</duration></backup>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>5</voice><staff>2</staff></note>
    </measure>
    <measure number="2">
      <note><rest/><duration>4</duration><voice>1</voice><staff>1</staff></note>
    </measure>
  </part>
</score-partwise>
)";

TSoundingNote Note(int pitch, std::int64_t onset, std::int64_t onsetOver, std::int64_t length, std::int64_t lengthOver)
{
    return {pitch, TWholeFraction(onset, onsetOver), TWholeFraction(length, lengthOver)};
}

}  // namespace midicorpustest

using namespace midicorpustest;

TEST(MidiCorpusMeasure, TruthNotesFollowTiesLeaveOutGraceNotesAndSoundTransposed)
{
    measuremusic::TMusic music;
    std::string error;
    ASSERT_TRUE(musicxmltruth::ReadMusicXml(kTransposedScore, music, error)) << error;
    const std::vector<int> transpositions = midieval::StaffTranspositions(kTransposedScore);
    EXPECT_EQ(transpositions, (std::vector<int>{0, -2, -2}));
    std::vector<TSoundingNote> notes = midieval::TruthNotes(music, transpositions);
    std::sort(notes.begin(), notes.end());
    // The pickup is an eighth long: the next measure starts 1/8 in; the half G4 and its tied quarter are one note.
    std::vector<TSoundingNote> expected = {Note(76, 0, 1, 1, 8), Note(67, 1, 8, 3, 4), Note(70, 1, 8, 1, 2),
                                           Note(58, 1, 8, 1, 2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected);
}

TEST(MidiCorpusMeasure, MatchesNeedTheKeyTheOnsetAndTheLength)
{
    const std::vector<TSoundingNote> truth = {Note(60, 0, 1, 1, 4), Note(62, 1, 4, 1, 4), Note(64, 1, 2, 1, 2)};
    const std::vector<TSoundingNote> found = {Note(60, 0, 1, 1, 4), Note(62, 1, 4, 1, 8), Note(65, 1, 2, 1, 2),
                                              Note(67, 3, 4, 1, 4)};
    const midieval::TNoteCounts counts = midieval::CompareNotes(truth, found);
    EXPECT_EQ(counts.truth, 3);
    EXPECT_EQ(counts.found, 4);
    EXPECT_EQ(counts.matched, 1);
    EXPECT_EQ(counts.matchedOnsets, 2);
    EXPECT_DOUBLE_EQ(counts.F1(), 2.0 / 7.0);
    EXPECT_DOUBLE_EQ(counts.OnsetF1(), 4.0 / 7.0);
    EXPECT_DOUBLE_EQ(midieval::TNoteCounts().F1(), 1.0) << "nothing to find and nothing found";
}

TEST(MidiCorpusMeasure, CorpusPiecesConvertedWithTheDefaultsAndWithTriplets)
{
    struct TCase {
        const char* piece;
        double defaults;  // note F1 at least
        double tuplets;
    };
    // Straight eighths and sixteenths come back whole either way; the triplet movement needs Interpret Tuplets.
    const TCase cases[] = {
        {"beethoven-sq-no-4-op-18-no-4-mvt2-m1-16", 1.0, 1.0},
        {"haydn-sq-in-g-major-op-76-no-1-mvt2-m0-15", 0.6, 1.0},
    };
    for (const TCase& c : cases) {
        const std::string name = c.piece;
        measuremusic::TMusic music;
        std::string error;
        ASSERT_TRUE(musicxmltruth::ReadMusicXmlFile(
            testsupport::TestDataFile("engraved/musicxml/" + name + ".musicxml").string(), music, error))
            << error;
        const std::vector<TSoundingNote> truth = midieval::TruthNotes(music, {});
        const std::string midi = testsupport::TestDataFile("engraved/midi/" + name + ".mid").string();
        std::vector<TSoundingNote> found;
        ASSERT_TRUE(midieval::ConvertedNotes(midi, CMidiToScoreOptions(), found, error)) << error;
        const double defaults = midieval::CompareNotes(truth, found).F1();
        EXPECT_GE(defaults, c.defaults) << name;
        CMidiToScoreOptions tuplets;
        tuplets.interpretTuplets = true;
        ASSERT_TRUE(midieval::ConvertedNotes(midi, tuplets, found, error)) << error;
        EXPECT_GE(midieval::CompareNotes(truth, found).F1(), c.tuplets) << name;
        if (c.tuplets > c.defaults)
            EXPECT_LT(defaults, c.tuplets) << name << ": the triplets need the option";
    }
    std::vector<TSoundingNote> found;
    std::string error;
    EXPECT_FALSE(midieval::ConvertedNotes(testsupport::TestDataFile("midi/test-not-a-midi-file.mid").string(),
                                          CMidiToScoreOptions(), found, error));
    EXPECT_NE(error.find("test-not-a-midi-file.mid"), std::string::npos) << error;
}
