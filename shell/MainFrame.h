#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QMainWindow>

#include "platform/CommandTarget.h"

class CChildFrame;
class CDialogUndoRedo;
class CParlivento4Doc;
class CPaletteBars;
class CQtCustomValueDialogs;
class CPVMiniConsole;
class CPVStatusBar;
class CZoomWnd;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QToolBar;

// The program's main window: the MDI area of the child frames, the tool boxes (bars 500-507), the status bar,
// the menu of the active document kind and the accelerators. It keeps one bar layout per frame mode (0 no view,
// 1 score, 2 MIDI, 3 image, 4 print preview) while the program runs and switches layouts when the kind of the
// active view changes. Commands from menus, buttons and keys are routed active view → its document → its frame
// → main frame → application; a command that no target takes is disabled. Owned by main() (the application
// object points to it).
class CMainFrame final : public QMainWindow, public platform::CommandTarget {
    Q_OBJECT
public:
    static constexpr int kModeCount = 5;
    static constexpr unsigned kBarIds[] = {500, 501, 502, 504, 505, 506, 507};
    static constexpr int kLeftMargin = 54;  // the frame starts this far right of the work area's left edge

    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation: bars, status bar, default layout of mode 0, placement. False when a bar could not
    // be made.
    bool OnCreate();

    QMdiArea* GetMdiArea() const { return m_mdiArea; }
    CPVStatusBar* GetStatusBar() const { return m_statusBar; }
    QToolBar* GetBar(unsigned id) const;
    // The active child frame, or null.
    CChildFrame* GetActiveFrame() const;
    // Puts a new child frame into the MDI area and shows it (the first score frame maximised).
    void AddChildFrame(CChildFrame* frame);

    // Frame modes and bar layouts.
    int GetMode() const { return m_mode; }
    void ShowModeBars(int mode, bool force);
    void SetFrameMode(int viewKind);
    void CaptureBarState();
    bool HasSavedLayout(int mode) const { return m_layouts[static_cast<std::size_t>(mode)].has_value(); }
    bool AreMiniConsoleButtonsEnabled() const { return m_miniConsoleButtons; }
    // The mini console in the Mini Console bar.
    CPVMiniConsole* GetMiniConsole() const { return m_miniConsole; }
    // Back to mode 0 when no child frame is left.
    void CheckLastView();
    void OnResetPalettes();
    void OnResetToolsAndPalettes();
    // The notation palettes' windows (null when they could not be made). The palette set places them; the frame
    // shows, hides and places them by its commands, saves their placement on closing and refreshes their buttons
    // with every other command.
    CPaletteBars* GetPaletteBars() const { return m_paletteBars.get(); }
    // Floats and shows the palettes as their placement says (a score document was opened or made).
    void ApplyPalettePlacement();
    // The palettes' context menu: the "Palettes" menu of the score menu at a screen point.
    void ShowPaletteMenu(int paletteId, QPoint globalPos);
    // What tracks a context menu at a point and answers the chosen item (null for none); tests replace it.
    using PopupTracker = std::function<QAction*(QMenu& popup, QPoint globalPos)>;
    void SetPopupTracker(PopupTracker tracker) { m_trackPopup = std::move(tracker); }
    // Where the frame goes: the work area less kLeftMargin pixels at the left, at full height.
    static QRect FramePlacement(const QRect& workArea);

    // Command routing.
    bool ExecuteCommand(unsigned id);
    void PostCommand(unsigned id);
    platform::CmdUI QueryCommand(unsigned id);
    void UpdateCommandUI();
    void UpdateCommandUI(const QList<QAction*>& actions);
    // The action of accelerator key `keys` (as QKeySequence text), or null.
    QAction* FindAccelerator(const QString& keys) const;
    // Takes the keys of the accelerator table away from the actions of a child window.
    void ReleaseAcceleratorKeys(QWidget& window) const;
    unsigned GetMenuId() const { return m_menuId; }

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    // The history popup of the Undo (57643) or Redo (57644) button for the score document of `view`: the names
    // from the document's undo stack, placed under the button and shown. Nothing when the view has no score
    // document. The drop-down commands 34110 and 34111 open it for the active view.
    void ShowUndoRedoList(unsigned command, QWidget* view);
    CDialogUndoRedo* GetUndoRedoList() const { return m_undoRedoList; }
    // The widget of the main tool box's button of `command`, or null.
    QWidget* GetToolButton(unsigned command) const;

    // The pictures of the ENF tool box's voice buttons (MainFrameVoiceButtons.cpp): Voice Visibility the coloured
    // or the plain picture, Voice Color voice 1 to 4 (another voice leaves it as it is).
    void SetModeButtonImages(int voice, bool coloured);
    int GetVoiceButtonVoice() const { return m_voiceButtonVoice; }
    bool IsVoiceVisibilityColoured() const { return m_voiceVisibilityColoured; }
    // The Voice Color button in screen coordinates, where the score view opens its voice menu; empty when the
    // button is not on the screen.
    QRect GetVoiceButtonRect() const;

