// The commands that the application object answers itself: new documents (each only while the part of the
// program that fills it is there), opening files (with the variants of the task window and the navigator), the
// recent files, the scanning interface choice, the MIDI display modes, Print Setup, the help pages and the
// manual, the About box, the task window and the CD writer.
#include <filesystem>

#include <QApplication>
#include <QGuiApplication>

#include "dialogs/properties/DialogPropertiesManager.h"
#include "platform/DesktopHandler.h"
#include "platform/Profile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/AboutDlg.h"
#include "shell/CdWriter.h"
#include "shell/DocumentFiles.h"
#include "shell/ChildFrame.h"
#include "shell/FileFilters.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "shell/Parlivento4App.h"
#include "core/PathUtils.h"
#include "shell/TaskDlg.h"

namespace {

// These numbers must stay distinct. kFirstRecentFile opens a block of four, 57616 to 57619, which
// OnCommand tests as a range before its switch, so another command placed inside it would be taken
// for a recent file.
enum : unsigned {
    kNewEnf = 57600,
    kNewMidi = 32923,
    kMidiInput = 32913,
    kRecognize = 32863,
    kPrintSetup = 57606,
    kManualOnline = 334,
    kInteractiveManual = 331,
    kCheckForUpdates = 336,
    kManualOnComputer = 335,
    kFileOpen = 57601,
    kOpenFile = 32914,
    kOpenImages = 63528,
    kOpenRecentScore = 63529,
    kMidiToEnf = 63530,
    kScanAcquire = 32867,
    kSelectScanner = 32868,
    kOwnScanInterface = 32949,
    kScannerScanInterface = 32950,
    kVelocityNumber = 22414,
    kVelocityPercent = 22415,
    kTimeTicks = 22416,
    kTimeMeasures = 22417,
    kAbout = 57664,
    kCdWriter = 34103,
    kFirstRecentFile = 57616,
    kProgramPreferences = 35023,
};

constexpr int kRecentFileCount = 4;
constexpr int kOpenFilterIndex = 177;
constexpr int kRecentScore = 265;
constexpr int kScoreFolder = 266;
constexpr int kMidiFolder = 267;
constexpr int kImageFolder = 268;
constexpr int kScannerFlags = 208;
// One bit of the setting kScannerFlags; the code that changes it leaves the other bits as they
// are.
constexpr std::uint32_t kScannerInterface = 0x8;
constexpr int kTimeDisplay = 1282;
constexpr int kVelocityDisplay = 1283;
constexpr unsigned kSelectFolder = 24621;
constexpr unsigned kManualFileName = 1177;  // "Using_Parlivento_5.pdf"
constexpr int kManualPath = 1538;
constexpr unsigned kNoPdfViewer = 64872;    // "No program of this desktop shows PDF files ... %1"
constexpr unsigned kNotOpened = 64871;      // "... could not be opened: no program of the desktop took it."

const char* const kRecentSection = "Recent File List";

}  // namespace

// Recent files -------------------------------------------------------------------------------------------------

std::vector<std::string> CParlivento4App::GetRecentFiles() const
{
    // Reads the entries File1 to File4 and skips empty ones, so the list has no gaps and a file's
    // index need not match its entry number.
    std::vector<std::string> files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string file = platform::GetProfileString(kRecentSection, "File" + std::to_string(i), "");
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}

void CParlivento4App::AddToRecentFileList(const std::string& path)
{
    if (path.empty())
        return;
    std::vector<std::string> files = GetRecentFiles();
    // Removing the path before putting it in front moves a reopened file up instead of listing it
    // twice. The comparison is by exact text, so two spellings of one path count as two files.
    std::erase(files, path);
    files.insert(files.begin(), path);
    // The smaller of the two sizes only cuts: a fifth file drops the oldest, and a short list is
    // not padded.
    files.resize(std::min<std::size_t>(files.size(), kRecentFileCount));
    // All four entries are written, the unused ones as empty text, so that no old entry comes back
    // at the next reading.
    for (int i = 0; i < kRecentFileCount; ++i)
        platform::WriteProfileString(kRecentSection, "File" + std::to_string(i + 1),
                                     i < static_cast<int>(files.size()) ? files[static_cast<std::size_t>(i)] : "");
}

// File Open ----------------------------------------------------------------------------------------------------

