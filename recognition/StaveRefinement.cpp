// Refinement of a stave candidate: its line ends grouped into clusters, the candidate trimmed to five lines (with
// guard lines around it while it is refined), and every line followed outwards point by point along the row
// runs. Integer arithmetic on page pixels except the collinearity test of a new first point, which uses double.
//
// Choices where the rules are silent:
// - A line whose end segment has no length is not followed (its slope would divide by 0).
// - The follower's two copies walk the rows from the end's own row outwards, never back; a copy that moved keeps
//   probing the same row until it stops moving.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Works on one candidate in place, alternating between its left and right ends: the lines are
// followed outwards, their new ends are clustered, and passes repeat until an end settles or the
// pass limit is reached. The clusters are copies of end positions taken at one moment, so
// clustering is repeated after points have moved. Trimming without guards changes only the slot
// range and leaves the points in their slots. The follower decides on a scratch probe whether an
// end may move, and its caller stores the accepted point in the line.
void CRecogPage::RefineCandidate(TStaveCandidate& c)
{
    const int u = m_unit;
    ClusterLineEnds(c, 0, u);
    ClusterLineEnds(c, 1, u);
    // Guard lines take part in the following and clustering below until the first trim without
    // fill cuts the set back to at most five lines.
    TrimStaveLines(c, true);
    ExtendLinePolylines(c, 1, 0);
    ClusterLineEnds(c, 0, u);
    ExtendLinePolylines(c, 1, 1);
    ClusterLineEnds(c, 1, u);
    TrimStaveLines(c, false);
    const int leftSettled = ReachStaveEnds(c, false, 0);
    ExtendLinePolylines(c, 1, 0);
    ClusterLineEnds(c, 0, u);
    const int rightSettled = ReachStaveEnds(c, false, 1);
    ExtendLinePolylines(c, 1, 1);
    ClusterLineEnds(c, 1, u);
    TrimStaveLines(c, false);
    ClusterLineEnds(c, 0, u);
    ClusterLineEnds(c, 1, u);
    // Also ends once the leftmost cluster stays where it was, because another pass would start
    // from the same left end.
    if (leftSettled == 0)
        for (int pass = 0; pass < 5; ++pass) {
            const int before = c.left1.x;
            ExtendLinePolylines(c, 1, 0);
            const int settled = ReachStaveEnds(c, false, 0);
            ClusterLineEnds(c, 0, u);
            if (settled != 0 || c.left1.x == before)
                break;
        }
    for (int pass = 0; pass < 5; ++pass) {
        const int before = c.left1.x;
        const int settled = ReachStaveEnds(c, true, 0);
        ClusterLineEnds(c, 0, u);
        if (settled != 0 || c.left1.x == before)
            break;
    }
    // Unlike the left side, no cluster position is compared between passes, so a right end that
    // never settles uses all five.
    if (rightSettled == 0)
        for (int pass = 0; pass < 5; ++pass) {
            ExtendLinePolylines(c, 1, 1);
            const int settled = ReachStaveEnds(c, false, 1);
            ClusterLineEnds(c, 1, u);
            if (settled != 0)
                break;
        }
    for (int pass = 0; pass < 5; ++pass) {
        const int settled = ReachStaveEnds(c, true, 1);
        ClusterLineEnds(c, 1, u);
        if (settled != 0)
            break;
    }
}