    // The one printer of the run (MainFramePrinter.cpp): Print Setup chooses its printer, paper and
    // orientation, and Print starts from it (each sheet then takes the size of its score page).
    QPrinter& GetPrinter();
    // Print Setup (57606): the page-setup dialog on that printer; what the dialog closed with.
    int OnPrintSetup();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the frame are opened as File Open opens them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Offers command updates along the command chain, for the tool boxes that ask one target.
    class Router final : public platform::CommandTarget {
    public:
        explicit Router(CMainFrame& frame) : m_frame(frame) {}
        bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    private:
        CMainFrame& m_frame;
    };

    std::vector<platform::CommandTarget*> CommandChain() const;
    void CreatePalettes();
    bool OnPaletteCommand(unsigned id);
    bool OnUpdatePaletteCommand(unsigned id, platform::CmdUI& ui);
    bool CreateBars();
    QToolBar* CreateToolBox(unsigned id, unsigned captionId);
    QAction* CommandAction(unsigned id, const QString& text, QObject* parent);
    void CreateAccelerators();
    void ApplyDefaultLayout(int mode);
    // MIDI Devices: playback stops, the device dialog runs, and after OK every document sends its ports and
    // programs again.
    void OnMidiDevices();
    // The mini console's buttons follow the frame mode: enabled for score and MIDI modes.
    void EnableMiniConsole(bool enable);
    void UseMenu(unsigned menuId);
    void OnSubWindowActivated(QMdiSubWindow* window);
    // The notation palettes belong to score windows: while a window of another kind (MIDI, page image) is active
    // the shown ones step away, and they come back when a score window is active again.
    void KeepPalettesWithScores(bool scoreActive);
    // Empties the status bar's read-outs of a view and disables its page-view panes.
    void ClearViewStatus();
    void ToggleBar(QWidget* bar);
    QWidget* BarOfToggle(unsigned command) const;
    // The drop-down arrow of the history popup after the Undo or Redo button (MainFrameUndoList.cpp).
    void AddUndoListButton(QToolBar* bar, unsigned command);
    bool OnUndoListCommand(unsigned id);
    bool OnUpdateUndoListCommand(unsigned id, platform::CmdUI& ui);
    // The Window menu's list of open windows and Cascade (MainFrameWindows.cpp).
    void FillWindowList(QMenu& menu);
    bool OnWindowListCommand(unsigned id);
    bool OnUpdateWindowListCommand(unsigned id, platform::CmdUI& ui);
    QList<QMdiSubWindow*> ListedWindows() const;
    void CascadeWindows();
    int CascadeStep() const;
    QWidget* GetActiveViewWidget() const;
    // Repaints every view of the document (after the popup undid or redid steps).
    void UpdateViewsOf(const CParlivento4Doc& document);

    QMdiArea* m_mdiArea = nullptr;
    CPVStatusBar* m_statusBar = nullptr;
    std::map<unsigned, QToolBar*> m_bars;       // by control id; owned by the window
    std::map<unsigned, QList<QMenu*>> m_menus;  // menus 128, 129, 130, 20753; owned by the window
    std::vector<QAction*> m_commandActions;     // every action that carries a command id; owned by Qt parents
    unsigned m_menuId = 0;
    int m_mode = -1;
    std::array<std::optional<QByteArray>, kModeCount> m_layouts;
    bool m_miniConsoleButtons = false;
    CPVMiniConsole* m_miniConsole = nullptr;  // owned by its bar
    Router m_router{*this};
    std::unique_ptr<CPaletteBars> m_paletteBars;
    // What the custom tools (multi-measure rest, custom time signature, custom tuplet) ask their values with.
    std::unique_ptr<CQtCustomValueDialogs> m_customValueDialogs;
    int m_paletteMenus = 0;  // palette menus open: a second one does not open over the first
    std::vector<int> m_palettesAway;  // palettes hidden while a window of another kind is active
    bool m_palettesStepAway = false;
    PopupTracker m_trackPopup;
    CDialogUndoRedo* m_undoRedoList;  // owned by the window (a child of it)
    std::unique_ptr<QPrinter> m_printer;  // made at first use
    int m_voiceButtonVoice = 0;             // the voice the Voice Color button shows; 0 before the first choice
    bool m_voiceVisibilityColoured = false;
    CZoomWnd* m_zoomWnd = nullptr;  // the Scan View window; owned by the window (a child of it)
};

// The main frame of the program, or null before it is created and after it is gone.
CMainFrame* GetMainFrame();
