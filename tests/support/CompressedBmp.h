#pragma once

// A BMP file whose header states run-length compression (RLE8), which the image library refuses to load: two
// pixels wide, one high, with a few bytes of data.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline void WriteCompressedBmp(const std::string& path)
{
    std::vector<std::uint8_t> bytes(14 + 40 + 8 + 4, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    put32(18, 2);   // width
    put32(22, 1);   // height
    bytes[26] = 1;  // planes
    bytes[28] = 1;  // bits
    put32(30, 1);   // compression: RLE8
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
