// The comparator of recognised scores with their truth, on small hand-made scores: a score against itself, a note
// a step too high, a wrong duration, a rest where a note was, triplets, an extra barline, a failed page, pages;
// and a score read into measures of staves against the MusicXML of the same music.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "tests/notation/NotationFixture.h"
#include "tools/MeasureMusicComparison.h"
#include "tools/MusicXmlTruth.h"
#include "tools/ScoreComparison.h"
#include "tools/ScoreMusic.h"

namespace {

using scorecompare::TComparison;
using scorecompare::TScoreFacts;
using scorecompare::TScoreNote;

constexpr std::int32_t kBottomLine = 32768;  // step code of the bottom line
constexpr std::int32_t kEighth = CDurationChunk::kWholeNote / 8;

// A score written as text: rows of music separated by " / ", measures by " | ", events by spaces. An event is
// "n" (a chord) or "r" (a rest), the duration code (4 a quarter), "." per dot, "t" for a member of a triplet (the
// run of "t" events of a measure makes one triplet), "g" for a grace note, "~" for a chord whose notes are tied to
// the next chord, then for a chord "@" and its steps above the bottom line separated by commas: "n4@2", "n5t@0,4",
// "r2", "n3.@-1", "n4~@2". Every row starts a new page, so that rows stay rows
// whatever their width.
class CTextScore {
public:
    explicit CTextScore(const std::string& text)
    {
        std::vector<std::vector<std::string>> rows;  // per row its measures
        std::istringstream in(text);
        std::string token;
        std::vector<std::string> measures(1);
        rows.emplace_back();
        auto closeMeasure = [&] {
            rows.back().push_back(measures.back());
            measures.back().clear();
        };
        while (in >> token) {
            if (token == "|") {
                closeMeasure();
            } else if (token == "/") {
                closeMeasure();
                rows.emplace_back();
            } else {
                measures.back() += token + " ";
            }
        }
        closeMeasure();
        int columns = 0;
        for (const auto& row : rows)
            columns += static_cast<int>(row.size());
        m_document = std::make_unique<notationtest::NotationDocument>(1, columns);
        int column = 0;
        for (const auto& row : rows) {
            for (std::size_t m = 0; m < row.size(); ++m, ++column) {
                CSystem& system = *m_document->Grid().GetSystem(column);
                system.SetWidth(3000);
                if (m == 0 && column > 0)
                    system.GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
                FillMeasure(column, row[m]);
            }
        }
        for (CStemChunk* stem : m_tiedOnward)
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                EXPECT_NE(stem->GetNote(n)->TieToNext(m_document->Transaction(), false, true), nullptr);
    }

    CScore& Score() { return m_document->Score(); }
    TScoreFacts Facts() { return scorecompare::ReadScoreFacts(Score()); }

private:
    void FillMeasure(int column, const std::string& events)
    {
        std::istringstream in(events);
        std::string token;
        std::int32_t position = 1000;
        notationtest::TestTuplet* tuplet = nullptr;
        while (in >> token) {
            std::size_t i = 1;
            const int code = token[i++] - '0';
            int dots = 0;
            bool triplet = false, grace = false, tied = false;
            while (i < token.size() && (token[i] == '.' || token[i] == 't' || token[i] == 'g' || token[i] == '~')) {
                dots += token[i] == '.' ? 1 : 0;
                triplet = triplet || token[i] == 't';
                grace = grace || token[i] == 'g';
                tied = tied || token[i] == '~';
                ++i;
            }
            CVerticalEventChunk* event = m_document->AddEvent(column, position);
            event->SetGrace(grace);
            position += 1000;
            CDurationChunk* voice = nullptr;
            if (token[0] == 'r') {
                voice = new CRestChunk(m_document->NewId(), code, dots);
            } else {
                auto* stem = new CStemChunk(m_document->NewId(), code, dots);
                std::istringstream steps(token.substr(i + 1));
                std::string step;
                while (std::getline(steps, step, ','))
                    stem->AddNote(m_document->NewId(), kStaffPartOwn | (kBottomLine + std::stoi(step)));
                if (tied)
                    m_tiedOnward.push_back(stem);
                voice = stem;
            }
            EXPECT_TRUE(event->AddVoiceChunk(voice, 0)) << token;
            if (triplet) {
                if (!tuplet)
                    tuplet = m_tuplets.emplace_back(std::make_unique<notationtest::TestTuplet>(3, 2)).get();
                voice->AddTuplet(tuplet);
            } else {
                tuplet = nullptr;
            }
        }
        m_document->At(column).UpdateVerticalEvents();
    }

