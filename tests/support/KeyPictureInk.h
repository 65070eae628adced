#pragma once

// Measures of the ink in a rectangle of a picture, for tests that check what a drawn key shows: how much ink, the
// longest vertical stroke (a note's stem) and whether a solid block of ink lies there (a filled note head).
#include <algorithm>

#include <QImage>
#include <QRect>

namespace testsupport {

inline bool IsInk(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 90;
}

struct TKeyInk {
    int pixels = 0;        // dark pixels in the rectangle
    int longestStroke = 0; // the longest vertical run of dark pixels
    bool solidBlock = false;  // some 4 x 4 square all dark
};

inline TKeyInk MeasureKeyInk(const QImage& image, const QRect& area)
{
    TKeyInk ink;
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int run = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const bool dark = IsInk(image, x, y);
            ink.pixels += dark ? 1 : 0;
            run = dark ? run + 1 : 0;
            ink.longestStroke = std::max(ink.longestStroke, run);
        }
    }
    for (int y = inside.top(); y + 3 <= inside.bottom() && !ink.solidBlock; ++y)
        for (int x = inside.left(); x + 3 <= inside.right() && !ink.solidBlock; ++x) {
            bool all = true;
            for (int dy = 0; dy < 4 && all; ++dy)
                for (int dx = 0; dx < 4 && all; ++dx)
                    all = IsInk(image, x + dx, y + dy);
            ink.solidBlock = all;
        }
    return ink;
}

}  // namespace testsupport
