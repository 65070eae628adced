// Thresholds, reductions, inversion and cropping of page images.
#include "image/ImgOps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"

namespace {

// Derives page images from one another: grey from RGB, bilevel from grey by a threshold, resized
// grey pages from bilevel ones by counting set pixels, and inverted or cropped pages. In bilevel
// rows a set bit is ink; in grey rows 0 is black and 255 is paper. The functions that fill a
// destination build the result in a local bitmap, copy the resolution and then move it over, so a
// failure leaves the destination as it was.
std::size_t RowBytes(const ImgBitmap* image)
{
    return static_cast<std::size_t>(image->stride);
}

void ClearPixels(ImgBitmap* image)
{
    // The image must already be allocated. DibSetBit can only turn bits on, so bilevel targets
    // have to start at zero; in grey targets every pixel is overwritten later and this settles the
    // row padding.
    std::memset(image->bits, 0, RowBytes(image) * static_cast<std::size_t>(ImgGetHeight(image)));
}

void CopyGeometry(ImgBitmap* destination, const ImgBitmap* source)
{
    destination->carried = source->carried;
    destination->xOffset = source->xOffset;
    destination->yOffset = source->yOffset;
    destination->angle = source->angle;
}

// Four grey pixels for each pair of bytes (upper row, lower row): per pair of bit columns, 255 × the number of
// clear bits among its four bits, shifted right by 2. Built once per process.
const std::array<std::uint32_t, 65536>& HalvingTable()
{
    static const auto table = [] {
        std::array<std::uint32_t, 65536> t{};
        for (int upper = 0; upper < 256; ++upper) {
            for (int lower = 0; lower < 256; ++lower) {
                std::uint32_t packed = 0;
                for (int pair = 0; pair < 4; ++pair) {
                    // The leftmost pair of columns sits in bits 7 and 6 and goes to the lowest
                    // byte of the packed value, so readers shift right by 8 × k to get the pixels
                    // from left to right.
                    const int shift = 6 - 2 * pair;
                    const int set = std::popcount(static_cast<unsigned>((upper >> shift) & 3)) +
                                    std::popcount(static_cast<unsigned>((lower >> shift) & 3));
                    // For 0 to 4 set bits the grey is 255, 191, 127, 63 and 0. With upper 0xC0 and
                    // lower 0x80, the first pixel has three set bits and becomes 63, and the other
                    // three are 255.
                    packed |= static_cast<std::uint32_t>((255 * (4 - set)) >> 2) << (8 * pair);
                }
                t[static_cast<std::size_t>(upper << 8 | lower)] = packed;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

void ImgGreyHistogram(double histogram[256], const ImgBitmap* grey)
{
    std::fill(histogram, histogram + 256, 0.0);
    const int width = ImgGetWidth(grey);
    const int height = ImgGetHeight(grey);
    std::array<std::int64_t, 256> counts{};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ImgGetRow(grey, y);
        for (int x = 0; x < width; ++x)
            ++counts[row[x]];
    }
    const double total = static_cast<double>(width) * height;
    for (int v = 0; v < 256; ++v)
        histogram[v] = total > 0 ? static_cast<double>(counts[static_cast<std::size_t>(v)]) / total : 0.0;
}

// Picks the level at which replacing each pixel by the mean of its side, dark or light, correlates
// best with the original grey values. With half the pixels at 50 and half at 200, the variance is
// 5625 and the criterion is 1 for t from 50 to 199; the first one wins, so the result is 50 + 20 =
// 70.
int ImgAutoThreshold(const ImgBitmap* grey)
{
    double h[256];
    ImgGreyHistogram(h, grey);
    double mu = 0.0;
    double second = 0.0;
    for (int i = 0; i < 256; ++i) {
        mu += i * h[i];
        second += static_cast<double>(i) * i * h[i];
    }
    const double variance = second - mu * mu;
    // Sums above each level, from the top down, so that an empty upper part is exactly 0.
    double upperWeight[257] = {};
    double upperMoment[257] = {};
    for (int i = 255; i >= 0; --i) {
        upperWeight[i] = upperWeight[i + 1] + h[i];
        upperMoment[i] = upperMoment[i + 1] + i * h[i];
    }
    double p0 = 0.0;  // Σ h(i) over i ≤ t
    double s0 = 0.0;  // Σ i·h(i) over i ≤ t
    int best = 0;
    double bestCriterion = 0.0;
    for (int t = 0; t < 256; ++t) {
        p0 += h[t];
        s0 += t * h[t];
        const double p1 = upperWeight[t + 1];
        const double s1 = upperMoment[t + 1];
        const double m0 = p0 != 0.0 ? s0 / p0 : 0.0;
        const double m1 = p1 != 0.0 ? s1 / p1 : 255.0;
        const double ey = m0 * p0 + m1 * p1;
        const double ey2 = m0 * m0 * p0 + m1 * m1 * p1;
        const double exy = m0 * s0 + m1 * s1;
        const double v = (ey2 - ey * ey) * variance;
        // Covariance over the product of the standard deviations. A page of one level, or a split
        // with an empty side, has no spread, and the test keeps it out of the square root and the
        // division.
        const double criterion = v <= 0.0 ? 0.0 : (exy - ey * mu) / std::sqrt(v);
        if (t == 0) {
            bestCriterion = criterion;
        } else if (criterion > bestCriterion) {
            bestCriterion = criterion;
            best = t;
        }
    }
    // The cap at 254 keeps pure white pixels, 255, on the paper side. A page with a single grey
    // level leaves `best` at 0 and gives 20.
    return std::min(best + 20, 254);
}

// `grey` is read as one byte per pixel without a check of its kind, so callers must pass a grey
// page.
int ImgGreyToBilevel(ImgBitmap* destination, const ImgBitmap* grey, int threshold)
{
    if (!destination || !grey || !grey->dib)
        return IMG_ERR_UNSUPPORTED;
    const int width = ImgGetWidth(grey);
    const int height = ImgGetHeight(grey);
    ImgBitmap made;
    const int code = ImgAlloc(&made, height, width, IMG_KIND_BILEVEL);
    if (code != IMG_OK)
        return code;
    ClearPixels(&made);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = ImgGetRow(grey, y);
        std::uint8_t* target = ImgGetRow(&made, y);
        for (int x = 0; x < width; ++x) {
            // Strictly below is ink: at threshold 70, 69 is set and 70 stays clear. Compared as
            // unsigned, a negative threshold becomes a huge value and sets every pixel.
            if (static_cast<unsigned>(source[x]) < static_cast<unsigned>(threshold))
                DibSetBit(target, x);
        }
    }
    ImgCopyResolution(&made, grey);
    CopyGeometry(&made, grey);
    *destination = std::move(made);
    return IMG_OK;
}

int ImgThresholdInPlace(ImgBitmap* image, int threshold)
{
    if (!image)
        return IMG_ERR_MEMORY;
    switch (ImgGetKind(image)) {
    case IMG_KIND_BILEVEL: return IMG_OK;
    case IMG_KIND_GREY: {
        // The conversion goes to a second bitmap, so when it fails the grey page is still intact.
        ImgBitmap bilevel;
        const int code = ImgGreyToBilevel(&bilevel, image, threshold);
        if (code != IMG_OK)
            return code;
        *image = std::move(bilevel);
        return IMG_OK;
    }
    default: return IMG_ERR_MEMORY;
    }
}

int ImgRgbToGrey(ImgBitmap* destination, const ImgBitmap* rgb)
{
    if (!destination || ImgGetKind(rgb) != IMG_KIND_RGB)
        return IMG_ERR_UNSUPPORTED;
    const int width = ImgGetWidth(rgb);
    const int height = ImgGetHeight(rgb);
    ImgBitmap made;
    const int code = ImgAlloc(&made, height, width, IMG_KIND_GREY);
    if (code != IMG_OK)
        return code;
    ClearPixels(&made);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = ImgGetRow(rgb, y);
        std::uint8_t* target = ImgGetRow(&made, y);
        // A plain average, so the order of the three colour bytes does not matter: 10, 20 and 31
        // give 61 / 3 = 20.
        for (int x = 0; x < width; ++x)
            target[x] = static_cast<std::uint8_t>((source[3 * x] + source[3 * x + 1] + source[3 * x + 2]) / 3);
    }
    ImgCopyResolution(&made, rgb);
    CopyGeometry(&made, rgb);
    *destination = std::move(made);
    return IMG_OK;
}

ImgBitmap* ImgRgbToGreyReplace(ImgBitmap* rgb)
{
    // Takes ownership: `rgb` is freed on success and on failure, so the caller must not use it
    // after the call.
    ImgBitmapPtr source(rgb);
    ImgBitmapPtr grey(ImgNewEmpty());
    if (!grey || ImgRgbToGrey(grey.get(), source.get()) != IMG_OK)
        return nullptr;
    return grey.release();
}

double ImgBlackRatio(const ImgBitmap* bilevel)
{
    const int width = ImgGetWidth(bilevel);
    const int height = ImgGetHeight(bilevel);
    // Works in whole bytes: at a width of 21 it counts 16 columns, and the last five are left out
    // of both the count and the total.
    const int bytes = std::max(width, 8) / 8;
    std::int64_t set = 0;
    for (int y = 0; y < height; ++y)
        set += DibCountSetBits(ImgGetRow(bilevel, y), 0, bytes * 8);
    const double total = static_cast<double>(height) * bytes * 8;
    return total > 0 ? static_cast<double>(set) / total : 0.0;
}

int ImgHalveToGrey(ImgBitmap* destination, const ImgBitmap* bilevel)
{
    if (!destination || ImgGetKind(bilevel) != IMG_KIND_BILEVEL)
        return IMG_ERR_UNSUPPORTED;
    const int width = ImgGetWidth(bilevel);
    const int height = ImgGetHeight(bilevel);
    const int outWidth = width / 2;
    ImgBitmap made;
    const int code = ImgAlloc(&made, height / 2, outWidth, IMG_KIND_GREY);
    if (code != IMG_OK)
        return code;
    ClearPixels(&made);
    const auto& table = HalvingTable();
    const int wholeBytes = width / 8;
    for (int i = 0; i < height / 2; ++i) {
        const std::uint8_t* upper = ImgGetRow(bilevel, 2 * i);
        const std::uint8_t* lower = ImgGetRow(bilevel, 2 * i + 1);
        std::uint8_t* target = ImgGetRow(&made, i);
        int x = 0;
        for (int b = 0; b < wholeBytes; ++b) {
            const std::uint32_t four = table[static_cast<std::size_t>(upper[b] << 8 | lower[b])];
            for (int k = 0; k < 4; ++k)
                target[x++] = static_cast<std::uint8_t>(four >> (8 * k));
        }
        // At a width of 21, two whole bytes give 8 pixels and the third byte gives the last 2. At
        // a multiple of 8 nothing is left and no further byte is read.
        if (x < outWidth) {
            const std::uint32_t four = table[static_cast<std::size_t>(upper[wholeBytes] << 8 | lower[wholeBytes])];
            for (int k = 0; x < outWidth; ++k)
                target[x++] = static_cast<std::uint8_t>(four >> (8 * k));
        }
    }
    ImgCopyResolution(&made, bilevel);
    *destination = std::move(made);
    return IMG_OK;
}

int ImgReduceToGrey(ImgBitmap* destination, const ImgBitmap* bilevel, int newWidth, int newHeight)
{
    if (!destination || ImgGetKind(bilevel) != IMG_KIND_BILEVEL)
        return IMG_ERR_UNSUPPORTED;
    const int width = ImgGetWidth(bilevel);
    const int height = ImgGetHeight(bilevel);
    // Exactly half size goes through the table, which rounds differently: one set pixel in four
    // gives 191 there and 192 below. The table path also drops an odd last row or column, which
    // the code below includes.
    if (newWidth == width / 2 && newHeight == height / 2)
        return ImgHalveToGrey(destination, bilevel);
    ImgBitmap made;
    const int code = ImgAlloc(&made, newHeight, newWidth, IMG_KIND_GREY);
    if (code != IMG_OK)
        return code;
    ClearPixels(&made);
    std::vector<int> columns(static_cast<std::size_t>(newWidth) + 1);
    // Cell j covers the columns from entry j up to, not including, entry j + 1. Going from 10 to 4
    // gives 0, 2, 5, 7, 10, so the cells are 2, 3, 2 and 3 wide and leave no gap.
    for (int j = 0; j < newWidth; ++j)
        columns[static_cast<std::size_t>(j)] = static_cast<int>(std::int64_t{j} * width / newWidth);
    columns[static_cast<std::size_t>(newWidth)] = width;
    std::vector<int> counts(static_cast<std::size_t>(newWidth));
    // Narrowing, the cells of a row share no pixel: each set pixel is added to its cell, found eight bytes at a
    // time, so a row of paper costs a few reads however many cells it crosses.
    const bool partition = newWidth <= width;
    std::vector<int> cellOf;
    if (partition) {
        cellOf.resize(static_cast<std::size_t>(width));
        for (int j = 0; j < newWidth; ++j)
            std::fill(cellOf.begin() + columns[static_cast<std::size_t>(j)],
                      cellOf.begin() + columns[static_cast<std::size_t>(j) + 1], j);
    }
    const int rowBytes = (width + 7) / 8;
    for (int i = 0; i < newHeight; ++i) {
        const int first = std::min(static_cast<int>(std::int64_t{i} * height / newHeight), height - 1);
        // At least one row is read, even when the page is being enlarged and two bounds coincide.
        const int last = std::max(first + 1, std::min(static_cast<int>(std::int64_t{i + 1} * height / newHeight),
                                                      height));
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = first; y < last; ++y) {
            const std::uint8_t* row = ImgGetRow(bilevel, y);
            if (partition) {
                for (int b = 0; b < rowBytes; b += 8) {
                    std::uint64_t word = 0;
                    std::memcpy(&word, row + b, static_cast<std::size_t>(std::min(8, rowBytes - b)));
                    if (word == 0)
                        continue;
                    for (int k = b; k < std::min(b + 8, rowBytes); ++k) {
                        // The lowest set bit of the byte is the rightmost of its pixels that is set.
                        for (unsigned byte = row[k]; byte != 0; byte &= byte - 1) {
                            // For byte 1 holding 0x28, the lowest set bit is 3, so x = 8 + 7 - 3 =
                            // 12; the next turn finds bit 5 and x = 10.
                            const int x = k * 8 + 7 - std::countr_zero(byte);
                            // Padding bits can be set, for instance after Invert, and cellOf has
                            // no entry for them.
                            if (x < width)
                                ++counts[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(x)])];
                        }
                    }
                }
                continue;
            }
            for (int j = 0; j < newWidth; ++j) {
                // When widening, neighbouring cells may share a column. From 3 to 5 the bounds are
                // 0, 0, 1, 1, 2, 3, and the empty cell 0 is stretched to one column.
                const int from = std::min(columns[static_cast<std::size_t>(j)], width - 1);
                const int to = std::max(from + 1, columns[static_cast<std::size_t>(j) + 1]);
                counts[static_cast<std::size_t>(j)] += DibCountSetBits(row, from, to);
            }
        }
        std::uint8_t* target = ImgGetRow(&made, i);
        for (int j = 0; j < newWidth; ++j) {
            const int from = std::min(columns[static_cast<std::size_t>(j)], width - 1);
            const int to = std::max(from + 1, columns[static_cast<std::size_t>(j) + 1]);
            const std::int64_t cell = std::int64_t{to - from} * (last - first);
            // The cell size is worked out with the same bounds as the counting, so the share of
            // ink stays between 0 and 1. Two set pixels in a cell of six give 255 - 510 / 6 = 170.
            target[j] = static_cast<std::uint8_t>(255 - counts[static_cast<std::size_t>(j)] * 255 / cell);
        }
    }
    ImgCopyResolution(&made, bilevel);
    *destination = std::move(made);
    return IMG_OK;
}

