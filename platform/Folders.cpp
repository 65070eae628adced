#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QStandardPaths>

namespace platform {

namespace {

std::string ExecutableFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

}  // namespace

std::string ProgramFolder()
{
    if (const char* data = std::getenv("PARLIVENTO_DATA"); data && *data)
        return data;
    return (std::filesystem::path(ExecutableFolder()) / ".." / "share" / "parlivento").lexically_normal().string();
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
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

}  // namespace platform
