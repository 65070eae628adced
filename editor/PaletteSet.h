#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <QPoint>
#include <QRect>

class IKeyState;

// Tool command ids of the palettes that the palette rules name.
namespace PaletteTool {
constexpr int kFirst = 16400;
constexpr int kLast = 16567;
constexpr int kCount = kLast - kFirst + 1;
constexpr int kNote2_1 = 16400;
constexpr int kNote1_1 = 16401;
constexpr int kNote1_2 = 16402;
constexpr int kNote1_4 = 16403;
constexpr int kNote1_8 = 16404;
constexpr int kNote1_32 = 16406;
constexpr int kNote1_128 = 16408;
constexpr int kCluster = 16409;
constexpr int kRightBeam = 16410;
constexpr int kMiddleBeam = 16411;
constexpr int kLeftBeam = 16412;
constexpr int kGraceNote = 16413;
constexpr int kMultipleTie = 16415;
constexpr int kParenthesis = 16421;
constexpr int kRest2_1 = 16422;
constexpr int kRest1_1 = 16423;
constexpr int kRest1_128 = 16430;
constexpr int kMultiMeasureRest = 16431;
constexpr int kDot = 16432;
constexpr int kDoubleDot = 16433;
constexpr int kCustomTimeSignature = 16497;
constexpr int kCustomRhythmicGroup = 16503;
} // namespace PaletteTool

// Bits of the edit-mode word.
namespace EditMode {
constexpr std::uint32_t kInvertStem = 0x1;
constexpr std::uint32_t kStemDown = 0x2;
constexpr std::uint32_t kStandardCursor = 0x4;
constexpr std::uint32_t kTemporaryTool = 0x8;
constexpr std::uint32_t kInsert = 0x10;
constexpr std::uint32_t kDeleteByGroup = 0x40;
constexpr std::uint32_t kSelect = 0x100;
constexpr std::uint32_t kSelectCursor = 0x200;
constexpr std::uint32_t kVoice = 0x400;
constexpr std::uint32_t kZoom = 0x800;
constexpr std::uint32_t kPaste = 0x1000;
constexpr std::uint32_t kPasteReplace = 0x2000;
constexpr std::uint32_t kRestoring = 0x4000;
constexpr std::uint32_t kNudge = 0x8000;
constexpr std::uint32_t kHiddenSymbols = 0x10000;
constexpr std::uint32_t kProperties = 0x100000;
constexpr std::uint32_t kHand = 0x200000;
constexpr std::uint32_t kAutoSpacing = 0x400000;
constexpr std::uint32_t kAutoBeaming = 0x800000;
// At most one of these is set.
constexpr std::uint32_t kExclusive = 0x30BF58;
} // namespace EditMode

// What the palette set needs of the palette windows: which are shown, where their floating frames are, and
// refreshing their buttons. The tool-box widgets answer it; without one the palettes count as hidden and nothing
// is drawn. Palettes are named by their index, 0 to 6.
class IPaletteWindows {
public:
    virtual ~IPaletteWindows() = default;
    virtual bool IsPaletteVisible(int paletteIndex) const = 0;
    virtual void SetPaletteShown(int paletteIndex, bool shown) = 0;
    // The palette's floating frame in screen coordinates.
    virtual QRect PaletteFrame(int paletteIndex) const = 0;
    // Floats the palette with its frame's top-left corner at a screen point.
    virtual void FloatPalette(int paletteIndex, QPoint topLeft) = 0;
    // The desktop's work area (the screen without panels).
    virtual QRect WorkArea() const = 0;
    // The part of the main window where the documents show, below its bars, in screen coordinates; empty when it
    // is not known (no main window, or not shown yet). The first placement of the palettes goes there.
    virtual QRect Workspace() const { return QRect(); }
    // What the first placement leaves uncovered, in screen coordinates: the title and first line of the score
    // shown; empty when no score shows.
    virtual QRect KeepClear() const { return QRect(); }
    virtual void Beep() = 0;
    // The palette selects the tool's button (a tool chosen in a flyout becomes the flyout's face).
    virtual void SelectToolButton(int paletteIndex, int toolId) = 0;
    // Every tool button shows its tool's selected and enabled state again.
    virtual void RefreshToolButtons() = 0;
    // Every open flyout of every palette closes.
    virtual void CloseFlyouts() = 0;
    // The rehearsal-mark buttons show their numbers, or with `alternate` their letters.
    virtual void UpdateVariantPictures(bool alternate) { (void)alternate; }
};