ImgBitmap* ImgReduceToBilevel(const ImgBitmap* bilevel, int newWidth, int newHeight, int threshold)
{
    // The threshold acts on the share of ink: at half size with 128, two set pixels of four give
    // 127 and stay black.
    ImgBitmap grey;
    if (ImgReduceToGrey(&grey, bilevel, newWidth, newHeight) != IMG_OK)
        return nullptr;
    ImgBitmapPtr result(ImgNewEmpty());
    if (!result || ImgGreyToBilevel(result.get(), &grey, threshold) != IMG_OK)
        return nullptr;
    return result.release();
}

int Invert(ImgBitmap* image)
{
    const int height = ImgGetHeight(image);
    switch (ImgGetKind(image)) {
    case IMG_KIND_BILEVEL: {
        // The buffer is treated as one block, so the padding at the end of each row is flipped
        // too.
        std::uint8_t* p = image->bits;
        const std::size_t bytes = RowBytes(image) * static_cast<std::size_t>(height);
        std::size_t i = 0;
        // Eight bytes at a time: a page is a few megabytes.
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, sizeof word);
            word = ~word;
            std::memcpy(p + i, &word, sizeof word);
        }
        for (; i < bytes; ++i)
            p[i] = static_cast<std::uint8_t>(~p[i]);
        return IMG_OK;
    }
    case IMG_KIND_GREY: {
        const int width = ImgGetWidth(image);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = ImgGetRow(image, y);
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        return IMG_OK;
    }
    default:
        ImgMessage("Invert", 1, "Image type not handled");
        return IMG_ERR_UNSUPPORTED;
    }
}