void CParlivento4App::OnFileOpen()
{
    // The flag says that OpenWithFilter has already stored a filter. It is cleared at once, or the
    // next plain File Open would ignore the active view. Without it, view kind 1 picks filter 1,
    // kind 4 picks 3 and other kinds pick 2; kind 0 keeps the filter used last.
    if (GetFlags() & kFlagOpenFilterChosen) {
        ClearFlags(kFlagOpenFilterChosen);
    } else if (const int kind = GetActiveViewKind(7); kind != 0) {
        SetSettingInt(kOpenFilterIndex, kind == 1 ? 1 : kind == 4 ? 3 : 2);
    }
    platform::FileRequest request;
    request.filter = FileDialogFilter(64);
    // The setting counts filters from 1 and the request from 0: a stored 3 becomes 2, and a stored
    // 0 is held at 0.
    request.filterIndex = std::max(0, GetSettingInt(kOpenFilterIndex) - 1);
    // Asked for again because the kind above exists only inside the if, and is not read at all
    // when the flag was set.
    const int kind = GetActiveViewKind(7);
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    // Both keys must be down for the folder question. An empty answer falls through to the folder
    // remembered for the active view's kind.
    if ((QGuiApplication::queryKeyboardModifiers() & both) == both) {
        QApplication::beep();
        request.initialPath = platform::CurrentUi().ChooseFolder(platform::LoadString(kSelectFolder), "");
    }
    // Kind 4 starts in the image folder, kind 2 in the MIDI folder and other kinds in the score
    // folder; with kind 0 the path stays empty.
    if (request.initialPath.empty() && kind != 0)
        request.initialPath = GetSettingString(kind == 4 ? kImageFolder : kind == 2 ? kMidiFolder : kScoreFolder);
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(request, true);
    if (choice.Cancelled()) {
        // A conversion asked for with this choice is off: a MIDI file opened later is not converted unasked.
        ClearFlags(kFlagOpenFilterChosen | kFlagConvertOnView);
        return;
    }
    // Back to counting from 1, the reverse of the step above.
    SetSettingInt(kOpenFilterIndex, choice.filterIndex + 1);
    // A result that is null or not a CParlivento4Doc only leaves the folder settings alone; the
    // loop goes on with the next path.
    for (const std::string& path : choice.paths) {
        // The folder of an opened score or MIDI file is where the next File Open of that kind starts.
        if (const auto* document = dynamic_cast<const CParlivento4Doc*>(OpenDocumentFile(path)))
            SetSettingString(document->IsMidiOnly() ? kMidiFolder : kScoreFolder, GetPathDirectory(path, false));
    }
}

void CParlivento4App::OpenWithFilter(int filterIndex)
{
    // Flag and filter must both be set before OnFileOpen, which reads them at its start.
    // filterIndex counts from 1.
    SetFlags(kFlagOpenFilterChosen);
    SetSettingInt(kOpenFilterIndex, filterIndex);
    OnFileOpen();
}

// New documents ------------------------------------------------------------------------------------------------

bool CParlivento4App::CanMakeNewDocument(unsigned command) const
{
    // A command counts as possible once its hook is set. OnUpdateCommand uses the same answer to
    // enable the item, so the menu and NewDocument agree.
    const CParlivento4Doc::NewDocumentHooks& hooks = CParlivento4Doc::GetNewDocumentHooks();
    switch (command) {
    case kNewEnf:
        return static_cast<bool>(hooks.newScore);
    case kNewMidi:
    case kMidiInput:
        return static_cast<bool>(hooks.newMidi);
    case kRecognize:
        return static_cast<bool>(hooks.recognize);
    default:
        return false;
    }
}

void CParlivento4App::NewDocument(unsigned command)
{
    if (!CanMakeNewDocument(command))
        return;
    // kNewEnf leaves this at 0, a plain new score. MIDI input carries two flags because it is also
    // a new MIDI document.
    std::uint32_t flags = 0;
    if (command == kNewMidi)
        flags = kFlagNewMidi;
    else if (command == kMidiInput)
        flags = kFlagNewMidi | kFlagMidiInput;
    else if (command == kRecognize)
        flags = kFlagRecognize;
    // Mask 2 is asked for when the new MIDI flag is set, mask 1 for a new score and for
    // recognition.
    CMultiExtDocTemplate* docTemplate = GetTemplateByMask(flags & kFlagNewMidi ? 2 : 1);
    if (docTemplate == nullptr)
        return;
    // Set before the document is opened, since the call itself passes only an empty path and says
    // nothing about the kind of request.
    SetFlags(flags);
    docTemplate->OpenDocumentFile("", true);
    // The requests are one-shot: none outlives its command, whatever the new document did with it.
    ClearFlags(flags);
}

// Help ---------------------------------------------------------------------------------------------------------

std::string CParlivento4App::GetHelpAddress(unsigned command) const
{
    // An empty result means that there is nothing to open: OnUpdateCommand then disables the item
    // and OnCommand does nothing.
    switch (command) {
    case kManualOnline:
        return platform::LoadString(1188);
    case kInteractiveManual:
        return platform::LoadString(1178);
    case kCheckForUpdates:
        return platform::LoadString(63042);
    default:
        return {};
    }
}

