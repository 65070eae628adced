#include "tools/RecognitionProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/ImgFile.h"
#include "image/ImgOps.h"

namespace recognitionprobe {

namespace {

// The bytes read one after the other; past their end every byte reads as 0.
class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    int Next() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
    int Next16() { return Next() << 8 | Next(); }
    bool AtEnd() const { return m_at >= m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Drawing on a page in working polarity; whatever falls off the page is left out.
class CCanvas {
public:
    explicit CCanvas(ImgBitmap* image)
        : m_image(image), m_width(ImgGetWidth(image)), m_height(ImgGetHeight(image))
    {
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Ink(int x, int y)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        std::uint8_t* row = ImgGetRow(m_image, y);
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
    }
    // Rows [top, bottom) of columns [left, right).
    void Rect(int left, int top, int right, int bottom)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x)
                Ink(x, y);
    }
    // An ellipse in the box of `w` by `h` pixels from (left, top): filled, or its rim `rim` pixels wide.
    void Ellipse(int left, int top, int w, int h, int rim)
    {
        const double a = w / 2.0, b = h / 2.0, cx = left + a, cy = top + b;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
                const double d = dx * dx + dy * dy;
                const double inner = rim > 0 ? std::pow(std::max(0.0, 1.0 - rim / std::min(a, b)), 2) : -1.0;
                if (d <= 1.0 && d >= inner)
                    Ink(x, y);
            }
    }
    // A band `thickness` rows high from (x, y), `length` columns long, rising `rise` rows over its length.
    void Band(int x, int y, int length, int rise, int thickness)
    {
        for (int i = 0; i < length; ++i) {
            const int top = y - (length > 0 ? rise * i / length : 0);
            for (int t = 0; t < thickness; ++t)
                Ink(x + i, top + t);
        }
    }

private:
    ImgBitmap* m_image;
    int m_width;
    int m_height;
};

// Resolutions a page may state; 0 states none (the recogniser takes 300 dpi), 72 and 1250 lie outside what the
// batch takes without asking.
constexpr int kResolutions[] = {300, 150, 200, 400, 600, 100, 72, 1250, 0};

void DrawStaves(CCanvas& page, CByteReader& in, int& interline)
{
    const int width = page.Width(), height = page.Height();
    const int staves = in.Next() % 9;
    interline = 5 + in.Next() % 36;
    const int thickness = 1 + in.Next() % 4;
    const double slope = static_cast<std::int8_t>(in.Next()) / 4096.0;
    const int first = in.Next() * height / 256;
    const int gap = 4 * interline + in.Next() % (6 * interline + 1);
    const int left = in.Next() * width / 512;
    const int right = width - in.Next() * width / 512;
    const int bars = in.Next() % 8;
    for (int s = 0; s < staves; ++s) {
        const int top = first + s * (4 * interline + gap);
        for (int line = 0; line < 5; ++line)
            for (int x = left; x < right; ++x) {
                const int y = top + line * interline + static_cast<int>(std::lround(slope * (x - left)));
                for (int t = 0; t < thickness; ++t)
                    page.Ink(x, y + t);
            }
        for (int b = 0; b <= bars && bars > 0; ++b) {
            const int x = left + (right - left - thickness) * b / bars;
            const int y = top + static_cast<int>(std::lround(slope * (x - left)));
            page.Rect(x, y, x + thickness + 1, y + 4 * interline + thickness);
        }
    }
}