// Keeps the two outermost groups of line ends on one side. A cluster's x is that of the line that
// opened it and does not shift as others join. With unit 4, b is 3: left ends 100, 102, 90, 96
// give {100, count 2}, then 90 opens a new first and pushes 100 to second, and 96 replaces that
// second, so the result is 90 and 96 with one line each.
void CRecogPage::ClusterLineEnds(TStaveCandidate& c, int side, int unit)
{
    const int b = (unit + 1) / 2 + 1;
    const bool left = side == 0;
    // The starting x is the innermost extreme with count 0, so an ordinary end lies further out
    // and opens the first cluster.
    TEndCluster first{static_cast<std::int16_t>(left ? 32767 : 0), 0, 0};
    TEndCluster second = first;
    for (int i = c.firstLine; i < c.endLine; ++i) {
        const TLineSlot& slot = c.Slot(i);
        if (slot.Count() <= 0)
            continue;
        const int x = left ? slot.First().x : slot.Last().x;
        const auto open = [&](TEndCluster& cluster) { cluster = {static_cast<std::int16_t>(x), 1, static_cast<std::int16_t>(i)}; };
        if (std::abs(x - first.x) < b) {
            ++first.count;
            // On the left the slot ends up as the lowest line that joined; on the right it stays
            // the line that opened the cluster.
            if (left)
                first.slot = static_cast<std::int16_t>(i);
        } else if (std::abs(x - second.x) < b) {
            ++second.count;
            if (left)
                second.slot = static_cast<std::int16_t>(i);
        } else if (left ? x < first.x - b : x > first.x + b) {
            // The old first becomes the second, and the old second is forgotten.
            second = first;
            open(first);
        } else if (left ? x < second.x - b : x > second.x + b) {
            open(second);
        }
    }
    (left ? c.left1 : c.right1) = first;
    (left ? c.left2 : c.right2) = second;
}

// Vertical distance between lines i and i + 1, taken at the middle of the shorter one, so that at
// least this line is read inside its own span. Line i + 1 must exist in the candidate.
int CRecogPage::LineGap(const TStaveCandidate& c, int i)
{
    const TLineSlot& upper = c.Slot(i);
    const TLineSlot& lower = c.Slot(i + 1);
    const auto length = [](const TLineSlot& s) { return s.Last().x - s.First().x; };
    const TLineSlot& shorter = length(upper) <= length(lower) ? upper : lower;
    const int x = (shorter.First().x + shorter.Last().x) / 2;
    return LineYAt(x, lower) - LineYAt(x, upper);
}

// The median keeps one stray line from shifting the spacing: gaps 12, 12, 12, 12, 20 still give
// 12. An even count averages the middle two, truncating; fewer than two lines give 0.
int CRecogPage::MedianLineGap(const TStaveCandidate& c)
{
    std::vector<int> gaps;
    for (int i = c.firstLine; i + 1 < c.endLine; ++i)
        gaps.push_back(LineGap(c, i));
    if (gaps.empty())
        return 0;
    std::sort(gaps.begin(), gaps.end());
    const std::size_t n = gaps.size();
    return n % 2 != 0 ? gaps[n / 2] : (gaps[n / 2 - 1] + gaps[n / 2]) / 2;
}

