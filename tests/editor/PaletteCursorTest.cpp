/*
 * Checks which cursor id the palette set picks for a given edit-mode word, tool selection and set
 * of state flags. A table of rows drives one parameterised test: it selects the row's tools,
 * overwrites the mode word, runs UpdateToolCursor and compares the id and the kStandardCursor bit.
 * Two further tests change the cursor source or the selection step by step and show the fall back
 * to the arrow or to the cursor of the mode alone.
 */
#include <string>

#include "PaletteTestSupport.h"

using namespace PaletteTool;
using namespace EditMode;

namespace {

// Rows fill these members by position, with four bools side by side, so a new member belongs at
// the end, or every row has to change.
struct CursorCase {
    const char* name;
    std::uint32_t mode;          // replaces the edit-mode word
    std::vector<int> tools;      // chosen before the mode is set
    bool editing = false;
    bool drawing = false;
    bool pressed = false;
    bool alternate = false;
    int cursor = 0;
    // Independent of the id: the Zoom row expects its own cursor 20603 together with this bit,
    // while the other rows that set it expect id 0.
    bool standard = false;       // mode bit 0x4 afterwards
};

// GoogleTest builds a new fixture object for each row, so selections of one row do not carry over
// to the next.
class CursorChoiceTest : public PaletteFixture, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorChoiceTest, ChoosesTheFirstRuleThatApplies)
{
    const CursorCase& c = GetParam();
    for (int id : c.tools) {
        palette.SelectTool(id);
    }
    // The full mask clears all 32 bits before the row's mode goes in. This comes after the
    // selections so that nothing they did to the mode word can reach the check.
    palette.ModifyModeFlags(0xFFFFFFFFu, c.mode);
    palette.SetAlternatePictures(c.alternate);
    // The alternate flag is no argument of this call, so it has to be set on the palette set
    // beforehand.
    palette.UpdateToolCursor(c.editing, c.drawing, c.pressed);
    EXPECT_EQ(palette.GetCursorId(), c.cursor);
    EXPECT_EQ((palette.GetMode() & kStandardCursor) != 0, c.standard);
}