bool CParlivento4App::OpenExternal(const std::string& target)
{
    if (platform::CurrentUi().OpenExternal(target))
        return true;
    // The desktop's failure is said: the user asked for the page and would otherwise wait for nothing.
    platform::MessageBox(FillPlaces(platform::LoadString(kNotOpened), {target}, "%1"), platform::Buttons::Ok,
                         platform::Icon::Warning);
    return false;
}

void CParlivento4App::OnManualOnComputer()
{
    const std::string name = platform::LoadString(kManualFileName);
    const std::string manual = GetAppDirFilePath(name);
    // With an error code the check returns false instead of throwing, so a path that cannot be
    // examined leads to the question below.
    std::error_code error;
    if (std::filesystem::is_regular_file(manual, error)) {
        OpenManual(manual);
        return;
    }
    platform::FileRequest request;
    request.filter = "PDF (*.pdf)";
    // The remembered path only sets where the file dialog starts; the user is still asked. With
    // nothing remembered the dialog starts in the program's folder, in both cases with the
    // manual's usual name proposed.
    const std::string chosen = GetSettingString(kManualPath);
    const std::string folder = chosen.empty() ? GetAppDirFilePath("") : GetPathDirectory(chosen, false);
    request.initialPath = (std::filesystem::path(folder) / name).string();
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(request, false);
    if (choice.Cancelled())
        return;
    // Taking the first path relies on a choice that was not cancelled holding at least one.
    SetSettingString(kManualPath, choice.paths.front());
    OpenManual(choice.paths.front());
}

void CParlivento4App::OpenManual(const std::string& path)
{
    // A desktop without a PDF viewer would take the file and show nothing: the user is told where the manual is.
    if (!platform::DesktopOpensFilesLike(path)) {
        platform::MessageBox(FillPlaces(platform::LoadString(kNoPdfViewer), {path}, "%1"), platform::Buttons::Ok,
                             platform::Icon::Information);
        return;
    }
    OpenExternal(path);
}

// Windows of the shell -----------------------------------------------------------------------------------------

void CParlivento4App::ShowTaskWindow()
{
    RunTaskWindow();
}

void CParlivento4App::ShowAboutBox()
{
    RunAboutBox(false);
}

void CParlivento4App::RunAboutBox(bool firstRun)
{
    OnStartupStep("about box");
    // The main window may not exist yet, in which case the box has no parent. exec returns only
    // after the box has closed, so a local object is enough.
    CAboutDlg about(firstRun, m_mainFrame.get());
    about.exec();
}

void CParlivento4App::RunTaskWindow()
{
    CTaskDlg task;
    // Without a main window each command is reported as disabled. Both lambdas look at m_mainFrame
    // when they are called, not when they are made.
    task.SetCommandQuery([this](unsigned command) { return m_mainFrame && m_mainFrame->QueryCommand(command).enabled; });
    // The connection ends with task, which is destroyed when this method returns.
    connect(&task, &CTaskDlg::CommandChosen, this, [this](unsigned command) {
        if (m_mainFrame)
            m_mainFrame->PostCommand(command);
    });
    task.exec();
}

// Commands -----------------------------------------------------------------------------------------------------

bool CParlivento4App::OnToggleCommand(unsigned id)
{
    switch (id) {
    case kOwnScanInterface:
        SetSettingColor(kScannerFlags, GetSettingColor(kScannerFlags) & ~kScannerInterface);
        return true;
    case kScannerScanInterface:
        SetSettingColor(kScannerFlags, GetSettingColor(kScannerFlags) | kScannerInterface);
        return true;
    case kTimeMeasures:
    case kTimeTicks:
    case kVelocityNumber:
    case kVelocityPercent: {
        // The four ids form two pairs, each with its own setting. Ticks and number store 1,
        // measures and percent store 0.
        const int setting = id == kTimeMeasures || id == kTimeTicks ? kTimeDisplay : kVelocityDisplay;
        const int value = id == kTimeTicks || id == kVelocityNumber ? 1 : 0;
        // Choosing the mode already in force writes nothing and spares the documents an update.
        if (GetSettingInt(setting) != value) {
            SetSettingInt(setting, value);
            UpdateAllDocuments();
        }
        return true;
    }
    default:
        return false;
    }
}

