// The order in which a part's systems are played: repeats, alternative endings and jumps unrolled from a table of
// barline facts, the same read from a part's barlines, and the lookups of the sequence.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "midi/PlaySequence.h"
#include "notation/BarlineChunk.h"
#include "notation/JumpChunk.h"
#include "score/PlaySequenceBuilder.h"
#include "tests/score/ScoreFixture.h"

namespace {
using B = CPlaySequenceBuilder;

constexpr std::int32_t kLeftRepeat = 4;
constexpr std::int32_t kRightRepeat = 5;

// n systems with plain barlines; the barline of index i begins system i and ends system i - 1.
struct Facts {
    // There is one barline more than systems because the last system needs an end barline:
    // Facts(3) has bars 0 to 3, and Closed(3) marks the end of system 2.
    explicit Facts(int systems) { facts.barlines.resize(static_cast<std::size_t>(systems) + 1); }
    TBarlinePlayFacts& Bar(int i) { return facts.barlines[static_cast<std::size_t>(i)]; }
    Facts& Type(int bar, std::int32_t type)
    {
        Bar(bar).type = type;
        return *this;
    }
    Facts& Ending(int bar, int number)
    {
        // Endings count from 1 and are added to the mask, so ending 1 sets bit 0 and ending 2 sets
        // bit 1; a number of 0 would be a negative shift, which is undefined.
        Bar(bar).endingMask |= 1u << (number - 1);
        return *this;
    }
    Facts& Closed(int bar)
    {
        Bar(bar).endingClosed = true;
        return *this;
    }
    Facts& Jump(int bar, int kind)
    {
        // The kind is a bit index, not a mask, so one barline can hold several jumps at once.
        Bar(bar).jumpKinds |= 1u << kind;
        return *this;
    }
    // The count belongs on the bar of the left repeat, where the section begins, as in the cases
    // below.
    Facts& Passes(int bar, std::int32_t count)
    {
        Bar(bar).passCount = count;
        return *this;
    }
    TPartPlayFacts facts;
};

// "system:pass" of every entry, blank-separated.
std::string Played(const CPlaySequence& sequence)
{
    std::ostringstream out;
    for (int i = 0; i < sequence.GetCount(); ++i) {
        const PlaySequenceEntry entry = sequence.GetEntry(i);
        out << (i ? " " : "") << entry.systemIndex << ':' << entry.pass;
    }
    return out.str();
}

std::string Build(const Facts& facts)
{
    CPlaySequence sequence;
    B(facts.facts).Build(sequence);
    return Played(sequence);
}
}  // namespace