// Drops end lines until at most five remain, then, with fill, adds guards until seven positions
// are counted or neither side has room. The returned count may exceed the lines present, since a
// position above slot 1 is counted without being written.
int CRecogPage::TrimStaveLines(TStaveCandidate& c, bool fill) const
{
    const int u = m_unit, interline = c.lineDistance, h = m_geometry.height;
    while (c.Lines() > 5) {
        const TLineSlot& top = c.Slot(c.firstLine);
        const TLineSlot& bottom = c.Slot(c.endLine - 1);
        const int topLength = top.Last().x - top.First().x;
        const int bottomLength = bottom.Last().x - bottom.First().x;
        // The lines of a stave are evenly spaced: an end line that breaks the spacing (a beam traced beside the
        // stave) goes first, even when it is the longer one, as a broken staff line on a speckled page is.
        const int spacing = MedianLineGap(c);
        // More than a quarter off the median counts as uneven: with spacing 12, a gap of 15 passes
        // (12 > 12 is false) and 16 does not.
        const auto uneven = [&](int i) { return 4 * std::abs(LineGap(c, i) - spacing) > spacing; };
        const bool topUneven = spacing > 0 && uneven(c.firstLine);
        const bool bottomUneven = spacing > 0 && uneven(c.endLine - 2);
        // If both end gaps are uneven, or neither is, spacing cannot choose between them and the
        // lengths decide.
        if (topUneven != bottomUneven) {
            if (topUneven)
                ++c.firstLine;
            else
                --c.endLine;
        } else if (topLength == bottomLength && c.Lines() > 6) {
            // Both ends go together only from seven lines up; from six this would leave four. Six
            // lines with equal ends lose the bottom one in the last branch.
            ++c.firstLine;
            --c.endLine;
        } else if (topLength < bottomLength) {
            ++c.firstLine;
        } else {
            --c.endLine;
        }
    }
    int positions = c.Lines();
    if (!fill)
        return positions;
    // A guard line one line distance beyond `from`: its base points, level ones centred on the line's window.
    const auto guard = [&](const TLineSlot& from, TLineSlot& to, int dy) {
        // Copies the slot's other data along; the points are then cleared so that only the four
        // shifted base points remain in the guard.
        to = from;
        to.points = {};
        for (int i = 7; i <= 10; ++i) {
            to.points[static_cast<std::size_t>(i)] = from.points[static_cast<std::size_t>(i)];
            to.points[static_cast<std::size_t>(i)].y = static_cast<std::int16_t>(to.points[static_cast<std::size_t>(i)].y + dy);
        }
        to.first = kLineBaseFirst;
        to.end = kLineBaseEnd;
        bool level = true;
        for (int i = 7; i <= 10; ++i)
            for (int j = i + 1; j <= 10; ++j)
                level = level && std::abs(from.points[static_cast<std::size_t>(i)].y -
                                           from.points[static_cast<std::size_t>(j)].y) <= u;
        if (level) {
            // Centred on the window the line was traced in: the page's middle, or a short stave's own.
            const int mid = (from.points[8].x + from.points[9].x) / 2;
            // With mid 600 and interline 12 the guard's points stand at 576, 588, 612 and 624,
            // which keeps it short and in increasing x.
            const int xs[4] = {mid - 2 * interline, mid - interline, mid + interline, mid + 2 * interline};
            for (int i = 0; i < 4; ++i)
                to.points[static_cast<std::size_t>(7 + i)].x = static_cast<std::int16_t>(xs[i]);
        } else {
            // On a sloping line the two inner points keep their place, and the outer ones stand u
            // beside them on the same rows.
            to.points[7] = {static_cast<std::int16_t>(to.points[8].x - u), to.points[8].y};
            to.points[10] = {static_cast<std::int16_t>(to.points[9].x + u), to.points[9].y};
        }
    };
    while (positions < 7) {
        bool took = false;
        // Slot 0 is never filled: once the range starts at slot 1, each pass counts one position
        // above without a line, so the loop still reaches seven.
        if (c.firstLine == 1) {
            ++positions;
            took = true;
        } else if (c.firstLine > 1 && c.Slot(c.firstLine).points[8].y > u + interline) {
            guard(c.Slot(c.firstLine), c.Slot(c.firstLine - 1), -interline);
            --c.firstLine;
            ++positions;
            took = true;
        }
        if (positions >= 7)
            break;
        // A guard needs a free slot below and must stay more than u above the page's bottom edge.
        if (c.endLine < 12 && c.Slot(c.endLine - 1).points[8].y + interline < h - u) {
            guard(c.Slot(c.endLine - 1), c.Slot(c.endLine), interline);
            ++c.endLine;
            ++positions;
            took = true;
        }
        if (!took)
            break;
    }
    return positions;
}

