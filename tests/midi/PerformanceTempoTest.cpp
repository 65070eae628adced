// The tempo groups: fermatas and accelerando or ritardando lines, and the thinning of the tempo events groups
// make.

#include <gtest/gtest.h>

#include "midi/MidiAccelerando.h"
#include "midi/MidiFermata.h"
#include "midi/MidiTempoLookup.h"
#include "tests/midi/PerformanceFixture.h"

namespace {

using namespace perftest;

// A part whose master track starts with a tempo made by the user.
struct CTempoDoc : CPerfDoc {
    // The tempo at the start of the master track is the base that the groups scale and later
    // restore.
    explicit CTempoDoc(int bpm = 120, int systems = 3) : CPerfDoc(systems)
    {
        auto* tempo = new CMidiTempo(midi->NextObjectId());
        tempo->SetBpm(bpm);
        Master(0)->AddEvent(tempo);
        user = tempo;
    }
    // Track 0 of the part is the master track, where the tempo events of all these groups end up.
    CMidiMeasure* Master(int m) const { return part->GetTrack(0)->GetMeasureByIndex(m); }
    CMidiTempo* user;
};

TEST(Fermata, SlowsDownForTheChunkAndRestoresTheTempo)
{
    struct Case {
        int percentage;
        std::int32_t offset, length;
        std::vector<TempoFact> expected;
    };
    // A percentage of the base applies: 50 percent of 120 is 60. Zero or negative percentages, an
    // empty length and an offset beyond the measure's 480 ticks make nothing. The span from 360
    // would run to 840 but is cut at 480.
    for (const Case& c : {Case{50, 120, 120, {{0, 120, false}, {120, 60, true}, {240, 120, true}}},
                          Case{0, 120, 120, {{0, 120, false}}}, Case{-20, 120, 120, {{0, 120, false}}},
                          Case{50, 120, 0, {{0, 120, false}}},
                          // cut at the end of the measure; the restoring event belongs to that measure
                          Case{25, 360, 480, {{0, 120, false}, {360, 30, true}, {480, 120, true}}},
                          Case{50, 600, 120, {{0, 120, false}}}}) {
        CTempoDoc f;
        CFakeFermata chunk;
        chunk.percentage = c.percentage;
        chunk.offset = c.offset;
        chunk.length = c.length;
        chunk.measure = f.M(0);
        CMidiFermata fermata(-1);
        fermata.SetChunk(&chunk);
        // The group is registered in the staff's measure, which holds the chunk, and in the
        // master's, which holds its events.
        EXPECT_EQ(fermata.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.M(0), f.Master(0)}));
        f.M(0)->RenderGroups();
        EXPECT_EQ(TempoFacts(*f.part), c.expected) << c.percentage << " at " << c.offset << '+' << c.length;
        // Where the expected list ends with the user's tempo there is no restoring event to look
        // at.
        if (!c.expected.back().made)
            continue;
        EXPECT_EQ(fermata.GetEndEvent()->GetMicroseconds(), f.user->GetMicroseconds()) << "the raw value comes back";
        EXPECT_EQ(fermata.GetEndEvent()->GetMeasure(), f.Master(0));
    }
}

TEST(Fermata, RenderingAgainReusesItsEventsAndAGoneMarkRemovesThem)
{
    CTempoDoc f;
    CFakeFermata chunk;
    chunk.measure = f.M(0);
    chunk.offset = 120;
    CMidiFermata fermata(-1);
    fermata.SetChunk(&chunk);
    f.M(0)->RenderGroups();
    const CMidiTempo* start = fermata.GetStartEvent();
    ASSERT_NE(start, nullptr);
    chunk.offset = 240;
    f.M(0)->RenderGroups();
    EXPECT_EQ(fermata.GetStartEvent(), start) << "moved, not made again";
    // With the offset at 240 both events move along, so the old tempo returns at 360 instead of
    // 240.
    EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 120, false}, {240, 60, true}, {360, 120, true}}));
    // The chunk stays linked but no longer has its mark, so the next rendering has to remove both
    // events.
    chunk.flag = false;
    f.M(0)->RenderGroups();
    EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 120, false}}));
    EXPECT_EQ(fermata.GetStartEvent(), nullptr);
}

