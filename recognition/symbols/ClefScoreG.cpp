// The G (treble) clef scorer: staff-line rows taken out of two half-width row profiles, the figure isolated
// between empty rows and bar columns, and nine features: its place and proportions, the balance of its halves in
// four bands, the upper loop, the stroke that crosses its middle and how well its lower bowl follows a circle.
//
// Choices where the rules are silent:
// - The row before a run of staff-line rows stays when the row three above the run's first row (two above the
//   row before it) was excluded as the row after a run.
// - A run of excluded rows ends a figure search once it has reached its length outside the box.
// - The distances of the bowl are formed in 32 bits (equal to 16 bits wherever those do not overflow).
// - Stroke records keep a run's first and last column.
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/symbols/ClefReader.h"

double CClefReader::ScoreGClef(TShortRect& box, EClefMode mode)
{
    const TShortRect x = box;
    const int w = x.Width(), h = x.Height();
    m_featureCount = 0;
    if (w <= 0 || h <= 0)
        return 0.0;
    const int extTop = x.top - h / 4;
    const int eh = h + 2 * (h / 4);
    const int middle = (x.left + x.right) / 2;
    TShortRect leftHalf, rightHalf;
    ShortRectSet(leftHalf, x.left, extTop, middle, extTop + eh);
    ShortRectSet(rightHalf, middle, extTop, x.right, extTop + eh);
    std::vector<int> lp, rp;
    RowProfile(leftHalf, lp);
    RowProfile(rightHalf, rp);
    // A box one column wide has no left half; blank rows give lp the size that the sum below
    // needs.
    if (middle <= x.left)
        lp.assign(static_cast<std::size_t>(eh), 0);

    // Staff-line rows.
    std::vector<int> both(static_cast<std::size_t>(eh), 0);
    for (std::size_t r = 0; r < both.size(); ++r)
        both[r] = lp[r] + rp[r];
    const std::vector<char> excluded = StaffLineRows(both, (5 * w + 3) / 6, false);
    // With -1 a staff-line row is neither ink nor empty: empty() is false for it, so it interrupts
    // a run of empty rows instead of extending it.
    for (int r = 0; r < eh; ++r)
        if (excluded[static_cast<std::size_t>(r)])
            lp[static_cast<std::size_t>(r)] = rp[static_cast<std::size_t>(r)] = -1;
    const auto empty
        = [&](int r) { return lp[static_cast<std::size_t>(r)] == 0 && rp[static_cast<std::size_t>(r)] == 0; };

    // Figure rows (indexes into the extended rows).
    const int boxTop = h / 4, boxEnd = h / 4 + h;
    const int runLimit = (h + 3) / 6;
    // From the middle outward, two empty rows in succession end the figure, and the second of them
    // becomes i or j. Outside the box a long run of excluded rows ends it too. For h = 80 the box
    // is rows 20 to 99 of 120, and such a run takes 13 rows.
    int i = 0, j = eh;
    {
        int emptyRun = 0, excludedRun = 0;
        for (int r = eh / 2; r >= 0; --r) {
            i = r;
            emptyRun = empty(r) ? emptyRun + 1 : 0;
            if (emptyRun == 2)
                break;
            excludedRun = excluded[static_cast<std::size_t>(r)] ? excludedRun + 1 : 0;
            if (r < boxTop && excludedRun >= runLimit) {
                // The run was counted upward, so this is the first row beneath it.
                i = r + excludedRun;
                break;
            }
        }
        emptyRun = excludedRun = 0;
        // r goes up to eh itself so that j can become the exclusive end when nothing stops the
        // search.
        for (int r = eh / 2; r <= eh; ++r) {
            j = r;
            if (r == eh)
                break;
            emptyRun = empty(r) ? emptyRun + 1 : 0;
            if (emptyRun == 2)
                break;
            excludedRun = excluded[static_cast<std::size_t>(r)] ? excludedRun + 1 : 0;
            if (r >= boxEnd && excludedRun >= runLimit) {
                j = r - excludedRun;
                break;
            }
        }
    }
    if (j - i < h / 4 || w < h / 4 || w > 2 * h)
        return 0.0;
    int I = extTop + i, J = extTop + j; // page rows

    // Bar columns at either side.
    const int m = (I + J) / 2;
    TShortRect upperRows, lowerRows;
    ShortRectSet(upperRows, x.left, I, x.right, m);
    ShortRectSet(lowerRows, x.left, m + 1, x.right, J);
    std::vector<int> up, lo;
    ColumnProfile(upperRows, up);
    ColumnProfile(lowerRows, lo);
    if (up.size() < static_cast<std::size_t>(w))
        up.assign(static_cast<std::size_t>(w), 0);
    if (lo.size() < static_cast<std::size_t>(w))
        lo.assign(static_cast<std::size_t>(w), 0);
    const int bigN = 7 * (J - I) / 8 + 1, bigP = (bigN + 1) / 2;
    int f = x.left, g = x.right;
    // Tests about a sixth of the columns at either side for vertical bars. Later hits overwrite
    // earlier ones, so the innermost decides. For J - I = 96 a column is a bar with 85 rows of ink
    // in all or more than 43 in one half; the upper right needs just 40. The cut takes 1 more
    // column beyond the hit on the left and 2 on the right.
    for (int k = 0; k <= (w + 3) / 6 && k < w; ++k) {
        const auto L = static_cast<std::size_t>(k), R = static_cast<std::size_t>(w - 1 - k);
        if (up[L] + lo[L] >= bigN || up[L] > bigP || lo[L] > bigP)
            f = x.left + k + 2;
        if (up[R] + lo[R] >= bigN || up[R] >= (15 * bigP + 8) / 16 || lo[R] > bigP)
            g = x.right - 3 - k;
    }
    // This can be zero or negative when the cuts use up a narrow box, so the divisions by fw below
    // are guarded and the feature then gets a value one below its first bound.
    const int fw = g - f;

    // The figure's rows over its columns, empty rows at the ends dropped (no further than the middle).
    if (fw > 0) {
        TShortRect figure;
        ShortRectSet(figure, f, I, g, J);
        std::vector<int> fp;
        RowProfile(figure, fp);
        const int n = J - I, half = n / 2;
        int first = 0, last = n - 1;
        while (first < half && fp[static_cast<std::size_t>(first)] == 0)
            ++first;
        while (last > half && fp[static_cast<std::size_t>(last)] == 0)
            --last;
        J = I + last + 1;
        I = I + first;
    }
    const int fh = J - I;

    m_features[0] = GClefTopFeature(mode, static_cast<double>(I - x.top) / h);
    SetFeature(1, 1, 0.85, 1.0, 1.5, 1.75, static_cast<double>(fh) / h);
    SetFeature(2, 1, 1.7, 2.1, 3.0, 3.66, fw > 0 ? static_cast<double>(fh) / fw : 1.7 - 1);
    {
        // The bands are quarters of the box, not of the figure, and are clipped to the figure's
        // rows. Their indexes count from extTop: for h = 80 the first band is 20 to 39.
        int bandL[4] = {}, bandR[4] = {};
        for (int l = 0; l < 4; ++l) {
            const int first = x.top + l * h / 4 - extTop;
            const int last = first + h / 4 - 1;
            const int a = std::max(first, I - extTop), b = std::min(last, J - extTop);
            bandL[l] = RoundedMean(lp, a, b, &excluded);
            bandR[l] = RoundedMean(rp, a, b, &excluded);
        }
        const int lm = (bandL[0] + bandL[1] + bandL[2] + bandL[3] + 2) / 4;
        const int rm = (bandR[0] + bandR[1] + bandR[2] + bandR[3] + 2) / 4;
        SetFeature(3, 1, -0.25, -0.125, 0.1, 0.24, fw < 1 ? -1.25 : static_cast<double>(lm - rm) / fw);
        SetFeature(4, 1, 0.01, 0.165, 0.27, 0.52, fw < 1 ? 0.01 - 1 : static_cast<double>(bandL[0] + bandR[0]) / fw);
        SetFeature(5, 1, 0.22, 0.5, 0.8, 0.95, fw < 1 ? 0.22 - 1 : static_cast<double>(bandL[2] + bandR[2]) / fw);
    }
    SetFeature(6, 1.25, 0, 0.1, 0.33, 0.5, fh <= 0 ? -1.0 : GUpperLoop(x, I, J, f, g, extTop, excluded));
    SetFeature(7, 1.5, 0.05, 0.25, 0.8, 1.1, fw < 1 ? 0.05 - 1 : GCrossingStroke(x, I, J, f, g, extTop, excluded));
    bool failed = false;
    // Computed ahead of the SetFeature call so that failed is settled when the value is chosen.
    // The flag is needed because a valid bowl can itself score zero or less.
    const double bowl = GLowerBowl(x, I, J, f, g, extTop, excluded, failed);
    SetFeature(8, 1.5, 0.1, 0.75, 8.0, 8.0, failed ? -0.9 : bowl);
    const double score = Finish(9);
    ShortRectSet(box, f, I, g, J);
    return score;
}

