/*
 * Checks which tools stay selected, enabled and active in a CPaletteSet as others are chosen, and
 * what its palette windows are told. A table of tool sequences covers the selection rules through
 * one parameterised test; the separate tests cover enabling by note length, the starting state,
 * the id range, the window calls and the last duration.
 */
#include <string>

#include "PaletteTestSupport.h"

using namespace PaletteTool;

namespace {

struct ToolSequence {
    const char* name;
    std::vector<int> chosen;
    // In ascending id order, as Selected() returns them, not in the order of choosing.
    std::vector<int> selected;   // every selected tool afterwards
    int selectedTool;            // the exclusive one
};

// WithParamInterface adds just the parameter; the ::testing::Test base already comes from
// PaletteFixture, and TestWithParam would bring in a second one.
class ToolSequenceTest : public PaletteFixture, public ::testing::WithParamInterface<ToolSequence> {};

TEST_P(ToolSequenceTest, LeavesTheSelection)
{
    const ToolSequence& sequence = GetParam();
    for (int id : sequence.chosen) {
        // SelectTool must return true even when the choice deselects a tool, as in the sequences
        // that choose one id twice.
        EXPECT_TRUE(palette.SelectTool(id)) << id;
    }
    EXPECT_EQ(Selected(), sequence.selected);
    EXPECT_EQ(palette.GetSelectedTool(), sequence.selectedTool);
}

// Order matters: kDot then kNote1_4 leaves the note alone, while kNote1_4 then kDot keeps both.
// Choosing the note a second time removes it and leaves the dot, which GetSelectedTool then
// reports. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolSequenceTest,
    ::testing::Values(
        ToolSequence {"NewDurationDropsTheDot", {kDot, kNote1_4}, {kNote1_4}, kNote1_4},
        ToolSequence {"DotKeepsTheDuration", {kNote1_4, kDot}, {kNote1_4, kDot}, kNote1_4},
        ToolSequence {"DotDropsABreve", {kNote2_1, kDot}, {kDot}, kDot},
        ToolSequence {"DotDropsABreveRest", {kRest2_1, kDoubleDot}, {kDoubleDot}, kDoubleDot},
        ToolSequence {"DotKeepsARest", {16425, kDot}, {16425, kDot}, 16425},
        ToolSequence {"DoubleDotReplacesTheDot", {kNote1_4, kDot, kDoubleDot}, {kNote1_4, kDoubleDot}, kNote1_4},
        ToolSequence {"SelectedDurationAgainKeepsTheDot", {kNote1_4, kDot, kNote1_4}, {kDot}, kDot},
        ToolSequence {"SelectedToolAgainLeavesNone", {16447, 16447}, {}, 0},
        ToolSequence {"AnotherToolReplaces", {16447, 16456}, {16456}, 16456},
        ToolSequence {"BeamEndsAreARadioGroup", {kNote1_8, kLeftBeam, kRightBeam, kMiddleBeam},
                      {kNote1_8, kMiddleBeam}, kNote1_8},
        ToolSequence {"ModifiersStayWithANewTool", {kNote1_8, kLeftBeam, kParenthesis, 16405},
                      {16405, kLeftBeam, kParenthesis}, 16405},
        ToolSequence {"ModifierAgainDeselectsIt", {kParenthesis, kParenthesis}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteFixture, ShortNoteKeepsTheBeamEndThenAQuarterDisablesTheModifiers)
{
    palette.SelectTool(kNote1_8);
    palette.SelectTool(kLeftBeam);
    EXPECT_TRUE(palette.IsToolActive(kLeftBeam));
    EXPECT_TRUE(palette.IsToolEnabled(kGraceNote));

    palette.SelectTool(kNote1_4);
    for (int id : {kRightBeam, kMiddleBeam, kLeftBeam, kGraceNote}) {
        EXPECT_FALSE(palette.IsToolEnabled(id)) << id;
    }
    // Selected and active differ: the quarter disables the beam end without deselecting it, so it
    // remains selected but no longer counts as active.
    EXPECT_TRUE(palette.IsToolSelected(kLeftBeam));
    EXPECT_FALSE(palette.IsToolActive(kLeftBeam));
}

TEST_F(PaletteFixture, GraceNoteIsEnabledOnlyFromAnEighthToAThirtySecond)
{
    EXPECT_FALSE(palette.IsToolEnabled(kGraceNote));
    EXPECT_FALSE(palette.IsToolEnabled(kRightBeam));
    // Relies on the note ids being consecutive from breve to 1/128. Each pass picks a different
    // id, so it replaces the previous note instead of toggling it off.
    for (int id = kNote2_1; id <= kNote1_128; ++id) {
        palette.SelectTool(id);
        EXPECT_EQ(palette.IsToolEnabled(kGraceNote), id >= kNote1_8 && id <= kNote1_32) << id;
        EXPECT_EQ(palette.IsToolEnabled(kRightBeam), id >= kNote1_8) << id;
    }
    // With a beam end selected, grace notes follow the beam ends down to 1/128.
    ASSERT_TRUE(palette.IsToolSelected(kNote1_128));
    palette.SelectTool(kRightBeam);
    EXPECT_TRUE(palette.IsToolEnabled(kGraceNote));
}

TEST_F(PaletteFixture, InitialTable)
{
    EXPECT_EQ(palette.ToolState(kNote1_4), 0xC0);
    EXPECT_EQ(palette.ToolState(16504), 0xC4);  // "Crescendo", Dynamics
    EXPECT_EQ(palette.ToolState(16536), 0xC6);  // a rehearsal mark, Text and Tools
    EXPECT_EQ(palette.ToolState(16447), 0xC2);  // treble clef
    EXPECT_EQ(palette.ToolState(kGraceNote), 0x00);
    EXPECT_EQ(palette.ToolState(kParenthesis), 0x40);
    EXPECT_EQ(palette.GetMode(), EditMode::kInsert);
    // The last duration starts as a quarter although no tool has been selected yet.
    EXPECT_EQ(palette.GetLastDuration(), kNote1_4);
    EXPECT_EQ(palette.GetSelectedTool(), 0);
}

TEST_F(PaletteFixture, IdsOutsideTheToolsAreRefused)
{
    // A selection made first shows that refused ids leave it untouched.
    palette.SelectTool(kNote1_4);
    for (int id : {PaletteTool::kFirst - 1, PaletteTool::kLast + 1, 0, -1, 32957}) {
        EXPECT_FALSE(palette.SelectTool(id)) << id;
        EXPECT_FALSE(palette.IsToolSelected(id));
    }
    EXPECT_EQ(Selected(), std::vector<int> {kNote1_4});
    // Both ends of the range are valid tools.
    EXPECT_TRUE(palette.SelectTool(PaletteTool::kFirst));
    EXPECT_TRUE(palette.SelectTool(PaletteTool::kLast));
}

TEST_F(PaletteFixture, SelectingShowsTheHiddenPaletteButNotForDots)
{
    windows.visible = {0};
    palette.SelectTool(16504);
    palette.SelectTool(kNote1_4);
    // Clearing the set directly adds nothing to shown, so a show request for the dot would stand
    // out there.
    windows.visible.clear();
    palette.SelectTool(kDot);
    // Only palette 4 was hidden when its tool was chosen. Its button is selected twice for that
    // one choice, while the note on visible palette 0 gets one call.
    EXPECT_EQ(windows.shown, (std::vector<std::pair<int, bool>> {{4, true}}));
    EXPECT_EQ(windows.buttonsSelected,
              (std::vector<std::pair<int, int>> {{4, 16504}, {4, 16504}, {0, kNote1_4}, {0, kDot}}));
    EXPECT_EQ(windows.refreshes, 3);
}

TEST_F(PaletteFixture, LastDurationFollowsNotesAndRestsOnly)
{
    palette.SelectTool(16425);
    palette.SelectTool(kCluster);
    palette.SelectTool(kDot);
    // 16425 is a rest; neither kCluster nor kDot replaces it as the last duration.
    EXPECT_EQ(palette.GetLastDuration(), 16425);
}

} // namespace
