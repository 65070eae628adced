// Rotation of page images: exact quarter and half turns, forward mapping of ink for bilevel pages, inverse
// sampling for grey pages, and the in-place three-shear rotation used for deskewing.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgOps.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943278;
constexpr double kQuarterTurn = 1.570796326794895;
constexpr double kHalfTurn = 3.14159265358979;

bool TurnableKind(const ImgBitmap* source)
{
    const int kind = ImgGetKind(source);
    if (kind == IMG_KIND_BILEVEL || kind == IMG_KIND_GREY)
        return true;
    ImgMessage("Rotate", 1, "Image type not supported");
    return false;
}

// Allocates `made` with the source's kind at the given size, cleared, with the source's resolution.
int AllocLike(ImgBitmap* made, const ImgBitmap* source, int width, int height)
{
    // The allocator takes height before width, the reverse of this function's own order.
    const int code = ImgAlloc(made, height, width, ImgGetKind(source));
    if (code != IMG_OK)
        return code;
    // Clearing whole strides covers the padding too, and lets bilevel callers write only the ink:
    // a bit never set stays paper.
    std::memset(made->bits, 0, static_cast<std::size_t>(made->stride) * static_cast<std::size_t>(height));
    ImgCopyResolution(made, source);
    return IMG_OK;
}

// Moves every pixel (x, y) of the source to to(x, y) of a new image of the given size.
template <class Map>
int MovePixels(ImgBitmap* destination, const ImgBitmap* source, int newWidth, int newHeight, Map to, double theta,
               double dx, double dy)
{
    if (!destination || !source || !TurnableKind(source))
        return IMG_ERR_UNSUPPORTED;
    // The result is built aside and moved into the destination last, so a failed allocation leaves
    // the destination as it was.
    ImgBitmap made;
    const int code = AllocLike(&made, source, newWidth, newHeight);
    if (code != IMG_OK)
        return code;
    const int width = ImgGetWidth(source);
    const int height = ImgGetHeight(source);
    const bool bilevel = ImgGetKind(source) == IMG_KIND_BILEVEL;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ImgGetRow(source, y);
        for (int x = 0; x < width; ++x) {
            if (bilevel) {
                // Tested only at byte boundaries. Adding 7 and then the loop's own increment
                // reaches the next byte; with width 10, x goes from 8 to 16 and the row ends.
                if ((x & 7) == 0 && row[x >> 3] == 0) {
                    x += 7;  // a whole byte of paper: nothing to move
                    continue;
                }
                if (DibBit(row, x)) {
                    const auto [tx, ty] = to(x, y);
                    DibSetBit(ImgGetRow(&made, ty), tx);
                }
            } else {
                const auto [tx, ty] = to(x, y);
                ImgGetRow(&made, ty)[tx] = row[x];
            }
        }
    }
    ImgMoveGeometry(source, &made, dx, dy, theta);
    *destination = std::move(made);
    return IMG_OK;
}

// Entry v holds the bits of v in mirrored order: 0x01 gives 0x80, and 0xB0 gives 0x0D.
std::array<std::uint8_t, 256> MakeBitReversal()
{
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            r |= ((v >> b) & 1) << (7 - b);
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
    }
    return table;
}

// Size of the turned page with the cosine and sine that produced it, kept together so that the
// pixel mapping and the recorded geometry use the same values.
struct RotatedSize {
    int width;
    int height;
    double c;
    double s;
};

// Bounding box of the turned page, rounded to whole pixels. Absolute values make the size
// independent of the direction of the turn. A 100 × 200 page at 30° needs 186.6 by 223.2, giving
// 187 × 223.
RotatedSize SizeAfterTurn(const ImgBitmap* source, double degrees)
{
    const double theta = degrees * kDegreesToRadians;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double width = ImgGetWidth(source);
    const double height = ImgGetHeight(source);
    return {static_cast<int>(std::floor(height * std::fabs(s) + width * std::fabs(c) + 0.5)),
            static_cast<int>(std::floor(width * std::fabs(s) + height * std::fabs(c) + 0.5)), c, s};
}

// Records the transform of an arbitrary turn of `source` into `made`.
void RecordTurn(const ImgBitmap* source, ImgBitmap* made, const RotatedSize& size, double degrees)
{
    const double width = ImgGetWidth(source);
    const double height = ImgGetHeight(source);
    // The offsets complete x' = c·x + s·y + dx and y' = −s·x + c·y + dy so that the centre of the
    // source lands on the centre of the new page. RotateForward moves its pixels by the same
    // mapping, so a sign changed here must change there too.
    const double dx = size.width / 2.0 - size.c * width / 2 - size.s * height / 2;
    const double dy = size.height / 2.0 - size.c * height / 2 + size.s * width / 2;
    ImgMoveGeometry(source, made, dx, dy, degrees * kDegreesToRadians);
}

}  // namespace