    // Declared before the document: its stems leave the tuplets as they go.
    std::vector<std::unique_ptr<notationtest::TestTuplet>> m_tuplets;
    std::unique_ptr<notationtest::NotationDocument> m_document;
    std::vector<CStemChunk*> m_tiedOnward;
};

TComparison Compare(const std::string& truth, const std::string& found)
{
    CTextScore a(truth), b(found);
    return scorecompare::CompareScores(a.Facts(), b.Facts());
}

struct TCase {
    const char* name;
    const char* truth;
    const char* found;
    // notes: in the truth, found, matched; notes without duration matched; rests: in the truth, found, matched
    int notes, foundNotes, matched, pitchesMatched, rests, foundRests, restsMatched;
    int measureRows;  // staff rows whose measure count agrees
};

const TCase kCases[] = {
    {"itself", "n4@0 n4@2 r4 n4@4,6 | n2.@1 r4", "n4@0 n4@2 r4 n4@4,6 | n2.@1 r4", 5, 5, 5, 5, 2, 2, 2, 1},
    {"one note a step higher", "n4@0 n4@2 n4@4 n4@6", "n4@0 n4@3 n4@4 n4@6", 4, 4, 3, 3, 0, 0, 0, 1},
    {"a wrong duration", "n4@0 n4@2 n2@4", "n4@0 n4@2 n4@4", 3, 3, 2, 3, 0, 0, 0, 1},
    {"a rest read as a note", "n4@0 r4 n2@4", "n4@0 n4@4 n2@4", 2, 3, 2, 2, 1, 0, 0, 1},
    {"a note read as a rest", "n4@0 n4@4 n2@4", "n4@0 r4 n2@4", 3, 2, 2, 2, 0, 1, 0, 1},
    {"triplets read as plain eighths", "n5t@0 n5t@1 n5t@2 n4@3", "n5@0 n5@1 n5@2 n4@3", 4, 4, 0, 1, 0, 0, 0, 1},
    // The extra barline splits the first measure of the first row: the notes after it in that row are missed,
    // the second row is untouched.
    {"an extra barline", "n4@0 n4@1 n4@2 n4@3 | n4@4 n4@5 n4@6 n4@7 / n4@0 n4@1 n4@2 n4@3",
     "n4@0 n4@1 | n4@2 n4@3 | n4@4 n4@5 n4@6 n4@7 / n4@0 n4@1 n4@2 n4@3", 12, 12, 6, 6, 0, 0, 0, 1},
    {"a missing row", "n4@0 n4@1 / n4@2 n4@3", "n4@0 n4@1", 4, 2, 2, 2, 0, 0, 0, 1},
};

TEST(ScoreComparison, CountsNotesRestsAndMeasuresOfHandMadeScores)
{
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TComparison result = Compare(c.truth, c.found);
        EXPECT_EQ(result.notes.truth, c.notes);
        EXPECT_EQ(result.notes.found, c.foundNotes);
        EXPECT_EQ(result.notes.matched, c.matched);
        EXPECT_EQ(result.notes.FalsePositives(), c.foundNotes - c.matched);
        EXPECT_EQ(result.notes.FalseNegatives(), c.notes - c.matched);
        EXPECT_EQ(result.pitches.matched, c.pitchesMatched);
        EXPECT_EQ(result.rests.truth, c.rests);
        EXPECT_EQ(result.rests.found, c.foundRests);
        EXPECT_EQ(result.rests.matched, c.restsMatched);
        EXPECT_EQ(result.measures.agreed, c.measureRows);
    }
}

TEST(ScoreComparison, AScoreAgainstItselfScoresOne)
{
    const TComparison result = Compare("n4@0 n4@2 r4 n4@4,6 | n2.@1 r4 / n5t@0 n5t@1 n5t@2 r2", 
                                       "n4@0 n4@2 r4 n4@4,6 | n2.@1 r4 / n5t@0 n5t@1 n5t@2 r2");
    EXPECT_DOUBLE_EQ(result.notes.F1(), 1.0);
    EXPECT_DOUBLE_EQ(result.pitches.F1(), 1.0);
    EXPECT_DOUBLE_EQ(result.rests.F1(), 1.0);
    EXPECT_DOUBLE_EQ(result.notes.Precision(), 1.0);
    EXPECT_DOUBLE_EQ(result.notes.Recall(), 1.0);
    EXPECT_EQ(result.clefs.agreed, result.clefs.rows);
    EXPECT_EQ(result.measures.rows, 2);
}

