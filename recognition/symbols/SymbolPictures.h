#pragma once

// The pictures that the trained symbol classifiers look at. A finder crops a candidate out of the page, inverts it
// so that a set bit is ink, and hands it over as a `CImage`; a classifier reads it through a
// `CNormalizedPictureInterface`, which resamples the image's window into a 64 x 64 grid of 0/1 cells (ink 1). The
// run walkers and the rounding rule here are shared with the feature extractor (SymbolFeatures.h); `CVector`
// carries the features to a classifier.

#include <memory>

#include "image/ImgBitmap.h"

// Rounds a non-negative value in two decimal steps: the hundredths round up into the tenths when their digit is
// above 5, then the tenths into the units the same way, and the result is truncated. So 2.56 gives 3 while 2.55
// and 2.5 give 2 (this is not the nearest integer). The classifier tables were trained on values rounded so.
int RoundFeature(double value);

// An owned copy of a 1-bit image. A set bit reads 1 (the caller inverts a page crop first, so that 1 is ink).
class CImage {
public:
    // Copies the whole source; the caller keeps its bitmap. A null or unreadable source gives a 0 x 0 image.
    explicit CImage(const ImgBitmap* source);
    virtual ~CImage() = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // 1 for a set bit; valid for 0 <= x < width and 0 <= y < height, not checked.
    int GetPixel(int x, int y) const
    {
        const std::uint8_t* row = m_rows + static_cast<std::ptrdiff_t>(y) * m_rowStep;
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    ImgBitmapPtr m_bitmap;
    int m_width = 0;
    int m_height = 0;
    const std::uint8_t* m_rows = nullptr;  // the top row, in m_bitmap
    int m_rowStep = 0;                     // bytes from one row to the one below
};

// A rectangular window over a `CImage`, read pixel by pixel. The window's edges are inclusive; `Width` and
// `Height` are the differences of its edges (at least 1), so a window over a whole w x h image reports w - 1 by
// h - 1. Reads outside the window, or without an image, give -1.
class CPictureInterface {
public:
    CPictureInterface() = default;
    virtual ~CPictureInterface() = default;

    virtual bool Prepare(int, int) { return true; }
    virtual int GetPixel(int x, int y) const;
    virtual int Width() const;
    virtual int Height() const;

    int GetPixelAt(const int point[2]) const { return GetPixel(point[0], point[1]); }

    // Run walkers: the maximal line of pixels equal to the one at `point`, through it, along a row (x + 1), a
    // column (y + 1), a diagonal (x + 1, y + 1) or an anti-diagonal (x + 1, y - 1). `start` gets its first pixel,
    // `end` the point one step past its last, `length` its number of pixels; the return is the run's value. A
    // point outside the picture gives -1 with start = end = the point and length 0. The outside ends every run.
    int WalkRow(const int point[2], int start[2], int end[2], int& length) const;
    int WalkColumn(const int point[2], int start[2], int end[2], int& length) const;
    int WalkDiagonal(const int point[2], int start[2], int end[2], int& length) const;
    int WalkAntiDiagonal(const int point[2], int start[2], int end[2], int& length) const;

    // The window, inclusive.
    int GetLeft() const { return m_x1; }
    int GetTop() const { return m_y1; }
    int GetRight() const { return m_x2; }
    int GetBottom() const { return m_y2; }

protected:
    // The walk along (dx, dy) behind the four walkers, reading through GetPixel.
    virtual int Walk(const int point[2], int dx, int dy, int start[2], int end[2], int& length) const;

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    const CImage* m_source = nullptr;  // not owned
};

// The window of an attached image resampled into a 64 x 64 grid by nearest sampling (the aspect ratio is lost;
// the feature extractor records it from the window). In normalised mode the grid is the picture; in window mode
// the window is.
class CNormalizedPictureInterface : public CPictureInterface {
public:
    static constexpr int kGrid = 64;

    CNormalizedPictureInterface();

    int GetPixel(int x, int y) const override
    {
        if (!m_normalized)
            return CPictureInterface::GetPixel(x, y);
        return x >= 0 && x < kGrid && y >= 0 && y < kGrid ? m_grid[Cell(x, y)] : -1;
    }
    int Width() const override;
    int Height() const override;
    virtual bool Normalize();
    // The image (not owned; it must outlive its use here) becomes the source, its whole area the window, and the
    // grid is resampled.
    virtual void Attach(const CImage* image);

    // Forgets the image (reads in window mode give -1 again); the grid stays as it is.
    void Detach() { m_source = nullptr; }
    void SetNormalized(bool normalized) { m_normalized = normalized; }
    bool IsNormalized() const { return m_normalized; }

protected:
    // In normalised mode the same walk read straight off the grid (the extractor walks the grid many thousand
    // times per picture).
    int Walk(const int point[2], int dx, int dy, int start[2], int end[2], int& length) const override;

private:
    // Cell (c, r) samples the window at (x1 + RoundFeature(c g/64), y1 + RoundFeature(r m/64)), g and m the
    // window's width and height as differences (at least 1); a sample outside the image, or no image, is 1.
    void Resample();

    // The grid in a frame of -1 one cell wide (what reads outside give), so that a walk, which steps one cell at a
    // time and stops at the first -1, needs no bounds test: cell (x, y), -1 <= x, y <= 64, at Cell(x, y).
    static constexpr int kFramed = kGrid + 2;
    static constexpr int Cell(int x, int y) { return (x + 1) * kFramed + y + 1; }
    int m_grid[kFramed * kFramed];
    bool m_normalized = true;
};

// A vector of doubles that owns its elements. `Assign` replaces the elements (the old ones are freed).
class CVector {
public:
    CVector() = default;
    explicit CVector(int count) { Assign(count, nullptr); }
    CVector(const CVector& other) { Assign(other.m_count, other.m_values.get()); }
    CVector& operator=(const CVector& other)
    {
        if (this != &other)
            Assign(other.m_count, other.m_values.get());
        return *this;
    }

    // n elements copied from `values`, or 0.0 when it is null; n <= 0 leaves no elements.
    void Assign(int count, const double* values);
    // Not checked: 0 <= i < GetCount().
    void SetAt(int i, double value) { m_values[static_cast<std::size_t>(i)] = value; }
    double GetAt(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    int GetCount() const { return m_count; }
    // The elements; null when there are none.
    const double* GetData() const { return m_values.get(); }

private:
    int m_count = 0;
    std::unique_ptr<double[]> m_values;
};
