/*
 * Measures a picture and lays the results out as one vector of numbers. CSymbolFeatures::Compute
 * fills the member records and FillVector reads them back in a fixed order, so Compute has to run
 * first. Edge profiles, the direction grid and the run counters rest on the picture's walk calls,
 * which report the run at a point: 1 for ink, -1 once the point is off the picture, and an end one
 * step past the run. Band means and zoning read single pixels instead.
 */
#include "recognition/symbols/SymbolFeatures.h"

#include <algorithm>

namespace {

// Run directions of the feature grid: vertical, horizontal, down-right, up-right.
constexpr int kSteps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};

// The direction index also orders kSteps and m_runs, so all three must keep the same order.
int WalkIn(const CPictureInterface& picture, int direction, const int point[2], int start[2], int end[2], int& length)
{
    switch (direction) {
    case 0:
        return picture.WalkColumn(point, start, end, length);
    case 1:
        return picture.WalkRow(point, start, end, length);
    case 2:
        return picture.WalkDiagonal(point, start, end, length);
    default:
        return picture.WalkAntiDiagonal(point, start, end, length);
    }
}

}  // namespace

void CSymbolProfile::BandMeans(const CPictureInterface& picture, int a, bool columns)
{
    m_width = picture.Width();
    m_height = picture.Height();
    const int lines = columns ? m_width : m_height, across = columns ? m_height : m_width;
    const int bands = a > 0 ? lines / a : 0;
    m_values.assign(static_cast<std::size_t>(bands), 0);
    for (int b = 0; b < bands; ++b) {
        int ink = 0;
        for (int line = a * b; line < a * b + a; ++line)
            for (int i = 0; i < across; ++i)
                ink += (columns ? picture.GetPixel(line, i) : picture.GetPixel(i, line)) == 1 ? 1 : 0;
        // Integer division drops the remainder: 10 ink pixels in a band of 4 lines give 2. A solid
        // band of 4 lines, each 64 long, gives 256 / 4 = 64.
        m_values[static_cast<std::size_t>(b)] = ink / a;
    }
}

void CSymbolProfile::ColumnBandMeans(const CPictureInterface& picture, int a)
{
    BandMeans(picture, a, true);
}

void CSymbolProfile::RowBandMeans(const CPictureInterface& picture, int a)
{
    BandMeans(picture, a, false);
}

void CSymbolProfile::EdgeProfile(const CPictureInterface& picture, int a, int side)
{
    m_width = picture.Width();
    m_height = picture.Height();
    const bool columns = side < 2;
    const int lines = columns ? m_width : m_height;
    const int bands = a > 0 ? lines / a : 0;
    m_values.assign(static_cast<std::size_t>(bands), 0);
    for (int b = 0; b < bands; ++b) {
        int least = columns ? m_height : m_width;
        for (int line = a * b; line < a * b + a; ++line) {
            int point[2];
            switch (side) {
            case 0: point[0] = line, point[1] = 0; break;
            case 1: point[0] = line, point[1] = m_height - 1; break;
            case 2: point[0] = 0, point[1] = line; break;
            default: point[0] = m_width - 1, point[1] = line; break;
            }
            int start[2], end[2], length = 0;
            // Only the run touching the edge matters: the length of a paper run is the distance to
            // the first ink, or the whole side when the line is blank. Lines with paper runs of
            // 20, 12 and 30 make the band 12.
            const int v = columns ? picture.WalkColumn(point, start, end, length)
                                  : picture.WalkRow(point, start, end, length);
            if (v == 1) {
                least = 0;
                break;
            }
            least = std::min(least, length);
        }
        m_values[static_cast<std::size_t>(b)] = least;
    }
}

void CSymbolProfile::TopProfile(const CPictureInterface& picture, int a)
{
    EdgeProfile(picture, a, 0);
}

void CSymbolProfile::BottomProfile(const CPictureInterface& picture, int a)
{
    EdgeProfile(picture, a, 1);
}

