/*
 * Builds the filter strings of the file dialogs from pairs of label and patterns. FileDialogFilter
 * picks the pairs by id and Join puts them into the chooser's syntax, with ";;" between entries
 * and spaces between patterns. The order of the pairs is the order the user sees.
 */
#include "shell/FileFilters.h"

#include <initializer_list>
#include <utility>

namespace {

// Pairs of display text and patterns (separated by ";"), as the lists are stored.
using TFilterPair = std::pair<const char*, const char*>;

std::string Join(std::initializer_list<TFilterPair> pairs)
{
    std::string filter;
    for (const auto& [text, patterns] : pairs) {
        if (!filter.empty())
            filter += ";;";
        std::string list = patterns;
        // The stored ";" would not separate patterns inside the brackets, so "Image Files" with
        // "*.tif;*.pdf;*.bmp" becomes "Image Files (*.tif *.pdf *.bmp)".
        for (char& c : list)
            if (c == ';')
                c = ' ';
        // "All files (*.*)" already has a bracket and passes unchanged; adding the patterns would
        // show them twice.
        const std::string label = text;
        // A text that already shows its patterns is kept as it is.
        filter += label.find('(') == std::string::npos ? label + " (" + list + ")" : label;
    }
    return filter;
}

}  // namespace

std::string FileDialogFilter(unsigned resourceId)
{
    switch (resourceId) {
    case 64:
        return Join({{"Parlivento Files", "*.enf"},
                     {"MIDI Files", "*.rmi;*.mid"},
                     {"Image Files", "*.tif;*.pdf;*.bmp"},
                     {"NIFFs", "*.nif"},
                     {"All files (*.*)", "*.*"}});
    case 65:
        return Join({{"Tiff Uncompressed (*.tif)", "*.tif"},
                     {"Tiff Packbits (*.tif)", "*.tif"},
                     {"Tiff CCITT G4 (*.tif)", "*.tif"},
                     {"Bitmap (*.bmp)", "*.bmp"}});
    // SaveAsType translates the position of the chosen entry into an export type, so these entries
    // must stay in step with its table: position 3 is Music XML, type 3.
    case 66:
        return Join({{"ENF File (*.enf)", "*.enf"},
                     {"MIDI Format 0 (*.mid)", "*.mid"},
                     {"MIDI Format 1 (*.mid)", "*.mid"},
                     {"Music XML (*.xml)", "*.xml"},
                     {"NIFF (*.nif)", "*.nif"},
                     {"FFIN for Finale File Format (*.fin)", "*.fin"}});
    case 69:
        // Here positions and types differ: position 0 is type 1 and position 1 is type 2.
        return Join({{"MIDI Format 0 (*.mid)", "*.mid"}, {"MIDI Format 1 (*.mid)", "*.mid"}});
    case 67:
        return Join({{"Image Files", "*.tif;*.pdf;*.bmp"}, {"All files (*.*)", "*.*"}});
    case 68:
        return Join({{"Tiff Uncompressed (*.tif)", "*.tif"}, {"Tiff CCITT G4 (*.tif)", "*.tif"}});
    default:
        return {};
    }
}
