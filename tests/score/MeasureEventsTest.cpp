// Measure-wide event operations: velocities and tempos evened out, automatic beaming by beat, lyric lines and
// the joining of close events in recognised measures; each edit compared after it, after undo and after redo.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BeamChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "score/BeatGrouping.h"
#include "tests/notation/MarkFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace notationtest;

namespace {

// Runs `edit` in one step and compares `state` after it, after undo and after redo; answers the state after.
std::string CheckStep(MarkDocument& doc, const std::function<std::string()>& state, const std::function<void()>& edit)
{
    const std::string before = state();
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    edit();
    doc.Transaction().End();
    const std::string after = state();
    EXPECT_NE(after, before) << "the edit changed nothing";
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(state(), before) << "after undo";
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(state(), after) << "after redo";
    return after;
}

// Runs `edit` in one step and expects it to record nothing.
void CheckNoStep(MarkDocument& doc, const std::function<void()>& edit)
{
    doc.Transaction().Begin(44000);
    edit();
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
}

std::string Velocities(MarkDocument& doc)
{
    std::ostringstream out;
    for (const CMeasureChunk* chunk : doc.At(0).GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0));
            for (int n = 0; stem && n < stem->GetNoteCount(); ++n)
                out << int(stem->GetNote(n)->GetVelocity()) << ' ';
        }
    }
    return out.str();
}

// A document with one note per velocity in the first measure.
std::unique_ptr<MarkDocument> WithVelocities(const std::vector<int>& velocities)
{
    auto doc = std::make_unique<MarkDocument>();
    std::int32_t position = 1000;
    for (int velocity : velocities) {
        doc->AddStem(0, position)->GetNote(0)->SetVelocity(static_cast<std::uint8_t>(velocity));
        position += 4000;
    }
    return doc;
}

TEST(MeasureVelocities, EvenedTowardsTheMiddle)
{
    auto doc = WithVelocities({40, 100});
    const std::string after = CheckStep(*doc, [&] { return Velocities(*doc); }, [&] {
        EXPECT_TRUE(doc->At(0).EvenVelocities(doc->Transaction(), 0.5));
    });
    EXPECT_EQ(after, "55 86 ");
}

TEST(MeasureVelocities, RatiosOutsideTheOpenRangeAndEqualVelocitiesChangeNothing)
{
    struct Case {
        std::vector<int> velocities;
        double ratio;
    };
    const Case cases[] = {{{40, 100}, 0.0}, {{40, 100}, 1.0}, {{40, 100}, -0.5}, {{70, 70}, 0.5}, {{}, 0.5}};
    for (const Case& c : cases) {
        auto doc = WithVelocities(c.velocities);
        const std::string before = Velocities(*doc);
        CheckNoStep(*doc, [&] { EXPECT_FALSE(doc->At(0).EvenVelocities(doc->Transaction(), c.ratio)); });
        EXPECT_EQ(Velocities(*doc), before) << c.ratio;
    }
}

TEST(MeasureVelocities, ResetSetsEightyFive)
{
    auto doc = WithVelocities({40, 85, 127});
    const std::string after = CheckStep(*doc, [&] { return Velocities(*doc); }, [&] {
        EXPECT_TRUE(doc->At(0).ResetVelocities(doc->Transaction()));
    });
    EXPECT_EQ(after, "85 85 85 ");
    auto same = WithVelocities({85, 85});
    CheckNoStep(*same, [&] { EXPECT_FALSE(same->At(0).ResetVelocities(same->Transaction())); });
}