TEST(PlaySequenceBuilder, TheOrderOfPlayAsATable)
{
    struct Case {
        const char* name;
        Facts facts;
        const char* played;
    };
    // The number after the colon counts the earlier plays of that same system, which is why system
    // 1 reaches 1:2 when a Dal Segno lies inside a section. A jump, Fine or coda sign acts at the
    // end of the system before its bar, a segno at the start of the system after it: Jump(6,
    // kDaCapo) is followed after system 5, and a segno on bar 1 leads back to system 1. In the A B
    // A C case the second pass skips system 1, which belongs to ending 1 alone.
    const Case cases[] = {
        {"no repeats: every system once", Facts(4), "0:0 1:0 2:0 3:0"},
        {"a right repeat without a begin repeats from the start", Facts(3).Type(2, kRightRepeat),
         "0:0 1:0 0:1 1:1 2:0"},
        {"a section between repeat signs", Facts(4).Type(1, kLeftRepeat).Type(3, kRightRepeat),
         "0:0 1:0 2:0 1:1 2:1 3:0"},
        {"a section played three times", Facts(2).Type(0, kLeftRepeat).Passes(0, 3).Type(1, kRightRepeat),
         "0:0 0:1 0:2 1:0"},
        {"a section of pass count 0 plays no pass", Facts(3).Type(1, kLeftRepeat).Passes(1, 0).Type(2, kRightRepeat),
         "0:0 2:0"},
        {"A |B(1) :| C(2) plays A B A C",
         Facts(3).Type(0, kLeftRepeat).Ending(1, 1).Type(2, kRightRepeat).Ending(2, 2).Closed(3),
         "0:0 1:0 0:1 2:0"},
        {"Da Capo at system 5 replays 0 to 5 and nothing after", Facts(8).Jump(6, B::kDaCapo),
         "0:0 1:0 2:0 3:0 4:0 5:0 0:1 1:1 2:1 3:1 4:1 5:1"},
        {"without repeats, Da Capo al Coda replays up to the coda sign at once",
         Facts(5).Jump(3, B::kDaCapoAlCoda).Jump(2, B::kCoda), "0:0 1:0 2:0 0:1 1:1 3:0 4:0"},
        {"with repeats, Da Capo al Coda on a system played once is not followed",
         Facts(5).Type(0, kLeftRepeat).Type(2, kRightRepeat).Jump(4, B::kDaCapoAlCoda).Jump(3, B::kCoda),
         "0:0 1:0 0:1 1:1 2:0 3:0 4:0"},
        {"with repeats, Da Capo al Fine is followed at once",
         Facts(4).Type(0, kLeftRepeat).Type(1, kRightRepeat).Jump(4, B::kDaCapoAlFine).Jump(2, B::kFine),
         "0:0 0:1 1:0 2:0 3:0 0:2 0:3 1:1"},
        {"Dal Segno al Fine", Facts(4).Jump(1, B::kSegno).Jump(4, B::kDalSegnoAlFine).Jump(3, B::kFine),
         "0:0 1:0 2:0 3:0 1:1 2:1"},
        {"Dal Segno inside a section continues the pass at the segno",
         Facts(4).Type(0, kLeftRepeat).Jump(1, B::kSegno).Ending(2, 1).Type(3, kRightRepeat).Jump(3, B::kDalSegno),
         "0:0 1:0 2:0 1:1 2:1 0:1 1:2 3:0"},
        {"Dal Segno outside a section starts a new walk at the segno",
         Facts(4).Jump(1, B::kSegno).Jump(3, B::kDalSegno), "0:0 1:0 2:0 1:1 2:1 3:0"},
        {"a missing segno is ignored", Facts(3).Jump(2, B::kDalSegno), "0:0 1:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.facts), c.played) << c.name;
}

TEST(PlaySequenceBuilder, PassCountsAndEndingsStayInTheirRange)
{
    // Pass counts beyond the dialog's 8 and ending bits beyond ending 8 come only from damaged files.
    Facts many = Facts(2).Type(0, kLeftRepeat).Passes(0, 1000).Type(1, kRightRepeat);
    CPlaySequence sequence;
    B(many.facts).Build(sequence);
    // System 0 is played kMaxPassCount times instead of 1000, and the added 1 is system 1 after
    // the section.
    EXPECT_EQ(sequence.GetCount(), B::kMaxPassCount + 1);

    Facts endings = Facts(3).Type(0, kLeftRepeat).Type(2, kRightRepeat);
    endings.Bar(1).endingMask = 0xFFFFFFFFu;
    endings.Bar(1).type = kLeftRepeat;  // a nested section that ends every pass
    endings.Bar(1).passCount = 8;
    endings.Bar(0).passCount = 8;
    B(endings.facts).Build(sequence);
    EXPECT_GT(sequence.GetCount(), 0);
    // The bound of 129 is 8 outer by 8 inner passes for each of systems 0 and 1, plus system 2
    // once.
    EXPECT_LE(sequence.GetCount(), 2 * 64 + 1) << "no more passes than the masks hold";
}

TEST(PlaySequenceBuilder, APartsBarlinesGiveItsOrder)
{
    scoretest::ScoreDocument doc(1, 3);
    CSystemManager& grid = doc.Grid();
    grid.GetSystem(0)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, kLeftRepeat);
    grid.GetSystem(1)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, kRightRepeat);
    grid.GetSystem(0)->GetBeginBarline()->SetParam(CBarlineChunk::kParamRepeatCount, 255);
    CPlaySequence sequence;
    doc.part->BuildPlaySequence(sequence);
    std::string expected;
    for (int pass = 0; pass < B::kMaxPassCount; ++pass)
        expected += "0:" + std::to_string(pass) + " 1:" + std::to_string(pass) + " ";
    EXPECT_EQ(Played(sequence), expected + "2:0") << "a repeat count of 255 read from a file plays 8 times";
    EXPECT_EQ(sequence.GetEntry(0).system, grid.GetSystem(0));
    EXPECT_EQ(sequence.GetEntry(sequence.GetCount() - 1).system, grid.GetSystem(2));

    // System 1 is played in every pass, and the lookup gives the first of its entries.
    EXPECT_EQ(sequence.FindEntryOfSystem(grid.GetSystem(1)), 1);
    EXPECT_EQ(sequence.FindEntryAtTime(5), sequence.GetCount() - 1) << "beyond the total: the last entry";
    EXPECT_EQ(sequence.FindEntryAtTime(-5), 0);
    EXPECT_EQ(CPlaySequence().FindEntryAtTime(0), -1);
}

TEST(PlaySequenceBuilder, JumpsAttachedToBarlinesAreFollowed)
{
    scoretest::ScoreDocument doc(1, 4);
    CSystemManager& grid = doc.Grid();
    const auto jump = [&doc](std::int32_t kind) {
        // fetch_add returns the value before the increment, so adding 1 gives the chunk the number
        // the counter now holds.
        return std::make_unique<CJumpChunk>(doc.Score().GetIdCounter().fetch_add(1) + 1, kind);
    };
    // The Dal Segno al Fine is met after system 2, goes back to system 1 and stops at the Fine on
    // that system's end barline. The first time through the Fine is passed over, and system 3 is
    // not reached.
    grid.GetSystem(1)->GetBeginBarline()->AddJump(jump(B::kSegno));
    grid.GetSystem(1)->GetEndBarline()->AddJump(jump(B::kFine));
    grid.GetSystem(2)->GetEndBarline()->AddJump(jump(B::kDalSegnoAlFine));
    CPlaySequence sequence;
    doc.part->BuildPlaySequence(sequence);
    EXPECT_EQ(Played(sequence), "0:0 1:0 2:0 1:1");
}

TEST(PlaySequenceBuilder, FindSystemNearPrefersTheFollowingSystem)
{
    scoretest::ScoreDocument doc(1, 5);
    CSystemManager& grid = doc.Grid();
    CPlaySequence sequence;
    // Only systems 1 and 3 have entries, at indices 0 and 1; the results below are entry indices,
    // not system indices.
    for (const int played : {1, 3})
        sequence.AppendEntry({played, grid.GetSystem(played), 0});
    // The first flag admits a later system, the second an earlier one: from system 2 both together
    // give the entry of system 3, the second alone that of system 1. Nothing follows system 4, so
    // the first flag alone gives -1.
    EXPECT_EQ(sequence.FindSystemNear(grid.GetSystem(3), true, true), 1);
    EXPECT_EQ(sequence.FindSystemNear(grid.GetSystem(2), true, true), 1) << "the next one before the previous one";
    EXPECT_EQ(sequence.FindSystemNear(grid.GetSystem(2), false, true), 0);
    EXPECT_EQ(sequence.FindSystemNear(grid.GetSystem(4), true, false), -1);
    EXPECT_EQ(sequence.FindSystemNear(grid.GetSystem(0), false, false), -1);
}
