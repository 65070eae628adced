// Playback of a score's twin: the repeats and endings of the score unrolled into linear time, part time mapped to
// linear time and back, ties across a repeat, note-offs at the jumps, moving by systems along the played order,
// and the play start at the first highlighted measure.

#include "PlayerFixture.h"

#include <set>
#include <sstream>
#include <string>

#include "midi/PlaySequence.h"
#include "midi/ScoreToMidi.h"
#include "notation/BarlineChunk.h"
#include "tests/midi/ScoreTwinFixture.h"

using namespace playbacktest;

namespace {

using twintest::TwinDocument;

// A record as text: its time and "on k", "off k" for a note message on port 0, "-" for a record without word
// (start record, part marker), or the word in hex.
std::string Describe(std::int32_t time, std::uint32_t word)
{
    std::ostringstream out;
    out << time << ' ';
    const std::uint32_t status = word & 0xF0u;
    const int key = static_cast<int>(word >> 8 & 0x7Fu);
    if (word == 0)
        out << '-';
    else if (status == 0x90 && (word >> 16 & 0x7Fu) != 0)
        out << "on " << key;
    else if (status == 0x80 || status == 0x90)
        out << "off " << key;
    else
        out << std::hex << word;
    return out.str();
}

// Five columns of 4/4 at division 120: 0, |: 1, 2 [1. :| , 3 [2. ], 4; played 0 1 2 1 3 4. Notes (quarters):
// A on beat 4 of column 0 tied to beat 1 of column 1; B on beat 1 of column 2; C on beat 4 of column 2 tied to
// beat 1 of column 3 (across the repeat); D on beat 1 of column 4.
class ScorePlayerTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        score = std::make_unique<TwinDocument>(1, 5);
        CSystemManager& grid = score->Grid();
        ASSERT_EQ(grid.GetSystem(2)->GetEndBarline(), grid.GetSystem(3)->GetBeginBarline())
            << "neighbouring columns share their barline";
        grid.GetSystem(1)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
        grid.GetSystem(2)->GetBeginBarline()->SetEndingNumber(1);
        grid.GetSystem(2)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
        grid.GetSystem(3)->GetBeginBarline()->SetEndingNumber(2);
        grid.GetSystem(3)->GetEndBarline()->SetEndingClosed(true);

        a = score->AddAfterRests(0, 3, 4, 4)->GetNote(0);
        CNoteChunk* a2 = score->AddStem(1, 1000, 4, 4)->GetNote(0);
        b = score->AddStem(2, 1000, 4, 6)->GetNote(0);
        score->AddRest(2, 7000);
        score->AddRest(2, 13000);
        c = score->AddStem(2, 19000, 4, 8)->GetNote(0);
        CNoteChunk* c2 = score->AddStem(3, 1000, 4, 8)->GetNote(0);
        d = score->AddStem(4, 1000, 4, 10)->GetNote(0);
        score->Transaction().Begin(44000);
        ASSERT_NE(a->CreateTieWithUndo(score->Transaction(), a2, false, true), nullptr);
        ASSERT_NE(c->CreateTieWithUndo(score->Transaction(), c2, false, true), nullptr);
        score->Transaction().End();
        score->Attach();
    }
    void TearDown() override
    {
        score.reset();
        PlayerTest::TearDown();
    }

    CMidiPlayer* ScorePlayer() { return static_cast<CMidiPlayer*>(score->Midi().EnsurePlayer(false)); }
    int Key(const CNoteChunk* note) const { return MidiNoteOf(note)->GetPitch(); }
    std::string On(const CNoteChunk* note, std::int32_t time) const
    {
        return Describe(time, 0x90u | static_cast<std::uint32_t>(Key(note)) << 8 | 1u << 16);
    }
    std::string Off(const CNoteChunk* note, std::int32_t time) const
    {
        return Describe(time, 0x80u | static_cast<std::uint32_t>(Key(note)) << 8);
    }
    static std::string Marker(std::int32_t time) { return Describe(time, 0); }

    // Every record the scheduler puts until it has nothing left, as text.
    std::vector<std::string> PutRecords()
    {
        std::vector<std::string> records;
        CMidiPlayScheduler* scheduler = ScorePlayer()->GetScheduler();
        for (int request = 0; request < 10; ++request) {
            for (const TTimerEvent& record : Drain(scheduler->GetOutputBuffer()))
                records.push_back(Describe(record.time, record.word));
            if (!scheduler->FillMore() || records.size() > 100)
                break;
        }
        return records;
    }

    std::unique_ptr<TwinDocument> score;
    CNoteChunk* a = nullptr;
    CNoteChunk* b = nullptr;
    CNoteChunk* c = nullptr;
    CNoteChunk* d = nullptr;
};

}  // namespace

