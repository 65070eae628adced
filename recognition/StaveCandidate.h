#pragma once

// The work records of staff-line detection: one stave being assembled from long runs (its line polylines and the
// clusters of their ends), and one line end being followed outwards. They live only while the staves of a page
// are found.

#include <array>
#include <cstdint>

// A point of a line polyline.
struct TLinePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

inline constexpr int kLinePolylinePoints = 18;
// The slot that a long run's four points start at: room to prepend points on the left and append on the right.
inline constexpr int kLineBaseFirst = 7;
inline constexpr int kLineBaseEnd = 11;

// One staff line as a polyline: its points occupy positions [first, end) of `points`.
struct TLineSlot {
    std::int16_t first = 0;
    std::int16_t end = 0;
    std::int16_t sourceRecord = 0;  // long-run record the line came from (-1 for a probed line)
    std::int16_t slope = 0;         // slope of that record, 1/1024
    std::array<TLinePoint, kLinePolylinePoints> points{};

    const TLinePoint& First() const { return points[static_cast<std::size_t>(first)]; }
    const TLinePoint& Last() const { return points[static_cast<std::size_t>(end - 1)]; }
    TLinePoint& First() { return points[static_cast<std::size_t>(first)]; }
    TLinePoint& Last() { return points[static_cast<std::size_t>(end - 1)]; }
    int Count() const { return end - first; }
};

// A cluster of line ends: its x, the lines in it and a line slot of it.
struct TEndCluster {
    std::int16_t x = 0;
    std::int16_t count = 0;
    std::int16_t slot = 0;
};

inline constexpr int kCandidateSlots = 15;  // slot 0 is the header's; lines use slots 1 to 14

// One stave being assembled: lines in slots [firstLine, endLine), top to bottom.
struct TStaveCandidate {
    std::int16_t firstLine = 0;
    std::int16_t endLine = 0;
    std::int16_t lineDistance = 0;
    TEndCluster left1;   // leftmost cluster of left ends
    TEndCluster left2;   // second leftmost
    TEndCluster right1;  // rightmost cluster of right ends
    TEndCluster right2;  // second rightmost
    std::int16_t step = 0;  // vertical step for the line-end follower; always 0
    std::array<TLineSlot, kCandidateSlots> lineSlots{};

    TLineSlot& Slot(int i) { return lineSlots[static_cast<std::size_t>(i)]; }
    const TLineSlot& Slot(int i) const { return lineSlots[static_cast<std::size_t>(i)]; }
    int Lines() const { return endLine - firstLine; }
};

// The slope of a segment in 1/1024 ((y2 - y1) * 65536 / (x2 - x1), shifted right by 6); false, with `slope`
// unchanged, for a segment of zero width.
inline bool SegmentSlope(int x1, int y1, int x2, int y2, int& slope)
{
    if (x2 == x1)
        return false;
    slope = static_cast<int>(static_cast<std::int64_t>(y2 - y1) * 65536 / (x2 - x1)) >> 6;
    return true;
}

// One line end being followed: the line's first and last point, its second point's x, and the point next to the
// end being followed.
struct TLineProbe {
    TLinePoint firstPoint;
    TLinePoint lastPoint;
    std::int16_t secondX = 0;
    TLinePoint next;
    std::int16_t step = 0;
};
