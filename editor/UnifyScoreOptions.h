#pragma once

// What "Unify Score" makes consistent across a part: key signatures (taken from the topmost staff of each column,
// or from each staff's first measure), time signatures, and clefs (looking for clef changes or not).
struct TUnifyScoreOptions {
    enum : int { kTopmostStaff = 0, kFirstMeasure = 1 };
    bool keySignatures = true;
    bool timeSignatures = false;
    bool clefs = false;
    int keyBasis = kTopmostStaff;
    bool parseForChanges = false;
};
