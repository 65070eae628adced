#pragma once

// Printed pages of generated music for the recognition acceptance: a score of several instruments generated from
// a seed, laid out with the program's own page layout on A4, painted with the score painter and the music font, and
// turned into the 1-bit pages recognition reads (clean, or degraded from a seed). The score stays the truth of what
// the pages show.
//
// Typical use (needs a Qt GUI application for the music font):
//     CScore score;
//     testsupport::GenerateRecognitionScore(score, {.seed = 3});
//     std::vector<ImgBitmapPtr> pages = testsupport::DrawScore(score, {.dpi = 300, .degraded = true, .seed = 3});
//     testsupport::WritePagesTiff(pages, "scan.tif");

#include <cstdint>
#include <string>
#include <vector>

#include "image/ImgBitmap.h"

class CScore;

namespace testsupport {

struct TRecognitionScoreOptions {
    std::uint32_t seed = 1;
    int pages = 1;         // about this many A4 pages of music
    int keyFifths = 99;    // 99: drawn from the seed, else -7..7
    int meter = 0;         // 0: drawn from the seed, else index into 2/4, 3/4, 4/4, 6/8, 3/8, 2/2 (1-based)
};

// Fills `score` with a part of several instruments (a piano on two braced staves among them), deterministic per
// seed.
void GenerateRecognitionScore(CScore& score, const TRecognitionScoreOptions& options);

struct TDrawScoreOptions {
    // The kinds of damage of a degraded page, to apply one alone.
    static constexpr unsigned kTurn = 1, kStrokes = 2, kFlips = 4, kAllDamage = 7;

    int dpi = 300;
    bool degraded = false;  // turn up to 1 degree, 0.2 % flipped pixels, strokes thickened or thinned by one pixel,
                            // all from `seed`
    std::uint32_t seed = 1;
    unsigned damage = kAllDamage;  // which of the seed's damage a degraded page gets
};

// The damage of one page of a degraded drawing, drawn from the seed and the page's index.
struct TPageDamage {
    double degrees = 0;  // the turn, clockwise on the screen, -1 .. 1
    bool thicker = false;  // strokes a pixel thicker, else a pixel thinner (where at least two pixels across)
    std::uint32_t noiseSeed = 0;  // of the flipped pixels, 0.2 % of the page
};
TPageDamage PageDamage(std::uint32_t seed, int page);

// Lays the score's current part out with the program's page layout on A4, paints each page with CScorePainter into
// a grey QImage, thresholds at half into the working polarity of recognition (set bit = paper, as the page maker's
// pages; resolution stored) and returns the pages in order. The score stays the truth.
std::vector<ImgBitmapPtr> DrawScore(CScore& score, const TDrawScoreOptions& options);

// Where the program's layout put the staves and barlines of each page of the score's current part, on the level
// page at `dpi` in pixels, as the painter draws them for DrawScore (the pages in order, the staves top to bottom).
struct TLaidOutStaff {
    int system = 0;        // the system on the page it belongs to, from 0
    double top = 0;        // the row of the top line
    double interline = 0;  // rows from line to line
    int lines = 5;
    double bottom = 0;     // the row of the bottom line
    double left = 0;       // the first and the last column of the lines
    double right = 0;
    std::vector<double> barlines;  // the centre columns of the barlines drawn across this stave, left to right
};
struct TLaidOutPage {
    std::vector<TLaidOutStaff> staves;
};
std::vector<TLaidOutPage> LaidOutPages(CScore& score, int dpi);

// Writes pages as one multi-page TIFF (for the end-to-end test and the tool); false with nothing written on failure.
bool WritePagesTiff(const std::vector<ImgBitmapPtr>& pages, const std::string& path);

}  // namespace testsupport
