#pragma once

// The choices of the Transpose dialog, remembered across runs in the application's settings (784 the five
// flags as bits, 785 type, 786 direction, 787 semitones, 788 octaves, 789 strategy).
struct CTransposeSettings {
    int type = 1;       // 0 change clef, 1 change key, 2 change pitch
    int direction = 2;  // 0 none, 1 up, -1 down, 2 closest
    int semitones = 0;  // -12 .. 12
    bool enharmonic = false;
    int octaves = 0;    // -2 .. 2
    bool adjustStems = false;
    bool transposeSymbols = true;
    bool askNewChord = false;
    bool moveRests = false;
    int strategy = 1;   // 0 "Keep Line-Space", 1 "Link Accidentals to Key"

    void Load();
    void Save() const;
    // What OK keeps of typed numbers.
    void Clamp();
};
