#pragma once

#include <string>

namespace platform {

// Whether the desktop names a program that opens a file of this kind (as "xdg-mime query default" answers for its
// MIME type). True when the desktop cannot be asked, so that opening the file is still tried; false only when it
// answered that no program takes such files.
bool DesktopOpensFilesLike(const std::string& path);

}  // namespace platform
