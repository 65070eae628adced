#pragma once

// Page images and Qt: the displayable picture of an `ImgBitmap` (in place of a DIB section) and the clipboard.

#include <cstdint>
#include <span>

#include <QImage>

struct ImgBitmap;

// A copy of the image's pixels as a QImage of the same size: bilevel pages as 1-bit pictures with set bits black,
// grey pages as 8-bit grey, palette and 16-level pages as indexed pictures with their colour tables, RGB pages as
// 24-bit colour. A null QImage for an empty record.
QImage ImgToQImage(const ImgBitmap* image);

// Places a DIB (header and colour table, then pixel rows) on the clipboard as a picture; false when there is no
// application clipboard or the DIB cannot be read.
bool CopyDibToClipboard(std::span<const std::uint8_t> headerAndTable, std::span<const std::uint8_t> pixels);
