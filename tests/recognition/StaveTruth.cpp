/*
 * Measures how far a recogniser's stave table strays from the drawn geometry, and builds test
 * input from that same geometry. Draw renders and prepares a page while keeping its truth; once
 * staves are found, MeasureStaves folds the deviations into running maxima that Describe prints.
 * RecordFromTruth skips detection and fills a record directly.
 */
#include "tests/recognition/StaveTruth.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace recogtest {

std::string TStaveErrors::Describe() const
{
    std::ostringstream text;
    text << "line " << line << " px, distance " << distance << " px, start " << start << " px, end " << end << " px";
    return text.str();
}

TStaveErrors MeasureStaves(const TStaveTable& table, const testsupport::TPageTruth& truth)
{
    TStaveErrors errors;
    // Surplus staves on either side are ignored and an empty table yields all zeros, so callers
    // must check the counts first.
    const int n = std::min<int>(table.count, static_cast<int>(truth.staves.size()));
    for (int i = 0; i < n; ++i) {
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(i)];
        for (int p = 0; p < stave.pointCount; ++p) {
            const TStavePoint& point = stave.points[static_cast<std::size_t>(p)];
            for (int line = 0; line < 5; ++line)
                errors.line = std::max(errors.line, std::abs(point.y[static_cast<std::size_t>(line)] -
                                                             truth.LineY(i, line, point.x)));
        }
        errors.distance =
            std::max(errors.distance, std::abs(stave.lineDistance - truth.staves[static_cast<std::size_t>(i)].interline));
        double xl0 = 0, yl = 0, xr0 = 0, yr = 0, xl4 = 0, xr4 = 0;
        truth.LineEnds(i, 0, xl0, yl, xr0, yr);
        truth.LineEnds(i, 4, xl4, yl, xr4, yr);
        // On a tilted page the lines' ends lie at different columns; the stave's end may be at any of them.
        const auto distanceTo = [](double x, double a, double b) {
            // Zero anywhere between the two ends, else the gap to the nearer one: for ends 100 and
            // 104, x = 97 gives 3, 102 gives 0 and 106 gives 2.
            return x < std::min(a, b) ? std::min(a, b) - x : x > std::max(a, b) ? x - std::max(a, b) : 0.0;
        };
        errors.start = std::max(errors.start, distanceTo(stave.xStart, xl0, xl4));
        errors.end = std::max(errors.end, distanceTo(stave.xEnd, xr0, xr4));
    }
    return errors;
}

TStaveRecord RecordFromTruth(const testsupport::TPageTruth& truth, int stave)
{
    TStaveRecord record;
    const testsupport::TStaveSpec& spec = truth.staves[static_cast<std::size_t>(stave)];
    double xl = 0, yl = 0, xr = 0, yr = 0;
    // Both ends come from the top line alone, even on a tilted page.
    truth.LineEnds(stave, 0, xl, yl, xr, yr);
    record.xStart = static_cast<int>(std::lround(xl));
    record.xEnd = static_cast<int>(std::lround(xr));
    record.lineDistance = static_cast<int>(std::lround(spec.interline));
    record.pointCount = 5;
    for (int p = 0; p < 5; ++p) {
        TStavePoint& point = record.points[static_cast<std::size_t>(p)];
        // Multiplying before dividing puts the last point exactly on xEnd: 400 to 2001 gives 400,
        // 800, 1200, 1600, 2001.
        point.x = record.xStart + (record.xEnd - record.xStart) * p / 4;
        for (int line = 0; line < 5; ++line)
            point.y[static_cast<std::size_t>(line)] = static_cast<int>(std::lround(truth.LineY(stave, line, point.x)));
    }
    return record;
}

TDrawn Draw(const testsupport::CPageMaker& maker)
{
    testsupport::TDrawnPage drawn = maker.Draw();
    TDrawn result;
    result.truth = drawn.truth;
    result.page = Prepare(std::move(drawn.image));
    return result;
}

}  // namespace recogtest
