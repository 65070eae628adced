#pragma once

#include <string>

// Splitting of stored paths, which may use "\" or "/" as separator.

// The part before the last separator ("\" or "/", whichever comes later), with the separator when
// `withSeparator`; empty when the path has no separator. A path whose only separator is its first character
// gives "" without the separator and that separator with it.
std::string GetPathDirectory(const std::string& path, bool withSeparator);

// The part after the last separator ("\" or "/", whichever comes later); the whole path when it has neither.
std::string GetPathFileName(const std::string& path);

// A file or folder of the program folder: the program folder, "/", and `name` with its "\" turned into "/"
// (names such as "Templates\" or "expressions.dat").
std::string GetAppDirFilePath(const std::string& name);