TEST(ScoreComparison, FiguresOfTheCounts)
{
    const TComparison result = Compare("n4@0 n4@2 n4@4 n4@6", "n4@0 n4@3 n4@4");
    // 2 matched of 4 in the truth and 3 found.
    EXPECT_DOUBLE_EQ(result.notes.Precision(), 2.0 / 3);
    EXPECT_DOUBLE_EQ(result.notes.Recall(), 0.5);
    EXPECT_DOUBLE_EQ(result.notes.F1(), 2.0 * 2 / 7);
    scorecompare::TMatchCounts none;
    EXPECT_DOUBLE_EQ(none.F1(), 1.0) << "nothing to find and nothing found";
    none.found = 1;
    EXPECT_DOUBLE_EQ(none.Precision(), 0.0);
    EXPECT_DOUBLE_EQ(none.F1(), 0.0);
}

TEST(ScoreComparison, ATripletEighthLastsTwoThirdsOfAnEighth)
{
    CTextScore score("n5t@0 n5t@1 n5t@2 n4@3 n5.@4 n6@5");
    const TScoreFacts facts = score.Facts();
    ASSERT_EQ(facts.notes.size(), 6u);
    std::vector<std::int32_t> onsets, durations;
    for (const TScoreNote& note : facts.notes) {
        onsets.push_back(note.onset);
        durations.push_back(note.duration);
    }
    const std::int32_t third = kEighth * 2 / 3;
    EXPECT_EQ(durations, (std::vector<std::int32_t>{third, third, third, 2 * kEighth, kEighth * 3 / 2, kEighth / 2}));
    EXPECT_EQ(onsets, (std::vector<std::int32_t>{0, third, 2 * third, 2 * kEighth, 4 * kEighth, 4 * kEighth + kEighth * 3 / 2}));
}

TEST(ScoreComparison, EveryHeadCountsAndGraceNotesNotAtAll)
{
    CTextScore score("n2@0 n5g@3 n4@0 n4@0,2");  // a whole note, a grace eighth, quarters
    const TScoreFacts facts = score.Facts();
    ASSERT_EQ(facts.notes.size(), 4u) << "every head of every chord, the grace note left out";
    EXPECT_EQ(facts.notes[1].onset, CDurationChunk::kWholeNote) << "the grace note takes no time";
    // A grace note missing from the recognised score costs nothing.
    const TComparison result = Compare("n2@0 n5g@3 n4@0 n4@0,2", "n2@0 n4@0 n4@0,2");
    EXPECT_DOUBLE_EQ(result.notes.F1(), 1.0);
}

TEST(ScoreComparison, TiesCountByTheNoteTheyLeaveAndLeaveTheNoteFiguresAlone)
{
    // A tie across the barline and one inside a measure; the recognised score misses the second, reads its first
    // note a step higher and tied onward, and the first tie's note a half long.
    const char* truth = "n4@0 n4~@2 | n4@2 n4~@3 n4@3 n4@5";
    const TComparison same = Compare(truth, truth);
    EXPECT_EQ(same.ties.truth, 2);
    EXPECT_EQ(same.ties.matched, 2);
    const TComparison result = Compare(truth, "n4~@2 n2~@2 | n4@2 n4@3 n4@3 n4@5");
    EXPECT_EQ(result.ties.truth, 2);
    EXPECT_EQ(result.ties.found, 2);
    EXPECT_EQ(result.ties.matched, 1) << "the tie counts although its note's duration differs";
    const TComparison untied = Compare(truth, "n4@0 n4@2 | n4@2 n4@3 n4@3 n4@5");
    EXPECT_EQ(untied.ties.found, 0);
    EXPECT_EQ(untied.notes.matched, same.notes.matched) << "a missed tie costs no note";
    EXPECT_DOUBLE_EQ(untied.notes.F1(), 1.0);
    // The ties of a page are those of its rows.
    CTextScore pages("n4~@0 | n4@0 / n4~@1 n4@1 n4~@2 | n4@2");
    EXPECT_EQ(scorecompare::PageFacts(pages.Facts(), 0).tieStarts.size(), 1u);
    EXPECT_EQ(scorecompare::PageFacts(pages.Facts(), 1).tieStarts.size(), 2u);
}

