#pragma once

// The decisions of the staff-start sign stages, apart from the page: the vote that settles a system's time
// signature from its staves' readings, and the rule that accepts or refuses a key change.

#include <span>

// The outcome of a system's vote. Time results: upper * 256 + lower for stacked numbers, below 256 single signs.
struct TTimeVote {
    bool found = false;
    bool single = false;  // a single sign (common or cut time) rather than two numbers
    int upper = 0;        // U over L for numbers
    int lower = 0;
    int sign = 0;         // C for a single sign
};

// The vote over the time results of the staves of one system (one per stave, 0 for none).
TTimeVote VoteTimeSignature(std::span<const int> results);

enum class EKeyChange {
    kReject,
    kAccept,
    kLookForNaturals,  // fewer accidentals of the same kind: naturals after the new key must cancel the rest
};

// Whether a key result `key` with `cancelled` naturals before it changes the stave's previous key `previous`.
EKeyChange DecideKeyChange(int previous, int key, int cancelled);