// The right-hand column becomes the top row: with width 100, pixel (99, 0) goes to (0, 0). The
// recorded offset is width, not width − 1, because the geometry describes page edges while the
// lambda works on pixel indices.
int RotateQuarterLeft(ImgBitmap* destination, const ImgBitmap* source)
{
    const int width = ImgGetWidth(source);
    return MovePixels(
        destination, source, ImgGetHeight(source), width,
        [width](int x, int y) { return std::pair{y, width - 1 - x}; }, kQuarterTurn, 0, width);
}

// Mirror case of the left turn: the left-hand column becomes the top row, and pixel (0, 0) goes to
// (height − 1, 0).
int RotateQuarterRight(ImgBitmap* destination, const ImgBitmap* source)
{
    const int height = ImgGetHeight(source);
    return MovePixels(
        destination, source, height, ImgGetWidth(source),
        [height](int x, int y) { return std::pair{height - 1 - y, x}; }, -kQuarterTurn, height, 0);
}

int RotateHalfTurn(ImgBitmap* destination, const ImgBitmap* source)
{
    if (!destination || !source || !TurnableKind(source))
        return IMG_ERR_UNSUPPORTED;
    const int width = ImgGetWidth(source);
    const int height = ImgGetHeight(source);
    // Grey pixels are moved one by one through the shared helper; bilevel rows continue below,
    // where whole bytes can be turned at once.
    if (ImgGetKind(source) == IMG_KIND_GREY) {
        return MovePixels(
            destination, source, width, height,
            [width, height](int x, int y) { return std::pair{width - 1 - x, height - 1 - y}; }, kHalfTurn, width,
            height);
    }
    ImgBitmap made;
    const int code = AllocLike(&made, source, width, height);
    if (code != IMG_OK)
        return code;
    static const std::array<std::uint8_t, 256> reversal = MakeBitReversal();
    const int bytes = width / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ImgGetRow(source, y);
        std::uint8_t* target = ImgGetRow(&made, height - 1 - y);
        // Reversing bytes works only when the row fills its last byte; otherwise the unused bits
        // would end up at the left edge. Width 16 swaps bytes 0 and 1 with their bits mirrored,
        // while width 10 goes bit by bit.
        if (width % 8 == 0) {
            for (int b = 0; b < bytes; ++b)
                target[bytes - 1 - b] = reversal[row[b]];
        } else {
            for (int x = 0; x < width; ++x) {
                if (DibBit(row, x))
                    DibSetBit(target, width - 1 - x);
            }
        }
    }
    ImgMoveGeometry(source, &made, width, height, kHalfTurn);
    *destination = std::move(made);
    return IMG_OK;
}

int RotateForward(ImgBitmap* destination, const ImgBitmap* bilevel, double degrees)
{
    if (!destination || ImgGetKind(bilevel) != IMG_KIND_BILEVEL)
        return IMG_ERR_UNSUPPORTED;
    const RotatedSize size = SizeAfterTurn(bilevel, degrees);
    const int width = ImgGetWidth(bilevel);
    const int height = ImgGetHeight(bilevel);
    // A turn too small to change the rounded size ends as a plain copy: 0.1° on a 100 × 200 page
    // gives about 100.35 by 200.17, still 100 × 200.
    if (size.width == width && size.height == height)
        return ImgCopy(destination, bilevel);
    ImgBitmap made;
    const int code = AllocLike(&made, bilevel, size.width, size.height);
    if (code != IMG_OK)
        return code;
    // Halves are kept as doubles so that odd sizes turn about their true middle.
    const double halfWidth = width / 2.0;
    const double halfHeight = height / 2.0;
    const double newHalfWidth = size.width / 2.0;
    const double newHalfHeight = size.height / 2.0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ImgGetRow(bilevel, y);
        const double dy = y - halfHeight;
        for (int x = 0; x < width; ++x) {
            if ((x & 7) == 0 && row[x >> 3] == 0) {
                x += 7;
                continue;
            }
            if (!DibBit(row, x))
                continue;
            const double dx = x - halfWidth;
            // Truncation is toward zero, so a result of −0.4 still counts as column 0.
            const auto column = static_cast<long>(std::trunc(size.c * dx + size.s * dy + newHalfWidth));
            const auto line = static_cast<long>(std::trunc(-size.s * dx + size.c * dy + newHalfHeight));
            // The new size is rounded, so a corner pixel can fall just outside it; such a pixel is
            // dropped instead of written past the row.
            if (column >= 0 && column < size.width && line >= 0 && line < size.height)
                DibSetBit(ImgGetRow(&made, static_cast<int>(line)), static_cast<int>(column));
        }
    }
    RecordTurn(bilevel, &made, size, degrees);
    *destination = std::move(made);
    return IMG_OK;
}

