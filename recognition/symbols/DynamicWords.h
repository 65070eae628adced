#pragma once

// Dynamics letters inside words. A dynamic is a short group of the dynamic letters standing at a dynamic's place;
// the p of a tempo word set in italics over the stave ("più mosso", "poco", "pesante") has the moments of a p but
// is the first letter of a word: the next letter follows within a letter's gap and is drawn with strokes of the
// same weight. A dynamic mark followed closely by an expression in a lighter text ("p espressivo") stays a mark:
// the music font's letters are much heavier than a text's.

#include "recognition/symbols/LocRect.h"
#include "recognition/symbols/SymbolInk.h"

// The typical width of the strokes of the ink in [left, right) x [top, bottom) across its rows (`acrossRows`: the
// median length of the row runs of ink that begin and end inside the columns) or across its columns (of the column
// runs inside the rows); 0 when there is none. A thin slanting line, such as a hairpin's, is light across its
// columns however long its row runs are.
int StrokeWeight(const CSymbolInk& ink, const TLocRect& rect, bool acrossRows);

// Whether the mark fitted to `rect` (line spacing `spacing`) begins a word: ink within 0.4 spacings right of it on
// the rows of its body (the middle of its height) that fills three quarters of the body's rows and whose strokes
// are, across rows and across columns, at least three quarters as heavy as its own.
bool BeginsAWord(const CSymbolInk& ink, const TLocRect& rect, int spacing);
