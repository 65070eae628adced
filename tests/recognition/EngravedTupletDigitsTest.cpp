// The tuplet finder's digit reader on cuts of pages engraved by another program (tests/data/engraved): the numbers
// of triplets and of duplets as that program prints them, each read in a window around it as the finder searches;
// and a duplet's slanted bracket, broken for its 2, found whole.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

TEST(EngravedTupletDigits, TheThreesOfTripletsAreReadAndTheTwosOfDupletsAreNot)
{
    struct TCase {
        const char* set;
        const char* piece;
        int staveTop;  // the top line's row of the stave the number belongs to
        TLocRect digit;  // the printed number's ink
        int direction;   // 1 below its notes, -1 above
        bool three;
    };
    const char* stanford = "stanford-sq-no-1-op-44-mvt1-m136-155";
    const char* moeran = "moeran-sq-in-a-minor-mvt3-m0-15";
    const TCase cases[] = {
        // A 3 over the viola's three eighths, above the stave.
        {"leipzig", stanford, 693, {731, 653, 754, 681}, -1, true},
        // The 2 of a bracketed duplet over the viola's rest and eighth (6/8): its diagonal leaves it open on the
        // right between its middle and its foot.
        {"leipzig", moeran, 943, {1053, 891, 1077, 918}, -1, false},
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.set) + " " + c.piece + " number at " + std::to_string(c.digit.left) +
                                 "," + std::to_string(c.digit.top);
        auto prepared = recogtest::PrepareEngravedStaves(c.set, c.piece, 1);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const TStaveTable& table = page.GetStaveTable();
        const int stave = recogtest::StaveIndexAt(page, (c.digit.left + c.digit.right) / 2, c.staveTop);
        ASSERT_GE(stave, 0) << name << ": no stave there";
        CArcDetector& detector = page.GetLocalizers().GetArcDetector();
        ASSERT_TRUE(detector.SelectStave(table, stave)) << name;
        // A window a head wide around the number's middle and two spaces tall, as the finder looks beside a beam.
        const TArcStave& st = detector.Current();
        const int mid = (c.digit.left + c.digit.right) / 2;
        TLocRect window{mid - st.W / 2 - 2, c.digit.bottom - 2 * st.S, mid - st.W / 2 + st.W + 2, c.digit.bottom + 4};
        EXPECT_EQ(detector.FindDigitThree(window, c.direction, st, true), c.three) << name;
        if (c.three) {
            EXPECT_NEAR(window.top, c.digit.top, 2) << name;
            EXPECT_NEAR(window.bottom, c.digit.bottom, 2) << name;
        }
    }
}

// The number's search beside a beam of three stems (the beam's ends and side as the beam localizer gives them), in
// a window two heads wide: under stems down the 3 stands under the middle head, off the middle stem by a quarter of
// a head and more, and is found whole.
TEST(EngravedTupletDigits, AThreeBesideTheMiddleStemOfABeamIsFound)
{
    auto prepared = recogtest::PrepareEngravedStaves("leipzig", "stanford-sq-no-1-op-44-mvt1-m136-155", 1);
    ASSERT_TRUE(prepared.has_value());
    CRecogPage& page = *prepared->page;
    const TStaveTable& table = page.GetStaveTable();
    const int stave = recogtest::StaveIndexAt(page, 1300, 693);
    ASSERT_GE(stave, 0) << "no viola stave";
    CArcDetector& detector = page.GetLocalizers().GetArcDetector();
    ASSERT_TRUE(detector.SelectStave(table, stave));
    const TArcStave& st = detector.Current();
    // The viola's second measure: three eighths with stems down at x 1269, 1314 and 1359, their beam at row 772
    // below them, the 3 under it (its ink from column 1309 to 1331).
    TLocRect wide;
    ASSERT_TRUE(detector.FindBeamDigitThree(1269, 772, 1359, 773, 1, st, wide, 2 * st.W)) << "two heads wide";
    EXPECT_NEAR(wide.left, 1309, 2);
    EXPECT_NEAR(wide.right, 1331, 2);
    EXPECT_GT(wide.top, 772);
}

// The number between a bracket's halves read as the digit it is: a triplet's 3, a duplet's 2 in each font, and
// no number where a stem stands between a staff line and a beam (upright, the beam running on beyond it).
TEST(EngravedTupletDigits, ABracketsNumberIsReadAsThreeOrTwo)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        int staveTop;    // the top line's row of the stave searched
        TLocRect window;  // where the finder looks
        int direction;    // 1 below its notes, -1 above
        int number;       // 3, 2, or 0 for no number
    };
    const char* stanford = "stanford-sq-no-1-op-44-mvt1-m136-155";
    const char* moeran = "moeran-sq-in-a-minor-mvt3-m0-15";
    const char* dvorak = "dvorak-sq-no-12-op-96-american-mvt2-m1-16";
    const TCase cases[] = {
        {"leipzig", stanford, 1, 693, {727, 645, 758, 685}, -1, 3},
        // The viola's duplet of a rest and an eighth in 6/8, the 2 raised between the halves of its bracket.
        {"leipzig", moeran, 1, 943, {1049, 883, 1078, 922}, -1, 2},
        {"bravura", moeran, 1, 965, {1048, 902, 1083, 946}, -1, 2},
        {"leland", moeran, 1, 964, {1046, 901, 1079, 944}, -1, 2},
        // A worn page: between the fourth staff line and a beam under it, a stem with specks beside it.
        {"leipzig-degraded", dvorak, 2, 237, {1289, 301, 1315, 334}, 1, 0},
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.set) + " " + c.piece + " window at " +
                                 std::to_string(c.window.left) + "," + std::to_string(c.window.top);
        auto prepared = recogtest::PrepareEngravedStaves(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const int stave = recogtest::StaveIndexAt(page, (c.window.left + c.window.right) / 2, c.staveTop);
        ASSERT_GE(stave, 0) << name << ": no stave there";
        CArcDetector& detector = page.GetLocalizers().GetArcDetector();
        ASSERT_TRUE(detector.SelectStave(page.GetStaveTable(), stave)) << name;
        TLocRect window = c.window;
        EXPECT_EQ(detector.FindTupletNumber(window, c.direction, detector.Current(), false), c.number) << name;
        // The 3 alone is read as before: a 2 is never taken for one.
        TLocRect again = c.window;
        EXPECT_EQ(detector.FindDigitThree(again, c.direction, detector.Current(), false), c.number == 3) << name;
    }
}