TEST(MeasureTempos, EvenedTemposStayInsideThirtyToTwoHundred)
{
    MarkDocument doc;
    std::vector<CTempoMarkChunk*> marks;
    for (int bpm : {20, 250, 120}) {
        auto* mark = new CTempoMarkChunk(doc.NewId());
        mark->SetPosition(1000 * static_cast<int>(marks.size() + 1));
        mark->SetTempo(4, 0, bpm, true);
        doc.At(0).AddChunk(mark);
        marks.push_back(mark);
    }
    const auto tempos = [&] {
        std::string out;
        for (const CTempoMarkChunk* mark : marks)
            out += std::to_string(mark->GetQuarterTempo()) + ' ';
        return out;
    };
    // Middle (20 + 250) / 2 = 135: 20 + 12 = 32, 250 - 11 = 239 held to 200, 120 + 2.
    const std::string after =
        CheckStep(doc, tempos, [&] { EXPECT_TRUE(doc.At(0).EvenTempoChanges(doc.Transaction(), 0.1)); });
    EXPECT_EQ(after, "32 200 122 ");
}

// Stems of the given codes, one per event, at the given times (eighths are 21504 ticks).
struct BeamDocument : MarkDocument {
    explicit BeamDocument(const std::vector<std::int32_t>& codes)
    {
        std::int32_t position = 1000;
        for (std::int32_t code : codes) {
            stems.push_back(AddStem(0, position, 0, code));
            position += 3000;
        }
    }
    // For each stem the index of the first stem of its beam, or - when unbeamed.
    std::string Beams() const
    {
        std::string out;
        for (const CStemChunk* stem : stems) {
            const CBeamChunkData* beam = stem->GetBeam();
            if (!beam) {
                out += "- ";
                continue;
            }
            const auto first = std::find(stems.begin(), stems.end(), beam->GetFirstStem());
            out += std::to_string(first - stems.begin()) + ' ';
        }
        return out;
    }
    std::vector<CStemChunk*> stems;
};

TEST(MeasureBeaming, QuartersEndTheGroups)
{
    BeamDocument doc({5, 5, 4, 5, 5});
    const std::string after = CheckStep(doc, [&] { return doc.Beams(); },
                                        [&] { doc.At(0).BeamStemGroups(doc.Transaction(), doc.stems); });
    EXPECT_EQ(after, "0 0 - 3 3 ");
}

TEST(MeasureBeaming, GroupsFollowTheBeat)
{
    // Eighths at 0, 21504, 43008 and 64512: without a time signature a beat is a quarter.
    BeamDocument doc({5, 5, 5, 5});
    ASSERT_EQ(doc.stems[2]->GetOwnerEvent()->GetTimePosition(), 43008);
    const std::string after = CheckStep(doc, [&] { return doc.Beams(); }, [&] { doc.At(0).AutoBeam(doc.Transaction()); });
    EXPECT_EQ(after, "0 0 2 2 ");
    // Beaming again finds every stem beamed and records nothing.
    doc.Stack().Clear();
    CheckNoStep(doc, [&] { doc.At(0).AutoBeam(doc.Transaction()); });
}

TEST(MeasureBeaming, BeatLengthOfTheTimeSignature)
{
    struct Case {
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t beat;
    };
    const Case cases[] = {
        {4, 4, 43008}, {3, 4, 43008}, {6, 8, 64512}, {3, 8, 64512}, {4, 8, 43008}, {5, 4, 86016},
        {2, 2, 86016}, {7, 16, 21504},
        // A signature without a denominator (a symbol) counts its numerator.
        {4, 0, 86016},
    };
    for (const Case& c : cases) {
        MarkDocument doc;
        CTimeSignatureChunk* time = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
        doc.Grid().LinkTimeSignatures();
        time->SetValues(c.numerator, c.denominator, false);
        EXPECT_EQ(doc.At(0).GetBeatLength(), c.beat) << c.numerator << '/' << c.denominator;
    }
    MarkDocument none;
    EXPECT_EQ(none.At(0).GetBeatLength(), 43008);
}

