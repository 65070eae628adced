/*
 * Keeps which palette tools are selected and enabled, and which editing mode is on, and derives
 * the mouse cursor from the two. Each tool has one state byte holding its palette number and flag
 * bits; the mode is a single word of bits, of which those in kExclusive are replaced together. Key
 * and menu commands change the selection through SelectTool, which toggles, or change the mode
 * word directly, then end in UpdateToolCursor, because the cursor id is stored and not computed on
 * demand. m_savedMode is shared: both RememberSelectedTool and ToggleMode write it.
 */
#include "editor/PaletteSet.h"

#include <algorithm>

#include "editor/KeyState.h"
#include "editor/ResourceCursors.h"

using namespace PaletteTool;

namespace {

// Palette of every tool by id ranges, in id order; a tool that appears in two palettes belongs to the first.
struct ToolRange {
    int first;
    int last;
    int palette;
};
// The ranges follow each other without gaps from 16400 to 16567, so an id in that span has exactly
// one palette; 16500, for example, falls in 16498 to 16503 and gives palette 0.
constexpr ToolRange kToolPalettes[] = {
    {16400, 16433, 0}, {16434, 16446, 3}, {16447, 16455, 2}, {16456, 16473, 1}, {16474, 16497, 2},
    {16498, 16503, 0}, {16504, 16517, 4}, {16518, 16528, 5}, {16529, 16545, 6}, {16546, 16547, 2},
    {16548, 16548, 3}, {16549, 16551, 6}, {16552, 16552, 5}, {16553, 16553, 2}, {16554, 16555, 4},
    {16556, 16557, 3}, {16558, 16558, 4}, {16559, 16560, 1}, {16561, 16561, 0}, {16562, 16562, 5},
    {16563, 16567, 3},
};

// Program cursors.
constexpr int kControllerCursor = 221;
constexpr int kHiddenSymbolsCursor = 20607;
constexpr int kDeleteCursor = 20602;
constexpr int kZoomCursor = 20603;
constexpr int kPasteCursor = 165;
constexpr int kSelectCursor = 19353;
constexpr int kHandCursor = 342;
constexpr int kHandPressedCursor = 343;
constexpr int kNudgeCursor = 212;

bool In(int id, int first, int last)
{
    return id >= first && id <= last;
}

bool IsBeamEnd(int id)
{
    return In(id, kRightBeam, kLeftBeam);
}

bool IsDotTool(int id)
{
    return id == kDot || id == kDoubleDot;
}

// Durations that take a dot: notes and rests from 1/1 to 1/128.
bool IsDottable(int id)
{
    return In(id, kNote1_1, kNote1_128) || In(id, kRest1_1, kRest1_128);
}

// Starts at the 2/1 values, which IsDottable leaves out, so a 2/1 note counts as a duration but
// does not stay selected beside a dot.
bool IsDuration(int id)
{
    return In(id, kNote2_1, kNote1_128) || In(id, kRest2_1, kRest1_128);
}

} // namespace

CPaletteSet::CPaletteSet(const IKeyState& keys) : m_keys(keys)
{
    for (int id = kFirst; id <= kLast; ++id) {
        // The palette number shares the byte with the flags, so the table must cover every id from
        // kFirst to kLast: a result of -1 would set every bit.
        Entry(id) = static_cast<std::uint8_t>(kExclusiveTool | kEnabled | PaletteOfTool(id));
    }
    // Beams and the grace note start disabled and without kExclusiveTool, so they are selected
    // beside a note instead of replacing it. EnableModifiers enables them once a fitting note is
    // chosen.
    for (int id = kRightBeam; id <= kGraceNote; ++id) {
        Entry(id) = 0;
    }
    Entry(kParenthesis) = kEnabled;
    // Runs after the states are filled in, since it searches them; nothing is selected yet, so the
    // remembered tool, beam and dot become 0.
    RememberSelectedTool();
}

CPaletteSet& CPaletteSet::Global()
{
    // Declared before the palettes, which are built on it, so that it is destroyed after them at
    // program exit.
    static const CSystemKeyState keys;
    static CPaletteSet palettes = [] {
        CPaletteSet made(keys);
        made.SetCursorSource(&CResourceCursors::Program());
        return made;
    }();
    return palettes;
}

int CPaletteSet::PaletteOfTool(int id)
{
    for (const ToolRange& range : kToolPalettes) {
        if (In(id, range.first, range.last)) {
            return range.palette;
        }
    }
    return -1;
}

