/*
 * Builds the main window around an MDI workspace, with tool bars, menus, accelerator keys, a
 * status bar and palettes. Commands from these go through ExecuteCommand, which offers them along
 * CommandChain from the active view to the application; QueryCommand walks the same chain to learn
 * whether a command is enabled or checked. Activating a child window picks the menu and the mode,
 * and m_layouts remembers a bar arrangement for each mode. OnCreate has to follow the constructor,
 * which makes neither workspace nor bars.
 */
#include "shell/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "editor/DialogUndoRedo.h"
#include "editor/PaletteBars.h"
#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/QtCustomValueDialogs.h"
#include "editor/ZoomWnd.h"
#include "midiview/MidiViewBase.h"
#include "platform/Document.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/Accelerators.h"
#include "console/DocumentRecording.h"
#include "console/InstrumentSettingsDialog.h"
#include "console/MidiDeviceDialog.h"
#include "console/MidiStateNotice.h"
#include "console/PVMiniConsole.h"
#include "shell/ChildFrame.h"
#include "core/DesktopUtils.h"
#include "playback/MidiPlayback.h"
#include "playback/engine/MidiPortManager.h"
#include "shell/MenuResources.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/PVStatusBar.h"
#include "shell/Parlivento4App.h"
#include "shell/ProductName.h"
#include "core/ProfileUtils.h"
#include "core/SettingsOwners.h"
#include "shell/CommandPictures.h"
#include "shell/ShellArtwork.h"
#include "shell/TaskDlg.h"
#include "shell/WindowPlacement.h"

namespace {

// Set in OnCreate, not in the constructor, so GetMainFrame answers null until the workspace
// exists. The destructor clears it only when it still points to the frame being destroyed.
CMainFrame* g_mainFrame = nullptr;

constexpr unsigned kWindowRectKey = 63511;     // "Settings\nWindowRect\n0"
constexpr unsigned kDefaultBarStateKey = 184;  // "ControlBars\DefaultToolBar"
constexpr int kRecyclePalettes = 64;           // preference: recycle palettes

enum : unsigned {
    kBarMain = 500,
    kBarMiniConsole = 501,
    kBarEnf = 502,
    kBarImage = 504,
    kBarNavigator = 505,
    kBarTextControllers = 506,
    kBarPreview = 507,
};

constexpr int kToolIconSize = 24;
constexpr int kNavigatorIconSize = 32;  // the navigator's buttons are larger

struct TButton {
    unsigned command;  // 0 for a separator
    const char* name;
};

struct TToolBox {
    unsigned id;
    unsigned captionId;
    std::vector<TButton> buttons;
};

// Built once, on the first call. The order here is the order of creation; CreateBars places the
// bars on screen afterwards. A command may stand in several boxes (57600 is in the main box and
// the navigator): each place gets its own action, and UpdateCommandUI keeps them in step.
const std::vector<TToolBox>& ToolBoxes()
{
    static const std::vector<TToolBox> boxes{
        {kBarMain, 65,
         {{57600, "New"}, {57601, "Open"}, {57603, "Save"}, {57607, "Print"}, {57635, "Cut"}, {57634, "Copy"},
          {57637, "Paste"}, {57643, "Undo"}, {57644, "Redo"}, {32867, "Scan"}, {32863, "Recognize"},
          {375, "Zoom In/Out"}, {32928, "Reset Tools and Palettes"}, {57651, "Tile"}, {32807, "Previous page"},
          {32808, "Next page"}, {0, ""}}},
        // The mini console's buttons and slider are a box of their own (CPVMiniConsole), put into the bar.
        {kBarMiniConsole, 110, {}},
        {kBarEnf, 66,
         {{33207, "Hand tool"}, {33186, "Properties"}, {32855, "Select"}, {32834, "Insert"}, {32836, "Delete"},
          {0, ""}, {33189, "Voice Visibility"}, {32839, "Voice Color"}, {0, ""}, {32851, "Transpose"},
          {63505, "Auto-Spacing"}, {63506, "Auto-Beaming"}, {0, ""}, {33174, "Drum Pattern"},
          {32872, "Playback Console"}, {0, ""}}},
        {kBarTextControllers, 95, {{33159, "Hidden Symbols"}, {0, ""}, {32988, "Velocity"}, {32989, "Tempo"}}},
        {kBarImage, 67,
         {{32805, "Crop"}, {374, "Deskew"}, {371, "Select"}, {32771, "Invert"}, {0, ""}, {365, "Delete page"},
          {0, ""}, {373, "Brush"}, {372, "Line"}, {33194, "Line Width"}, {33173, "Black / White Toggle"},
          {142, "Rotate left"}, {143, "Rotate right"}, {0, ""}, {34107, "Convert to B/W"}}},
        {kBarNavigator, 64,
         {{32914, "Open File"}, {32867, "Scan"}, {32863, "Recognize"}, {32853, "Unify Signatures"},
          {32818, "Page"}, {34109, "Print Preview"}, {57600, "New"}, {57651, "Tile"}, {34103, "CD Writer"}}},
        {kBarPreview, 367,
         {{57607, "Print"}, {33207, "Hand tool"}, {375, "Zoom"}, {32818, "Page"}, {33199, "Main View"}}},
    };
    return boxes;
}

// Default layout: which bars each mode shows (modes 0-4).
struct TModeBars {
    unsigned bar;
    std::array<bool, CMainFrame::kModeCount> shown;
};
// A row is a bar, a column a mode. Read downwards, mode 3 shows the main, navigator and image
// bars, and mode 4 the preview bar alone.
constexpr TModeBars kDefaultLayouts[] = {
    {kBarMain, {true, true, true, true, false}},         {kBarMiniConsole, {true, true, true, false, false}},
    {kBarNavigator, {true, true, true, true, false}},    {kBarEnf, {true, true, true, false, false}},
    {kBarTextControllers, {false, true, false, false, false}}, {kBarImage, {false, false, false, true, false}},
    {kBarPreview, {false, false, false, false, true}},
};

// Bar toggles: command → bar.
constexpr std::pair<unsigned, unsigned> kBarToggles[] = {
    {32912, kBarNavigator}, {32799, kBarImage},           {59392, kBarMain},
    {32838, kBarEnf},       {32930, kBarTextControllers}, {32935, kBarMiniConsole},
};
constexpr unsigned kStatusBarToggle = 59393;

constexpr unsigned kResetPalettes = 32877;
constexpr unsigned kResetToolsAndPalettes = 32928;
constexpr unsigned kRecycle = 99;
constexpr unsigned kShowTaskWindow = 32899;
constexpr unsigned kShowAllPalettes = 32897;
constexpr unsigned kHideAllPalettes = 32898;
constexpr unsigned kMidiMenu = 20753;
constexpr unsigned kScoreMenu = 129;       // the menu whose "Palettes" popup is the palettes' context menu
constexpr unsigned kCantFindMenu = 114;    // "Can't find menu."
constexpr unsigned kNewWindow = 57648;
constexpr int kNoPageView = 5;  // the status bar's page-view mode when no score view is active
constexpr unsigned kCascade = 57650;
constexpr unsigned kTile = 57651;
constexpr unsigned kExit = 57665;
constexpr unsigned kMidiDevices = 22433;
constexpr unsigned kInstrumentSettings = 22468;

platform::CmdUI CommandUI(unsigned id)
{
    platform::CmdUI ui;
    ui.id = id;
    return ui;
}

QString Text(unsigned id)
{
    return QString::fromStdString(platform::LoadString(id));
}

}  // namespace