TEST(MeasureBeaming, BeatGroupingTable)
{
    const std::int32_t cases[][3] = {{2, 4, 1}, {3, 4, 1}, {4, 4, 1}, {6, 4, 3}, {3, 8, 3}, {6, 8, 3}, {9, 8, 3},
                                     {12, 8, 3}, {4, 8, 2}, {8, 8, 2}, {3, 2, 1}, {5, 4, 2}, {5, 8, 3}, {3, 16, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GetBeatGrouping(c[0], c[1]), c[2]) << c[0] << '/' << c[1];
}

TEST(MeasureBeaming, TrivialBeamsGoBeforeRebeaming)
{
    BeamDocument doc({5, 5, 5});
    doc.Transaction().Begin(44000);
    doc.At(0).BeamStems(doc.Transaction(), {doc.stems[0], doc.stems[1]});
    doc.Transaction().End();
    // A beam left with one stem (its other member gone) is trivial.
    doc.stems[1]->GetBeam()->Deassociate(doc.stems[1]);
    ASSERT_EQ(doc.Beams(), "0 - - ");
    const std::string after =
        CheckStep(doc, [&] { return doc.Beams(); }, [&] { doc.At(0).RebeamWithUndo(doc.Transaction()); });
    EXPECT_EQ(after, "0 0 - ") << "the stems of the first beat form one beam again";
}

std::string Lyrics(MarkDocument& doc)
{
    std::string out;
    for (const CMeasureChunk* chunk : doc.At(0).GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            out += '|';
            for (const CLyricEntry& entry : event->GetLyrics())
                out += entry.empty ? "." : entry.text;
        }
    }
    return out;
}

TEST(MeasureLyrics, LinesEmptyEverywhereGo)
{
    struct Case {
        std::vector<std::vector<std::string>> lines;  // per event, "" for an empty entry
        const char* expected;
        int count;
    };
    const Case cases[] = {
        // Line 1 is empty everywhere: line 2 moves up.
        {{{"a", "", "c"}, {"b"}}, "|ac|b", 2},
        // Every event sings one line only: each moves it to the first line.
        {{{"", "a"}, {"", "", "b"}}, "|a|b", 1},
        // Nothing to remove.
        {{{"a", "b"}, {"c"}}, "|ab|c", 2},
    };
    for (const Case& c : cases) {
        MarkDocument doc;
        std::int32_t position = 1000;
        for (const auto& lines : c.lines) {
            doc.AddRest(0, position);
            auto* event = static_cast<CVerticalEventChunk*>(doc.At(0).GetChunks().back());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i].empty())
                    event->SetLyric(CLyricEntry(lines[i], ' ', static_cast<std::uint8_t>(i)), static_cast<int>(i));
            }
            position += 5000;
        }
        doc.At(0).RemoveEmptyLyricLines();
        EXPECT_EQ(Lyrics(doc), c.expected);
        EXPECT_EQ(doc.At(0).GetLyricLineCount(), c.count) << c.expected;
    }
}

TEST(MeasureRecognised, WithoutJoinOffsetOnlyTouchingEventsJoin)
{
    MarkDocument doc;
    const std::int32_t head = doc.At(0).GetWidthAsPosition();
    ASSERT_GT(head, 0);
    // A rest spans one head width: the second touches the first, the third stands one unit off the second.
    CRestChunk* first = doc.AddRest(0, 1000, 0);
    CRestChunk* touching = doc.AddRest(0, 1000 + head, 0);
    CRestChunk* apart = doc.AddRest(0, 1000 + 3 * head + 1, 0);
    static_cast<CVerticalEventChunk*>(touching->GetOwnerEvent())
        ->SetLyric(CLyricEntry("la", ' ', 0), 0);
    const std::string after = CheckStep(doc, [&] { return doc.State(); },
                                        [&] { doc.At(0).TidyRecognisedMeasure(doc.Transaction()); });
    EXPECT_EQ(first->GetOwnerEvent(), touching->GetOwnerEvent());
    EXPECT_NE(first->GetOwnerEvent(), apart->GetOwnerEvent());
    EXPECT_EQ(first->GetOwnerEvent()->GetLyric(0).text, "la") << "the lyric fills the joined event's empty line";
    int events = 0;
    for (const CMeasureChunk* chunk : doc.At(0).GetChunks())
        events += chunk->GetTag() == MakeTag("vert") ? 1 : 0;
    EXPECT_EQ(events, 2) << after;
}

}  // namespace
