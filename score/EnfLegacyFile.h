#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/drums/DrumPatternList.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "score/EnfLegacyRecord.h"
#include "score/EnfLegacyTextBlock.h"
#include "score/PageLayout.h"

// The content of an ENF file older than version 512, as that layout stores it: per part the staves and then,
// page by page and line by line, one list of graphic records per staff of the line. Lengths are page units
// (9144 per inch), converted from the dots of their page. CEnfLegacyReader fills it; the conversion into score
// objects reads it. Plain values, owning everything they hold.

// The records of one staff in one line, with the line's dimensions and the list's text block.
struct CEnfLegacyRecordList {
    // The four lengths at the list's start; the first and the third are the left and right edges of the line.
    std::array<std::int32_t, 4> dimensions {};
    std::int32_t total = 0;
    // The records up to and including "send" (the records read past it to complete the count are dropped).
    std::vector<CEnfLegacyRecord> records;
    CEnfLegacyTextBlock textBlock;

    std::int32_t GetLeftEdge() const { return dimensions[0]; }
    std::int32_t GetRightEdge() const { return dimensions[2]; }
};

// One staff of a line: which staff of the part, its size and its vertical distance.
struct CEnfLegacyStaffEntry {
    std::int32_t staffIndex = 0;
    std::int32_t staffSizeIndex = 0;
    std::int32_t y = 0;
    // The staff height in dots of the page (the second value of the staff-size entry), and the staff space in
    // page units made from it: height × 9144 / resolution / 4, at least 1.
    std::int32_t staffHeight = 0;
    std::int32_t space = 0;
};

// One line of music on a page: its staff entries and one record list per entry, in the same order.
struct CEnfLegacyLine {
    std::vector<CEnfLegacyStaffEntry> staves;
    std::vector<CEnfLegacyRecordList> lists;
};

// One scanned page of a part.
struct CEnfLegacyPage {
    CPageLayout format;
    std::int32_t resolution = 300; // dots per inch of every length of the page, above 0
    std::string imagePath; // as stored; the page-image list opens it only when it names a regular file
    std::int32_t pageNumber = 0;
    std::vector<CEnfLegacyLine> lines;
};

// One staff of a part.
struct CEnfLegacyStaff {
    std::array<std::uint8_t, 4> programs {}; // the MIDI program of each voice
    std::uint16_t connectionFlags = 0;
    std::int32_t templateIndex = -1; // -1: name and abbreviation are the staff's own
    std::string name;
    std::string abbreviation;
};

struct CEnfLegacyPart {
    std::vector<CEnfLegacyStaff> staves;
    std::string name;
    std::vector<CEnfLegacyPage> pages;
};

struct CEnfLegacyFile {
    std::uint16_t version = 0;
    // Files from version 267 store text styles; the set then replaces the score's (with the slots that version
    // used: below 298, slots 2 to 4 keep their defaults and the file's own styles start at slot 5).
    bool hasTextStyles = false;
    CETextStyleMgr textStyles;
    // The staff sizes: the second value of entry k is a staff height in dots.
    CInstrumentMap staffSizes;
    CInstrumentTemplateTable instrumentTemplates = CInstrumentTemplateTable::Empty();
    // Files from version 292 store the drum patterns.
    bool hasDrumPatterns = false;
    CDrumPatternList drumPatterns;
    std::string title;
    std::string composer;
    std::vector<CEnfLegacyPart> parts;
};
