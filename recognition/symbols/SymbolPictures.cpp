/*
 * Turns an owned one-bit picture into a grid of fixed size and measures straight runs of equal
 * pixels in the window or the grid. Attaching an image sets the window from its size and then
 * resamples at once, so later reads in normalised mode no longer touch the source. The mode flag
 * decides which of the two the sizes, pixel reads and walks refer to, and one walking template
 * serves both. The source is borrowed by the picture classes, while the image and the vector own
 * their storage.
 */
#include "recognition/symbols/SymbolPictures.h"

#include <algorithm>
#include <cstring>

#include "image/ImgOps.h"

namespace {

// The run of pixels equal to the one at `point` along (dx, dy), read through `read` (-1 outside): its first pixel,
// the point one step past its last, its length; the run's value.
template <class Read>
int WalkWith(const Read& read, const int point[2], int dx, int dy, int start[2], int end[2], int& length)
{
    // Set before the first read, so a point outside leaves defined results behind.
    start[0] = end[0] = point[0];
    start[1] = end[1] = point[1];
    length = 0;
    const int v = read(point[0], point[1]);
    if (v == -1)
        return -1;
    // Stepped in locals: the compiler cannot tell that the out arrays are not read by `read`.
    int x = point[0], y = point[1], n = 0;
    // The loop needs no bounds test: v is not -1 here, so the -1 that `read` gives outside ends
    // it.
    while (read(x, y) == v) {
        x += dx;
        y += dy;
        ++n;
    }
    end[0] = x;
    end[1] = y;
    x = point[0], y = point[1];
    while (read(x, y) == v) {
        x -= dx;
        y -= dy;
        ++n;
    }
    start[0] = x + dx;
    start[1] = y + dy;
    // Both loops count the starting pixel, hence the one taken off. From x = 4 in a run over 3 to
    // 6, forward counts 3 and backward 2, giving length 4, start 3 and end 7.
    length = n - 1;
    return v;
}

}  // namespace

int RoundFeature(double value)
{
    double t = 100.0 * value;
    long k = static_cast<long>(t);
    // Adding 10 carries one into the next digit, and the truncation below drops the rest. For
    // 1.56: 156 becomes 166, then 16.6, whose 6 carries again to 26.6, and the result is 2.
    if (k % 10 > 5)
        t += 10.0;
    t = t * 0.1;
    k = static_cast<long>(t);
    if (k % 10 > 5)
        t += 10.0;
    return static_cast<int>(t * 0.1);
}