CMainFrame* GetMainFrame()
{
    return g_mainFrame;
}

CMainFrame::CMainFrame() : m_undoRedoList(new CDialogUndoRedo(this))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromLatin1(kProductTitle));
}

CMainFrame::~CMainFrame()
{
    // The MDI area and the child frames outlive this class's part of the window: nothing of theirs may call back.
    if (m_mdiArea) {
        m_mdiArea->disconnect(this);
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            window->disconnect(this);
    }
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
    // The writers installed by CreateBars capture this frame but are held by the view classes, so
    // they are emptied before the frame and its status bar are gone.
    if (m_statusBar) {
        CParlivento4View::SetStatusWriter(nullptr);
        CMidiViewBase::SetStatusWriter(nullptr);
    }
    // The Scan View window goes first (saving its placement), and no view asks it anything afterwards.
    if (CParlivento4View::GetScanViewWindow() == m_zoomWnd)
        CParlivento4View::SetScanViewWindow(nullptr);
    delete m_zoomWnd;
    // The palette set is global and outlives the frame, while m_paletteBars and
    // m_customValueDialogs are freed with the members after this body. Its pointers to them are
    // therefore withdrawn first.
    CPaletteSet& palettes = CPaletteSet::Global();
    if (m_paletteBars) {
        palettes.SetPaletteWindows(nullptr);
        palettes.SetLastShownPalette(0);
    }
    if (m_customValueDialogs)
        palettes.SetCustomValueDialogs(nullptr);
}

// Leaves kLeftMargin free at the left of the work area. A work area narrower than the margin gives
// width 0 and so an empty rectangle, which OnResetPalettes recognises and does not apply.
QRect CMainFrame::FramePlacement(const QRect& workArea)
{
    return QRect(workArea.left() + kLeftMargin, workArea.top(), std::max(0, workArea.width() - kLeftMargin),
                 workArea.height());
}