TEST(Fermata, ATempoTooSlowForAFileIsClampedAndNeverZero)
{
    CTempoDoc f;
    f.user->SetMicroseconds(static_cast<std::int32_t>(kMaxTempoMicroseconds));  // 3 beats per minute
    CFakeFermata chunk;
    chunk.measure = f.M(0);
    chunk.percentage = 10;  // 0.3 beats per minute
    CMidiFermata fermata(-1);
    fermata.SetChunk(&chunk);
    f.M(0)->RenderGroups();
    // The fraction is raised to 1, as a tempo of zero would have no length of a beat.
    EXPECT_EQ(fermata.GetFermataBpm(), 1);
    ASSERT_NE(fermata.GetStartEvent(), nullptr);
    // One beat per minute is 60000000 microseconds a quarter, while three bytes hold at most
    // 16777215.
    EXPECT_EQ(fermata.GetStartEvent()->GetMicroseconds(), kMaxTempoMicroseconds)
        << "60000000 microseconds do not fit in the three bytes of a file";
}

TEST(Fermata, AFermataInsideASlowerOneRestoresTheSlowerTempo)
{
    CTempoDoc f;
    CFakeFermata outer;
    outer.measure = f.M(0);
    outer.offset = 120;
    outer.length = 360;
    outer.percentage = 50;
    CFakeFermata inner;
    inner.measure = f.M(0);
    inner.offset = 240;
    inner.length = 120;
    inner.percentage = 75;
    CMidiFermata a(-1);
    a.SetChunk(&outer);
    CMidiFermata b(-1);
    b.SetChunk(&inner);
    f.M(0)->RenderGroups();
    // Both percentages apply to the base of 120, so the inner one gives 90 and not 45. At 360 the
    // inner fermata restores 60, because the outer one is still in force until 480.
    EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 120, false},
                                                           {120, 60, true},
                                                           {240, 90, true},
                                                           {360, 60, true},
                                                           {480, 120, true}}));
}

TEST(Accelerando, StepsEveryTenthOfTheSpanAndBackToTheBaseTempo)
{
    CTempoDoc f(100);
    CFakeTempoSpan span;
    CMidiAccelerando line(-1);
    line.LinkScorePartner(&span);
    for (int m = 0; m < 3; ++m)
        line.AddNote(f.Note(m, 0, 120));
    // Called after the notes are added, since their measures are the ones the line registers with.
    line.RegisterWithMeasures();
    EXPECT_EQ(line.GetRegisteredMeasures().size(), 6u) << "the staff's measures and the master's";
    for (int m = 0; m < 3; ++m)
        f.M(m)->RenderGroups();
    // The 1200 ticks are divided into steps of 120. The rise from 100 to 150 percent takes nine of
    // them, with fractions dropped: step 1 gives 100 + 50 / 9 = 105, step 2 gives 111 and step 9
    // the full 150. The tenth event, at 1200, returns to 100. Nothing is made at 0, where the
    // user's tempo already stands.
    const std::vector<TempoFact> expected{{0, 100, false},   {120, 105, true}, {240, 111, true}, {360, 116, true},
                                          {480, 122, true},  {600, 127, true}, {720, 133, true}, {840, 138, true},
                                          {960, 144, true},  {1080, 150, true}, {1200, 100, true}};
    EXPECT_EQ(TempoFacts(*f.part), expected);
    // A grid point on a barline belongs to the earlier system.
    bool onBarline = false;
    // Starts count from the beginning of the measure, so 480 in the first one is the barline
    // itself.
    for (const CMidiTrackEvent* event : f.Master(0)->GetEvents())
        onBarline = onBarline || (dynamic_cast<const CMidiTempo*>(event) && event->GetStart() == 480);
    EXPECT_TRUE(onBarline);

    // Rendering again keeps the same events.
    const std::size_t made = line.Generated().Get().size();
    for (int m = 0; m < 3; ++m)
        f.M(m)->RenderGroups();
    EXPECT_EQ(line.Generated().Get().size(), made);
    EXPECT_EQ(TempoFacts(*f.part), expected);

    // Equal percentages make nothing: the events go.
    span.end = 100;
    for (int m = 0; m < 3; ++m)
        f.M(m)->RenderGroups();
    EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 100, false}}));
    EXPECT_TRUE(line.Generated().Get().empty());
    line.Unlink();
}

