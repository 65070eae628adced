#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The folder of the shared test files written by others (MIDI, TIFF, the MusicXML DTD), read in place.
std::filesystem::path SharedTestData(const std::string& relativePath = {});

// A new, empty folder for one test's output inside the build tree; `name` should be unique per test.
std::filesystem::path FreshOutputFolder(const std::string& name);

}  // namespace testsupport
