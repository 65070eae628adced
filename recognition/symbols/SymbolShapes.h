#pragma once

// The shape tests of the dynamics letters, on the page's ink (SymbolShapes.cpp): each answers whether the
// rectangle's ink is built like the letters it checks. `s` is the line spacing of the stave.

#include "recognition/symbols/LocRect.h"

class CSymbolInk;

namespace symbolshapes {

// The bowl of a p (p, pp, mp, fp): two upright strokes of the right height, the bowl's right side ending well
// above the bottom, a hole between them and a left edge that does not step right in the lower half.
bool StrokeTest(const CSymbolInk& ink, TLocRect q, int s);
// The three legs of an m (mp, mf) in the left half, their arches at one height.
bool LegTest(const CSymbolInk& ink, const TLocRect& r, int s);
// The strokes of an f (mf, sf): no row of the right part empty, few thin rows at the top left, and the stem wide
// enough where the narrowest row is thin.
bool StrokeWidthTest(const CSymbolInk& ink, const TLocRect& r, int s);
// The s of sf: its box found left of the middle and measured.
bool SfStructureTest(const CSymbolInk& ink, const TLocRect& r, int s);
// The p of fp: the right part cut off the f and its bowl tested, and the f's profile without sudden rises.
bool FpTest(const CSymbolInk& ink, const TLocRect& r, int s);
// The letter f alone.
bool FTest(const CSymbolInk& ink, const TLocRect& r, int s);
// Two f's.
bool FfTest(const CSymbolInk& ink, const TLocRect& r);
// "Ped.": a wide bottom row, a tall stem in the left third, at most one gap, no tall column after it, and its
// base near the bottom. `firstTop` and `ownTop` are the rows of the top line of the first and of its own stave.
bool PedalTest(const CSymbolInk& ink, const TLocRect& r, int s, int firstTop, int ownTop);
// The release star: dense, no empty row, full rows only near the middle, short strokes through the middle row.
bool StarTest(const CSymbolInk& ink, const TLocRect& r, int s, int firstTop);

}  // namespace symbolshapes
