#pragma once

// The second mode of recog_eval: pages engraved elsewhere, each piece's pages recognised into one score as
// File > Recognize... recognises them, and compared measure by measure with the piece's MusicXML truth
// (tools/MeasureMusicComparison.h).
//
//     recog_eval --corpus [--set=NAME] [--option=ID:VALUE]... [--verbose] [--check] [--min-notes=F]
//                [--min-paired=F] [--min-rests=F] [--min-signs=F] [--min-filled=F] [--max-measure-errors=N]
//                PAGES TRUTH.musicxml [PAGES TRUTH.musicxml]...
//
// PAGES is a folder of page-1.tif, page-2.tif, ... or one TIFF file of all the pages. Prints a line per piece and
// the totals of the set (NAME, "corpus" unless --set says otherwise): notes F1 strict and with the measures
// paired, rests F1 both ways, grace notes F1, measure and staff counts, clef, key and time agreement over the
// truth's staves of every measure, the share of measures (per staff) that fill their time signature in the result
// and in the truth, and CPU milliseconds per page. --verbose lists, per piece, the measures paired and, per pair,
// the notes and rests missed and found in excess and the signs that differ.
//
// --check exits 1 when a threshold of the totals is missed or a piece failed: notes F1 strict below --min-notes
// (0.95 unless given), paired below --min-paired, rests F1 paired below --min-rests, the least of the clef, key
// and time agreements below --min-signs, the result's share of measures filling their time below --min-filled (each
// 0 unless given), or more pieces than --max-measure-errors (0 unless given) whose measure count differs from the
// truth's. A bad argument gives the usage and exit 2; a truth or a page that cannot be read is named, with exit 2.

namespace recogcorpus {

// True when the arguments ask for this mode.
bool IsCorpusRun(int argc, char** argv);

// Runs the mode; answers the exit status. Needs the Qt application and the program's settings published.
int Run(int argc, char** argv);

}  // namespace recogcorpus