// The value is negative when the figure starts above the box, but not below -0.25, as the search
// begins h / 4 above it. For kStart the range b to c lies wholly above the box; otherwise it ends
// slightly inside.
TFuzzyFeature CClefReader::GClefTopFeature(EClefMode mode, double value)
{
    TFuzzyFeature f;
    f.weight = 1;
    if (mode == EClefMode::kStart) {
        f.a = -0.4;
        f.b = -0.4;
        f.c = -0.2;
        f.d = 0.05;
    } else {
        f.a = -0.5;
        f.b = -0.25;
        f.c = 0.05;
        f.d = 0.25;
    }
    f.value = value;
    return f;
}

// Finds the first row from the top where a narrow gap lies between two strokes, then follows the
// gap's middle down while it stays enclosed. The result is the length followed as a share of fh,
// which must be positive; 1 / fh stands for no usable loop. Excluded rows are passed over in both
// stages.
double CClefReader::GUpperLoop(
    const TShortRect& x, int I, int J, int f, int g, int extTop, const std::vector<char>& excluded) const
{
    const int fw = g - f, fh = J - I;
    const auto isExcluded = [&](int row) {
        const int r = row - extTop;
        return r >= 0 && r < static_cast<int>(excluded.size()) && excluded[static_cast<std::size_t>(r)] != 0;
    };
    int gx = 0;
    bool fourth = false, previousEmpty = false;
    int stop = -1;
    for (int y = I; y < J; ++y) {
        if (isExcluded(y))
            continue;
        int n = 6, index = 0, at = x.left + 1;
        bool emptyRow = false;
        for (int k = 0; k < 6; ++k) {
            const TRun run = RowRun(at, y);
            if (run.end <= run.start)
                break;
            // In a row that starts white the runs are white, ink, gap, ink, white, so the gap has
            // index 2. A row that starts in ink moves it to 3, and one more run is then required.
            // A gap wider than a third of the figure is treated as leading white by setting index
            // back by 2.
            if (!run.black && (index == 2 || index == 3)) {
                if (run.end - run.start > (fw + 2) / 3) {
                    index -= 2;
                } else {
                    gx = (run.start + run.end - 1) / 2;
                    fourth = index == 3;
                }
            }
            if (run.end >= g) {
                n = index;
                emptyRow = k == 0 && !run.black;
                break;
            }
            ++index;
            at = run.end;
        }
        // n stays 6 when the runs do not reach g, which passes too. A row straight after a blank
        // one is not accepted.
        if (n >= (fourth ? 5 : 4) && !previousEmpty) {
            stop = y;
            break;
        }
        previousEmpty = emptyRow;
    }
    if (stop < 0 || gx <= (f + g) / 2 || stop > I + (fh + 2) / 4)
        return 1.0 / fh;
    int hits = 1, misses = 0, inRow = 0;
    for (int y = stop + 1; y < J && inRow < 3; ++y) {
        if (isExcluded(y))
            continue;
        const TRun run = RowRun(gx, y);
        if (!run.black && run.start > x.left && run.end - 1 < x.right) {
            ++hits;
            inRow = 0;
            gx = (run.start + run.end - 1) / 2;
            continue;
        }
        // Behind a staff line a slanting gap may have slipped left of gx. The white run left of
        // the ink is then followed from the next row on, though this row still counts as a miss.
        if (run.black && isExcluded(y - 1) && gx <= run.start + 2) {
            const TRun white = RowRun(run.start - 1, y);
            if (!white.black && white.start > x.left)
                gx = (white.start + white.end - 1) / 2;
        }
        ++misses;
        ++inRow;
    }
    // The three misses in a row that end the walk are given back: 25 hits and 4 misses with fh =
    // 90 give (25 - 1) / 90 = 0.27.
    return static_cast<double>(hits - (misses - 3)) / fh;
}