// The stored cursor is not renewed here; ToolCursorId uses the new setting at the next
// UpdateToolCursor.
void CPaletteSet::SetAlternatePictures(bool on)
{
    m_alternatePictures = on;
    if (m_windows)
        m_windows->UpdateVariantPictures(on);
}

// An id that is no tool gives 0, so the selected, enabled and active queries built on this answer
// false for it instead of reading outside the table.
std::uint8_t CPaletteSet::ToolState(int id) const
{
    return IsTool(id) ? EntryOf(id) : 0;
}

// Bits are removed before others are added, so a bit passed in both ends up set, and passing 0
// twice just reads the mode.
std::uint32_t CPaletteSet::ModifyModeFlags(std::uint32_t remove, std::uint32_t add)
{
    m_mode = (m_mode & ~remove) | add;
    return m_mode;
}

// Considers only exclusive tools, so a selected beam or parenthesis is not reported. A duration
// and a dot can be selected together; the one with the lower id is then returned. 0 means no tool.
int CPaletteSet::GetSelectedTool() const
{
    for (int id = kFirst; id <= kLast; ++id) {
        if ((EntryOf(id) & (kExclusiveTool | kSelected)) == (kExclusiveTool | kSelected)) {
            return id;
        }
    }
    return 0;
}

// Unlike GetSelectedTool this also finds the modifiers. The range is clamped to the valid ids, and
// 0 means none is selected.
int CPaletteSet::FindSelectedTool(int firstId, int lastId) const
{
    for (int id = std::max(firstId, kFirst); id <= std::min(lastId, kLast); ++id) {
        if (EntryOf(id) & kSelected) {
            return id;
        }
    }
    return 0;
}

bool CPaletteSet::IsToolSelected(int id) const
{
    return (ToolState(id) & kSelected) != 0;
}

bool CPaletteSet::IsToolEnabled(int id) const
{
    return (ToolState(id) & kEnabled) != 0;
}

bool CPaletteSet::IsToolActive(int id) const
{
    return (ToolState(id) & (kSelected | kEnabled)) == (kSelected | kEnabled);
}

// Toggles the tool: choosing a selected one switches it off. Callers that need it on must deselect
// first or check the state. An id of 0, as when nothing was remembered, only renews the cursor.
bool CPaletteSet::SelectTool(int id)
{
    if (!IsTool(id)) {
        UpdateToolCursor(false, false, false);
        return false;
    }
    const int palette = PaletteOfTool(id);
    if (m_windows) {
        // ShowPalette hides a palette that is already visible, so it may be called only for a
        // hidden one. Dots do not bring up their palette.
        if (!IsDotTool(id) && !m_windows->IsPaletteVisible(palette)) {
            ShowPalette(kFirstPaletteId + palette, id);
        }
        m_windows->SelectToolButton(palette, id);
    }
    ToggleTool(id);
    // Beams are not exclusive tools, so ToggleTool leaves the other beams selected; they are
    // cleared here to keep at most one.
    if (IsBeamEnd(id) && IsToolSelected(id)) {
        for (int beam = kRightBeam; beam <= kLeftBeam; ++beam) {
            if (beam != id) {
                Entry(beam) &= static_cast<std::uint8_t>(~kSelected);
            }
        }
    }
    // Must follow the toggle and the beam clean-up, as it reads the final selection, and precede
    // the button refresh and the cursor choice, which depend on the enabled flags.
    EnableModifiers();
    if (m_windows) {
        m_windows->RefreshToolButtons();
    }
    OpenCustomValueDialog(id);
    UpdateToolCursor(false, false, false);
    // Recorded even when the click switched the duration off; ClusterKey goes back to this value.
    if (IsDuration(id)) {
        m_lastDuration = id;
    }
    return true;
}

void CPaletteSet::ToggleTool(int id)
{
    const bool wasSelected = IsToolSelected(id);
    if (EntryOf(id) & kExclusiveTool) {
        // An exclusive tool clears the other exclusive ones, with two exceptions for dots. With a
        // dotted 1/4 selected, choosing 1/8 clears both the 1/4 and the dot, while choosing the
        // double dot clears only the single dot.
        for (int other = kFirst; other <= kLast; ++other) {
            const std::uint8_t state = EntryOf(other);
            if (other == id || (state & (kExclusiveTool | kSelected)) != (kExclusiveTool | kSelected)) {
                continue;
            }
            // Switching a duration off leaves its dot selected.
            if (IsDotTool(other) && wasSelected && IsDottable(id)) {
                continue;
            }
            // A dot joins the selected note or rest instead of replacing it.
            if (IsDotTool(id) && IsDottable(other)) {
                continue;
            }
            Entry(other) = static_cast<std::uint8_t>(state & ~kSelected);
        }
    }
    if (wasSelected) {
        Entry(id) &= static_cast<std::uint8_t>(~kSelected);
    } else {
        Entry(id) |= kSelected;
    }
}