void CSymbolProfile::LeftProfile(const CPictureInterface& picture, int a)
{
    EdgeProfile(picture, a, 2);
}

void CSymbolProfile::RightProfile(const CPictureInterface& picture, int a)
{
    EdgeProfile(picture, a, 3);
}

void CFeatureGrid::Clear()
{
    m_width = m_height = 0;
    m_codes.clear();
    for (std::vector<int>& map : m_runs)
        map.clear();
    std::fill(std::begin(m_maxima), std::end(m_maxima), 0);
    m_picture = nullptr;
}

// Writes the length of each ink run into every cell of that run, then jumps to the run's end.
// Diagonals differ in length, so the walk's -1 ends the loop rather than a count.
void CFeatureGrid::MarkLine(int direction, int x, int y)
{
    std::vector<int>& map = m_runs[direction];
    int point[2] = {x, y};
    for (;;) {
        int start[2], end[2], length = 0;
        const int v = WalkIn(*m_picture, direction, point, start, end, length);
        if (v == -1)
            return;
        if (v == 1) {
            int p[2] = {start[0], start[1]};
            for (int i = 0; i < length; ++i, p[0] += kSteps[direction][0], p[1] += kSteps[direction][1])
                map[Index(p[0], p[1])] = length;
        }
        point[0] = end[0];
        point[1] = end[1];
    }
}

void CFeatureGrid::Attach(const CPictureInterface* picture)
{
    m_picture = picture;
    m_width = picture ? picture->Width() : 0;
    m_height = picture ? picture->Height() : 0;
    const std::size_t cells = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_codes.assign(cells, 0);
    for (std::vector<int>& map : m_runs)
        map.assign(cells, 0);
    std::fill(std::begin(m_maxima), std::end(m_maxima), 0);
    if (!picture)
        return;
    for (int x = 0; x < m_width; ++x)
        MarkLine(0, x, 0);
    for (int y = 0; y < m_height; ++y)
        MarkLine(1, 0, y);
    // Down-right diagonals start on the left or the top edge. Beginning at row 1 keeps the
    // corner's diagonal from being walked twice, as beginning at column 1 does for the up-right
    // ones below.
    for (int y = 1; y < m_height; ++y)
        MarkLine(2, 0, y);
    for (int x = 0; x < m_width; ++x)
        MarkLine(2, x, 0);
    for (int y = 0; y < m_height; ++y)
        MarkLine(3, 0, y);
    for (int x = 1; x < m_width; ++x)
        MarkLine(3, x, m_height - 1);
    // Every ink pixel lies on a vertical run of at least itself; background pixels hold 0 in every map.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = Index(x, y);
            if (m_runs[0][i] == 0)
                continue;
            // The strict comparison keeps the earlier direction on ties: runs of 3, 5, 5 and 2
            // choose index 1, stored as code 2.
            int best = 0;
            for (int d = 0; d < 4; ++d) {
                const int run = m_runs[d][i];
                if (run > m_runs[best][i])
                    best = d;
                m_maxima[d] = std::max(m_maxima[d], run);
            }
            m_codes[i] = best + 1;
        }
}

void CFeatureGrid::GetMaxima(double maxima[4]) const
{
    for (int d = 0; d < 4; ++d)
        maxima[d] = m_maxima[d];
}

// A run's length is stored at each of its pixels, so a lone horizontal run of 10 inside a 16 x 16
// zone adds 10 * 10 and gives 100 / 256, about 0.39, for direction 1. A run that crosses the
// zone's border still counts with its full length at each pixel inside.
void CFeatureGrid::ZoneMeans(int cx, int ry, int b, double means[4]) const
{
    const int zw = b > 0 ? m_width / b : 0, zh = b > 0 ? m_height / b : 0;
    double sums[4] = {};
    for (int y = ry * zh; y < (ry + 1) * zh; ++y)
        for (int x = cx * zw; x < (cx + 1) * zw; ++x)
            for (int d = 0; d < 4; ++d)
                sums[d] += m_runs[d][Index(x, y)];
    const double pixels = static_cast<double>(zw) * zh;
    for (int d = 0; d < 4; ++d)
        means[d] = pixels > 0 ? sums[d] / pixels : 0.0;
}

