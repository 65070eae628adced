#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/PageTemplates.h"

// What the new-score dialog hands to a part's set-up: the title flags and name, the shape of the grid, the
// spacings in the dialog's units (12.7 page units each), and per staff its template, connections, clef and key.
struct CNewScoreSettings {
    struct StaffEntry {
        std::int32_t templateIndex = 0;
        std::uint32_t connections = 7;
        std::uint8_t clefType = 1;
        std::int32_t key = 0;  // accidentals: above 0 sharps, below 0 flats
    };
    // The system type whose staves all take the second entry's clef and get no key signature.
    static constexpr std::int32_t kPercussionSystem = 4;
    // The system type of a piano (two staves panned apart).
    static constexpr std::int32_t kPianoSystem = 1;

    bool showTitle = false;
    bool showComposer = false;
    std::string partName;
    std::int32_t systemType = 0;
    int systemCount = 1;
    int measuresPerSystem = 1;
    double staffSpacing = 0;
    double systemSpacing = 0;
    double lineSpacing = 0;
    bool insertClefs = true;
    std::vector<StaffEntry> staves{StaffEntry{}};
    CPageTemplates pageTemplates;
};