// Moves one end of each line outwards, up to nine steps per line. Each step starts from the point
// the previous one stored, and the first refusal ends that line.
void CRecogPage::ExtendLinePolylines(TStaveCandidate& c, int type, int side) const
{
    const int d = m_dpi, u = m_unit, s = m_sixth;
    const int h = d / 64 + d / 128;
    for (int i = c.firstLine; i < c.endLine; ++i) {
        TLineSlot& line = c.Slot(i);
        // The follower needs the end point's neighbour to know the slope of the end segment.
        if (line.Count() < 2)
            continue;
        for (int pass = 0; pass < 9; ++pass) {
            TLineProbe probe;
            probe.firstPoint = line.First();
            probe.lastPoint = line.Last();
            probe.secondX = line.points[static_cast<std::size_t>(line.first + 1)].x;
            probe.step = c.step;
            if (side == 1) {
                // Leaves headroom below the largest 16-bit x in which points are stored; h is 6 at
                // 300 dpi (4 + 2).
                if (line.Last().x >= 32767 - h)
                    break;
                probe.next = line.points[static_cast<std::size_t>(line.end - 2)];
                if (!FollowLineEnd(probe, 2, type))
                    break;
                const TLinePoint n = probe.lastPoint;
                // A short step, or a full polyline, moves the existing end instead of adding a
                // point, so the array cannot overflow.
                if (std::abs(n.x - line.Last().x) >= u && line.end < kLinePolylinePoints)
                    line.points[static_cast<std::size_t>(line.end++)] = n;
                else
                    line.Last() = n;
            } else {
                if (line.First().x <= h)
                    break;
                probe.next = line.points[static_cast<std::size_t>(line.first + 1)];
                if (!FollowLineEnd(probe, 0, type))
                    break;
                const TLinePoint n = probe.firstPoint;
                const TLinePoint p0 = line.First();
                const TLinePoint p1 = line.points[static_cast<std::size_t>(line.first + 1)];
                bool prepend = false;
                // A new point is considered only if the end went more than s left or at least u
                // up, and a slot is free before the first. The checks on p1.x keep both divisions
                // below from dividing by 0.
                if (!((p0.x - n.x <= s && p0.y - n.y < u) || line.first == 0) && p1.x != p0.x && p1.x != n.x) {
                    const double a = double(p1.y - p0.y) / (p1.x - p0.x);
                    const double b = double(p0.y - n.y) / (p1.x - n.x);
                    // With p1 (200, 104), p0 (100, 102) and n (80, 101), a is 0.02 and b about
                    // 0.008, so 0.02 > 0.012 adds the point. A level end segment has a = 0 and
                    // never passes; its first point is moved.
                    prepend = std::abs(a) > std::abs(a - b);
                }
                if (prepend)
                    line.points[static_cast<std::size_t>(--line.first)] = n;
                else
                    line.First() = n;
            }
        }
    }
}

