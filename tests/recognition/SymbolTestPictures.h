#pragma once

// Small hand-made pictures for the tests of the symbol pictures and features.

#include <functional>

#include "image/ImgBitmap.h"

namespace symboltest {

// A 1-bit image whose set bits are where `set` says (for a picture: 1, ink; for a page: paper).
inline ImgBitmapPtr MakeBits(int width, int height, const std::function<bool(int, int)>& set)
{
    ImgBitmapPtr image(ImgNewBilevel(height, width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (set(x, y))
                ImgGetRow(image.get(), y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    return image;
}

}  // namespace symboltest