TEST(Accelerando, NothingForAShortOrEmptySpanOrWithoutItsLine)
{
    struct Case {
        std::int32_t from, to;
        int begin, end;
    };
    // A span of 9 ticks has no whole tick for a tenth. The others are an empty span, one that runs
    // backwards and one whose two percentages are equal.
    for (const Case& c : {Case{0, 9, 100, 150}, Case{100, 100, 100, 150}, Case{200, 100, 100, 150},
                          Case{0, 1200, 80, 80}}) {
        CTempoDoc f(100);
        CFakeTempoSpan span;
        span.from = c.from;
        span.to = c.to;
        span.begin = c.begin;
        span.end = c.end;
        CMidiAccelerando line(-1);
        line.LinkScorePartner(&span);
        line.AddNote(f.Note(0, 0, 120));
        line.RegisterWithMeasures();
        f.M(0)->RenderGroups();
        EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 100, false}})) << c.from << '-' << c.to;
        line.Unlink();
    }
    CTempoDoc f(100);
    // Has a note but no score partner, so there are no percentages to work from.
    CMidiAccelerando orphan(-1);
    orphan.AddNote(f.Note(0, 0, 120));
    f.M(0)->RenderGroups();
    EXPECT_EQ(TempoFacts(*f.part), (std::vector<TempoFact>{{0, 100, false}}));
}

TEST(Accelerando, ARitardandoToZeroStaysPlayable)
{
    CTempoDoc f(100);
    CFakeTempoSpan span;
    span.begin = 100;
    // The ninth step, at tick 432, asks for 0 percent of the base, and no length of a beat
    // corresponds to that.
    span.end = 0;
    span.to = 480;
    CMidiAccelerando line(-1);
    line.LinkScorePartner(&span);
    line.AddNote(f.Note(0, 0, 120));
    line.RegisterWithMeasures();
    f.M(0)->RenderGroups();
    for (const CMidiTrackEvent* event : f.Master(0)->GetEvents()) {
        if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event)) {
            EXPECT_GT(tempo->GetMicroseconds(), 0) << "at " << tempo->GetStart();
        }
    }
    line.Unlink();
}

TEST(TempoThinning, OfTwoLinesWritingAtOneTickOnlyTheLastStays)
{
    CTempoDoc f(100);
    CFakeTempoSpan span;
    // A tenth of 480 gives a step of 48, so both lines want to write at the same ten ticks.
    span.to = 480;
    CMidiAccelerando first(-1);
    CMidiAccelerando second(-1);
    for (CMidiAccelerando* line : {&first, &second}) {
        line->LinkScorePartner(&span);
        line->AddNote(f.Note(0, 0, 120));
        line->RegisterWithMeasures();
    }
    // Both lines are registered with the master's measure, so rendering it alone runs them both.
    f.Master(0)->RenderGroups();
    std::vector<std::int32_t> ticks;
    for (const TempoFact& fact : TempoFacts(*f.part))
        ticks.push_back(fact.tick);
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 48, 96, 144, 192, 240, 288, 336, 384, 432, 480}));
    // The ten events are counted over both lines, so an event that is thinned out must also leave
    // the generated list of its line.
    EXPECT_EQ(first.Generated().Get().size() + second.Generated().Get().size(), 10u);
    first.Unlink();
    second.Unlink();
}

}  // namespace