// The three dialogs that ask the values of the custom tools. An answer is the new value, nothing on Cancel.
class ICustomValueDialogs {
public:
    virtual ~ICustomValueDialogs() = default;
    virtual std::optional<int> AskMeasureCount(int count) = 0;
    virtual std::optional<std::pair<int, int>> AskTimeSignature(int numerator, int denominator) = 0;
    virtual std::optional<std::pair<int, int>> AskRhythmicGroup(int divisions, int value) = 0;
};

// Which cursors exist: the program's own, and the tool cursors of the cursor library.
class ICursorSource {
public:
    virtual ~ICursorSource() = default;
    virtual bool HasProgramCursor(int id) const = 0;
    virtual bool HasToolCursor(int id) const = 0;
};

// The custom values the insertion routines use; kept while the program runs.
struct PaletteCustomValues {
    int measureCount = 2;
    int timeNumerator = 4;
    int timeDenominator = 4;
    int groupDivisions = 3;
    int groupValue = 1;
};

// The global state of the notation palettes: which tool and modifiers are selected and enabled, the edit-mode
// word, the remembered tools, the custom values and the cursor that shows tool and mode. The palette windows are
// apart from it (IPaletteWindows), so the rules work and are tested without windows.
class CPaletteSet {
public:
    // The program's one palette set, read by every score editor; its keys are the keyboard of the running program.
    static CPaletteSet& Global();

    // Tool-state bits.
    static constexpr std::uint8_t kPaletteMask = 0x1F;
    static constexpr std::uint8_t kSelected = 0x20;
    static constexpr std::uint8_t kEnabled = 0x40;
    static constexpr std::uint8_t kExclusiveTool = 0x80;
    // Cursor id meaning the standard arrow.
    static constexpr int kArrowCursor = 0;
    static constexpr int kPaletteCount = 7;
    static constexpr int kFirstPaletteId = 16384;
    // Placement word of a palette: x in bits 0-11, y in bits 12-23, bit 31 visible.
    static constexpr std::uint32_t kPlacementVisible = 0x80000000u;
    using Placement = std::array<std::uint32_t, kPaletteCount>;

    explicit CPaletteSet(const IKeyState& keys);

    void SetPaletteWindows(IPaletteWindows* windows) { m_windows = windows; }
    void SetCustomValueDialogs(ICustomValueDialogs* dialogs) { m_dialogs = dialogs; }
    void SetCursorSource(const ICursorSource* cursors) { m_cursors = cursors; }

    // Palette index (0 "Notes & Rests" ... 6 "Text and Tools") of a tool, -1 outside the tools.
    static int PaletteOfTool(int id);
    static bool IsTool(int id) { return id >= PaletteTool::kFirst && id <= PaletteTool::kLast; }

    std::uint8_t ToolState(int id) const;
    std::uint32_t GetMode() const { return m_mode; }
    std::uint32_t ModifyModeFlags(std::uint32_t remove, std::uint32_t add);

    int GetSelectedTool() const;
    int FindSelectedTool(int firstId, int lastId) const;
    bool IsToolSelected(int id) const;
    bool IsToolEnabled(int id) const;
    bool IsToolActive(int id) const;
    bool SelectTool(int id);
    void DeselectTools(bool includeModifiers);
    void RememberSelectedTool();
    void RestoreToolSelection();
    bool IsStickyToolMode();
    void OpenCustomValueDialog(int id);
    void UpdateToolCursor(bool controllerEditing, bool controllerDrawing, bool handPressed);

    int GetCursorId() const { return m_cursorId; }
    int GetLastDuration() const { return m_lastDuration; }
    std::uint32_t GetSavedMode() const { return m_savedMode; }
    const PaletteCustomValues& CustomValues() const { return m_custom; }
    // The pick-up of a tool from the score sets the custom values it finds there.
    void SetCustomValues(const PaletteCustomValues& values) { m_custom = values; }
    // The document's choice of rehearsal-mark symbols; the palette windows show the matching pictures.
    void SetAlternatePictures(bool on);
    bool HasAlternatePictures() const { return m_alternatePictures; }

