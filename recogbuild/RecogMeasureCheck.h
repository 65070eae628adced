#pragma once

// The measure check of a recognised score: in every staff's measure the durations read must fill the time
// signature in force (the first and the last measure of a part may be shorter: a pickup, a closing measure; a rest
// of a whole measure or longer counts as the whole measure). Where a measure does not add up, the readings that
// the page's ink allows are tried, from the cheapest:
// - a tuplet over a group of three stems joined by one beam (only with the "Implied" option: no 3 is printed);
// - every dot less on a run of dotted stems of one value under one beam (no beamed rhythm runs so);
// - a tuplet over a run of unbeamed dotted stems of one value, tried after every cheaper reading (tremolo notes
//   written as dotted notes three in the time of two print no 3 either; with or without "Implied");
// - a grace reading of a chord whose heads are clearly smaller than the measure's other heads;
// - one flag more or less on a flagged stem that no beam joins;
// - one dot less (a staccato dot or a thickened line read as a rhythm dot);
// - one dot more on the first of two stems of one beam where the second is worth half of it (a dotted pair whose
//   small dot was lost), or on every such pair of the measure at once;
// - a second voice by stem direction, where stems up and down stand at one place.
// The reading that fills the measure with the fewest changes (the cheaper changes first when two readings change
// as much) is kept; a measure that no reading fills stays as read and is counted.
//
// First, two neighbouring columns of a line whose measures fill the time signature only together, on every staff
// with music in them, become one measure: a barline was read inside it (the stems of a chord standing one above
// the other on every staff where a barline would). So do two that fall short of it by the same time on every staff
// (those stems' chord lost with them), where two staves or more hold music in both; and two that some staves fill
// together while the others fall short by one same time (the chord lost there only), where no staff fills the
// measure in either column alone.
//
// It runs on the score that the pages were merged into, after its finishing step (the voices of close events are
// joined and the time signatures linked by then), and brings the measures' times up to date afterwards.

class CScore;

struct TMeasureCheckOptions {
    bool impliedTuplets = false;  // setting 518, "Implied": beamed groups of three may become triplets unprinted
};

struct TMeasureCheckResult {
    int checked = 0;    // staff measures with notes or rests and a time signature
    int mended = 0;     // of those, the ones that fill only after a change
    int unfilled = 0;   // the ones left as read that do not fill their time signature
    int changes = 0;    // changes made in all
    int joined = 0;     // barlines taken out between two columns that fill one measure together

    bool operator==(const TMeasureCheckResult&) const = default;
};

TMeasureCheckResult CheckRecognisedMeasures(CScore& score, const TMeasureCheckOptions& options);
