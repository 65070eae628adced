#pragma once

// The readers of outside files, each behind one call that reads a file the way the program does and sums up what
// came of it. Shared by the read_file tool and the fuzz targets.

#include <string>

namespace readerprobes {

// The kinds ReadFile knows, separated by spaces.
std::string KnownKinds();
bool IsKnownKind(const std::string& kind);
// Reads `path` as `kind`; true when the reader took the file, with `summary` telling what it holds, false when it
// refused it, with `summary` holding the message. A file a reader refuses is an answer, not a fault.
bool ReadFile(const std::string& kind, const std::string& path, std::string& summary);

}  // namespace readerprobes