TEST_F(ScorePlayerTest, TheScoresRepeatAndEndingsPlayAsOneStreamInLinearTime)
{
    const std::set<int> keys{Key(a), Key(b), Key(c), Key(d)};
    ASSERT_EQ(keys.size(), 4u) << "four different pitches";
    CPlaySequence* sequence = ScorePlayer()->GetPlaySequence(0);
    ASSERT_NE(sequence, nullptr);
    std::string order;
    for (int i = 0; i < sequence->GetCount(); ++i)
        order += std::to_string(sequence->GetEntry(i).systemIndex);
    ASSERT_EQ(order, "012134");

    ScorePlayer()->BeginPlay();
    const std::vector<std::string> expected{
        Marker(0),  // the start record
        Describe(0, MakeTimerWord(TimerCommand::kTempo, 500000)),           // the master track: default tempo
        Describe(0, MakeTimerWord(TimerCommand::kTimeSignature, 4 << 16 | 2 << 8)),  // and 4/4
        Describe(0, 0xC0),  // the staff's automatic program change
        On(a, 360),
        Off(a, 600),  // A's continuation into column 1 does not sound again when played straight through
        On(b, 960),
        Off(b, 1080),
        On(c, 1320),
        Off(c, 1440),  // still sounding at the jump back: its note-off comes at the part marker
        Marker(1440),
        On(a, 1440),  // after the jump A's continuation sounds on its own
        Off(a, 1560),
        Marker(1920),  // from column 1 to the second ending
        On(c, 1920),  // C's continuation sounds again: its first piece was not played just before
        Off(c, 2040),
        On(d, 2400),
        Off(d, 2520),
    };
    EXPECT_EQ(PutRecords(), expected);
}

TEST_F(ScorePlayerTest, PartTimeMapsToLinearTimeAndBackOnBothSidesOfTheRepeat)
{
    struct TCase {
        std::int32_t linear;
        std::int32_t part;
        bool inverse;  // a part time of a column played twice maps back to its first pass
    };
    const TCase cases[] = {
        {100, 100, true},    // column 0
        {500, 500, true},    // column 1, first pass
        {1000, 1000, true},  // column 2, the first ending
        {1500, 540, false},  // column 1, second pass
        {1950, 1470, true},  // column 3, the second ending
        {2500, 2020, true},  // column 4
    };
    CMidiPlayer* player = ScorePlayer();
    for (const TCase& t : cases) {
        EXPECT_EQ(player->MapToPart(0, t.linear), t.part) << t.linear;
        if (t.inverse) {
            EXPECT_EQ(player->MapFromPart(0, t.part), t.linear) << t.part;
        }
    }
    EXPECT_EQ(player->MapFromPart(0, 540), 540) << "the first pass of column 1";
    EXPECT_EQ(player->PartEndTime(0), 2880) << "six played columns";
}

TEST_F(ScorePlayerTest, PlayingThroughTheClockFollowsThePlayedOrderAndMapsThePositionBack)
{
    ScorePlayer()->StartPlaying(false);
    AdvanceTicks(1500);
    ASSERT_TRUE(Window()->IsPlaying());
    EXPECT_NEAR(ScorePlayer()->GetLinearTime(), 1500, 10);
    EXPECT_NEAR(ScorePlayer()->GetPartPosition(0), 540, 30) << "the second pass of column 1, in part time";
    EXPECT_EQ(ScorePlayer()->GetCurrentSystem(), score->MidiPart().GetSystem(1));
    AdvanceTicks(1500);
    EXPECT_FALSE(Window()->IsPlaying()) << "the end of the part stops playback";
    const std::vector<TNote> expected{
        {360, 0x90, Key(a)},  {600, 0x80, Key(a)},  {960, 0x90, Key(b)},  {1080, 0x80, Key(b)},
        {1320, 0x90, Key(c)}, {1440, 0x80, Key(c)}, {1440, 0x90, Key(a)}, {1560, 0x80, Key(a)},
        {1920, 0x90, Key(c)}, {2040, 0x80, Key(c)}, {2400, 0x90, Key(d)}, {2520, 0x80, Key(d)},
    };
    EXPECT_EQ(Notes(), expected);
}

TEST_F(ScorePlayerTest, MovingBySystemsFollowsThePlayedOrderAcrossTheRepeat)
{
    CMidiPlayer* player = ScorePlayer();
    struct TStep {
        int count;
        std::int32_t linear;
        std::int32_t part;
    };
    const TStep steps[] = {
        {3, 1440, 480},   // columns 0 1 2 then back to 1: the second pass
        {1, 1920, 1440},  // on to the second ending
        {-2, 960, 960},   // back to the first ending
        {10, 2400, 1920}, // no further than the last played column
        {-10, 0, 0},
    };
    for (const TStep& step : steps) {
        player->MoveBySystems(step.count);
        EXPECT_EQ(player->GetLinearTime(), step.linear) << step.count;
        EXPECT_EQ(player->GetCurrentTime(), step.part) << step.count;
    }
}

TEST_F(ScorePlayerTest, TheFirstHighlightedMeasureRaisesThePlayStart)
{
    CMidiPlayer* player = ScorePlayer();
    EXPECT_EQ(player->FirstFlaggedTime(), -1) << "nothing highlighted";
    score->At(3).SetHighlighted();
    score->At(4).SetHighlighted();
    EXPECT_EQ(player->FirstFlaggedTime(), 1440) << "the start of column 3 in part time";
    player->Rewind();
    EXPECT_EQ(player->GetRangeStart(), 1440);
    EXPECT_EQ(player->GetLinearTime(), 1920) << "column 3 is played after the repeat";
    score->At(3).ClearHighlighted();
    score->At(4).ClearHighlighted();
    player->Rewind();
    EXPECT_EQ(player->GetRangeStart(), -1);
    EXPECT_EQ(player->GetLinearTime(), 0);
}

TEST_F(PlayerTest, AModelWithoutAScoreHasNoFlaggedMeasure)
{
    EXPECT_EQ(Player()->FirstFlaggedTime(), -1);
}
