// The page mask. Choices where the rules are silent:
// - Pixels of a staff-line box are columns [left, right) and rows [top, bottom] (both rows included), as
//   painting and protection read them; the pieces of one segment share their end columns, so they join.
// - The protected erase finds the boxes that hold a row among the boxes sorted by their top.
#include "recognition/PageMask.h"

#include <algorithm>

#include "recognition/RecogPageJob.h"
#include "recognition/RunImage.h"
#include "recognition/StaveTable.h"

namespace {

constexpr int kChunkStart = 65535;  // the chunk width before any box is measured

}  // namespace

// With a null picture m_bits becomes null, and erasing, painting and RebuildRuns then refuse to
// work. The row address uses the stride the picture reports, while m_geometry rounds its own up to
// whole 32-bit words: a width of 33 gives 64 >> 3 = 8 bytes.
void CPageMask::Attach(ImgBitmap* picture)
{
    m_bits = picture ? ImgGetBits(picture) : nullptr;
    const int width = picture ? ImgGetWidth(picture) : 0;
    m_height = picture ? ImgGetHeight(picture) : 0;
    m_bytesPerRow = picture ? ImgGetStride(picture) : 0;
    m_geometry.width = static_cast<std::uint16_t>(width);
    m_geometry.height = static_cast<std::uint16_t>(m_height);
    m_geometry.bytesPerRow = static_cast<std::uint16_t>(((width + 31) >> 3) & 0xFFFC);
    m_geometry.imageSize = std::uint32_t{m_geometry.height} * m_geometry.bytesPerRow;
    m_geometry.polarity = 1;
}

// Resets the protection flag, so SetEnabled has to be called after Build, not before it.
void CPageMask::Build(TRecogPageJob& job, const TStaveTable& table, int level)
{
    Free();
    m_built = 1;
    m_protectionOff = 0;
    m_job = &job;
    Attach(job.image);
    int chunk = kChunkStart;
    const int pieces = 1 << std::clamp(level, 0, 8);
    const int staves = std::clamp(table.count, 0, kRecogMaxStaves);
    for (int s = 0; s < staves; ++s) {
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
        const int points = std::clamp(stave.pointCount, 0, kStaveMaxPoints);
        // Integer division: a column ink below 10 gives a reach of 0, and the box of a level piece
        // is then still one row high, as its bottom row is included.
        const int reach = stave.columnInk / 10;
        for (int line = 0; line < 5; ++line)
            for (int k = 0; k + 1 < points; ++k) {
                const TStavePoint& a = stave.points[static_cast<std::size_t>(k)];
                const TStavePoint& b = stave.points[static_cast<std::size_t>(k + 1)];
                // Pieces by repeated halving of the end points: piece i of n lies between the i-th and the
                // (i + 1)-th of the midpoints, found by bisection.
                const auto point = [&](int i, int& x, int& y) {
                    int x0 = a.x, y0 = a.y[static_cast<std::size_t>(line)], x1 = b.x,
                        y1 = b.y[static_cast<std::size_t>(line)];
                    int lo = 0, hi = pieces;
                    // With 4 pieces between x = 0 and x = 100, point 1 first halves to [0, 50],
                    // then takes the midpoint 25 as its lower end and stops there. Points 0 and 4
                    // take no step and give the control points themselves.
                    while (i != lo && i != hi) {
                        const int mid = (lo + hi) / 2, mx = (x0 + x1) >> 1, my = (y0 + y1) >> 1;
                        if (i < mid) {
                            x1 = mx, y1 = my, hi = mid;
                        } else {
                            x0 = mx, y0 = my, lo = mid;
                        }
                    }
                    x = i == lo ? x0 : x1;
                    y = i == lo ? y0 : y1;
                };
                for (int i = 0; i < pieces; ++i) {
                    int xa = 0, ya = 0, xb = 0, yb = 0;
                    point(i, xa, ya);
                    point(i + 1, xb, yb);
                    m_boxes.push_back({xa, std::min(ya, yb) - reach, xb, std::max(ya, yb) + reach});
                    chunk = std::min(chunk, xb - xa);
                }
            }
    }
    // A chunk must not be wider than the narrowest box, as EraseRowSpan only trims the ends of a
    // chunk: a box lying wholly inside one would be erased. With a narrowest box of 12 columns the
    // chunks are 10 wide.
    m_chunkWidth = std::max(chunk - 2, 1);
    std::stable_sort(m_boxes.begin(), m_boxes.end(), [](const TLocRect& p, const TLocRect& q) { return p.top < q.top; });
    for (const TLocRect& box : m_boxes)
        m_maxBoxHeight = std::max(m_maxBoxHeight, box.bottom - box.top);
}

ImgBitmapPtr CPageMask::CopyPageDib() const
{
    if (!m_job || !m_job->image)
        return nullptr;
    ImgBitmapPtr copy(ImgNewEmpty());
    if (!copy || ImgCopy(copy.get(), m_job->image) != IMG_OK)
        return nullptr;
    return copy;
}

// Frees neither picture. The boxes and the chunk width stay as Build made them, so they fit the
// new picture only if it shows the page at the same size and place. Without a job `picture` is not
// taken and null is returned.
ImgBitmap* CPageMask::SwapPageDib(ImgBitmap* picture)
{
    if (!m_job)
        return nullptr;
    ImgBitmap* previous = m_job->image;
    m_job->image = picture;
    Attach(picture);
    return previous;
}