// The steps depend on one another: the bars must exist before a layout can show or hide them, the
// menus before UseMenu picks one, and the status bar before UpdateCommandUI writes to it. When
// CreateBars fails the frame stays without accelerators, menus and palettes.
bool CMainFrame::OnCreate()
{
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiClient"));
    m_mdiArea->setBackground(QColor(0x8a, 0x95, 0xa5));
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    RestoreWindowRect(kWindowRectKey, this);
    g_mainFrame = this;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    if (!CreateBars())
        return false;
    CreateAccelerators();
    for (unsigned id : {128u, 129u, 130u, 20753u})
        m_menus[id] = BuildMenu(id, this);
    m_zoomWnd = new CZoomWnd(this);
    CParlivento4View::SetScanViewWindow(m_zoomWnd);
    for (auto& [id, menus] : m_menus)
        for (QMenu* menu : menus) {
            // Refreshed just before the menu opens, so its items do not show a state left from the
            // last tick of the timer below.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateCommandUI(menu->actions()); });
            connect(menu, &QMenu::triggered, this, [this](QAction* action) {
                if (const unsigned command = CommandIdOf(action))
                    ExecuteCommand(command);
            });
            // Items that carry a command id join the list that the timed update walks; the others
            // have no state to ask for.
            for (QAction* action : menu->findChildren<QAction*>())
                if (CommandIdOf(action) != 0)
                    m_commandActions.push_back(action);
            // The comparison picks the menu that holds the New Window item itself, not one that
            // merely has it in a submenu. Its window list is filled again each time it opens, as
            // child windows come and go.
            if (FindMenuItemById(menu, kNewWindow) == menu)
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(*menu); });
        }
    UseMenu(128);
    // Stores the bars as CreateBars placed them, before a mode's layout hides some of them.
    // OnResetToolsAndPalettes loads this state back, so it must be saved ahead of the layout steps
    // below.
    SaveBarStateById(kDefaultBarStateKey, this);
    CreatePalettes();

    // While m_mode is -1 CaptureBarState stores nothing. Mode 0 is captured once its default bars
    // have been set.
    m_mode = -1;
    CaptureBarState();
    m_mode = 0;
    ApplyDefaultLayout(0);
    CaptureBarState();
    // False loads the saved placement; closeEvent passes true to save it.
    if (m_paletteBars)
        CPaletteSet::Global().LoadOrSavePlacement(false);
    // View kind 0 selects no mode, so this call leaves the bars alone and just switches the mini
    // console's buttons off.
    SetFrameMode(0);
    OnResetToolsAndPalettes();

    // The menus and buttons follow the state of the program as it changes (the idle update of the commands).
    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, this, [this] { UpdateCommandUI(); });
    idleUpdate->start(250);
    UpdateCommandUI();
    return true;
}

// The action runs its command through ExecuteCommand and joins m_commandActions, so the timed
// update enables and disables it. This holds for accelerators too: Qt does not fire the shortcut
// of a disabled action.
QAction* CMainFrame::CommandAction(unsigned id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setProperty("commandId", id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_commandActions.push_back(action);
    return action;
}

QToolBar* CMainFrame::CreateToolBox(unsigned id, unsigned captionId)
{
    auto* bar = new QToolBar(Text(captionId), this);
    // saveState and restoreState recognise a bar by its object name. The name must be set and
    // unique, or the layouts kept per mode could not put the bar back.
    bar->setObjectName(QStringLiteral("ToolBox%1").arg(id));
    bar->setProperty("ctrlId", id);
    bar->setIconSize(QSize(kToolIconSize, kToolIconSize));
    m_bars[id] = bar;
    return bar;
}

bool CMainFrame::CreateBars()
{
    for (const TToolBox& box : ToolBoxes()) {
        QToolBar* bar = CreateToolBox(box.id, box.captionId);
        if (bar == nullptr)
            return false;
        for (const TButton& button : box.buttons) {
            if (button.command == 0) {
                bar->addSeparator();
                continue;
            }
            const QString name = QString::fromUtf8(button.name);
            QAction* action = CommandAction(button.command, name, bar);
            action->setIcon(CommandIcon(button.command, box.id == kBarNavigator ? kNavigatorIconSize : kToolIconSize));
            action->setToolTip(name);
            bar->addAction(action);
            AddUndoListButton(bar, button.command);
        }
    }
    m_miniConsole = new CPVMiniConsole(m_bars[kBarMiniConsole]);
    // The mini console's buttons are not actions of this frame, so their commands come in through
    // this sink and then take the same route as those of the other bars.
    m_miniConsole->SetCommandSink([this](int command) { ExecuteCommand(static_cast<unsigned>(command)); });
    m_bars[kBarMiniConsole]->addWidget(m_miniConsole);
    MidiStateNotice::InstallEngineNotice();
    // Rows: main tool box and mini console; ENF, Text and Controllers and image tool boxes; print preview;
    // the navigator at the left edge with its larger buttons.
    // The voice buttons start with voice 1 and coloured voices.
    SetModeButtonImages(1, true);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarMain]);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarMiniConsole]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarEnf]);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarTextControllers]);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarImage]);
    addToolBar(Qt::TopToolBarArea, m_bars[kBarPreview]);
    m_bars[kBarNavigator]->setIconSize(QSize(kNavigatorIconSize, kNavigatorIconSize));
    m_bars[kBarNavigator]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::LeftToolBarArea, m_bars[kBarNavigator]);

    m_statusBar = new CPVStatusBar(this);
    setStatusBar(m_statusBar);
    // The poster returns at once and the command runs later from the event loop. The sender on the
    // next line runs it immediately and tells whether it was handled, which is false for a command
    // that is disabled or that no target takes.
    m_statusBar->SetCommandPoster([this](unsigned id) { PostCommand(id); });
    m_statusBar->SetCommandSender([this](unsigned id) { return QueryCommand(id).enabled && ExecuteCommand(id); });
    m_statusBar->SetupPanes();
    // The views write their read-outs there: a score view its page, layout, zoom and pointer position, a MIDI
    // view the time under the pointer.
    const auto writer = [this](unsigned pane, const QString& text) {
        if (m_statusBar)
            m_statusBar->SetPaneText(pane, text);
    };
    CParlivento4View::SetStatusWriter(writer);
    CMidiViewBase::SetStatusWriter(writer);
    return true;
}

// Adds the actions to the frame itself, not to a bar or menu, so a key works while the bar with
// the same command is hidden. FindAccelerator depends on this, as it searches the frame's own
// actions.
void CMainFrame::CreateAccelerators()
{
    for (const auto& [keys, command] : AcceleratorTable()) {
        QAction* action = CommandAction(command, QString(), this);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setObjectName(QStringLiteral("Accelerator %1").arg(QString::fromLatin1(keys)));
        addAction(action);
    }
}