// Changes only the enabled flags. A beam selected with a 1/8 note stays selected when a 1/4 note
// is chosen, but is disabled, so IsToolActive ignores it until a short note returns.
void CPaletteSet::EnableModifiers()
{
    const bool shortNote = FindSelectedTool(kNote1_8, kNote1_128) != 0;
    const bool graceNote = FindSelectedTool(kNote1_8, kNote1_32) != 0;
    const bool anyBeam = FindSelectedTool(kRightBeam, kLeftBeam) != 0;
    auto setEnabled = [this](int id, bool enabled) {
        if (enabled) {
            Entry(id) |= kEnabled;
        } else {
            Entry(id) &= static_cast<std::uint8_t>(~kEnabled);
        }
    };
    for (int beam = kRightBeam; beam <= kLeftBeam; ++beam) {
        setEnabled(beam, shortNote);
    }
    // Without a beam the grace note is offered for 1/8 to 1/32; with one selected, up to 1/128. A
    // 1/64 note therefore enables it only together with a beam.
    setEnabled(kGraceNote, anyBeam ? shortNote : graceNote);
}

void CPaletteSet::DeselectTools(bool includeModifiers)
{
    for (std::uint8_t& state : m_tools) {
        if (includeModifiers || (state & kExclusiveTool)) {
            state &= static_cast<std::uint8_t>(~kSelected);
        }
    }
}

void CPaletteSet::RememberSelectedTool()
{
    m_rememberedTool = GetSelectedTool();
    m_rememberedBeam = FindSelectedTool(kRightBeam, kLeftBeam);
    m_rememberedDot = FindSelectedTool(kDot, kDoubleDot);
    m_savedMode = m_mode & EditMode::kExclusive;
}

void CPaletteSet::RestoreToolSelection()
{
    // kRestoring keeps OpenCustomValueDialog from asking for values again while the tools are
    // reselected.
    m_mode = m_savedMode | (m_mode & ~EditMode::kExclusive) | EditMode::kRestoring;
    // Everything must be off first, because SelectTool would switch off a tool that is still
    // selected.
    DeselectTools(true);
    SelectTool(m_rememberedTool);
    if (m_rememberedBeam != 0) {
        SelectTool(m_rememberedBeam);
    }
    // The dot comes last, since selecting a duration clears it. If the remembered tool was itself
    // the dot, it is already on, and a second SelectTool would switch it off again.
    if (m_rememberedDot != 0 && FindSelectedTool(kDot, kDoubleDot) == 0) {
        SelectTool(m_rememberedDot);
    }
    m_mode &= ~EditMode::kRestoring;
}

// A query with a side effect: the first call after Shift is released ends the temporary tool and
// brings back the remembered selection. After that, Caps Lock alone decides.
bool CPaletteSet::IsStickyToolMode()
{
    if ((m_mode & EditMode::kTemporaryTool) && !m_keys.IsShiftDown()) {
        RestoreToolSelection();
        m_mode &= ~EditMode::kTemporaryTool;
    }
    if (m_mode & EditMode::kTemporaryTool) {
        return true;
    }
    return m_keys.IsCapsLockOn();
}

void CPaletteSet::OpenCustomValueDialog(int id)
{
    // Asks only when the tool has just been switched on, not when the same click switched it off.
    if ((m_mode & EditMode::kRestoring) || !m_dialogs || !IsTool(id)
        || (EntryOf(id) & (kExclusiveTool | kSelected)) != (kExclusiveTool | kSelected)) {
        return;
    }
    auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    if (id == kMultiMeasureRest) {
        if (auto count = m_dialogs->AskMeasureCount(m_custom.measureCount); count && within(*count, 1, 127)) {
            m_custom.measureCount = *count;
        }
    } else if (id == kCustomTimeSignature) {
        auto time = m_dialogs->AskTimeSignature(m_custom.timeNumerator, m_custom.timeDenominator);
        // Both numbers must be in range or neither is taken: an answer of 65/4 leaves the former
        // time signature, as does a cancelled dialog.
        if (time && within(time->first, 1, 64) && within(time->second, 1, 64)) {
            m_custom.timeNumerator = time->first;
            m_custom.timeDenominator = time->second;
        }
    } else if (id == kCustomRhythmicGroup) {
        auto group = m_dialogs->AskRhythmicGroup(m_custom.groupDivisions, m_custom.groupValue);
        if (group && within(group->first, 1, 64) && within(group->second, 1, 64)) {
            m_custom.groupDivisions = group->first;
            m_custom.groupValue = group->second;
        }
    }
}

