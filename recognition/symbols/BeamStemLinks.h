#pragma once

// What the stem clean-up asks of the beam localizer: a beam keeps links to the stems it joins (stave number and
// index in that stave's stem table), so a stem that leaves its table or a record inserted into it must reach the
// beams, and the clean-up lets the beams recount the lines at stem ends that disagree with their beam.

class IBeamStemLinks {
public:
    virtual ~IBeamStemLinks() = default;
    // Stem j of stave k is about to be removed from its table: links to it go, links to later stems of stave k
    // move down by one.
    virtual void UnlinkStem(int k, int j) = 0;
    // A record was inserted into stave k's table after stem j: links to later stems move up by one; with split 1
    // (j was split into an upper and a lower part) the links at the bottom end of stem j move to the new record.
    virtual void ShiftStemIndices(int k, int j, int split) = 0;
    // The stacked lines at the stem ends that disagree with their beam's majority end are looked for again.
    virtual void ExtendMinorityEnds() = 0;
};