void CMainFrame::ReleaseAcceleratorKeys(QWidget& window) const
{
    // One command owns each key: the child window's own actions (the window menu's Close takes Ctrl+W and
    // Ctrl+F4 by the platform's habit) give up the keys of the frame's accelerator table, which would otherwise be
    // ambiguous and do nothing.
    for (QAction* action : window.findChildren<QAction*>()) {
        QList<QKeySequence> kept;
        for (const QKeySequence& keys : action->shortcuts())
            if (FindAccelerator(keys.toString()) == nullptr)
                kept.push_back(keys);
        // Actions that lost no key are left untouched.
        if (kept.size() != action->shortcuts().size())
            action->setShortcuts(kept);
    }
}

// Compares parsed key sequences instead of text, so "Ctrl+W" and "ctrl+w" find the same action.
// Null means that the frame does not use the key, and ReleaseAcceleratorKeys then lets the child
// window keep it.
QAction* CMainFrame::FindAccelerator(const QString& keys) const
{
    const QKeySequence wanted(keys);
    for (QAction* action : actions())
        if (action->shortcut() == wanted)
            return action;
    return nullptr;
}

QToolBar* CMainFrame::GetBar(unsigned id) const
{
    const auto found = m_bars.find(id);
    return found == m_bars.end() ? nullptr : found->second;
}

// Null when there is no workspace, no active child window, or an active one that is not a
// CChildFrame; callers have to test for it.
CChildFrame* CMainFrame::GetActiveFrame() const
{
    return m_mdiArea ? qobject_cast<CChildFrame*>(m_mdiArea->activeSubWindow()) : nullptr;
}

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    // A view that appears closes the start-up task window, whose choice is then made.
    CloseTaskDialog();
    // Asked before addSubWindow, since afterwards the list holds at least this frame. It decides
    // below whether a score window opens maximized.
    const bool first = m_mdiArea->subWindowList().isEmpty();
    m_mdiArea->addSubWindow(frame);
    // A new window takes two thirds of the workspace, one title bar further than the window before, and stays
    // inside the workspace (the MDI area's own placement lets windows run off its edges).
    const int index = static_cast<int>(m_mdiArea->subWindowList().size()) - 1;
    frame->setGeometry(WindowPlacement::ForNewWindow(index, m_mdiArea->viewport()->size(), CascadeStep()));
    // A file named on the command line opens before the main window is shown, when the workspace has no size yet:
    // the window is placed again once the workspace stands.
    if (!isVisible())
        QTimer::singleShot(0, frame, [this, frame, index] {
            // The frame is the timer's context object, so the call is dropped if the frame is
            // deleted first. The captured index keeps the window's step in the cascade even if
            // more windows have been added since, and a maximized frame goes on filling the
            // workspace.
            if (!frame->isMaximized())
                frame->setGeometry(WindowPlacement::ForNewWindow(index, m_mdiArea->viewport()->size(), CascadeStep()));
        });
    ReleaseAcceleratorKeys(*frame);
    // The signal comes in the middle of the frame's destruction. The zero timer puts the check off
    // until control is back in the event loop and the destruction is over.
    connect(frame, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &CMainFrame::CheckLastView); });
    frame->OnUpdateFrameTitle();
    if (first && frame->GetViewKind() == 1)
        frame->showMaximized();
    else
        frame->show();
    m_mdiArea->setActiveSubWindow(frame);
    // The first window of a score document places the palettes as they were saved.
    if (frame->GetViewKind() == 1 && frame->GetTemplate() && frame->GetDocument()
        && frame->GetTemplate()->GetFrames(*frame->GetDocument()).size() <= 1) {
        ApplyPalettePlacement();
        // The default placement goes beside the score's first line, which stands only once the window has its
        // place (a file named on the command line opens before the main window shows): it is made again then.
        if (CPaletteSet::Global().IsFactoryPlacement())
            QTimer::singleShot(0, this, [this] {
                // Asked again when the timer fires, because the placement may have been changed in
                // the meantime and must not be overwritten.
                if (CPaletteSet::Global().IsFactoryPlacement())
                    ApplyPalettePlacement();
            });
    }
    if (QWidget* view = frame->GetActiveView())
        view->setFocus();
}

// Palettes -----------------------------------------------------------------------------------------------------

void CMainFrame::CreatePalettes()
{
    m_paletteBars = std::make_unique<CPaletteBars>(this);
    m_paletteBars->SetRouter(&m_router);
    // An id of 0 or less is no command. Without the test the cast would turn -1 into 4294967295
    // and send that along the chain.
    m_paletteBars->SetCommandSink([this](int id) {
        if (id > 0)
            ExecuteCommand(static_cast<unsigned>(id));
    });
    m_paletteBars->SetMenuHandler([this](int paletteId, QPoint globalPos) { ShowPaletteMenu(paletteId, globalPos); });
    // The first placement goes beside the active score's title and first line.
    m_paletteBars->SetKeepClearSource([this] {
        // Gives an empty rectangle when there is no child window, when the active view is not a
        // CParlivento4View, or when that view has no edit pane.
        const CChildFrame* frame = GetActiveFrame();
        auto* view = frame ? dynamic_cast<CParlivento4View*>(frame->GetActiveView()) : nullptr;
        CParlivento4View* pane = view ? view->GetEditPane() : nullptr;
        return pane ? pane->FirstLineScreenRect() : QRect();
    });
    CPaletteSet& palettes = CPaletteSet::Global();
    palettes.SetPaletteWindows(m_paletteBars.get());
    palettes.SetLastShownPalette(0);
    // A custom tool chosen asks its value (bars of a multi-measure rest, a time signature, a tuplet's ratio).
    m_customValueDialogs = std::make_unique<CQtCustomValueDialogs>(this);
    palettes.SetCustomValueDialogs(m_customValueDialogs.get());
}

