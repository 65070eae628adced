#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A file (or, with no argument, the folder) of tests/data: files written by others (MIDI, TIFF, the MusicXML DTD),
// each group with its licence, and the hostile cases of our own.
std::filesystem::path TestDataFile(const std::string& relativePath = {});

// A new, empty folder for one test's output inside the build tree; `name` should be unique per test.
std::filesystem::path FreshOutputFolder(const std::string& name);

}  // namespace testsupport