// Does no bounds check: callers clip the row and the columns first. Pixel 0 of a byte is its top
// bit. For [5, 18) pixels 5 to 7 are set singly, 8 to 15 as one byte, then 16 and 17 singly.
void CPageMask::FillSpan(int r, int a, int b, bool paper)
{
    std::uint8_t* row = Row(r);
    const auto put = [&](int x, std::uint8_t mask) {
        std::uint8_t& byte = row[x >> 3];
        byte = static_cast<std::uint8_t>(paper ? (byte | mask) : (byte & ~mask));
    };
    int x = a;
    for (; x < b && (x & 7) != 0; ++x)
        put(x, static_cast<std::uint8_t>(0x80 >> (x & 7)));
    for (; x + 8 <= b; x += 8)
        row[x >> 3] = paper ? 0xFF : 0x00;
    for (; x < b; ++x)
        put(x, static_cast<std::uint8_t>(0x80 >> (x & 7)));
}

void CPageMask::EraseRowSpan(int r, int a, int b)
{
    if (!m_bits || r < 0 || r >= m_height || b < 0)
        return;
    a = std::max(a, 0);
    b = std::min(b, int{m_geometry.width});
    if (a >= b)
        return;
    if (m_protectionOff != 0) {
        // Nothing to trim: the chunks would only join up again.
        FillSpan(r, a, b, true);
        return;
    }
    // The boxes that hold row r: among those whose top lies in [r - tallest box, r].
    const auto first = std::lower_bound(m_boxes.begin(), m_boxes.end(), r - m_maxBoxHeight,
                                        [](const TLocRect& box, int top) { return box.top < top; });
    // With chunks of 10 and a box [15, 27) on this row, erasing [0, 40) clears [0, 10), [10, 15),
    // [27, 30) and [30, 40).
    for (int c = a; c < b; c += m_chunkWidth) {
        int start = c, end = std::min(c + m_chunkWidth, b);
        for (auto box = first; box != m_boxes.end() && box->top <= r; ++box) {
            // The search start allows for the tallest box, so shorter ones that end above row r
            // turn up here too.
            if (box->bottom < r)
                continue;
            if (start >= box->left && start < box->right)
                start = box->right;
            if (end > box->left && end <= box->right)
                end = box->left;
        }
        if (start < end)
            FillSpan(r, start, end, true);
    }
}

void CPageMask::EraseRect(const TLocRect& rect)
{
    if (rect.Width() <= 0)
        return;
    for (int row = rect.top; row < rect.bottom; ++row)
        EraseRowSpan(row, rect.left, rect.right);
}

// For each row, e and f are the offsets from xL where it crosses the slanted top and bottom edges.
// With xL = 0, tL = 0, bL = 10, xR = 100, tR = 20, bR = 30, row 5 crosses only the top edge and
// gives [0, 25), row 15 crosses both and gives [25, 75), and row 25 crosses only the bottom edge
// and gives [75, 100).
void CPageMask::EraseBand(int xL, int tL, int bL, int xR, int tR, int bR)
{
    const long w = xR - xL;
    const int top = std::min(tL, tR), bottom = std::max(bL, bR);
    for (int i = top; i < bottom; ++i) {
        const long c = i - top;
        bool hasE = false, hasF = false;
        long e = 0, f = 0;
        if (i >= std::min(tL, tR) && i <= std::max(tL, tR) && tL != tR) {
            hasE = true;
            e = tR < tL ? w - c * w / (tL - tR) : c * w / (tR - tL);
        }
        if (i >= std::min(bL, bR) && i <= std::max(bL, bR) && bL != bR) {
            hasF = true;
            const long v = (i - std::min(bL, bR)) * w;
            f = bR < bL ? w - v / (bL - bR) : v / (bR - bL);
        }
        if (hasE && hasF && f < e)
            std::swap(e, f);
        // Below bL on a bottom edge that falls to the right, the band lies right of the crossing,
        // so the crossing becomes the start and the end goes to xR.
        if (i >= bL && i <= bR && hasF && !hasE) {
            e = f;
            hasE = true;
            hasF = false;
        }
        if (i < tL || i > tR) {
            if (!hasE)
                e = 0;
        } else if (!hasE) {
            e = 0;
        } else if (!hasF) {
            f = e;
            hasF = true;
            e = 0;
        }
        const long start = xL + e > xR ? xL : xL + e;
        const long end = hasF ? std::min<long>(xL + f, xR) : xR;
        EraseRowSpan(i, static_cast<int>(start), static_cast<int>(end));
    }
}

// Boxes can reach past the picture, and FillSpan does not check, so rows and columns are clipped
// here. The protection flag plays no part.
void CPageMask::PaintStaffLineBoxes()
{
    if (!m_bits)
        return;
    for (const TLocRect& box : m_boxes) {
        const int a = std::max(box.left, 0), b = std::min(box.right, int{m_geometry.width});
        if (a >= b)
            continue;
        for (int row = std::max(box.top, 0); row <= box.bottom && row < m_height; ++row)
            FillSpan(row, a, b, false);
    }
}

// Erasing and painting change only the picture's bits; the run tables keep the old state until
// this is called.
bool CPageMask::RebuildRuns()
{
    return m_bits && m_runImage && m_runImage->Build(m_geometry, m_bits);
}

void CPageMask::Free()
{
    m_boxes.clear();
    m_boxes.shrink_to_fit();
    // Build only ever raises this value, so a height left from an earlier page would widen the box
    // search.
    m_maxBoxHeight = 0;
    m_built = 0;
}