void CMainFrame::ApplyPalettePlacement()
{
    // False applies the placement to the palette windows; closeEvent passes true to read it back
    // from them.
    if (m_paletteBars)
        CPaletteSet::Global().CaptureOrApplyPlacement(false);
}

void CMainFrame::ShowPaletteMenu(int paletteId, QPoint globalPos)
{
    // The popup runs an event loop of its own, in which another request for the menu can arrive.
    // The counter turns such a nested request away until the first menu is finished.
    if (m_paletteMenus > 0 || !m_paletteBars)
        return;
    ++m_paletteMenus;
    // A fresh copy of the score menu: its items answer through the popup's result, not through the menu bar.
    QList<QMenu*> loaded = BuildMenu(kScoreMenu, this);
    QMenu* popup = nullptr;
    // FindMenuItemById gives the menu that holds the item, so searching for the first palette's id
    // finds the palettes' popup wherever it sits in the score menu.
    for (QMenu* menu : loaded)
        if ((popup = FindMenuItemById(menu, CPaletteSet::kFirstPaletteId)) != nullptr)
            break;
    if (popup == nullptr) {
        platform::MessageBox(kCantFindMenu, platform::Buttons::Ok, platform::Icon::Warning);
    } else {
        UpdateCommandUI(popup->actions());
        // With recycling on, the palette whose menu was opened becomes the last shown one before
        // the choice is made, so a palette command chosen here already finds it set.
        if (AppProperties().GetOptionBool(kRecyclePalettes))
            CPaletteSet::Global().SetLastShownPalette(paletteId);
        // A function set in m_trackPopup takes the place of exec and has to return the chosen
        // action in the same way. A dismissed popup gives null, for which CommandIdOf has to
        // answer 0.
        QAction* chosen = m_trackPopup ? m_trackPopup(*popup, globalPos) : popup->exec(globalPos);
        if (const unsigned command = CommandIdOf(chosen))
            ExecuteCommand(command);
    }
    // The chosen action belongs to these menus, so they are freed after its id has been read and
    // its command has run.
    qDeleteAll(loaded);
    --m_paletteMenus;
    // The active frame is looked up again, since the command may have closed it or activated
    // another one.
    if (CChildFrame* frame = GetActiveFrame())
        if (QWidget* view = frame->GetActiveView())
            view->setFocus();
}

// A palette's command id is also its palette id: the range starts at kFirstPaletteId and has
// kPaletteCount members. The id goes to ShowPalette as it is. The recycling preference is copied
// into the palette set just before, so a change made since the last call takes effect.
bool CMainFrame::OnPaletteCommand(unsigned id)
{
    CPaletteSet& palettes = CPaletteSet::Global();
    const unsigned first = CPaletteSet::kFirstPaletteId;
    if (id >= first && id < first + CPaletteSet::kPaletteCount) {
        palettes.SetRecyclePalettes(AppProperties().GetOptionBool(kRecyclePalettes));
        palettes.ShowPalette(static_cast<int>(id), 0);
        return true;
    }
    if (id == kShowAllPalettes || id == kHideAllPalettes) {
        palettes.SetLastShownPalette(0);
        palettes.ShowAllPalettes(id == kShowAllPalettes);
        return true;
    }
    return false;
}

bool CMainFrame::OnUpdatePaletteCommand(unsigned id, platform::CmdUI& ui)
{
    const unsigned first = CPaletteSet::kFirstPaletteId;
    if (id >= first && id < first + CPaletteSet::kPaletteCount) {
        ui.enabled = m_paletteBars != nullptr;
        // The palette windows count from 0, so the first palette's id is turned into index 0 here,
        // unlike in ShowPalette, which takes the id.
        ui.checked = m_paletteBars && m_paletteBars->IsPaletteVisible(static_cast<int>(id - first));
        return true;
    }
    if (id == kShowAllPalettes || id == kHideAllPalettes) {
        ui.enabled = m_paletteBars != nullptr;
        return true;
    }
    return false;
}

// Lets the palettes and the mini console ask for a command's state along the same chain. The first
// target that knows the command decides; false tells the caller that none does.
bool CMainFrame::Router::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    for (platform::CommandTarget* target : m_frame.CommandChain())
        if (target->OnUpdateCommand(id, ui))
            return true;
    return false;
}

// Modes and layouts ------------------------------------------------------------------------------------------

void CMainFrame::CaptureBarState()
{
    // A mode outside the range stores nothing. OnResetToolsAndPalettes relies on this when it sets
    // -1 to keep the present arrangement from being remembered.
    if (m_mode >= 0 && m_mode < kModeCount)
        m_layouts[static_cast<std::size_t>(m_mode)] = saveState();
}