int ImgInvertInPlace(ImgBitmap* image)
{
    Invert(image);
    return IMG_OK;
}

ImgBitmap* ImgCopyRect(const ImgBitmap* image, int x, int y, int width, int height)
{
    const int kind = ImgGetKind(image);
    if (kind != IMG_KIND_BILEVEL && kind != IMG_KIND_GREY)
        return nullptr;
    const int imageWidth = ImgGetWidth(image);
    const int imageHeight = ImgGetHeight(image);
    if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight)
        return nullptr;
    // A rectangle that is too large is clipped: x = 90 and width 20 on a page 100 wide gives 10.
    // The sum is 64-bit because x + width could overflow an int.
    if (std::int64_t{x} + width >= imageWidth)
        width = imageWidth - x;
    if (std::int64_t{y} + height >= imageHeight)
        height = imageHeight - y;
    // A zero or negative size passes the clipping unchanged and is refused here.
    if (width <= 0 || height <= 0)
        return nullptr;
    ImgBitmapPtr made(ImgNewEmpty());
    if (!made || ImgAlloc(made.get(), height, width, kind) != IMG_OK)
        return nullptr;
    ClearPixels(made.get());
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* source = ImgGetRow(image, y + row);
        std::uint8_t* target = ImgGetRow(made.get(), row);
        if (kind == IMG_KIND_GREY) {
            std::memcpy(target, source + x, static_cast<std::size_t>(width));
        } else {
            for (int column = 0; column < width; ++column) {
                if (DibBit(source, x + column))
                    DibSetBit(target, column);
            }
        }
    }
    ImgCopyResolution(made.get(), image);
    // The offsets are negative because the origin moves: what was at (x, y) in the page is at (0,
    // 0) in the copy.
    ImgMoveGeometry(image, made.get(), -x, -y, 0.0);
    return made.release();
}