TEST(ScoreComparison, AFailedPageMissesAllItsNotes)
{
    CTextScore truth("n4@0 n4@2 r4 n4@4");
    const TComparison result = scorecompare::CompareWithNothing(truth.Facts());
    EXPECT_EQ(result.notes.truth, 3);
    EXPECT_EQ(result.notes.matched, 0);
    EXPECT_DOUBLE_EQ(result.notes.Recall(), 0.0);
    EXPECT_DOUBLE_EQ(result.notes.F1(), 0.0);
    EXPECT_EQ(result.rests.FalseNegatives(), 1);
    EXPECT_EQ(result.clefs.agreed, 0);
    EXPECT_EQ(result.measures.rows, 1);
}

TEST(ScoreComparison, APageOfTheTruthAgainstTheScoreOfThatPage)
{
    CTextScore truth("n4@0 n4@2 | r4 n4@4 / n4@1 n4@3 | n2@5 / n4@0");
    const TScoreFacts facts = truth.Facts();
    ASSERT_EQ(facts.pages, 3);
    CTextScore second("n4@1 n4@3 | n2@5");
    const TComparison same = scorecompare::CompareScores(scorecompare::PageFacts(facts, 1), second.Facts());
    EXPECT_EQ(same.notes.truth, 3);
    EXPECT_DOUBLE_EQ(same.notes.F1(), 1.0);
    EXPECT_EQ(same.measures.agreed, 1);
    const TComparison other = scorecompare::CompareScores(scorecompare::PageFacts(facts, 0), second.Facts());
    EXPECT_LT(other.notes.F1(), 0.5);
}

TEST(ScoreComparison, AScoreReadAsMeasuresAgreesWithTheMusicXmlOfTheSameMusic)
{
    // Measures are counted over the rows: the third measure stands on the second row (page).
    CTextScore score("n4@0 n4~@2 | n4@2 n5g@4 n4@4 / r2");
    const measuremusic::TMusic music = scorecompare::ReadScoreMusic(score.Score());
    ASSERT_EQ(music.staves, 1);
    ASSERT_EQ(music.measures.size(), 3u);
    const auto& first = music.measures[0][0].events;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].pitch, 64);
    EXPECT_FALSE(first[0].tieOut);
    EXPECT_EQ(first[1].pitch, 67);
    EXPECT_EQ(first[1].onset, measuremusic::TWholeFraction(1, 4));
    EXPECT_TRUE(first[1].tieOut);
    const auto& second = music.measures[1][0].events;
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(std::count_if(second.begin(), second.end(), [](const auto& e) { return e.grace && e.pitch == 71; }), 1);
    ASSERT_EQ(music.measures[2][0].events.size(), 1u);
    EXPECT_TRUE(music.measures[2][0].events[0].rest);

    const char* xml = R"(<score-partwise><part id="P1">
      <measure><attributes><divisions>4</divisions><clef><sign>G</sign><line>2</line></clef></attributes>
        <note><pitch><step>E</step><octave>4</octave></pitch><duration>4</duration></note>
        <note><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration><tie type="start"/></note></measure>
      <measure>
        <note><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration><tie type="stop"/></note>
        <note><grace/><pitch><step>B</step><octave>4</octave></pitch></note>
        <note><pitch><step>B</step><octave>4</octave></pitch><duration>4</duration></note></measure>
      <measure><note><rest/><duration>16</duration></note></measure>
    </part></score-partwise>)";
    measuremusic::TMusic truth;
    std::string error;
    ASSERT_TRUE(musicxmltruth::ReadMusicXml(xml, truth, error)) << error;
    const measuremusic::TMusicComparison c = measuremusic::CompareMusic(truth, music);
    EXPECT_EQ(c.notesStrict.truth, 3) << "the tied G is one note";
    EXPECT_EQ(c.notesStrict.matched, 3);
    EXPECT_EQ(c.notesStrict.found, 3);
    EXPECT_EQ(c.restsStrict.matched, 1);
    EXPECT_EQ(c.graces.matched, 1);
    EXPECT_EQ(c.measureCountsEqual, 1);
}

}  // namespace