// The shares are taken over the ink pixels, not the area, so they add up to 1 when there is ink.
// With 30 pixels of code 1 and 10 of code 2 they are 0.75, 0.25, 0 and 0.
void CFeatureGrid::Histogram(int x0, int x1, int y0, int y1, double shares[4]) const
{
    int counts[4] = {};
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int code = m_codes[Index(x, y)];
            if (code > 0) {
                ++counts[code - 1];
                ++ink;
            }
        }
    for (int d = 0; d < 4; ++d)
        shares[d] = ink > 0 ? static_cast<double>(counts[d]) / ink : 0.0;
}

void CFeatureGrid::RowBandHistogram(int band, int b, double shares[4]) const
{
    const int rows = b > 0 ? m_height / b : 0;
    Histogram(0, m_width, band * rows, (band + 1) * rows, shares);
}

void CFeatureGrid::ColumnBandHistogram(int band, int b, double shares[4]) const
{
    const int columns = b > 0 ? m_width / b : 0;
    Histogram(band * columns, (band + 1) * columns, 0, m_height, shares);
}

void CRunCounter::Clear()
{
    m_width = m_height = 0;
    m_counts.clear();
    m_rowRuns = m_columnRuns = 0;
}

void CRunCounter::CountRowRuns(const CPictureInterface& picture)
{
    m_width = picture.Width();
    m_height = picture.Height();
    m_counts.assign(static_cast<std::size_t>(m_height), 0);
    m_rowRuns = 0;
    for (int y = 0; y < m_height; ++y) {
        int point[2] = {0, y};
        int start[2], end[2], length = 0;
        // Each step moves to the end of the run just read, ink or paper, until the walk reports
        // -1. A row of paper, ink, paper, ink adds 2.
        for (int v; (v = picture.WalkRow(point, start, end, length)) != -1; point[0] = end[0])
            if (v == 1) {
                ++m_counts[static_cast<std::size_t>(y)];
                ++m_rowRuns;
            }
    }
}

void CRunCounter::CountColumnRuns(const CPictureInterface& picture)
{
    m_width = picture.Width();
    m_height = picture.Height();
    m_counts.assign(static_cast<std::size_t>(m_width), 0);
    m_columnRuns = 0;
    for (int x = 0; x < m_width; ++x) {
        int point[2] = {x, 0};
        int start[2], end[2], length = 0;
        for (int v; (v = picture.WalkColumn(point, start, end, length)) != -1; point[1] = end[1])
            if (v == 1) {
                ++m_counts[static_cast<std::size_t>(x)];
                ++m_columnRuns;
            }
    }
}

void CFeatureVector::ComputeZoning(const CPictureInterface& picture, int a)
{
    m_width = picture.Width();
    m_height = picture.Height();
    m_cells.assign(static_cast<std::size_t>(a > 0 ? a * a : 0), 0.0);
    const int zw = a > 0 ? m_width / a : 0, zh = a > 0 ? m_height / a : 0;
    // A picture smaller than a in either direction has no whole zone. Leaving here keeps the cells
    // at 0.0 and avoids a division by zero below.
    if (zw == 0 || zh == 0)
        return;
    // Pixels beyond the last whole zone are not counted.
    for (int y = 0; y < zh * a; ++y)
        for (int x = 0; x < zw * a; ++x)
            if (picture.GetPixel(x, y) == 1)
                m_cells[static_cast<std::size_t>((y / zh) * a + x / zw)] += 1.0;
    // On a 64 x 64 grid split by 4 a zone has 256 pixels. Pixel (20, 40) was counted in cell 2 * 4
    // + 1 = 9, and 64 ink pixels there become 0.25.
    const double scale = 1.0 / (static_cast<double>(zw) * zh);
    for (double& cell : m_cells)
        cell *= scale;
}

