#pragma once

// The recognition options that the stages read. They are copied from the application's settings on the
// user-interface thread when a run starts, so that the workers never touch the settings store.

class IPropertiesOwner;

struct TRecogOptions {
    int fretboardStrings = 0;  // setting 513: strings of the fret diagrams looked for; below 1 any
    bool endings = true;       // setting 514, "Endings"
    bool lyrics = true;        // setting 516, "Recognize lyrics outside of systems"
    bool triplets = true;      // setting 517, "Triplets"
    bool implied = true;       // setting 518, "Implied" tuplets
    bool hymnalFonts = false;  // setting 520, "Hymnal Fonts"
    bool heavyBeams = false;   // setting 521, "Heavy beams": beam thickness estimates are raised by 30 %
    bool pedals = true;        // setting 522, "Pedals"
    bool bowings = true;       // setting 523, "Bowings"
    bool partLinking = false;  // setting 524 not 0, "Part Linking": pages of other staff counts join one part
    int joinVoices = 1;        // setting 525: how voices are joined
    bool chordNames = false;   // setting 528, "Read chord names as fret symbols"
    bool ossias = true;        // setting 529, "Ossias"
};

// The options as the application's internal settings hold them now.
TRecogOptions ReadRecogOptions(const IPropertiesOwner& settings);