    // Palettes on screen. ShowPalette toggles the palette (by control id 16384 to 16390) and places a newly shown
    // one; with "Recycle" on it takes the place of the palette remembered last.
    void ShowPalette(int paletteId, int toolId);
    void SetRecyclePalettes(bool on) { m_recycle = on; }
    void SetLastShownPalette(int paletteId) { m_lastShownPalette = paletteId; }
    int GetLastShownPalette() const { return m_lastShownPalette; }
    // Shows or hides all seven palettes.
    void ShowAllPalettes(bool show);
    void CloseFlyouts();
    // The default placement: the first four palettes shown side by side in the workspace, the others after them
    // hidden, beside the score's title and first line (right of them, else left, else below them) so that they
    // cover neither; where the workspace is not known, the factory placement at the work area's corner.
    void LoadDefaultPlacement();
    // Saves the placement block in the profile, or loads the default and then the saved block over it.
    bool LoadOrSavePlacement(bool save);
    void CaptureOrApplyPlacement(bool capture);
    const Placement& GetPlacement() const { return m_placement; }
    // True while the placement is the default one (nothing saved or captured).
    bool IsFactoryPlacement() const { return m_factoryPlacement; }
    static QPoint PlacementPoint(std::uint32_t word)
    {
        return {static_cast<int>(word & 0xFFF), static_cast<int>((word >> 12) & 0xFFF)};
    }
    static std::uint32_t PlacementWord(QPoint point, bool visible);

    // The view's mode commands. Every one refreshes the cursor with the editor's controller-editing state.
    // Select, Zoom and Nudge: toggles that come back to the saved mode.
    void ToggleMode(std::uint32_t bit, bool controllerEditing = false);
    // Insert, Delete by group, Hand, Properties, Paste, Paste Replace and Voice: that mode alone.
    void SetExclusiveMode(std::uint32_t bit, bool controllerEditing = false);
    // Hidden symbols, auto-spacing and auto-beaming: toggles beside the edit mode.
    void ToggleOption(std::uint32_t bit, bool controllerEditing = false);
    // Esc: properties mode without any tool.
    void Cancel(bool controllerEditing = false);
    // A tool command: the tool and insert mode.
    void ChooseTool(int id, bool controllerEditing = false);
    // The Dot and Multiple Tie keys.
    void DotKey(bool controllerEditing = false) { StickyToolKey(PaletteTool::kDot, controllerEditing); }
    void MultipleTieKey(bool controllerEditing = false)
    {
        StickyToolKey(PaletteTool::kMultipleTie, controllerEditing);
    }
    void DeleteKey(bool controllerEditing = false);
    void ClusterKey(bool controllerEditing = false);
    void BeamKey(bool controllerEditing = false);
    // The full-page preview works in hand mode and gives the whole word back afterwards.
    void EnterFullPagePreview();
    void LeaveFullPagePreview();
    // A new score: from recognised images (no automatic beaming or spacing) or empty (both, no edit mode).
    void NewScore(bool fromImages);

private:
    std::uint8_t& Entry(int id) { return m_tools[static_cast<std::size_t>(id - PaletteTool::kFirst)]; }
    std::uint8_t EntryOf(int id) const { return m_tools[static_cast<std::size_t>(id - PaletteTool::kFirst)]; }
    void ToggleTool(int id);
    void EnableModifiers();
    void StickyToolKey(int id, bool controllerEditing);
    struct CursorChoice {
        CursorChoice(int cursorId, bool library = false) : id(cursorId), fromLibrary(library) {}
        int id;
        bool fromLibrary; // a tool cursor of the cursor library, else a cursor of the program
    };
    CursorChoice ChooseCursor(bool controllerEditing, bool controllerDrawing, bool handPressed) const;
    int ToolCursorId(int tool) const;

    const IKeyState& m_keys;
    IPaletteWindows* m_windows = nullptr;
    ICustomValueDialogs* m_dialogs = nullptr;
    const ICursorSource* m_cursors = nullptr;
    std::array<std::uint8_t, PaletteTool::kCount> m_tools {};
    std::uint32_t m_mode = EditMode::kInsert;
    int m_cursorId = kArrowCursor;
    bool m_alternatePictures = false;
    std::uint32_t m_savedMode = 0;
    std::uint32_t m_previewSavedMode = 0;
    int m_rememberedTool = 0;
    int m_rememberedBeam = 0;
    int m_rememberedDot = 0;
    int m_lastDuration = PaletteTool::kNote1_4;
    int m_lastShownPalette = 0;
    bool m_recycle = false;
    Placement m_placement {};
    bool m_factoryPlacement = true; // the placement is the default one, not the user's
    PaletteCustomValues m_custom;
};
