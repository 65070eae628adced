#pragma once

// The feature extractor of the symbol classifiers: 183 numbers measured on a candidate's picture, in a fixed order
// that the trained tables (SymbolClassifierTables.h) depend on: the window's aspect, the longest straight ink runs
// in four directions, their means over 4 x 4 zones, the shares of each dominant direction over bands of rows and
// columns, the ink of each zone, run counts, edge profiles and band means. Everything but the aspect is measured
// on the 64 x 64 grid of a `CNormalizedPictureInterface`; ink is 1.

#include <vector>

#include "recognition/symbols/SymbolPictures.h"

// Band values of a picture: sums of ink over bands of columns or rows, or the distance from an edge to the first
// ink in each band.
class CSymbolProfile {
public:
    // For band b, the ink of columns (rows) a b .. a b + a - 1 over the whole picture, divided by a (integer).
    void ColumnBandMeans(const CPictureInterface& picture, int a);
    void RowBandMeans(const CPictureInterface& picture, int a);
    // For band b of a columns (rows): the least distance, over its columns (rows), from the edge to the first ink;
    // the whole side for a column without ink, 0 as soon as one column starts with ink at the edge.
    void TopProfile(const CPictureInterface& picture, int a);
    void BottomProfile(const CPictureInterface& picture, int a);
    void LeftProfile(const CPictureInterface& picture, int a);
    void RightProfile(const CPictureInterface& picture, int a);

    int GetCount() const { return static_cast<int>(m_values.size()); }
    int GetAt(int i) const { return m_values[static_cast<std::size_t>(i)]; }

private:
    void BandMeans(const CPictureInterface& picture, int a, bool columns);
    // side: 0 top, 1 bottom, 2 left, 3 right.
    void EdgeProfile(const CPictureInterface& picture, int a, int side);

    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_values;
};

// For every pixel of a picture, the length of the longest straight ink run through it in four directions
// (vertical, horizontal, down-right, up-right: 0 on background) and the code of the longest one (1 to 4, ties to
// the earlier direction; 0 on background), with the four largest lengths over the ink.
class CFeatureGrid {
public:
    // Binds the picture (not owned) and computes every map.
    void Attach(const CPictureInterface* picture);
    void Clear();

    // The largest run length of each direction over the ink pixels.
    void GetMaxima(double maxima[4]) const;
    // Over zone (cx, ry) of a b x b split: each direction's map summed and divided by the zone's pixels.
    void ZoneMeans(int cx, int ry, int b, double means[4]) const;
    // Over band `band` of a b-way split of the rows (columns): the shares of codes 1 to 4 among the ink pixels
    // (all 0 without ink).
    void RowBandHistogram(int band, int b, double shares[4]) const;
    void ColumnBandHistogram(int band, int b, double shares[4]) const;

    int GetCode(int x, int y) const { return m_codes[Index(x, y)]; }
    int GetRun(int direction, int x, int y) const { return m_runs[direction][Index(x, y)]; }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * m_width; }
    // Walks the line from `from` run by run in direction `direction`, giving every ink pixel its run's length.
    void MarkLine(int direction, int x, int y);
    void Histogram(int x0, int x1, int y0, int y1, double shares[4]) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_codes;
    std::vector<int> m_runs[4];
    int m_maxima[4] = {};
    const CPictureInterface* m_picture = nullptr;  // not owned
};

// Ink runs counted along every row or every column of a picture.
class CRunCounter {
public:
    void CountRowRuns(const CPictureInterface& picture);
    void CountColumnRuns(const CPictureInterface& picture);
    void Clear();

    int GetLineCount() const { return static_cast<int>(m_counts.size()); }
    int GetLineRuns(int line) const { return m_counts[static_cast<std::size_t>(line)]; }
    int GetRowRuns() const { return m_rowRuns; }
    int GetColumnRuns() const { return m_columnRuns; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_counts;
    int m_rowRuns = 0;
    int m_columnRuns = 0;
};

// The ink fraction of each zone of an a x a split, 0.0 to 1.0, in row-major order.
class CFeatureVector {
public:
    void ComputeZoning(const CPictureInterface& picture, int a);
    void Clear() { m_cells.clear(); }
    int GetCount() const { return static_cast<int>(m_cells.size()); }
    double GetAt(int i) const { return m_cells[static_cast<std::size_t>(i)]; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<double> m_cells;
};

// The extractor of one classifier; its picture is the classifier's own (not owned).
class CSymbolFeatures {
public:
    static constexpr int kFeatureCount = 183;

    CSymbolFeatures() = default;
    explicit CSymbolFeatures(CNormalizedPictureInterface* picture) : m_picture(picture) {}
    void SetFirstPointer(CNormalizedPictureInterface* picture) { m_picture = picture; }

    // Measures every record on the picture as it reads now (normally the grid).
    void Compute();
    // Writes elements 0 .. min(n, 183) - 1 of `out` (whose count must reach that) and reports the window's size
    // (width and height as differences) that element 0 is measured on. Leaves the picture in normalised mode.
    void FillVector(int n, CVector* out, int* width, int* height);

private:
    CNormalizedPictureInterface* m_picture = nullptr;  // not owned
    CSymbolProfile m_columnMeans, m_rowMeans;
    CSymbolProfile m_top, m_bottom, m_left, m_right;
    CFeatureGrid m_grid;
    CRunCounter m_columnRuns, m_rowRuns;
    CFeatureVector m_zoning;
    int m_bandWidth = 4;
    int m_featureLimit = kFeatureCount;
};
