// The tuplet finder's digit reader on cuts of pages engraved by another program (tests/data/engraved): the numbers
// of triplets and of duplets as that program prints them, each read in a window around it as the finder searches.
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

}  // namespace