// Many rows set two things that could each give a cursor, to pin down which wins:
// ControllerDrawing has zoom and a note, yet expects 221. A tool's cursor is its id plus offsets:
// 512 in delete mode, 2048 for stem down in insert mode, and 768, 832 or 896 for the right, middle
// or left beam. LeftBeamStemDown therefore adds 2048 + 896 = 2944. Alternate rehearsal marks add
// 3475, giving 20015 for 16540; in delete mode they add 512 + 2953, giving 20001 for 16536.
INSTANTIATE_TEST_SUITE_P(
    Rules, CursorChoiceTest,
    ::testing::Values(
        CursorCase {"ControllerDrawing", kZoom, {kNote1_4}, true, true, false, false, 221, false},
        CursorCase {"ControllerEditing", kZoom, {kNote1_4}, true, false, false, false, 0, true},
        CursorCase {"HiddenSymbolsNoTool", kHiddenSymbols | kInsert, {}, false, false, false, false, 20607, false},
        CursorCase {"HiddenSymbolsWithTool", kHiddenSymbols | kInsert, {kNote1_4}, false, false, false, false,
                    kNote1_4, false},
        CursorCase {"HiddenSymbolsThenHand", kHiddenSymbols | kHand, {}, false, false, false, false, 342, false},
        CursorCase {"DeleteNoTool", kDeleteByGroup, {}, false, false, false, false, 20602, false},
        CursorCase {"Zoom", kZoom, {kNote1_4}, false, false, false, false, 20603, true},
        CursorCase {"Paste", kPaste, {kNote1_4}, false, false, false, false, 165, false},
        CursorCase {"PasteReplace", kPasteReplace, {}, false, false, false, false, 165, false},
        CursorCase {"Select", kSelect, {kNote1_4}, false, false, false, false, 19353, false},
        CursorCase {"SelectCursorBit", kSelectCursor, {}, false, false, false, false, 19353, false},
        CursorCase {"Voice", kVoice, {kNote1_4}, false, false, false, false, 0, true},
        CursorCase {"Properties", kProperties, {kNote1_4}, false, false, false, false, 0, true},
        CursorCase {"Hand", kHand, {}, false, false, false, false, 342, false},
        CursorCase {"HandPressed", kHand, {}, false, false, true, false, 343, false},
        CursorCase {"Nudge", kNudge, {kNote1_4}, false, false, false, false, 212, false},
        CursorCase {"InsertNoTool", kInsert, {}, false, false, false, false, 0, true},
        CursorCase {"Tool", kInsert, {16447}, false, false, false, false, 16447, false},
        CursorCase {"ToolDelete", kDeleteByGroup, {kNote1_4}, false, false, false, false, kNote1_4 + 512, false},
        CursorCase {"StemDown", kInsert | kStemDown, {kNote1_2}, false, false, false, false, kNote1_2 + 2048,
                    false},
        CursorCase {"StemDownBreveHasNone", kInsert | kStemDown, {kNote2_1}, false, false, false, false, kNote2_1,
                    false},
        CursorCase {"StemDownOnlyInInsert", kDeleteByGroup | kStemDown, {kNote1_2}, false, false, false, false,
                    kNote1_2 + 512, false},
        CursorCase {"RightBeam", kInsert, {kNote1_8, kRightBeam}, false, false, false, false, kNote1_8 + 768,
                    false},
        CursorCase {"MiddleBeam", kInsert, {kNote1_128, kMiddleBeam}, false, false, false, false,
                    kNote1_128 + 832, false},
        CursorCase {"LeftBeamStemDown", kInsert | kStemDown, {kNote1_8, kLeftBeam}, false, false, false, false,
                    kNote1_8 + 2048 + 896, false},
        CursorCase {"InactiveBeamIgnored", kInsert, {kNote1_8, kLeftBeam, kNote1_4}, false, false, false, false,
                    kNote1_4, false},
        CursorCase {"AlternateRehearsal", kInsert, {16540}, false, false, false, true, 16540 + 3475, false},
        CursorCase {"AlternateRehearsalDelete", kDeleteByGroup, {16536}, false, false, false, true,
                    16536 + 512 + 2953, false},
        CursorCase {"NoAlternateRehearsal", kInsert, {16540}, false, false, false, false, 16540, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteFixture, MissingPictureGivesTheArrow)
{
    palette.SelectTool(kNote1_4);
    // Changed after the selection, so the cursor has to be chosen again before the gap shows.
    cursors.missingTools = {kNote1_4};
    palette.UpdateToolCursor(false, false, false);
    EXPECT_EQ(palette.GetCursorId(), CPaletteSet::kArrowCursor);
    EXPECT_TRUE(palette.GetMode() & kStandardCursor);

    // 212 is the cursor of nudge mode. ToggleMode chooses the cursor itself, so no update call is
    // needed here.
    cursors.missingProgram = {212};
    palette.ToggleMode(kNudge);
    EXPECT_EQ(palette.GetCursorId(), CPaletteSet::kArrowCursor);
    palette.ToggleMode(kNudge);
    EXPECT_EQ(palette.GetMode() & kExclusive, kInsert);

    // The arrow does not stick: once the source has the picture again, the next update returns to
    // the tool's cursor and clears the bit.
    cursors.missingTools.clear();
    palette.UpdateToolCursor(false, false, false);
    EXPECT_EQ(palette.GetCursorId(), kNote1_4);
    EXPECT_FALSE(palette.GetMode() & kStandardCursor);

    palette.SetCursorSource(nullptr);
    palette.UpdateToolCursor(false, false, false);
    EXPECT_EQ(palette.GetCursorId(), CPaletteSet::kArrowCursor);
}

TEST_F(PaletteFixture, SelectedToolAgainFallsBackToTheModeCursor)
{
    palette.SetExclusiveMode(kDeleteByGroup);
    palette.SelectTool(kNote1_4);
    EXPECT_EQ(palette.GetCursorId(), kNote1_4 + 512);
    // Selecting a selected tool deselects it. Delete mode stays on, so the cursor goes from the
    // tool's id + 512 to 20602, the one for deleting without a tool.
    palette.SelectTool(kNote1_4);
    EXPECT_EQ(palette.GetSelectedTool(), 0);
    EXPECT_EQ(palette.GetCursorId(), 20602);
}

} // namespace
