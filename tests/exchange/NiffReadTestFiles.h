#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// NIFF files for the reader's tests, built by the program's own NIFF writer (finscore), and helpers to damage
// their bytes on purpose.
namespace niffread_test {

struct StaffSpec {
    bool place = true; // "sthd" carries AbsPlace, Width and Height
    std::int16_t x = 200;
    std::int16_t y = 300;
    std::int16_t width = 2000;
    std::int16_t height = 100;
    int lineCount = -1; // tag 29; -1 leaves it out
    int id = -1; // tag ID; -1 leaves it out
    // Measure-start time slices: AbsPlace x and y and the alternate ending (-1: none).
    struct Slice {
        std::int16_t x;
        std::int16_t y;
        int ending = -1;
    };
    std::vector<Slice> slices = { { 0, 100 }, { 900, 100 } };
    bool stemLogPlace = true;
};

struct FileSpec {
    bool longForms = false;
    std::string version = "6a";
    std::int8_t standardUnits = 1;
    std::int16_t absoluteUnits = 300;
    std::int16_t pageWidth = 2550;
    std::int16_t pageHeight = 3300;
    bool withPageHeight = true; // "pghd" carries Height
    bool withPart = true;
    std::string software; // an extra "ISFT" text, when not empty
    std::vector<std::vector<StaffSpec>> systems = { { StaffSpec(), StaffSpec() } };
};

// The bytes of a NIFF file with one page as `spec` describes.
std::string BuildFile(const FileSpec& spec);

// Offset of the first occurrence of `id` at or after the LIST "data" (or the file's start with `inSetup`).
std::size_t FindId(const std::string& bytes, const std::string& id, bool inSetup = false);

void SetLong(std::string& bytes, std::size_t pos, std::uint32_t value);
std::uint32_t GetLong(const std::string& bytes, std::size_t pos);

// Writes `bytes` to a fresh file named `name` and answers its path.
std::filesystem::path WriteFile(const std::string& name, const std::string& bytes);

} // namespace niffread_test