// A duplet of two beamed eighths prints its 2 beyond the beam's middle, without a bracket (Nielsen's first
// quartet, page 1): under the beam of a pair with stems down, over it (beyond the stave) with stems up. The same
// search beside Stanford's three beamed eighths still answers 3.
TEST(EngravedTupletDigits, TheNumberBesideABeamIsReadAsThreeOrTwo)
{
    struct TCase {
        const char* piece;
        int staveTop;
        int x1, y1, x2, y2;  // the beam's ends
        int d;               // 1: the beam at the stems' bottom ends
        bool wide;           // the window two heads wide (an italic 3 off the middle stem)
        int number;
    };
    const TCase cases[] = {
        {"nielsen-sq-no-1-op-13-mvt3-excerpt", 1299, 1014, 1395, 1079, 1395, 1, false, 2},
        {"nielsen-sq-no-1-op-13-mvt3-excerpt", 1939, 1187, 1956, 1252, 1956, 0, false, 2},
        {"stanford-sq-no-1-op-44-mvt1-m136-155", 693, 1269, 772, 1359, 773, 1, true, 3},
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.piece) + " beam at " + std::to_string(c.x1);
        auto prepared = recogtest::PrepareEngravedStaves("leipzig", c.piece, 1);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const int stave = recogtest::StaveIndexAt(page, (c.x1 + c.x2) / 2, c.staveTop);
        ASSERT_GE(stave, 0) << name << ": no stave there";
        CArcDetector& detector = page.GetLocalizers().GetArcDetector();
        ASSERT_TRUE(detector.SelectStave(page.GetStaveTable(), stave)) << name;
        const TArcStave& st = detector.Current();
        const int width = c.wide ? 2 * st.W : 0;
        TLocRect rect;
        EXPECT_EQ(detector.FindBeamNumber(c.x1, c.y1, c.x2, c.y2, c.d, st, rect, width, true), c.number) << name;
        // Without twos the search is the triplets' alone.
        EXPECT_EQ(detector.FindBeamNumber(c.x1, c.y1, c.x2, c.y2, c.d, st, rect, width, false), c.number == 3 ? 3 : 0)
            << name;
    }
}

// Over notes that rise, the painter slants a duplet's bracket and breaks it for the 2: each half is a thin line
// stepping from row to row, in runs shorter than a head. The scan of the zone above the viola finds both halves
// and joins them over the 2 into one complete duplet.
TEST(EngravedTupletDigits, ASlantedDupletBracketIsFoundWhole)
{
    struct TCase {
        const char* set;
        int staveTop;
        int left, right;  // the bracket's ends
    };
    const TCase cases[] = {
        {"bravura", 965, 1013, 1116},
        {"leland", 964, 1011, 1116},
    };
    for (const TCase& c : cases) {
        auto prepared = recogtest::PrepareEngravedStaves(c.set, "moeran-sq-in-a-minor-mvt3-m0-15", 1);
        ASSERT_TRUE(prepared.has_value()) << c.set;
        CRecogPage& page = *prepared->page;
        // The line of a bracket is followed as long as it stays thinner than the staves' lines are thick together.
        page.MeasureColumnInk(page.GetStaveTable());
        const int stave = recogtest::StaveIndexAt(page, (c.left + c.right) / 2, c.staveTop);
        ASSERT_GE(stave, 0) << c.set << ": no viola stave";
        CArcDetector& detector = page.GetLocalizers().GetArcDetector();
        ASSERT_TRUE(detector.SelectStave(page.GetStaveTable(), stave)) << c.set;
        detector.ScanZone({c.left - 40, c.staveTop - 100, c.right + 40, c.staveTop - 10});
        const auto& tuplets = detector.Tuplets();
        const auto found = std::find_if(tuplets.begin(), tuplets.end(), [&](const auto& t) {
            return t->IsComplete() && std::abs(t->box.left - c.left) <= 4 && std::abs(t->box.right - c.right) <= 4;
        });
        ASSERT_NE(found, tuplets.end()) << c.set << ": " << tuplets.size() << " tuplets, none complete over the bracket";
        EXPECT_EQ((*found)->number, 2) << c.set;
        EXPECT_EQ((*found)->direction, -1) << c.set;
        EXPECT_EQ((*found)->staff, stave) << c.set;
    }
}

}  // namespace