// Changes which bars are visible, not where they are docked. The mode indexes the tables
// unchecked, so callers must pass 0 to kModeCount - 1.
void CMainFrame::ApplyDefaultLayout(int mode)
{
    for (const TModeBars& entry : kDefaultLayouts)
        if (QToolBar* bar = GetBar(entry.bar))
            bar->setVisible(entry.shown[static_cast<std::size_t>(mode)]);
    m_statusBar->setVisible(true);
    EnableMiniConsole(mode == 1 || mode == 2);
}

void CMainFrame::EnableMiniConsole(bool enable)
{
    m_miniConsoleButtons = enable;
    if (m_miniConsole)
        m_miniConsole->EnableButtons(enable);
}

// Stores the arrangement of the mode being left, then brings back that of the new one. Going from
// mode 1 to 2 for the first time fills m_layouts[1], finds m_layouts[2] empty, applies the
// defaults and captures them; going back to 1 restores what was stored.
void CMainFrame::ShowModeBars(int mode, bool force)
{
    if (mode == m_mode)
        return;
    // Without force, mode 4 does not give way to mode 1, so a score window activated while the
    // preview bar is up leaves the bars as they are.
    if (!force && m_mode == 4 && mode == 1)
        return;
    CaptureBarState();
    if (mode < 0 || mode >= kModeCount)
        return;
    const int oldMode = m_mode;
    m_mode = mode;
    // An old mode of -1 marks a reset, after which the defaults are applied whatever is stored.
    if (m_layouts[static_cast<std::size_t>(mode)] && oldMode != -1) {
        restoreState(*m_layouts[static_cast<std::size_t>(mode)]);
        return;
    }
    ApplyDefaultLayout(mode);
    CaptureBarState();
}

// View kinds 1, 2 and 4 stand for modes 1, 2 and 3; another kind leaves the bars alone. The mini
// console follows m_mode and not the kind, because ShowModeBars may have refused the change: kind
// 1 in mode 4 stays in mode 4, with the buttons off.
void CMainFrame::SetFrameMode(int viewKind)
{
    if (viewKind == 1 || viewKind == 2 || viewKind == 4)
        ShowModeBars(viewKind == 4 ? 3 : viewKind, false);
    EnableMiniConsole(m_mode == 1 || m_mode == 2);
}