// Builds the cursor id by adding an offset for each state that applies to the tool id, so the
// offsets can accumulate.
int CPaletteSet::ToolCursorId(int tool) const
{
    int id = tool;
    if (m_mode & EditMode::kDeleteByGroup) {
        id += 512;
    }
    if (In(tool, kNote1_2, kNote1_128) && (m_mode & (EditMode::kInsert | EditMode::kStemDown))
                                              == (EditMode::kInsert | EditMode::kStemDown)) {
        id += 2048;
    }
    if (In(tool, kNote1_8, kNote1_128)) {
        if (IsToolActive(kRightBeam)) {
            id += 768;
        } else if (IsToolActive(kMiddleBeam)) {
            id += 832;
        } else if (IsToolActive(kLeftBeam)) {
            id += 896;
        }
    }
    // Tests the id after the offsets above, so the delete variants have their own range: tool
    // 16536 becomes 20011, but in delete mode it is first 17048 and then 20001.
    if (m_alternatePictures) {
        if (In(id, 16536, 16545)) {
            id += 3475;
        } else if (In(id, 17048, 17057)) {
            id += 2953;
        } else if (In(id, 16792, 16801)) {
            id += 26;
        }
    }
    return id;
}

// The order of the tests is the priority: controller editing wins over everything, then the modes,
// then the selected tool.
CPaletteSet::CursorChoice CPaletteSet::ChooseCursor(bool controllerEditing, bool controllerDrawing,
                                                     bool handPressed) const
{
    const int tool = GetSelectedTool();
    if (controllerEditing) {
        return controllerDrawing ? kControllerCursor : kArrowCursor;
    }
    // Only held as a candidate, because the modes tested below take precedence over the
    // hidden-symbols cursor.
    int cursor = -1;
    if ((m_mode & EditMode::kHiddenSymbols) && tool == 0) {
        cursor = kHiddenSymbolsCursor;
    }
    // With a tool selected, delete mode falls through to the tool's own cursor, which ToolCursorId
    // shifts by 512.
    if ((m_mode & EditMode::kDeleteByGroup) && tool == 0) {
        return kDeleteCursor;
    }
    if (m_mode & EditMode::kZoom) {
        return kZoomCursor;
    }
    if (m_mode & (EditMode::kPaste | EditMode::kPasteReplace)) {
        return kPasteCursor;
    }
    if (m_mode & (EditMode::kSelect | EditMode::kSelectCursor)) {
        return kSelectCursor;
    }
    if (m_mode & (EditMode::kVoice | EditMode::kProperties)) {
        return kArrowCursor;
    }
    if (m_mode & EditMode::kHand) {
        return handPressed ? kHandPressedCursor : kHandCursor;
    }
    if (m_mode & EditMode::kNudge) {
        return kNudgeCursor;
    }
    if (cursor >= 0) {
        return cursor;
    }
    if (tool != 0) {
        return {ToolCursorId(tool), true};
    }
    return kArrowCursor;
}

void CPaletteSet::UpdateToolCursor(bool controllerEditing, bool controllerDrawing, bool handPressed)
{
    m_mode &= ~EditMode::kStandardCursor;
    const CursorChoice choice = ChooseCursor(controllerEditing, controllerDrawing, handPressed);
    int cursor = choice.id;
    if (cursor != kArrowCursor) {
        // Falls back to the arrow when no cursor source is set or the source lacks the picture, so
        // the stored id is one the source reported or the arrow.
        const bool exists = m_cursors
                            && (choice.fromLibrary ? m_cursors->HasToolCursor(cursor)
                                                   : m_cursors->HasProgramCursor(cursor));
        if (!exists) {
            cursor = kArrowCursor;
        }
    }
    if (cursor == kArrowCursor || cursor == kZoomCursor) {
        m_mode |= EditMode::kStandardCursor;
    }
    m_cursorId = cursor;
}