// Works backwards: each target pixel is turned back into the source and takes the nearest pixel
// there, so every target pixel gets a value. Where the lookup falls outside the source, `fill`
// gives paper (clear bit, or grey 255); without it the area becomes ink (set bit, or grey 0).
int RotateSample(bool fill, ImgBitmap* destination, const ImgBitmap* source, double degrees)
{
    if (!destination || !source || !TurnableKind(source))
        return IMG_ERR_UNSUPPORTED;
    const RotatedSize size = SizeAfterTurn(source, degrees);
    ImgBitmap made;
    const int code = AllocLike(&made, source, size.width, size.height);
    if (code != IMG_OK)
        return code;
    const int width = ImgGetWidth(source);
    const int height = ImgGetHeight(source);
    const bool bilevel = ImgGetKind(source) == IMG_KIND_BILEVEL;
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    for (int row = 0; row < size.height; ++row) {
        std::uint8_t* target = ImgGetRow(&made, row);
        const double v = row - size.height / 2;
        for (int column = 0; column < size.width; ++column) {
            const double u = column - size.width / 2;
            // Inverse of the forward mapping, with the sine signs swapped; adding 0.5 before
            // truncation rounds non-negative positions to the nearest pixel.
            const auto x = static_cast<long>(std::trunc(size.c * u - size.s * v + halfWidth + 0.5));
            const auto y = static_cast<long>(std::trunc(size.s * u + size.c * v + halfHeight + 0.5));
            const bool inside = x >= 0 && x < width && y >= 0 && y < height;
            if (bilevel) {
                const bool ink = inside ? DibBit(ImgGetRow(source, static_cast<int>(y)), static_cast<int>(x)) : !fill;
                if (ink)
                    DibSetBit(target, column);
            } else {
                target[column] = inside ? ImgGetRow(source, static_cast<int>(y))[x] : (fill ? 255 : 0);
            }
        }
    }
    RecordTurn(source, &made, size, degrees);
    *destination = std::move(made);
    return IMG_OK;
}

int Rotate(ImgBitmap* destination, const ImgBitmap* source, double degrees, bool fill)
{
    ImgMessage("Rotate", 3, "Rotation d'image d'un angle = %f", degrees);
    if (!destination || !source || !source->dib)
        return IMG_ERR_UNSUPPORTED;
    // One correction is applied, which brings angles above −540 and up to 540 into (−180, 180]:
    // 270 becomes −90 and −180 becomes 180, so both reach the exact turns below.
    if (degrees > 180)
        degrees -= 360;
    else if (degrees <= -180)
        degrees += 360;
    // These comparisons are exact. Only the precise values get the lossless pixel moves; 90.001 is
    // resampled like any other angle.
    if (degrees == -90)
        return RotateQuarterRight(destination, source);
    if (degrees == 90)
        return RotateQuarterLeft(destination, source);
    if (degrees == 180)
        return RotateHalfTurn(destination, source);
    if (degrees == 0)
        return ImgCopy(destination, source);
    // Forward mapping leaves untouched areas as paper, so it can serve only when `fill` is set;
    // black surroundings need the sampling version.
    if (ImgGetKind(source) == IMG_KIND_BILEVEL && fill)
        return RotateForward(destination, source, degrees);
    return RotateSample(fill, destination, source, degrees);
}

int ImgRotateInPlace(ImgBitmap* image, double degrees)
{
    ImgBitmap turned;
    // Any failure of the turn is reported as a memory error, and the image keeps its old content.
    if (!image || Rotate(&turned, image, degrees, true) != IMG_OK)
        return IMG_ERR_MEMORY;
    // The new image inherited the source's resolution unswapped, but after a quarter turn the old
    // vertical axis runs horizontally. A page of 8000 by 4000 pixels per metre must become 4000 by
    // 8000 to keep its physical size.
    if (degrees == 90 || degrees == -90) {
        const std::int32_t x = ImgGetXPelsPerMeter(&turned);
        ImgSetXPelsPerMeter(&turned, ImgGetYPelsPerMeter(&turned));
        ImgSetYPelsPerMeter(&turned, x);
    }
    *image = std::move(turned);
    return IMG_OK;
}