void CMainFrame::CheckLastView()
{
    if (m_mdiArea == nullptr || m_mode == 0)
        return;
    // A frame that is closing is hidden already, while it is still in the list.
    for (const QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (!window->isHidden())
            return;
    UseMenu(128);
    ShowModeBars(0, false);
}

void CMainFrame::OnResetPalettes()
{
    CPaletteSet& palettes = CPaletteSet::Global();
    palettes.SetLastShownPalette(0);
    const QRect placement = FramePlacement(GetDesktopWorkArea());
    // The geometry set below is that of a normal window, so a maximized or minimized frame is
    // restored first.
    if (isMaximized() || isMinimized())
        showNormal();
    if (!placement.isEmpty())
        setGeometry(placement);
    // Without a score the palettes stay where they are.
    if (m_paletteBars && GetApp() && GetApp()->CountDocuments(1) > 0) {
        palettes.LoadDefaultPlacement();
        palettes.CloseFlyouts();
        palettes.CaptureOrApplyPlacement(false);
    }
}

// Forgets the remembered layouts and applies the present mode afresh. In mode 2, for instance,
// m_mode becomes -1, so ShowModeBars(2) neither returns early for an equal mode nor stores the old
// arrangement; it applies the defaults of mode 2 and captures them.
void CMainFrame::OnResetToolsAndPalettes()
{
    OnResetPalettes();
    LoadBarStateById(kDefaultBarStateKey, this);
    for (auto& layout : m_layouts)
        layout.reset();
    const int previous = m_mode;
    m_mode = -1;
    ShowModeBars(previous, false);
}

// Menus, activation, title ------------------------------------------------------------------------------------

void CMainFrame::UseMenu(unsigned menuId)
{
    // The count also keeps the subscript below from adding an empty entry for an unknown id, which
    // would leave the menu bar blank.
    if (menuId == m_menuId || !m_menus.count(menuId))
        return;
    m_menuId = menuId;
    // Clearing the menu bar takes the menus off it without deleting them, so a set in m_menus can
    // be put back later.
    menuBar()->clear();
    for (QMenu* menu : m_menus[menuId])
        menuBar()->addMenu(menu);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    auto* frame = qobject_cast<CChildFrame*>(window);
    // The read-outs of the window before must not stay: a score view writes its own when it takes the focus, a
    // window without read-outs (or none at all) leaves the panes empty.
    if (frame == nullptr || frame->GetViewKind() != 1)
        ClearViewStatus();
    if (frame == nullptr) {
        CheckLastView();
        return;
    }
    KeepPalettesWithScores(frame->GetViewKind() == 1);
    // A MIDI view has the MIDI menu, also when it shows the twin of a score.
    if (frame->GetViewKind() == 2)
        UseMenu(kMidiMenu);
    else if (frame->GetTemplate())
        UseMenu(frame->GetTemplate()->GetResourceId());
    if (CParlivento4App* app = GetApp())
        app->SetFrameMode(frame->GetViewKind());
    else
        SetFrameMode(frame->GetViewKind());
}

void CMainFrame::KeepPalettesWithScores(bool scoreActive)
{
    // Returns when the palettes are already as wanted. With a second non-score window in a row,
    // scoreActive is false and m_palettesStepAway true: going on would clear m_palettesAway and,
    // with the palettes hidden, lose the list of those to bring back.
    if (!m_paletteBars || scoreActive != m_palettesStepAway)
        return;
    m_palettesStepAway = !scoreActive;
    if (!scoreActive) {
        m_palettesAway.clear();
        for (int index = 0; index < CPaletteSet::kPaletteCount; ++index)
            if (m_paletteBars->IsPaletteVisible(index)) {
                m_palettesAway.push_back(index);
                m_paletteBars->SetPaletteShown(index, false);
            }
        return;
    }
    // Brings back the palettes hidden above; one that was closed before then stays closed.
    for (const int index : m_palettesAway)
        m_paletteBars->SetPaletteShown(index, true);
    m_palettesAway.clear();
}

void CMainFrame::ClearViewStatus()
{
    m_statusBar->clearMessage();
    for (unsigned pane : {0u, 22u, 40000u, 18u, 16u})
        m_statusBar->SetPaneText(pane, QString());
    m_statusBar->SetPageViewMode(kNoPageView);
    m_statusBar->SetPaneEnabled({});
}

// Command routing ----------------------------------------------------------------------------------------------

std::vector<platform::CommandTarget*> CMainFrame::CommandChain() const
{
    // The order is view, document, child frame, main frame, application, so the most specific
    // target answers first. The list is built anew for each call because the active window can
    // change between two commands, and a view takes part only if it is a CommandTarget.
    std::vector<platform::CommandTarget*> chain;
    if (CChildFrame* frame = GetActiveFrame()) {
        if (auto* view = dynamic_cast<platform::CommandTarget*>(frame->GetActiveView()))
            chain.push_back(view);
        if (platform::Document* document = frame->GetDocument())
            chain.push_back(document);
        chain.push_back(frame);
    }
    chain.push_back(const_cast<CMainFrame*>(this));
    if (CParlivento4App* app = GetApp())
        chain.push_back(app);
    return chain;
}

// Asks a target for the command's state before handing it over. A target that knows the command
// and has it disabled ends the search, so no later target runs it; one that does not know its
// state may still handle it. An exception is reported and counts as handled, while false means
// disabled or taken by nobody.
bool CMainFrame::ExecuteCommand(unsigned id)
{
    try {
        for (platform::CommandTarget* target : CommandChain()) {
            platform::CmdUI ui = CommandUI(id);
            if (target->OnUpdateCommand(id, ui) && !ui.enabled)
                return false;
            if (target->OnCommand(id))
                return true;
        }
    } catch (...) {
        ReportCriticalError();
        return true;
    }
    return false;
}

void CMainFrame::PostCommand(unsigned id)
{
    // Queued, so the caller finishes its own work before the command runs. With the frame as
    // context, the call is dropped if the frame is destroyed first.
    QMetaObject::invokeMethod(this, [this, id] { ExecuteCommand(id); }, Qt::QueuedConnection);
}

platform::CmdUI CMainFrame::QueryCommand(unsigned id)
{
    platform::CmdUI ui = CommandUI(id);
    try {
        for (platform::CommandTarget* target : CommandChain())
            if (target->OnUpdateCommand(id, ui))
                return ui;
    } catch (...) {
        // Not reported, unlike in ExecuteCommand: the timed update comes through here several
        // times a second, and a message would return as often.
        ui.enabled = false;
    }
    // A target that declined may already have written into the state, so an unclaimed command gets
    // a fresh one.
    ui = CommandUI(id);
    return ui;
}

void CMainFrame::UpdateCommandUI()
{
    UpdateCommandUI(QList<QAction*>(m_commandActions.begin(), m_commandActions.end()));
    // The kind is tested as bits. Kind 2 gives 2 & 7 = 2 and 2 & 5 = 0, so panes 22, 40000 and 16
    // are enabled and pane 18 is not; kinds 1 and 4 pass both tests, and 0 disables the four
    // panes.
    const int kind = GetApp() ? GetApp()->GetActiveViewKind(7) : 0;
    m_statusBar->SetTextPaneEnabled(22, (kind & 7) != 0);
    m_statusBar->SetTextPaneEnabled(40000, (kind & 7) != 0);
    m_statusBar->SetTextPaneEnabled(16, (kind & 7) != 0);
    m_statusBar->SetTextPaneEnabled(18, (kind & 5) != 0);
    if (m_paletteBars)
        m_paletteBars->RefreshToolButtons();
    if (m_miniConsole)
        m_miniConsole->UpdateButtons(m_router);
}

void CMainFrame::UpdateCommandUI(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        const unsigned id = CommandIdOf(action);
        if (id == 0)
            continue;
        const platform::CmdUI ui = QueryCommand(id);
        action->setEnabled(ui.enabled);
        // Qt ignores setChecked(true) on an action that is not checkable, so this comes first. An
        // action once checked stays checkable and can be shown unchecked later. Setting the mark
        // emits toggled, not triggered, so a refresh runs no command.
        action->setCheckable(ui.checked || action->isCheckable());
        action->setChecked(ui.checked);
        action->setVisible(ui.visible);
        if (ui.text)
            action->setText(QString::fromStdString(*ui.text));
    }
}

