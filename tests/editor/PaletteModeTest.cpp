/*
 * Drives the edit-mode word and the tool selection through the palette set's toggles, key handlers
 * and value dialogs. The mode word holds one exclusive mode next to independent options, and the
 * tests check that changing the one keeps or drops the other as intended. Several tests follow a
 * saved state: RememberSelectedTool stores it, Cancel or a temporary tool replaces it, and a
 * restore brings it back. The fixture's keys and dialogs stand in for the user, so their answers
 * are set before the call that reads them.
 */
#include "PaletteTestSupport.h"

using namespace PaletteTool;
using namespace EditMode;

namespace {

// Masks out options such as kAutoBeaming, so that a test can compare the mode alone.
std::uint32_t Exclusive(const CPaletteSet& palette)
{
    return palette.GetMode() & kExclusive;
}

TEST_F(PaletteFixture, ZoomTogglesBackToTheSavedMode)
{
    palette.ToggleOption(kAutoBeaming);
    palette.SetExclusiveMode(kDeleteByGroup);
    palette.ToggleMode(kZoom);
    // The whole word is compared: zoom replaces kDeleteByGroup, the option survives, and the
    // cursor choice adds kStandardCursor.
    EXPECT_EQ(palette.GetMode(), kZoom | kAutoBeaming | kStandardCursor);
    palette.ToggleMode(kZoom);
    EXPECT_EQ(Exclusive(palette), kDeleteByGroup);
    EXPECT_TRUE(palette.GetMode() & kAutoBeaming);
}

TEST_F(PaletteFixture, ZoomOffWhenTheSavedBitsWereZoomGivesInsert)
{
    palette.ToggleMode(kZoom);
    // Remembering while zoom is on makes zoom itself the saved mode. Going back to it would leave
    // zoom on for good, so the second toggle has to end in insert mode.
    palette.RememberSelectedTool();
    palette.ToggleMode(kZoom);
    EXPECT_EQ(Exclusive(palette), kInsert);
}

TEST_F(PaletteFixture, SetModesReplaceTheExclusiveBits)
{
    // Starts from a toggled mode, so a bit that SetExclusiveMode failed to clear would show up in
    // the first comparison.
    palette.ToggleMode(kSelect);
    for (std::uint32_t bit : {kInsert, kDeleteByGroup, kHand, kProperties, kPaste, kPasteReplace, kVoice}) {
        palette.SetExclusiveMode(bit);
        EXPECT_EQ(Exclusive(palette), bit);
    }
}

TEST_F(PaletteFixture, CancelSetsPropertiesWithoutTools)
{
    palette.SelectTool(kNote1_8);
    palette.SelectTool(kLeftBeam);
    palette.Cancel();
    EXPECT_EQ(Exclusive(palette), kProperties);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(palette.IsToolEnabled(kLeftBeam)) << "only selecting a tool changes the enabled bits";
}

// The key looks at the selection first and at the mode second. Without a selected dot it selects
// the dot and enters insert mode; with one, insert turns into delete, and any other mode tried
// here, delete or hand, turns into insert.
TEST_F(PaletteFixture, DotKeySelectsTheDotThenSwitchesInsertAndDelete)
{
    palette.SelectTool(kNote1_4);
    palette.SetExclusiveMode(kSelect);
    palette.DotKey();
    EXPECT_EQ(Selected(), std::vector<int> {kDot});
    EXPECT_EQ(Exclusive(palette), kInsert);
    palette.DotKey();
    EXPECT_EQ(Exclusive(palette), kDeleteByGroup);
    palette.DotKey();
    EXPECT_EQ(Exclusive(palette), kInsert);
    palette.SetExclusiveMode(kHand);
    palette.DotKey();
    EXPECT_EQ(Exclusive(palette), kInsert);
    EXPECT_EQ(Selected(), std::vector<int> {kDot});
}

TEST_F(PaletteFixture, MultipleTieKeyWorksLikeTheDotKey)
{
    palette.MultipleTieKey();
    EXPECT_EQ(palette.GetSelectedTool(), kMultipleTie);
    palette.MultipleTieKey();
    EXPECT_EQ(Exclusive(palette), kDeleteByGroup);
}

// Each press replaces the beam end instead of adding one, so the selection stays at two tools. The
// fourth expected value shows the step from the left beam back to the right one.
TEST_F(PaletteFixture, BeamKeyStepsTheBeamEnds)
{
    palette.BeamKey();
    EXPECT_EQ(palette.FindSelectedTool(kRightBeam, kLeftBeam), 0) << "no short note selected";
    palette.SelectTool(kNote1_8);
    for (int expected : {kRightBeam, kMiddleBeam, kLeftBeam, kRightBeam}) {
        palette.BeamKey();
        EXPECT_EQ(Selected(), (std::vector<int> {kNote1_8, expected}));
    }
}

// Three presses give three results: the first enters delete mode and keeps the note, the second
// drops the note because delete mode is already on, and the third brings it back because nothing
// is selected.
TEST_F(PaletteFixture, DeleteKeyForgetsAndRestoresTheTools)
{
    palette.SelectTool(kNote1_4);
    palette.DeleteKey();
    EXPECT_EQ(Exclusive(palette), kDeleteByGroup);
    EXPECT_EQ(palette.GetSelectedTool(), kNote1_4);
    palette.DeleteKey();
    EXPECT_EQ(palette.GetSelectedTool(), 0);
    EXPECT_EQ(palette.GetCursorId(), 20602);
    palette.DeleteKey();
    EXPECT_EQ(palette.GetSelectedTool(), kNote1_4);
    EXPECT_EQ(Exclusive(palette), kDeleteByGroup);
}

TEST_F(PaletteFixture, ClusterKeyGoesBackToTheLastDuration)
{
    palette.SelectTool(16405);
    palette.ClusterKey();
    EXPECT_EQ(palette.GetSelectedTool(), kCluster);
    // No RememberSelectedTool call is needed: the palette set keeps the last duration on its own.
    palette.ClusterKey();
    EXPECT_EQ(palette.GetSelectedTool(), 16405);
}

TEST_F(PaletteFixture, RestoreBringsTheDotBackOnlyWhenNoneIsSelected)
{
    palette.SelectTool(kNote1_8);
    palette.SelectTool(kDot);
    palette.SelectTool(kLeftBeam);
    palette.RememberSelectedTool();
    palette.Cancel();
    palette.RestoreToolSelection();
    EXPECT_EQ(Selected(), (std::vector<int> {kNote1_8, kLeftBeam, kDot}));
    EXPECT_EQ(Exclusive(palette), kInsert);
    // The flag must not outlast the restore: while it is set, selecting kMultiMeasureRest opens no
    // dialog.
    EXPECT_FALSE(palette.GetMode() & kRestoring);

    // The dot alone is both the remembered tool and the remembered dot: it is selected once, not toggled off.
    palette.Cancel();
    palette.SelectTool(kDot);
    palette.RememberSelectedTool();
    palette.Cancel();
    palette.RestoreToolSelection();
    EXPECT_EQ(Selected(), std::vector<int> {kDot});
}

TEST_F(PaletteFixture, ShiftReleasedEndsTheTemporaryTool)
{
    palette.SelectTool(kNote1_4);
    // Stores the note and insert mode, which are what comes back when Shift is released.
    palette.RememberSelectedTool();
    keys.shift = true;
    palette.ModifyModeFlags(0, kTemporaryTool | kNudge);
    palette.SelectTool(16447);
    EXPECT_TRUE(palette.IsStickyToolMode());
    EXPECT_EQ(palette.GetSelectedTool(), 16447);

    keys.shift = false;
    // More than a query: finding Shift up, the call itself clears kTemporaryTool and restores the
    // remembered tool and mode. The checks below depend on it having run.
    EXPECT_FALSE(palette.IsStickyToolMode());
    EXPECT_FALSE(palette.GetMode() & kTemporaryTool);
    EXPECT_EQ(palette.GetSelectedTool(), kNote1_4);
    EXPECT_EQ(Exclusive(palette), kInsert);

    keys.capsLock = true;
    EXPECT_TRUE(palette.IsStickyToolMode());
}

TEST_F(PaletteFixture, FullPagePreviewGivesTheWholeWordBack)
{
    palette.ToggleOption(kAutoSpacing);
    palette.SetExclusiveMode(kSelect);
    const std::uint32_t before = palette.GetMode();
    palette.EnterFullPagePreview();
    // The options are gone during the preview too, kAutoSpacing included, which is why leaving has
    // to restore the whole word and not just the mode.
    EXPECT_EQ(palette.GetMode() & ~kStandardCursor, kHand);
    palette.LeaveFullPagePreview();
    EXPECT_EQ(palette.GetMode(), before);
}

TEST_F(PaletteFixture, NewScoresSetTheAutomaticOptions)
{
    palette.SetExclusiveMode(kZoom);
    // The argument turns the automatic options off: false sets both, true clears both. Zoom does
    // not survive a new score.
    palette.NewScore(false);
    EXPECT_EQ(palette.GetMode() & ~kStandardCursor, kAutoBeaming | kAutoSpacing);
    palette.NewScore(true);
    EXPECT_EQ(palette.GetMode() & (kAutoBeaming | kAutoSpacing), 0u);
}

TEST_F(PaletteFixture, MultiMeasureRestAsksEachTimeTheUserChoosesIt)
{
    dialogs.countAnswer = 5;
    palette.ChooseTool(kMultiMeasureRest);
    palette.ChooseTool(kNote1_4);
    dialogs.countAnswer.reset();
    palette.ChooseTool(kMultiMeasureRest);
    // These are the counts the dialog opened with: first the initial 2, then the 5 accepted
    // before. The empty answer stands for Cancel.
    EXPECT_EQ(dialogs.shownCounts, (std::vector<int> {2, 5}));
    EXPECT_EQ(palette.CustomValues().measureCount, 5) << "Cancel keeps the count";

    palette.ModifyModeFlags(0, kRestoring);
    palette.SelectTool(kNote1_4);
    palette.SelectTool(kMultiMeasureRest);
    EXPECT_EQ(dialogs.shownCounts.size(), 2u);
}

TEST_F(PaletteFixture, CancelledOrOutOfRangeValuesKeepTheOldOnes)
{
    palette.SelectTool(kMultiMeasureRest);
    EXPECT_EQ(palette.CustomValues().measureCount, 2);
    palette.SelectTool(kMultiMeasureRest);  // deselected: no dialog
    EXPECT_EQ(dialogs.shownCounts.size(), 1u);
    // One past the accepted range or further, so the answer is dropped and the count stays at 2.
    dialogs.countAnswer = 128;
    palette.SelectTool(kMultiMeasureRest);
    EXPECT_EQ(palette.CustomValues().measureCount, 2);

    dialogs.timeAnswer = std::pair {3, 8};
    palette.SelectTool(kCustomTimeSignature);
    EXPECT_EQ(palette.CustomValues().timeNumerator, 3);
    EXPECT_EQ(palette.CustomValues().timeDenominator, 8);
    dialogs.timeAnswer = std::pair {65, 8};
    // Selecting another tool first makes the next call select the time signature anew; otherwise
    // it would deselect it and ask nothing.
    palette.SelectTool(16447);
    palette.SelectTool(kCustomTimeSignature);
    EXPECT_EQ(palette.CustomValues().timeNumerator, 3);

    dialogs.groupAnswer = std::pair {5, 2};
    palette.SelectTool(kCustomRhythmicGroup);
    EXPECT_EQ(palette.CustomValues().groupDivisions, 5);
    EXPECT_EQ(palette.CustomValues().groupValue, 2);
    // A refused answer still counts as asked: 3/8 was taken and 65/8 refused, which makes two.
    EXPECT_EQ(dialogs.timeAsked, 2);
    EXPECT_EQ(dialogs.groupAsked, 1);
}

} // namespace