// Note-like blobs and strokes anywhere on the page or across its edges.
void DrawBlobs(CCanvas& page, CByteReader& in, int interline)
{
    const int width = page.Width(), height = page.Height();
    const int count = in.Next() % 64;
    for (int i = 0; i < count; ++i) {
        const int kind = in.Next();
        // Positions reach an eighth of the page beyond each edge.
        const int x = static_cast<int>((static_cast<long>(in.Next16()) * (width + width / 4)) >> 16) - width / 8;
        const int y = static_cast<int>((static_cast<long>(in.Next16()) * (height + height / 4)) >> 16) - height / 8;
        const int w = 2 + in.Next() % 48, h = 2 + in.Next() % 40;
        // The low three bits say what is drawn, the others how.
        const int how = kind >> 3;
        switch (kind & 7) {
        case 0:  // a black note head
            page.Ellipse(x, y, w, h, 0);
            break;
        case 1: {  // a head with its stem, up or down
            page.Ellipse(x, y, w, h, 0);
            const int stem = 3 * interline + (how & 15);
            if (kind & 0x80)
                page.Rect(x + w - 2, y + h / 2 - stem, x + w, y + h / 2);
            else
                page.Rect(x, y + h / 2, x + 2, y + h / 2 + stem);
            break;
        }
        case 2:  // a block, as a whole or half rest
            page.Rect(x, y, x + w, y + h / 3 + 1);
            break;
        case 3:  // a beam or a slanted stroke
            page.Band(x, y, w * 4, how - 16, 1 + h % 12);
            break;
        case 4:  // an open head
            page.Ellipse(x, y, w, h, 1 + (how & 3));
            break;
        case 5:  // a lone stem or bar
            page.Rect(x, y, x + 1 + how % 3, y + h * 3);
            break;
        default:  // a cluster of specks
            for (int k = 0; k < w; ++k)
                page.Ink(x + (k * 7 + how) % (h + 1), y + (k * 13) % (w + 1));
            break;
        }
    }
}

// Specks of noise over the whole page, from a small generator seeded by the bytes.
void DrawNoise(CCanvas& page, CByteReader& in)
{
    const int amount = in.Next();
    std::uint32_t state = static_cast<std::uint32_t>(in.Next16()) * 2654435761u + 1u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int k = 0; k < amount * amount / 4; ++k) {
        const int x = static_cast<int>(next() % static_cast<std::uint32_t>(page.Width()));
        const int y = static_cast<int>(next() % static_cast<std::uint32_t>(page.Height()));
        const int size = 1 + static_cast<int>(next() % 3);
        page.Rect(x, y, x + size, y + size);
    }
}

// The rest of the bytes in threes: where in the page's rows (a fraction of them in 16 bits) and what to flip.
void Damage(ImgBitmap* image, CByteReader& in)
{
    const std::size_t stride = static_cast<std::size_t>(ImgGetStride(image));
    const std::size_t height = static_cast<std::size_t>(ImgGetHeight(image));
    const std::size_t size = stride * height;
    while (!in.AtEnd() && size > 0) {
        const std::size_t at = (static_cast<std::size_t>(in.Next16()) * size) >> 16;
        const int flip = in.Next();
        ImgGetRow(image, static_cast<int>(at / stride))[at % stride] ^= static_cast<std::uint8_t>(flip);
    }
}

}  // namespace

ImgBitmapPtr PageFromBytes(std::span<const std::uint8_t> bytes)
{
    CByteReader in(bytes);
    const int width = 64 + in.Next() * (kMaxWidth - 64) / 255;
    const int height = 64 + in.Next() * (kMaxHeight - 64) / 255;
    const int dpi = kResolutions[static_cast<std::size_t>(in.Next()) % std::size(kResolutions)];
    ImgBitmapPtr image(ImgNewBilevel(height, width));
    if (!image)
        return image;
    ImgSetXDpi(image.get(), dpi);
    ImgSetYDpi(image.get(), dpi);
    for (int y = 0; y < height; ++y)
        std::memset(ImgGetRow(image.get(), y), 0xFF, static_cast<std::size_t>(ImgGetStride(image.get())));
    CCanvas page(image.get());
    int interline = 0;
    DrawStaves(page, in, interline);
    DrawBlobs(page, in, interline);
    DrawNoise(page, in);
    Damage(image.get(), in);
    return image;
}

recogeval::TPageRecognition RecognizePage(const ImgBitmap& page, const std::filesystem::path& path,
                                          const TRecogOptions& options)
{
    // The file holds ink as set bits.
    ImgBitmapPtr copy(ImgNewEmpty());
    if (!copy || ImgCopy(copy.get(), &page) != IMG_OK || ImgInvertInPlace(copy.get()) != IMG_OK)
        return {};
    const ImgBitmap* pages[] = {copy.get()};
    if (ImgSaveTiffPages(path.string(), pages, 1, IMG_SAVE_TIFF_G4) != IMG_OK)
        return {};
    return recogeval::RecognizeTiffPage(path.string(), 1, options);
}

}  // namespace recognitionprobe
