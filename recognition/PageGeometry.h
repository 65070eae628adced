#pragma once

// The page geometry and limits that every stage of recognition shares.

#include <cstdint>

// Most staves one page may hold: the stave table, the localizer set's per-stave slots and every other per-stave
// table of recognition are sized from this one constant.
inline constexpr int kRecogMaxStaves = 64;

// Largest page side recognition accepts, in pixels. Run records hold 16-bit lengths and boundaries, so a longer
// row or column could not be encoded; such pages are refused before encoding.
inline constexpr int kRecogMaxPageSide = 32000;

// The geometry of the 1-bit page being recognised, owned by the page recogniser and read by the run image and
// the localizers through a pointer.
struct TPageGeometry {
    std::uint16_t width = 0;        // pixels
    std::uint16_t height = 0;       // pixels
    std::uint16_t bytesPerRow = 0;  // ((width + 31) >> 3) & 0xFFFC: rows padded to 32 bits
    std::uint32_t imageSize = 0;    // height × bytes per row
    // 1: a clear bit is ink and a set bit is paper (the working polarity of page handles); 0: the bits are in
    // file polarity (set bit ink) and are inverted while they are encoded.
    std::uint16_t polarity = 1;
};
