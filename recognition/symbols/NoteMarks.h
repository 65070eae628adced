#pragma once

// What the page recogniser reads beside one stem: the accidental in front of each head, and the articulation marks
// beyond the heads or the stem's end. The stem stages hand in plain values (the stave record, the heads'
// rectangles, the region to probe) so that the readers do not depend on the stem record's layout.

#include <cstdint>

#include "recognition/ShortRect.h"

// Accidental codes of a head.
enum : int {
    kAccidentalNone = 0,
    kAccidentalNatural = 8,
    kAccidentalFlat = 32,
    kAccidentalDoubleFlat = 48,
    kAccidentalSharp = 128,
    kAccidentalDoubleSharp = 192,
};

// One candidate: its rectangle, score (0 .. 1000, 0 none) and code.
struct TAccidentalCandidate {
    TShortRect rect;
    int score = 0;
    int code = kAccidentalNone;
};

// The search state of one head of a stem.
struct TNoteAccidentalRecord {
    bool search = false; // to be searched in the next pass
    TAccidentalCandidate sharp; // sharp (128) or natural (8)
    TAccidentalCandidate flat; // flat (32) or double flat (48)
    TAccidentalCandidate doubleSharp; // 192
    TAccidentalCandidate chosen; // the accidental of the head; score 0 while it has none
};

// Flags of the articulation probes: above / below.
enum : int {
    kProbeUpBow = 1,
    kProbeDownBow = 2,
    kProbeFermataAbove = 4,
    kProbeFermataBelow = 8,
    kProbeAccentAbove = 0x10,
    kProbeAccentBelow = 0x20,
    kProbeStrongAccentAbove = 0x40,
    kProbeStrongAccentBelow = 0x80,
    kProbeTenutoAbove = 0x100,
    kProbeTenutoBelow = 0x200,
    kProbeStaccatoAbove = 0x400,
    kProbeStaccatoBelow = 0x800,
};

// The stave quantities every probe scales with: the stave's column ink, its head width and the rows of its top
// and bottom line at the stem's x.
struct TProbeScale {
    int ink = 0;
    int hw = 0;
    int topLineY = 0;
    int bottomLineY = 0;
};
