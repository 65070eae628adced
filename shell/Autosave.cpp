#include "shell/Autosave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/Folders.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProductName.h"
#include "core/SettingsOwners.h"

namespace {

constexpr int kSaveRule = 112;        // 0 every n minutes, 1 every n actions, 2 whichever comes first, 3 never
constexpr int kMinutes = 116;
constexpr int kActions = 118;
constexpr int kLastNumber = 1537;     // the last recovery number given out
constexpr int kNumberCount = 10000;
constexpr unsigned kRetrieveQuestion = 36;  // "%s ended abnormally.\nWould you like to retrieve your latest job?"
constexpr const char* kFolderName = "Autosave";

std::string g_offeredPath;

}  // namespace

CAutosave::CAutosave(CParlivento4Doc* document) : m_document(document)
{
    IPropertiesOwner& settings = AppProperties();
    m_number = (settings.GetSettingInt(kLastNumber) + 1) % kNumberCount;
    if (m_number < 0)
        m_number = 0;
    settings.SetSettingInt(kLastNumber, m_number);
    char name[32];
    std::snprintf(name, sizeof name, "recover%04d.enf", m_number);
    m_fileName = name;
}

CAutosave::~CAutosave()
{
    DeleteRecoveryFile();
}

int CAutosave::RuleCount(int id)
{
    return std::max(1, AppProperties().GetOptionInt(id));
}

void CAutosave::OnEdit()
{
    m_editCount = (m_editCount + 1) % RuleCount(kActions);
    const int rule = AppProperties().GetOptionInt(kSaveRule);
    if (m_editCount == 0 && (rule == 1 || rule == 2))
        SaveWhenFree();
}

void CAutosave::OnTimerTick()
{
    m_tickCount = (m_tickCount + 1) % RuleCount(kMinutes);
    const int rule = AppProperties().GetOptionInt(kSaveRule);
    if (m_tickCount == 0 && (rule == 0 || rule == 2))
        SaveWhenFree();
}

void CAutosave::SaveWhenFree()
{
    if (m_held) {
        m_savePending = true;
        return;
    }
    SaveRecoveryFile();
}

void CAutosave::SetHeld(bool held)
{
    m_held = held;
    if (held || !m_savePending)
        return;
    m_savePending = false;
    SaveRecoveryFile();
}

bool CAutosave::SaveRecoveryFile()
{
    const std::string path = GetRecoveryPath();
    return !path.empty() && m_document && m_document->SaveEnfTo(path);
}

void CAutosave::DeleteRecoveryFile()
{
    const std::string folder = GetRecoveryFolder();
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(folder) / m_fileName, error);
}

std::string CAutosave::GetRecoveryPath() const
{
    const std::string folder = GetRecoveryFolder();
    return folder.empty() ? std::string() : (std::filesystem::path(folder) / m_fileName).string();
}

std::string CAutosave::GetRecoveryFolder()
{
    return platform::PrivateCacheFolder(kFolderName);
}

bool CAutosave::IsRecoveryFileName(const std::string& name)
{
    constexpr std::string_view prefix = "recover";
    constexpr std::string_view suffix = ".enf";
    if (name.size() != prefix.size() + 4 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 4, suffix.size(), suffix) != 0)
        return false;
    return std::all_of(name.begin() + prefix.size(), name.begin() + prefix.size() + 4,
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

void OfferAutosaveRecovery(const std::function<bool(const std::string& path)>& open)
{
    const std::string folder = CAutosave::GetRecoveryFolder();
    if (folder.empty())
        return;
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code kind;
        if (entry.is_regular_file(kind) && !entry.is_symlink(kind) &&
            CAutosave::IsRecoveryFileName(entry.path().filename().string()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string question = platform::LoadString(kRetrieveQuestion);
    if (const auto at = question.find("%s"); at != std::string::npos)
        question.replace(at, 2, kProductTitle);
    for (const fs::path& file : files) {
        g_offeredPath = file.string();
        bool keep = false;
        if (platform::MessageBox(question, platform::Buttons::YesNo, platform::Icon::Question) ==
            platform::Answer::Yes)
            keep = !open(file.string());
        std::error_code done;
        if (keep)
            fs::rename(file, fs::path(file.string() + ".failed"), done);
        else
            fs::remove(file, done);
    }
    g_offeredPath.clear();
}

const std::string& GetOfferedRecoveryPath()
{
    return g_offeredPath;
}