// Null means that the command toggles no bar, and both OnCommand and OnUpdateCommand then go on to
// their other handlers. The status bar is tested apart because it is not in m_bars.
QWidget* CMainFrame::BarOfToggle(unsigned command) const
{
    if (command == kStatusBarToggle)
        return m_statusBar;
    for (const auto& [toggle, bar] : kBarToggles)
        if (toggle == command)
            return GetBar(bar);
    return nullptr;
}

void CMainFrame::ToggleBar(QWidget* bar)
{
    // isHidden tells the bar's own state, whereas isVisible is also false while the main window is
    // not shown. OnUpdateCommand uses the same test for the check mark.
    bar->setVisible(bar->isHidden());
}

// Tries the helpers first and the frame's own commands last. False passes the command on to the
// application, the next target in the chain. OnUpdateCommand asks in the same order, so an id gets
// its state from the handler that runs it; a command added to one belongs in the other too.
bool CMainFrame::OnCommand(unsigned id)
{
    if (m_miniConsole && m_miniConsole->OnCommand(id))
        return true;
    if (DocumentRecording::OnFrameCommand(id))
        return true;
    if (QWidget* bar = BarOfToggle(id)) {
        ToggleBar(bar);
        return true;
    }
    if (OnPaletteCommand(id))
        return true;
    if (OnUndoListCommand(id) || OnWindowListCommand(id))
        return true;
    switch (id) {
    case kResetPalettes:
        OnResetPalettes();
        return true;
    case kResetToolsAndPalettes:
        OnResetToolsAndPalettes();
        return true;
    case kRecycle:
        // The last shown palette is forgotten before the preference flips, so the new setting
        // starts with none.
        CPaletteSet::Global().SetLastShownPalette(0);
        AppProperties().SetOptionBool(kRecyclePalettes, !AppProperties().GetOptionBool(kRecyclePalettes));
        return true;
    case kShowTaskWindow:
        if (CParlivento4App* app = GetApp())
            app->ShowTaskWindow();
        return true;
    case kCascade:
        CascadeWindows();
        return true;
    case kTile:
        m_mdiArea->tileSubWindows();
        return true;
    case kExit:
        // Goes through closeEvent, so a document that refuses to close stops this as well.
        close();
        return true;
    case kMidiDevices:
        OnMidiDevices();
        return true;
    case kInstrumentSettings:
        if (CMidiPortManager* ports = GetMidiPortManager())
            EditInstrumentSettings(*ports, this);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnMidiDevices()
{
    // Playback stops before the dialog can change the devices. The instruments are marked as
    // changed only when the dialog returns true.
    if (CMidiPlayback* playback = FindMidiPlayback())
        playback->StopPlaying();
    if (ShowDeviceDialog(*GetMidiPortManager(), this))
        if (CParlivento4App* app = GetApp())
            app->MarkAllInstrumentsChanged();
}

bool CMainFrame::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (m_miniConsole && m_miniConsole->OnUpdateCommand(id, ui))
        return true;
    if (DocumentRecording::OnUpdateFrameCommand(id, ui))
        return true;
    if (const QWidget* bar = BarOfToggle(id)) {
        ui.enabled = true;
        ui.checked = !bar->isHidden();
        return true;
    }
    if (OnUpdatePaletteCommand(id, ui))
        return true;
    if (OnUpdateUndoListCommand(id, ui) || OnUpdateWindowListCommand(id, ui))
        return true;
    switch (id) {
    case kRecycle:
        ui.enabled = true;
        ui.checked = AppProperties().GetOptionBool(kRecyclePalettes);
        return true;
    case kResetPalettes:
    case kResetToolsAndPalettes:
    case kExit:
    case kMidiDevices:
    case kInstrumentSettings:
        ui.enabled = true;
        return true;
    case kShowTaskWindow:
        ui.enabled = GetApp() != nullptr;
        return true;
    case kCascade:
    case kTile:
        ui.enabled = !m_mdiArea->subWindowList().isEmpty();
        return true;
    default:
        return false;
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the drop only if the drag was accepted here. Remote addresses pass this test too;
    // dropEvent skips them and opens the local files one after another.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    CParlivento4App* app = GetApp();
    if (app == nullptr)
        return;
    event->acceptProposedAction();
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            app->OpenDocumentFile(url.toLocalFile().toStdString());
}

// The placements are saved before the child windows close, while the score documents still count
// and their palettes still stand. They therefore stay saved even when a window then refuses to
// close.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    CaptureBarState();
    SaveWindowRect(kWindowRectKey, this);
    if (m_paletteBars) {
        CPaletteSet& palettes = CPaletteSet::Global();
        // Without a score the palettes' present positions are not taken over, and the placement
        // already held is what gets saved.
        if (GetApp() && GetApp()->CountDocuments(1) > 0)
            palettes.CaptureOrApplyPlacement(true);
        palettes.LoadOrSavePlacement(true);
    }
    // The windows close one by one, and the first that refuses (its document's save question was cancelled) stops
    // the whole close: the program and every document not yet closed stay as they are.
    for (const QPointer<QMdiSubWindow> window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        // Closing one window may delete others from the copied list; the QPointer then reads null
        // and the entry is skipped.
        if (window && !window->close()) {
            event->ignore();
            return;
        }
    }
    // A window still in the workspace after the loop keeps the main window open as well.
    if (!m_mdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