void CPaletteSet::ToggleMode(std::uint32_t bit, bool controllerEditing)
{
    if (m_mode & bit) {
        m_mode = (m_mode & ~EditMode::kExclusive) | m_savedMode;
        // The saved mode can be this same mode, for instance when RememberSelectedTool ran while
        // it was on; insert mode is then used so that the toggle does leave it.
        if (m_mode & bit) {
            m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kInsert;
        }
    } else {
        m_savedMode = m_mode & EditMode::kExclusive;
        m_mode = (m_mode & ~EditMode::kExclusive) | bit;
    }
    UpdateToolCursor(controllerEditing, false, false);
}

// Does not touch m_savedMode, so a later ToggleMode that switches off returns to the mode saved
// earlier.
void CPaletteSet::SetExclusiveMode(std::uint32_t bit, bool controllerEditing)
{
    m_mode = (m_mode & ~EditMode::kExclusive) | bit;
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::ToggleOption(std::uint32_t bit, bool controllerEditing)
{
    m_mode ^= bit;
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::Cancel(bool controllerEditing)
{
    m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kProperties;
    DeselectTools(true);
    if (m_windows) {
        m_windows->RefreshToolButtons();
    }
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::ChooseTool(int id, bool controllerEditing)
{
    SelectTool(id);
    m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kInsert;
    // SelectTool chose its cursor under the old mode, so it is chosen again now that insert mode
    // is on.
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::StickyToolKey(int id, bool controllerEditing)
{
    if (GetSelectedTool() != id) {
        DeselectTools(true);
        SelectTool(id);
        m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kInsert;
    } else if (m_mode & (EditMode::kInsert | EditMode::kDeleteByGroup)) {
        // With exactly one of the two bits set, the exclusive or swaps them, so repeated presses
        // alternate between inserting and deleting with the same tool.
        m_mode ^= EditMode::kInsert | EditMode::kDeleteByGroup;
    } else {
        m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kInsert;
    }
    UpdateToolCursor(controllerEditing, false, false);
}

// The first press enters delete mode, keeping the tool; the next puts the tool aside, and another
// brings it back. The mode saved along with the tool is delete mode, so further presses go on
// alternating with and without it.
void CPaletteSet::DeleteKey(bool controllerEditing)
{
    if (!(m_mode & EditMode::kDeleteByGroup)) {
        m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kDeleteByGroup;
    } else if (GetSelectedTool() != 0) {
        RememberSelectedTool();
        DeselectTools(true);
        if (m_windows) {
            m_windows->RefreshToolButtons();
        }
    } else {
        RestoreToolSelection();
    }
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::ClusterKey(bool controllerEditing)
{
    SelectTool(IsToolActive(kCluster) ? m_lastDuration : kCluster);
    UpdateToolCursor(controllerEditing, false, false);
}

// Cycles right, middle, left and back to right, starting at right when no beam is selected. It
// does nothing without a note of 1/8 or shorter.
void CPaletteSet::BeamKey(bool controllerEditing)
{
    if (FindSelectedTool(kNote1_8, kNote1_128) == 0) {
        return;
    }
    const int beam = FindSelectedTool(kRightBeam, kLeftBeam);
    const int next = beam == kRightBeam ? kMiddleBeam : beam == kMiddleBeam ? kLeftBeam : kRightBeam;
    SelectTool(next);
    UpdateToolCursor(controllerEditing, false, false);
}

void CPaletteSet::EnterFullPagePreview()
{
    // The whole mode word is saved, options included, apart from m_savedMode. Calls must be
    // paired: entering twice would save the hand mode as the one to return to.
    m_previewSavedMode = m_mode;
    m_mode = EditMode::kHand;
    UpdateToolCursor(false, false, false);
}

void CPaletteSet::LeaveFullPagePreview()
{
    m_mode = m_previewSavedMode;
    UpdateToolCursor(false, false, false);
}

void CPaletteSet::NewScore(bool fromImages)
{
    // A score from images only loses the automatic options and keeps the current mode; any other
    // new score also leaves the exclusive mode.
    if (fromImages) {
        m_mode &= ~(EditMode::kAutoBeaming | EditMode::kAutoSpacing);
    } else {
        m_mode = (m_mode & ~EditMode::kExclusive) | EditMode::kAutoBeaming | EditMode::kAutoSpacing;
    }
    UpdateToolCursor(false, false, false);
}