void CSymbolFeatures::Compute()
{
    if (!m_picture)
        return;
    const CPictureInterface& picture = *m_picture;
    // m_bandWidth serves twice: as 4 lines per band here, which makes 16 bands on a side of 64,
    // and as the 4 x 4 split of the zoning below. FillVector expects 16 values from each.
    m_columnMeans.ColumnBandMeans(picture, m_bandWidth);
    m_rowMeans.RowBandMeans(picture, m_bandWidth);
    m_top.TopProfile(picture, 8);
    m_bottom.BottomProfile(picture, 8);
    m_left.LeftProfile(picture, 8);
    m_right.RightProfile(picture, 8);
    m_grid.Attach(&picture);
    m_columnRuns.CountColumnRuns(picture);
    m_rowRuns.CountRowRuns(picture);
    m_zoning.ComputeZoning(picture, m_bandWidth);
}

void CSymbolFeatures::FillVector(int n, CVector* out, int* width, int* height)
{
    const int limit = std::min({n, m_featureLimit, out ? out->GetCount() : 0});
    int w = 1, h = 1;
    if (m_picture) {
        // The aspect needs the window's own size, so normalisation is switched off for these two
        // reads and back on afterwards.
        m_picture->SetNormalized(false);
        w = m_picture->Width();
        h = m_picture->Height();
        m_picture->SetNormalized(true);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (limit <= 0)
        return;
    int i = 0;
    // The index keeps counting past the limit, so a smaller n cuts off the tail without moving
    // earlier elements.
    const auto put = [&](double value) {
        if (i < limit)
            out->SetAt(i, value);
        ++i;
    };
    // A window 20 wide and 30 high gives 15; one 20 wide and 250 high gives 125, cut to 99. With
    // no picture both sides are 1 and the value is 10.
    put(std::min(99, 10 * h / w));
    double values[4];
    m_grid.GetMaxima(values);
    for (double v : values)
        put(RoundFeature(v));
    // These zones go column by column, whereas the zoning values further down go row by row. The
    // tables depend on this order.
    for (int cx = 0; cx < 4; ++cx)
        for (int ry = 0; ry < 4; ++ry) {
            m_grid.ZoneMeans(cx, ry, 4, values);
            for (double v : values)
                put(RoundFeature(v));
        }
    for (int band = 0; band < 4; ++band) {
        m_grid.RowBandHistogram(band, 4, values);
        for (double v : values)
            put(RoundFeature(100.0 * v));
    }
    for (int band = 0; band < 4; ++band) {
        m_grid.ColumnBandHistogram(band, 4, values);
        for (double v : values)
            put(RoundFeature(100.0 * v));
    }
    for (int cell = 0; cell < 16; ++cell)
        put(cell < m_zoning.GetCount() ? RoundFeature(100.0 * m_zoning.GetAt(cell)) : 0);
    // Elements 117 and 118: 1 + 4 + 64 + 16 + 16 + 16 values come before them, and 4 * 8 + 2 * 16
    // = 64 follow, 183 in all.
    put(m_rowRuns.GetRowRuns());
    put(m_columnRuns.GetColumnRuns());
    for (const CSymbolProfile* profile : {&m_top, &m_bottom, &m_left, &m_right, &m_columnMeans, &m_rowMeans}) {
        const int bands = profile == &m_columnMeans || profile == &m_rowMeans ? 16 : 8;
        // A missing band is written as 0 so that later elements keep their places.
        for (int b = 0; b < bands; ++b)
            put(b < profile->GetCount() ? profile->GetAt(b) : 0);
    }
}