// Sends one copy of the end upwards and one downwards through the rows, then checks their slopes
// against the line and takes at most one. Only the chosen end of the probe is written, and only
// when true is returned.
bool CRecogPage::FollowLineEnd(TLineProbe& probe, int endIndex, int type) const
{
    const int d = m_dpi, u = m_unit, s = m_sixth, height = m_geometry.height;
    const bool atFirst = endIndex == 0;
    const int sign = atFirst ? -1 : 1;
    const TLinePoint end = atFirst ? probe.firstPoint : probe.lastPoint;
    const int m = d / 32 - d / 128;
    const int beyond = d / 64;
    // Whether a run [start, stop) reaches beyond the copy's end x.
    const auto reaches = [&](int start, int stop, int x) { return atFirst ? start < x - beyond : stop > x + beyond; };
    struct TCopy {
        int x, y;
        bool moved;
    };
    const auto follow = [&](int direction) {
        TCopy copy{end.x, end.y, false};
        for (int i = 0; i < m; ++i) {
            const int row = end.y + direction * i;
            if (row < 0 || row >= height)
                break;
            // Each move carries the copy more than `beyond` pixels outwards, so the repetition
            // ends when the row offers no further run.
            for (bool moved = true; moved;) {
                moved = false;
                int length = 0, stop = 0;
                // Looks two pixels inside the end first, to catch a run that simply continues the
                // line.
                RunLengthAt(row, copy.x - 2 * sign, length, stop);
                bool found = length > beyond && reaches(stop - length, stop, copy.x);
                // Probing past the end bridges breaks in the line; the wider the break, the longer
                // the run beyond it must be (over s / 2 here, over s at distance s).
                for (const int offset : {s / 8, s / 2}) {
                    if (found)
                        break;
                    RunExtentAt(row, copy.x + sign * offset, length, stop);
                    found = length > s / 2 && reaches(stop - length, stop, copy.x);
                }
                if (!found) {
                    RunExtentAt(row, copy.x + sign * s, length, stop);
                    found = length > s && reaches(stop - length, stop, copy.x);
                }
                if (found) {
                    copy.x = atFirst ? stop - length : stop;
                    copy.y = row;
                    copy.moved = moved = true;
                }
            }
        }
        return copy;
    };
    const TCopy up = follow(-1);
    const TCopy down = follow(1);
    if (!up.moved && !down.moved)
        return false;
    int v = 0;
    // Both forms go from left to right, so slopes at either end have the same sign convention and
    // can be compared.
    const bool segment = atFirst ? SegmentSlope(end.x, end.y, probe.next.x, probe.next.y, v)
                                 : SegmentSlope(probe.next.x, probe.next.y, end.x, end.y, v);
    if (!segment)
        return false;
    int whole = 0;
    const bool lineSlope =
        SegmentSlope(probe.firstPoint.x, probe.firstPoint.y, probe.lastPoint.x, probe.lastPoint.y, whole);
    const int far = type == 1 ? 2 * s : type == 2 ? s : 0;
    const auto acceptable = [&](const TCopy& copy) {
        if (type != 1 && type != 2)
            return false;
        // A copy that moved u or less keeps this value and passes only if the end segment is
        // itself about that steep.
        int slope = 4095;
        if (std::abs(copy.x - end.x) > u) {
            if (atFirst)
                SegmentSlope(copy.x, copy.y, end.x, end.y, slope);
            else
                SegmentSlope(end.x, end.y, copy.x, copy.y, slope);
            // A turned line traced as it is steps a row at a time, and a thin one is then no wider than the step:
            // a copy that keeps within a row (rounded) of the line's course, along its end segment or along the
            // whole line (the end segment of a stepping line may be one step), has followed the line, however
            // short its way.
            const auto onCourse = [&](int courseSlope) {
                // Rows are scaled by 1024 to match the slope, so the limit is one and a half rows.
                // With slope 20, a copy 200 columns out and 5 rows down is off by 5120 - 4000 =
                // 1120 and passes; 6 rows give 2144 and fail.
                const std::int64_t off =
                    std::int64_t{copy.y - end.y} * 1024 - std::int64_t{courseSlope} * (copy.x - end.x);
                return std::abs(off) < 1536;
            };
            if (onCourse(v) || (lineSlope && onCourse(whole)))
                return true;
        }
        const int difference = std::abs(slope - v);
        return difference < 15 || (difference < 63 && std::abs(copy.x - end.x) > far);
    };
    const auto reach = [&](const TCopy& copy) { return atFirst ? end.x - copy.x : copy.x - end.x; };
    const bool upOk = up.moved && acceptable(up);
    const bool downOk = down.moved && acceptable(down);
    const TCopy* taken = nullptr;
    // When just one copy is acceptable it must also outreach the rejected one; otherwise the end
    // stays put. If both are acceptable, a tie goes to the downward copy.
    if (upOk && downOk)
        taken = reach(up) > reach(down) ? &up : &down;
    else if (upOk && reach(up) > reach(down))
        taken = &up;
    else if (downOk && reach(down) > reach(up))
        taken = &down;
    if (!taken)
        return false;
    TLinePoint& target = atFirst ? probe.firstPoint : probe.lastPoint;
    target = {static_cast<std::int16_t>(taken->x), static_cast<std::int16_t>(taken->y)};
    return true;
}