CImage::CImage(const ImgBitmap* source)
{
    int width = 0, height = 0;
    // Pixels are decoded as single bits, so other depths are refused. Each early return keeps the
    // size at 0 x 0, which makes an attached window end at -1 and keeps reads away from the null
    // row pointer.
    if (!source || ImgGetBitDepth(source) != 1)
        return;
    ImgGetSize(source, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    m_bitmap.reset(ImgCopyRect(source, 0, 0, width, height));
    if (!m_bitmap)
        return;
    m_width = ImgGetWidth(m_bitmap.get());
    m_height = ImgGetHeight(m_bitmap.get());
    // Points into the copy, so it stays valid only as long as m_bitmap does.
    m_rows = ImgGetRow(m_bitmap.get(), 0);
    m_rowStep = ImgGetRowStep(m_bitmap.get());
}

int CPictureInterface::GetPixel(int x, int y) const
{
    if (!m_source)
        return -1;
    const int sx = m_x1 + x, sy = m_y1 + y;
    if (sx < 0 || sx > m_x2 || sy < 0 || sy > m_y2)
        return -1;
    return m_source->GetPixel(sx, sy);
}

int CPictureInterface::Width() const
{
    return std::max(1, m_x2 - m_x1);
}

int CPictureInterface::Height() const
{
    return std::max(1, m_y2 - m_y1);
}

int CPictureInterface::Walk(const int point[2], int dx, int dy, int start[2], int end[2], int& length) const
{
    // GetPixel is virtual, so the walk follows the derived class's reading and its mode.
    return WalkWith([this](int x, int y) { return GetPixel(x, y); }, point, dx, dy, start, end, length);
}

int CPictureInterface::WalkRow(const int point[2], int start[2], int end[2], int& length) const
{
    return Walk(point, 1, 0, start, end, length);
}

int CPictureInterface::WalkColumn(const int point[2], int start[2], int end[2], int& length) const
{
    return Walk(point, 0, 1, start, end, length);
}

int CPictureInterface::WalkDiagonal(const int point[2], int start[2], int end[2], int& length) const
{
    return Walk(point, 1, 1, start, end, length);
}

int CPictureInterface::WalkAntiDiagonal(const int point[2], int start[2], int end[2], int& length) const
{
    return Walk(point, 1, -1, start, end, length);
}

CNormalizedPictureInterface::CNormalizedPictureInterface()
{
    // The whole array becomes -1 first and then only the inner cells 0; the border left over is
    // what stops walks on the grid.
    std::fill(std::begin(m_grid), std::end(m_grid), -1);
    for (int x = 0; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            m_grid[Cell(x, y)] = 0;
}

int CNormalizedPictureInterface::Width() const
{
    return m_normalized ? kGrid : CPictureInterface::Width();
}

int CNormalizedPictureInterface::Height() const
{
    return m_normalized ? kGrid : CPictureInterface::Height();
}

bool CNormalizedPictureInterface::Normalize()
{
    // Samples the current window again without changing the mode.
    Resample();
    return true;
}

void CNormalizedPictureInterface::Attach(const CImage* image)
{
    m_source = image;
    m_sourceWidth = image ? image->GetWidth() : 0;
    m_sourceHeight = image ? image->GetHeight() : 0;
    m_x1 = 0;
    m_y1 = 0;
    // Inclusive edges: a null or empty image gives -1 here, so no coordinate lies inside the
    // window.
    m_x2 = m_sourceWidth - 1;
    m_y2 = m_sourceHeight - 1;
    Resample();
}

int CNormalizedPictureInterface::Walk(const int point[2], int dx, int dy, int start[2], int end[2], int& length) const
{
    if (!m_normalized)
        return CPictureInterface::Walk(point, dx, dy, start, end, length);
    // The frame is one cell wide, so a start further out would index beyond the array.
    if (point[0] < 0 || point[0] >= kGrid || point[1] < 0 || point[1] >= kGrid)
        return CPictureInterface::Walk(point, dx, dy, start, end, length);  // -1, through GetPixel
    const auto cell = [this](int x, int y) { return m_grid[Cell(x, y)]; };
    return WalkWith(cell, point, dx, dy, start, end, length);
}

void CNormalizedPictureInterface::Resample()
{
    const bool normalized = m_normalized;
    m_normalized = false;
    // The factor is 1/64. A window 101 pixels wide has difference 100 and step 1.5625, so cells 0,
    // 1, 2 and 63 read columns 0, 2, 3 and 98.
    const double tx = std::max(1, m_x2 - m_x1) * 0.015625;
    const double ty = std::max(1, m_y2 - m_y1) * 0.015625;
    // The sampled columns and rows, worked out once for the whole grid.
    int columns[kGrid], rows[kGrid];
    for (int i = 0; i < kGrid; ++i) {
        columns[i] = m_x1 + RoundFeature(i * tx);
        rows[i] = m_y1 + RoundFeature(i * ty);
    }
    // An image of no pixels has an empty window (x2 < 0): every sample falls outside.
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c) {
            const int sx = columns[c], sy = rows[r];
            const bool inside = m_source && sx >= 0 && sx <= m_x2 && sy >= 0 && sy <= m_y2;
            m_grid[Cell(c, r)] = inside ? m_source->GetPixel(sx, sy) : 1;
        }
    m_normalized = normalized;
}

void CVector::Assign(int count, const double* values)
{
    if (count <= 0) {
        m_count = 0;
        m_values.reset();
        return;
    }
    // The new array is filled before the old one is released, so `values` may point into this
    // vector's own elements, and a failed allocation leaves the vector unchanged.
    auto made = std::make_unique<double[]>(static_cast<std::size_t>(count));
    if (values)
        std::memcpy(made.get(), values, sizeof(double) * static_cast<std::size_t>(count));
    else
        std::fill_n(made.get(), count, 0.0);
    m_values = std::move(made);
    m_count = count;
}
