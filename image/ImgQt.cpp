/*
 * Turns page images into Qt pictures and puts them on the clipboard. The conversion picks a Qt
 * pixel format from the image kind, fills a picture that owns its memory row by row, then carries
 * the resolution over. The clipboard path first parses the raw DIB into a temporary image, runs
 * the same conversion on it and stops with false at the first step that fails.
 */
#include "image/ImgQt.h"

#include <cstring>

#include <QClipboard>
#include <QGuiApplication>

#include "image/ImgBitmap.h"

QImage ImgToQImage(const ImgBitmap* image)
{
    const int kind = ImgGetKind(image);
    if (kind < 0)
        return {};
    const int width = ImgGetWidth(image);
    const int height = ImgGetHeight(image);
    // Table entries take four bytes in blue, green, red order, hence the offsets 2, 1, 0 below.
    const std::uint8_t* table = ImgGetInfoHeader(image) + kImgInfoHeaderSize;
    const auto tableColors = [&](int count) {
        QList<QRgb> colors;
        for (int i = 0; i < count; ++i)
            colors.append(qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
        return colors;
    };
    QImage picture;
    switch (kind) {
    case IMG_KIND_BILEVEL:
        picture = QImage(width, height, QImage::Format_Mono);
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        break;
    case IMG_KIND_GREY: picture = QImage(width, height, QImage::Format_Grayscale8); break;
    case IMG_KIND_RGB: picture = QImage(width, height, QImage::Format_BGR888); break;
    default:
        picture = QImage(width, height, QImage::Format_Indexed8);
        picture.setColorTable(tableColors(kind == IMG_KIND_GREY16 ? 16 : 256));
        break;
    }
    if (picture.isNull())
        return {};
    // Only the bytes that hold pixels are copied, so the two strides may differ: 10 bilevel pixels
    // take 2 bytes, 10 RGB pixels 30.
    const std::size_t rowBytes = kind == IMG_KIND_BILEVEL ? static_cast<std::size_t>((width + 7) / 8)
                                 : kind == IMG_KIND_RGB   ? static_cast<std::size_t>(width) * 3
                                                          : static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = ImgGetRow(image, y);
        std::uint8_t* target = picture.scanLine(y);
        // Two pixels share a byte, the left one in the high half: 0xA7 becomes indices 10 and 7.
        if (kind == IMG_KIND_GREY16) {
            for (int x = 0; x < width; ++x)
                target[x] = static_cast<std::uint8_t>((source[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
        } else {
            std::memcpy(target, source, rowBytes);
        }
    }
    picture.setDotsPerMeterX(ImgGetXPelsPerMeter(image));
    picture.setDotsPerMeterY(ImgGetYPelsPerMeter(image));
    return picture;
}

bool CopyDibToClipboard(std::span<const std::uint8_t> headerAndTable, std::span<const std::uint8_t> pixels)
{
    // A clipboard exists only with a GUI application; a core-only instance, or none, makes the
    // cast null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    ImgBitmapPtr image(ImgFromDib(headerAndTable, pixels));
    if (!image)
        return false;
    const QImage picture = ImgToQImage(image.get());
    if (picture.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(picture);
    return true;
}
