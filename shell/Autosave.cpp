/*
 * Keeps a recovery copy of an open document and, at start-up, offers the copies that an abnormal
 * end left behind. Edits and timer ticks run through two wrapping counters; when one that the
 * current rule uses reaches zero, SaveWhenFree writes the copy or, during a hold, leaves it to
 * SetHeld. The file name is fixed at construction, so repeated saves go to one path and the
 * destructor knows what to remove. OfferAutosaveRecovery needs no CAutosave object: it finds files
 * by their name pattern and publishes the one being opened through two globals.
 */
#include "shell/Autosave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
std::string g_offeredTitle;

}  // namespace

CAutosave::CAutosave(CParlivento4Doc* document) : m_document(document)
{
    IPropertiesOwner& settings = AppProperties();
    // The remainder keeps the number within four digits: after 9999 comes 10000 % 10000 = 0, thus
    // recover0000.enf. A negative stored value gives a negative remainder, -5 yielding -4, which
    // the next test turns into 0.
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
    // Counting goes on under every rule, and the count is zero at each n-th edit: with n = 3 it
    // runs 1, 2, 0. RuleCount returns at least 1, so the remainder never divides by zero.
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
        // However many saves fall due during a hold, this one flag stands for them all.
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
    // The title file is written only after the score was saved, and a failure to write it does not
    // change the result.
    if (path.empty() || !m_document || !m_document->SaveEnfTo(path))
        return false;
    // The document's name goes beside it, so that the offer after a crash can say which work it holds.
    std::ofstream(TitleFileOf(path), std::ios::trunc) << m_document->GetTitle() << '\n'
                                                      << m_document->GetPathName() << '\n';
    return true;
}

void CAutosave::DeleteRecoveryFile()
{
    const std::string folder = GetRecoveryFolder();
    if (folder.empty())
        return;
    const std::filesystem::path path = std::filesystem::path(folder) / m_fileName;
    std::error_code error;
    // These overloads put a failure into the error code instead of throwing it, which matters
    // because the destructor runs this method.
    std::filesystem::remove(path, error);
    std::filesystem::remove(TitleFileOf(path.string()), error);
}

std::string CAutosave::TitleFileOf(const std::string& recoveryPath)
{
    return std::filesystem::path(recoveryPath).replace_extension(".title").string();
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
    // The size test, 7 + 4 + 4 = 15 characters, comes first because the positions and iterators
    // after it rely on that length.
    if (name.size() != prefix.size() + 4 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 4, suffix.size(), suffix) != 0)
        return false;
    return std::all_of(name.begin() + prefix.size(), name.begin() + prefix.size() + 4,
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

namespace {

// A recovery file with the document it holds, as its title file names it.
struct TRecovered {
    std::filesystem::path file;
    std::string title;
    std::string source;
    std::filesystem::file_time_type saved;
};

TRecovered ReadRecovered(const std::filesystem::path& file)
{
    TRecovered recovered{file, {}, {}, {}};
    std::error_code error;
    // On failure this gives the earliest possible time, so such a file loses to a duplicate whose
    // time is known. A missing title file likewise raises no error and leaves both names empty.
    recovered.saved = std::filesystem::last_write_time(file, error);
    std::ifstream names(CAutosave::TitleFileOf(file.string()));
    std::getline(names, recovered.title);
    std::getline(names, recovered.source);
    return recovered;
}

}  // namespace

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
        // is_regular_file follows symbolic links, so links need the second test to be kept out.
        if (entry.is_regular_file(kind) && !entry.is_symlink(kind) &&
            CAutosave::IsRecoveryFileName(entry.path().filename().string()))
            files.push_back(entry.path());
    }
    if (files.empty())
        return;
    // Directory order is unspecified; sorting fixes the order of the list in the question and lets
    // the lower number win when two duplicates have equal times.
    std::sort(files.begin(), files.end());
    // One entry per document: of files that name the same document, the newest; the others go.
    std::vector<TRecovered> offered;
    std::vector<fs::path> superseded;
    for (const fs::path& file : files) {
        TRecovered recovered = ReadRecovered(file);
        // An empty title never matches, so files whose document is unknown are each offered by
        // themselves.
        const auto same = std::find_if(offered.begin(), offered.end(), [&recovered](const TRecovered& other) {
            return !recovered.title.empty() && other.title == recovered.title && other.source == recovered.source;
        });
        if (same == offered.end()) {
            offered.push_back(std::move(recovered));
        } else if (recovered.saved > same->saved) {
            // The older file's path must be noted before the move overwrites it.
            superseded.push_back(same->file);
            *same = std::move(recovered);
        } else {
            superseded.push_back(file);
        }
    }
    std::string question = platform::LoadString(kRetrieveQuestion);
    if (const auto at = question.find("%s"); at != std::string::npos)
        question.replace(at, 2, kProductTitle);
    question += "\n";
    for (const TRecovered& recovered : offered)
        question += "\n" + (recovered.title.empty() ? recovered.file.filename().string() : recovered.title);
    const bool take =
        platform::MessageBox(question, platform::Buttons::YesNo, platform::Icon::Question) == platform::Answer::Yes;
    auto remove = [](const fs::path& file) {
        std::error_code done;
        fs::remove(file, done);
        fs::remove(CAutosave::TitleFileOf(file.string()), done);
    };
    for (const fs::path& file : superseded)
        remove(file);
    for (const TRecovered& recovered : offered) {
        g_offeredPath = recovered.file.string();
        g_offeredTitle = recovered.title;
        // On No, open is not called and the file is deleted; on Yes, it is deleted only if open
        // returned true.
        const bool keep = take && !open(recovered.file.string());
        if (keep) {
            std::error_code done;
            // The longer name fails IsRecoveryFileName, so recover0042.enf.failed is not offered
            // again at the next start.
            fs::rename(recovered.file, fs::path(recovered.file.string() + ".failed"), done);
        } else {
            remove(recovered.file);
        }
    }
    g_offeredPath.clear();
    g_offeredTitle.clear();
}

const std::string& GetOfferedRecoveryTitle()
{
    return g_offeredTitle;
}

const std::string& GetOfferedRecoveryPath()
{
    return g_offeredPath;
}
