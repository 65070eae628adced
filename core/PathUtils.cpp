/*
 * Splits paths at their last separator of either kind and builds paths inside the program folder.
 */
#include "core/PathUtils.h"

#include <algorithm>

#include "platform/Folders.h"

std::string GetPathDirectory(const std::string& path, bool withSeparator)
{
    const auto last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return {};
    // For "a/b\c" the last separator is at 3, giving "a/b\" or "a/b".
    return path.substr(0, withSeparator ? last + 1 : last);
}

std::string GetPathFileName(const std::string& path)
{
    const auto last = path.find_last_of("\\/");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string GetAppDirFilePath(const std::string& name)
{
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string folder = platform::ProgramFolder();
    // The empty test must come first, as back() needs a character.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + relative;
}