// Follows one stroke down from about a sixth to two thirds of the figure. e counts rows where its
// middle moves left, p rows where it moves right, is too wide or is lost, so a stroke leaning from
// upper right to lower left scores high. column is -1 until a stroke is found, and rows searched
// in vain count in p.
double CClefReader::GCrossingStroke(
    const TShortRect& x, int I, int J, int f, int g, int extTop, const std::vector<char>& excluded) const
{
    const int fw = g - f, fh = J - I, h = x.Height();
    const auto isExcluded = [&](int row) {
        const int r = row - extTop;
        return r >= 0 && r < static_cast<int>(excluded.size()) && excluded[static_cast<std::size_t>(r)] != 0;
    };
    int e = 0, p = 0, column = -1;
    int lastRow = -1;
    const int from = std::max(x.top + h / 8 - 1, I + (fh + 3) / 6 + 1);
    const int to = I + 2 * fh / 3;
    for (int y = from; y < to; ++y) {
        if (isExcluded(y)) {
            // The stroke cannot be measured on staff lines, so it is assumed to drift left by one
            // column every second row, which keeps column near the ink when it reappears.
            if (column >= 0 && (y - extTop) % 2 == 0)
                --column;
            continue;
        }
        const int sinceLast = lastRow < 0 ? 0 : y - lastRow - 1;
        lastRow = y;
        if (column < 0) {
            TRun run = RowRun(g - 1, y);
            if (run.black)
                run = RowRun(g + 1, y);
            if (!run.black && run.start > f) {
                const TRun stroke = RowRun(run.start - 1, y);
                if (stroke.black && stroke.start > f && stroke.end - 1 >= (f + g) / 2) {
                    column = (stroke.start + stroke.end - 1) / 2;
                    // This close to the right edge there may be another stroke further in. Four
                    // runs are stepped to the left (white, ink, white, ink); if the last still
                    // starts right of the first quarter, the nearer ink is followed instead.
                    if (stroke.start > g - fw / 6) {
                        TRun steps[4];
                        int at = stroke.start - 1;
                        bool all = true;
                        for (int k = 0; k < 4; ++k) {
                            steps[k] = RowRun(std::max(at, 0), y);
                            if (steps[k].end <= steps[k].start) {
                                all = false;
                                break;
                            }
                            at = steps[k].start - 1;
                        }
                        if (all && steps[3].start >= f + fw / 4)
                            column = (steps[1].start + steps[1].end - 1) / 2;
                    }
                    // A start in the left quarter ends the measurement: e = 0 and p = -1 give 1 /
                    // fw.
                    if (column < f + (g - f + 2) / 4) {
                        e = 0;
                        p = -1;
                        break;
                    }
                }
            }
            if (column < 0)
                ++p;
            continue;
        }
        const TRun run = RowRun(column, y);
        if (run.black) {
            if (run.start >= f && run.end <= g) {
                const int mid = (run.start + run.end - 1) / 2;
                if (run.end - run.start > (fw + 1) / 2 + 2)
                    ++p;
                else if (mid < column)
                    ++e;
                else if (mid > column)
                    ++p;
                column = mid;
            }
        } else {
            ++p;
            // Ink that moved out from under column is picked up again if it lies to the left by no
            // more than one column per row since the last measured row: after 3 excluded rows, up
            // to 4 columns.
            const TRun left = RowRun(run.start - 1, y);
            if (left.black && column - (left.end - 1) <= sinceLast + 1)
                column = (left.start + left.end - 1) / 2;
        }
    }
    // A long, nearly unbroken lean earns a bonus. With fw = 40, e = 9 and p = 1 the bonus is 2 and
    // the result (11 - 1) / 40 = 0.25.
    if (p <= 1 && e >= std::max(fw / 7, 7))
        e += (fw + 10) / 20;
    return static_cast<double>(e - p) / fw;
}

