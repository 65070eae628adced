/*
 * Works out where the program's data, the user's data and private cache files live. The program
 * folder comes from the environment or from a search around the executable, and data files are
 * looked up in the user's folder before it. Cache folders are created and checked on request. File
 * system errors are turned into fallbacks or empty results, mostly through error codes.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

namespace platform {

namespace {

std::string ExecutableFolder()
{
    std::error_code error;
    // The link names the running executable itself, whatever the current folder is; if it cannot
    // be read, the current folder stands in.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

// Makes `folder` (mode 0700) or checks the one that exists: a real folder of this user, narrowed to 0700.
bool MakePrivateFolder(const std::string& folder)
{
    // An existing entry is not a failure yet: it goes on to the checks below, as a new folder
    // does.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Mode 0755 leaves 0055 under the mask and is changed to 0700; a folder without group or other
    // bits is left alone.
    return (info.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::string PrivateCacheFolder(const std::string& name)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const std::filesystem::path base = std::filesystem::path(cache.toStdString()) / "Koranel";
    std::error_code error;
    // The error is not examined, because without the base folder the mkdir calls below fail and
    // the result is empty.
    std::filesystem::create_directories(base, error);
    const std::filesystem::path program = base / "Parlivento";
    const std::filesystem::path folder = program / name;
    // mkdir makes one level only, so the parent has to come first.
    if (!MakePrivateFolder(program.string()) || !MakePrivateFolder(folder.string()))
        return {};
    return folder.string();
}

std::vector<std::string> ProgramFolderCandidates(const std::string& executableFolder)
{
    const std::filesystem::path folder(executableFolder);
    const std::filesystem::path candidates[] = {
        folder / ".." / "share" / "parlivento",
        folder / "share" / "parlivento",
        folder,
        std::filesystem::path(PARLIVENTO_INSTALL_PREFIX) / "share" / "parlivento",
    };
    std::vector<std::string> result;
    // Normalizing works on the text alone: "/usr/bin/../share/parlivento" becomes
    // "/usr/share/parlivento", whether or not it exists.
    for (const auto& candidate : candidates)
        result.push_back(candidate.lexically_normal().string());
    return result;
}

std::string FindProgramFolder(const std::string& executableFolder)
{
    const std::vector<std::string> candidates = ProgramFolderCandidates(executableFolder);
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::path(candidate) / "fonts", error))
            return candidate;
    }
    return candidates.front();
}

std::string ProgramFolder()
{
    // The variable is read on each call and an empty value counts as unset; the search below runs
    // once and its result is kept for the life of the process.
    if (const char* data = std::getenv("PARLIVENTO_DATA"); data && *data)
        return data;
    static const std::string found = FindProgramFolder(ExecutableFolder());
    return found;
}

std::string UserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return (std::filesystem::path(base.toStdString()) / "Koranel" / "Parlivento").string();
}

std::string LocateDataFile(const std::string& relativePath)
{
    for (const auto& folder : {UserDataFolder(), ProgramFolder()}) {
        const auto candidate = std::filesystem::path(folder) / relativePath;
        std::error_code error;
        // A folder of that name does not count, and a path that cannot be examined is passed over
        // like a missing one.
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

}  // namespace platform