bool CParlivento4App::OnCommand(unsigned id)
{
    // Toggle commands are tried first; a false from there means only that the id is not one of
    // them.
    if (OnToggleCommand(id))
        return true;
    // Id 57618 gives index 2, the third file. An id of the block with no file behind it still
    // counts as handled.
    if (id >= kFirstRecentFile && id < kFirstRecentFile + kRecentFileCount) {
        const std::vector<std::string> files = GetRecentFiles();
        const std::size_t index = id - kFirstRecentFile;
        if (index < files.size())
            OpenDocumentFile(files[index]);
        return true;
    }
    switch (id) {
    case kScanAcquire:
        // Without the flag the command does nothing but is still reported as handled;
        // OnUpdateCommand disables it by the same test.
        if (GetFlags() & kFlagTwain)
            OnScanAcquire();
        return true;
    case kSelectScanner:
        if (GetFlags() & kFlagTwain)
            SelectTwainSource();
        return true;
    case kFileOpen:
        OnFileOpen();
        return true;
    case kOpenFile:
        // Filters 1, 2 and 3 are the numbers OnFileOpen also derives from the view kind, so the
        // two places must change together.
        OpenWithFilter(1);
        return true;
    case kOpenImages:
        OpenWithFilter(3);
        return true;
    case kMidiToEnf:
        // The MIDI file chosen is converted into notation as soon as its view stands.
        SetFlags(kFlagConvertOnView);
        // The flag above has to be set first, because the whole dialog and the opening of the
        // files run inside this call. Cancelling the dialog clears it again.
        OpenWithFilter(2);
        return true;
    case kOpenRecentScore:
        OpenDocumentFile(GetSettingString(kRecentScore));
        return true;
    case kAbout:
        ShowAboutBox();
        return true;
    case kCdWriter:
        CCdWriter::Run(*this);
        return true;
    case kNewEnf:
    case kNewMidi:
    case kMidiInput:
    case kRecognize:
        NewDocument(id);
        return true;
    case kPrintSetup:
        if (m_mainFrame)
            m_mainFrame->OnPrintSetup();
        return true;
    case kManualOnline:
    case kInteractiveManual:
    case kCheckForUpdates:
        if (const std::string address = GetHelpAddress(id); !address.empty())
            OpenExternal(address);
        return true;
    case kManualOnComputer:
        OnManualOnComputer();
        return true;
    case kProgramPreferences:
        // Command items of the program's preferences go through the main window's command routing.
        ShowOptionsDialog(*this, nullptr);
        return true;
    default:
        // False tells the caller that the id is not handled here.
        return false;
    }
}

bool CParlivento4App::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    switch (id) {
    case kScanAcquire:
    case kSelectScanner:
        ui.enabled = (GetFlags() & kFlagTwain) != 0;
        return true;
    case kOwnScanInterface:
    case kScannerScanInterface:
        ui.enabled = true;
        // Comparing two truth values checks exactly one item of the pair: with the bit set,
        // kScannerScanInterface is checked and kOwnScanInterface is not.
        ui.checked = ((GetSettingColor(kScannerFlags) & kScannerInterface) != 0) == (id == kScannerScanInterface);
        return true;
    case kTimeMeasures:
    case kTimeTicks:
        ui.enabled = true;
        // The stored value is compared with 1 for ticks and 0 for measures, so a value other than
        // these checks neither item.
        ui.checked = GetSettingInt(kTimeDisplay) == (id == kTimeTicks ? 1 : 0);
        return true;
    case kVelocityNumber:
    case kVelocityPercent:
        ui.enabled = true;
        ui.checked = GetSettingInt(kVelocityDisplay) == (id == kVelocityNumber ? 1 : 0);
        return true;
    case kOpenRecentScore:
        ui.enabled = !GetSettingString(kRecentScore).empty();
        return true;
    case kFileOpen:
    case kOpenFile:
    case kOpenImages:
    case kMidiToEnf:
    case kAbout:
    case kCdWriter:
    case kManualOnComputer:
        ui.enabled = true;
        return true;
    case kPrintSetup:
        ui.enabled = m_mainFrame != nullptr;
        return true;
    case kProgramPreferences:
        ui.enabled = GetOptionSet() != nullptr;
        return true;
    case kNewEnf:
    case kNewMidi:
    case kMidiInput:
    case kRecognize:
        ui.enabled = CanMakeNewDocument(id);
        return true;
    case kManualOnline:
    case kInteractiveManual:
    case kCheckForUpdates:
        // A page without an address has nothing to open.
        ui.enabled = !GetHelpAddress(id).empty();
        return true;
    default:
        break;
    }
    if (id >= kFirstRecentFile && id < kFirstRecentFile + kRecentFileCount) {
        const std::vector<std::string> files = GetRecentFiles();
        const std::size_t index = id - kFirstRecentFile;
        ui.enabled = index < files.size();
        // The first item stays visible as a disabled placeholder when the list is empty; the
        // others disappear. With two files, items 1 and 2 show and 3 and 4 are hidden.
        ui.visible = index == 0 || index < files.size();
        // The ampersand makes the digit the menu's shortcut letter, as in "&1 name"; only the file
        // name is shown, without its folder.
        if (index < files.size())
            ui.text = "&" + std::to_string(index + 1) + " " + GetPathFileName(files[index]);
        else if (index == 0)
            ui.text = "Recent File";
        return true;
    }
    return false;
}