// Takes the widest row of the lower half as the diameter of a circle, traces the strokes at both
// ends down until they meet or stop, and scores how well their edges fit an outer and an inner
// circle. failed is true from the start and cleared just before the result, so the early returns
// report failure. Requiring fw > 4 also keeps the final divisor fw / 2 above zero.
double CClefReader::GLowerBowl(
    const TShortRect& x, int I, int J, int f, int g, int extTop, const std::vector<char>& excluded, bool& failed) const
{
    failed = true;
    const int fw = g - f;
    if (fw <= 4 || J <= I)
        return 0.0;
    const auto isExcluded = [&](int row) {
        const int r = row - extTop;
        return r >= 0 && r < static_cast<int>(excluded.size()) && excluded[static_cast<std::size_t>(r)] != 0;
    };
    struct TEdges {
        int row, left, right;
    };
    std::vector<TEdges> rows;
    for (int y = (I + J) / 2; y < J; ++y) {
        if (isExcluded(y))
            continue;
        const TRun l = RowRun(f, y), r = RowRun(g - 1, y);
        // A row without ink gets its left edge beyond its right one, a negative width, so it
        // cannot beat a row with ink.
        rows.push_back({ y, l.black ? f : l.end, r.black ? g - 1 : r.start - 1 });
    }
    if (rows.empty())
        return 0.0;
    std::size_t widest = 0;
    int firstEqual = -1;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const int width = rows[k].right - rows[k].left;
        const int best = rows[widest].right - rows[widest].left;
        const bool last = k + 1 == rows.size();
        if (width > best) {
            // If the right edge jumps out by fw / 8 or more, 5 columns for fw = 40, the row is
            // passed over as not part of a smooth curve.
            if (!last && rows[k].right - rows[k - 1].right >= fw / 8)
                continue;
            widest = k;
            firstEqual = -1;
        } else if (width == best) {
            if (firstEqual < 0)
                firstEqual = rows[k].row;
            widest = k;
        }
    }
    int y0 = rows[widest].row;
    if (firstEqual >= 0) {
        // Among several rows of the greatest width the middle is taken: if rows 50 to 53 are
        // equal, firstEqual is 51, the last is 53 and y0 becomes 52. If that row is excluded, the
        // nearest usable one replaces it, the lower one first.
        const int target = (firstEqual + rows[widest].row + 1) / 2;
        y0 = target;
        for (int d = 0; d < J - I; ++d) {
            if (!isExcluded(target + d) && target + d < J) {
                y0 = target + d;
                break;
            }
            if (d > 0 && !isExcluded(target - d) && target - d >= I) {
                y0 = target - d;
                break;
            }
        }
    }
    const TRun l0r = RowRun(f, y0), r0r = RowRun(g - 1, y0);
    const int l0 = l0r.black ? f : l0r.end, r0 = r0r.black ? g - 1 : r0r.start - 1;
    const int d0 = r0 - l0;
    const auto cutMiddle = [&](int column) {
        const TRun run = RowRun(column, y0);
        const int s = std::max(run.start, f), e = std::min(run.end, g);
        return (s + e - 1) / 2;
    };
    const int m1 = cutMiddle(l0), m2 = cutMiddle(r0);
    const int a = m1 - l0, b = r0 - m2;
    // a and b are about half the thickness of the strokes. For fw = 40 the diameter must be at
    // least 30 and the two may differ by less than 10; a widest row in the figure's last quarter
    // is refused as well.
    if (d0 < (3 * fw + 2) / 4 || std::abs(a - b) >= (fw + 2) / 4
        || (a > 0 && b > 0 && std::max(a, b) > 6 * std::min(a, b)) || y0 >= J - (J - I) / 4)
        return 0.0;
    const int xc = (l0 + r0) / 2, yc = y0;
    // a + b stands for one stroke's thickness. With d0 = 36 and a = b = 3 the outer radius is 18
    // and the inner 12; fw = 40 gives a tolerance of 10.
    const int radius = (d0 + 1) / 2, inner = radius - a - b, tol = (fw + 2) / 4;
    struct TStroke {
        int row, start, end;
    };
    std::vector<TStroke> leftList, rightList;
    int good = 0, bad = 0;
    int cl = m1, cr = m2;
    bool met = false;
    int whiteAfterMeeting = 0;
    int lastLooked = y0;
    const int half = (f + g) / 2;
    for (int y = y0; y <= y0 + radius && y < x.bottom && y < J; ++y) {
        if (isExcluded(y))
            continue;
        lastLooked = y;
        // Once both strokes share a run there is no inner edge, so -1 takes its place in both
        // lists. The first white row costs a point; the second refunds it and ends the walk.
        if (met) {
            const TRun run = RowRun(cl, y);
            if (run.black) {
                const int s = std::max(run.start, f), e = std::min(run.end, g) - 1;
                leftList.push_back({ y, s, -1 });
                rightList.push_back({ y, -1, e });
                continue;
            }
            if (++whiteAfterMeeting == 1) {
                ++bad;
                continue;
            }
            --bad;
            break;
        }
        bool leftTaken = false, leftMissed = false;
        int leftLength = 0;
        TRun run = RowRun(cl, y);
        // The bowl closes inward as it goes down, so from white the next run towards the middle is
        // tried. A white run that reaches the middle is emptied to mark the stroke as missing.
        if (!run.black) {
            if (run.end - 1 < half)
                run = RowRun(run.end, y);
            else
                run.end = run.start;
        }
        if (run.black && run.end > run.start) {
            const int s = std::max(run.start, f), e = std::min(run.end, g);
            leftList.push_back({ y, s, e - 1 });
            cl = (s + e - 1) / 2;
            leftTaken = true;
            leftLength = e - s;
        } else {
            leftMissed = true;
            ++bad;
        }
        run = RowRun(cr, y);
        if (!run.black) {
            if (run.start > half && run.start > 0)
                run = RowRun(run.start - 1, y);
            else
                run.end = run.start;
        }
        if (run.black && run.end > run.start) {
            const int s = std::max(run.start, f), e = std::min(run.end, g);
            rightList.push_back({ y, s, e - 1 });
            cr = (s + e - 1) / 2;
            if (leftTaken && std::abs((e - s) - leftLength) > tol)
                ++bad;
        } else if (leftMissed) {
            // Both strokes are gone: the bowl has ended, so the point charged for the left one is
            // taken back.
            --bad;
            break;
        } else {
            ++bad;
        }
        if (cl == cr)
            met = true;
    }
    const std::size_t longer = std::max(leftList.size(), rightList.size());
    if (4 * static_cast<int>(longer) <= lastLooked - y0)
        return 0.0;
    const int t2 = tol * tol;
    const auto outer = [&](int px, int py) {
        // Compares squared distances, which avoids a root. With radius 18 and tol 10, values from
        // 224 to 424 are good, those off by 150 or more are bad, and the rest do not count.
        const int dist = std::abs((px - xc) * (px - xc) + (py - yc) * (py - yc) - radius * radius);
        if (dist <= t2)
            ++good;
        else if (dist >= 3 * t2 / 2)
            ++bad;
    };
    const auto innerEdge = [&](int px, int py) {
        const int q = (px - xc) * (px - xc) + (py - yc) * (py - yc);
        const int dist = std::abs(q - inner * inner);
        // Points outside the inner circle get more leeway than points inside it: with tol 10 an
        // excess of up to 150 is good and one of 250 bad, while a shortfall over 100 is already
        // bad.
        if (dist <= t2)
            ++good;
        else if (q > inner * inner) {
            if (dist <= 3 * t2 / 2)
                ++good;
            else if (dist >= 5 * t2 / 2)
                ++bad;
        } else {
            ++bad;
        }
    };
    for (std::size_t k = 0; k < leftList.size(); ++k) {
        const TStroke& s = leftList[k];
        outer(s.start, s.row);
        if (s.end != -1)
            innerEdge(s.end, s.row);
        if (k > 0) {
            const TStroke& before = leftList[k - 1];
            // Going down, the left stroke should move right and the right one left. The change to
            // -1 after the meeting counts as one bad step here and one good step in the right
            // list, so the two cancel out.
            good += (s.start > before.start ? 1 : 0) + (s.end > before.end ? 1 : 0);
            bad += (s.start < before.start ? 1 : 0) + (s.end < before.end ? 1 : 0);
        }
    }
    for (std::size_t k = 0; k < rightList.size(); ++k) {
        const TStroke& s = rightList[k];
        outer(s.end, s.row);
        if (s.start != -1)
            innerEdge(s.start, s.row);
        if (k > 0) {
            const TStroke& before = rightList[k - 1];
            good += (s.start < before.start ? 1 : 0) + (s.end < before.end ? 1 : 0);
            bad += (s.start > before.start ? 1 : 0) + (s.end > before.end ? 1 : 0);
        }
    }
    failed = false;
    // For fw = 40, 60 good and 10 bad marks give 50 / 20 = 2.5.
    return static_cast<double>(good - bad) / (fw / 2);
}
