// The commands that the application object answers itself: opening files (with the variants of the task window
// and the navigator), the recent files, the scanning interface choice, the MIDI display modes, the About box,
// the task window and the CD writer.
#include <QApplication>
#include <QGuiApplication>

#include "platform/Profile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/AboutDlg.h"
#include "shell/CdWriter.h"
#include "shell/ChildFrame.h"
#include "shell/FileFilters.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "core/PathUtils.h"
#include "shell/TaskDlg.h"

namespace {

enum : unsigned {
    kFileOpen = 57601,
    kOpenFile = 32914,
    kOpenImages = 63528,
    kOpenRecentScore = 63529,
    kMidiToEnf = 63530,
    kOwnScanInterface = 32949,
    kScannerScanInterface = 32950,
    kVelocityNumber = 22414,
    kVelocityPercent = 22415,
    kTimeTicks = 22416,
    kTimeMeasures = 22417,
    kAbout = 57664,
    kCdWriter = 34103,
    kFirstRecentFile = 57616,
};

constexpr int kRecentFileCount = 4;
constexpr int kOpenFilterIndex = 177;
constexpr int kRecentScore = 265;
constexpr int kScoreFolder = 266;
constexpr int kMidiFolder = 267;
constexpr int kImageFolder = 268;
constexpr int kScannerFlags = 208;
constexpr std::uint32_t kScannerInterface = 0x8;
constexpr int kTimeDisplay = 1282;
constexpr int kVelocityDisplay = 1283;
constexpr unsigned kSelectFolder = 24621;

const char* const kRecentSection = "Recent File List";

}  // namespace

// Recent files -------------------------------------------------------------------------------------------------

std::vector<std::string> CParlivento4App::GetRecentFiles() const
{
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
    std::erase(files, path);
    files.insert(files.begin(), path);
    files.resize(std::min<std::size_t>(files.size(), kRecentFileCount));
    for (int i = 0; i < kRecentFileCount; ++i)
        platform::WriteProfileString(kRecentSection, "File" + std::to_string(i + 1),
                                     i < static_cast<int>(files.size()) ? files[static_cast<std::size_t>(i)] : "");
}

// File Open ----------------------------------------------------------------------------------------------------

void CParlivento4App::OnFileOpen()
{
    if (GetFlags() & kFlagOpenFilterChosen) {
        ClearFlags(kFlagOpenFilterChosen);
    } else if (const int kind = GetActiveViewKind(7); kind != 0) {
        SetSettingInt(kOpenFilterIndex, kind == 1 ? 1 : kind == 4 ? 3 : 2);
    }
    platform::FileRequest request;
    request.filter = FileDialogFilter(64);
    request.filterIndex = std::max(0, GetSettingInt(kOpenFilterIndex) - 1);
    const int kind = GetActiveViewKind(7);
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    if ((QGuiApplication::queryKeyboardModifiers() & both) == both) {
        QApplication::beep();
        request.initialPath = platform::CurrentUi().ChooseFolder(platform::LoadString(kSelectFolder), "");
    }
    if (request.initialPath.empty() && kind != 0)
        request.initialPath = GetSettingString(kind == 4 ? kImageFolder : kind == 2 ? kMidiFolder : kScoreFolder);
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(request, true);
    if (choice.Cancelled()) {
        // A conversion asked for with this choice is off: a MIDI file opened later is not converted unasked.
        ClearFlags(kFlagOpenFilterChosen | kFlagConvertOnView);
        return;
    }
    SetSettingInt(kOpenFilterIndex, choice.filterIndex + 1);
    for (const std::string& path : choice.paths)
        OpenDocumentFile(path);
}

void CParlivento4App::OpenWithFilter(int filterIndex)
{
    SetFlags(kFlagOpenFilterChosen);
    SetSettingInt(kOpenFilterIndex, filterIndex);
    OnFileOpen();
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
    CAboutDlg about(firstRun, m_mainFrame.get());
    about.exec();
}

void CParlivento4App::RunTaskWindow()
{
    CTaskDlg task;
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
        const int setting = id == kTimeMeasures || id == kTimeTicks ? kTimeDisplay : kVelocityDisplay;
        const int value = id == kTimeTicks || id == kVelocityNumber ? 1 : 0;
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
    if (OnToggleCommand(id))
        return true;
    if (id >= kFirstRecentFile && id < kFirstRecentFile + kRecentFileCount) {
        const std::vector<std::string> files = GetRecentFiles();
        const std::size_t index = id - kFirstRecentFile;
        if (index < files.size())
            OpenDocumentFile(files[index]);
        return true;
    }
    switch (id) {
    case kFileOpen:
        OnFileOpen();
        return true;
    case kOpenFile:
        OpenWithFilter(1);
        return true;
    case kOpenImages:
        OpenWithFilter(3);
        return true;
    case kMidiToEnf:
        // The MIDI file chosen is converted into notation as soon as its view stands.
        SetFlags(kFlagConvertOnView);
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
    default:
        return false;
    }
}

bool CParlivento4App::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    switch (id) {
    case kOwnScanInterface:
    case kScannerScanInterface:
        ui.enabled = true;
        ui.checked = ((GetSettingColor(kScannerFlags) & kScannerInterface) != 0) == (id == kScannerScanInterface);
        return true;
    case kTimeMeasures:
    case kTimeTicks:
        ui.enabled = true;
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
        ui.enabled = true;
        return true;
    default:
        break;
    }
    if (id >= kFirstRecentFile && id < kFirstRecentFile + kRecentFileCount) {
        const std::vector<std::string> files = GetRecentFiles();
        const std::size_t index = id - kFirstRecentFile;
        ui.enabled = index < files.size();
        ui.visible = index == 0 || index < files.size();
        if (index < files.size())
            ui.text = "&" + std::to_string(index + 1) + " " + GetPathFileName(files[index]);
        else if (index == 0)
            ui.text = "Recent File";
        return true;
    }
    return false;
}
