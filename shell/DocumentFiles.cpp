/*
 * Rules for file names, export types and Save As lists, all without state of their own. A Save As
 * passes through them in order: SaveAsFilter gives the chooser its list, SaveAsType turns the
 * chosen position into an export type, and DefaultExtension completes a name that FileExtension
 * finds bare. The type numbers here must agree with those the document's export switches on.
 */
#include "shell/DocumentFiles.h"

#include <array>
#include <cctype>

#include "shell/FileFilters.h"
#include "core/PathUtils.h"

namespace {

// The types by filter of the Save As lists. The score list offers only the formats whose writers the program has
// (ENF, the two MIDI formats and MusicXML); NIFF and FFIN join it with their writers.
constexpr std::array<int, 4> kScoreTypes = {0, 1, 2, 3};
constexpr std::array<int, 2> kMidiTypes = {1, 2};

}  // namespace

std::string FileExtension(const std::string& path)
{
    const std::string name = GetPathFileName(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string WithoutExtension(const std::string& path)
{
    const std::string name = GetPathFileName(path);
    const auto dot = name.rfind('.');
    // The file name is the tail of the path, so its dot is counted from there: "/a.b/song.v2.enf"
    // has 16 characters, 11 of them the name with its last dot at 7, and 16 - 11 + 7 = 12 keeps
    // "/a.b/song.v2".
    return dot == std::string::npos ? path : path.substr(0, path.size() - name.size() + dot);
}

std::string FillPlaces(std::string text, std::initializer_list<std::string> values, const std::string& marker)
{
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find(marker, at);
        if (at == std::string::npos)
            break;
        text.replace(at, marker.size(), value);
        // Searching goes on behind the inserted value, so a file name that itself contains "%s" is
        // not filled again.
        at += value.size();
    }
    return text;
}

int SaveAsType(bool scoreDocument, int index)
{
    if (index < 0)
        return -1;
    const auto at = static_cast<std::size_t>(index);
    if (scoreDocument)
        return at < kScoreTypes.size() ? kScoreTypes[at] : -1;
    return at < kMidiTypes.size() ? kMidiTypes[at] : -1;
}

std::string SaveAsFilter(bool scoreDocument)
{
    return FileDialogFilter(scoreDocument ? 66 : 69);
}

std::string DefaultExtension(unsigned type)
{
    switch (type) {
    case 0:
        return ".enf";
    case 1:
    case 2:
        return ".mid";
    case 3:
        return ".xml";
    case 5:
        return ".fin";
    default:
        return ".nif";
    }
}
