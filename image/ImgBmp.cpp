// BMP files: one uncompressed bottom-up Windows bitmap per file. Every header field is checked against the
// file's length before it is used, so a damaged or hostile file is refused rather than read past its end.
#include <cstring>
#include <fstream>
#include <vector>

#include <QSaveFile>
#include <QString>

#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCompressionOffset = kFileHeaderSize + kDibCompression;  // file offset 30

std::uint32_t Get32(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    return DibGet32(data.data(), static_cast<int>(offset));
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'B' || magic[1] != 'M')
        return false;  // not a BMP: spare reading a large file of another kind
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A BMP holds one page: a file larger than the page cap and its headers is not one we read.
    if (length < 0 || length > kImgMaxPixelBytes + (1 << 20))
        return false;
    data->resize(static_cast<std::size_t>(length));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(data->data()), length));
}

}  // namespace

ImgBitmap* ImgReadBmp(const std::string& path, bool* compressed)
{
    if (compressed)
        *compressed = false;
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, &data))
        return nullptr;
    const std::size_t length = data.size();
    if (length < 8 || data[0] != 'B' || data[1] != 'M' || Get32(data, 2) != length || length < 18)
        return nullptr;
    const std::size_t pixelOffset = Get32(data, 10);
    if (length < pixelOffset || length - pixelOffset < 1)
        return nullptr;
    // The info header must be at least the 40-byte form and lie, with its colour table, before the pixels.
    const std::size_t infoSize = Get32(data, kFileHeaderSize);
    if (infoSize < kImgInfoHeaderSize || pixelOffset < kFileHeaderSize + infoSize)
        return nullptr;
    if (Get32(data, kCompressionOffset) != 0) {
        if (compressed)
            *compressed = true;
        return nullptr;
    }
    const std::uint8_t* info = data.data() + kFileHeaderSize;
    if (static_cast<std::int32_t>(DibGet32(info, kDibHeight)) <= 0)
        return nullptr;  // top-down bitmaps are not read
    const std::size_t tableBytes = pixelOffset - kFileHeaderSize - infoSize;
    std::vector<std::uint8_t> headerAndTable(kImgInfoHeaderSize + tableBytes);
    std::memcpy(headerAndTable.data(), info, kImgInfoHeaderSize);
    std::memcpy(headerAndTable.data() + kImgInfoHeaderSize, info + infoSize, tableBytes);
    ImgBitmap* image = ImgFromDib(headerAndTable, std::span(data).subspan(pixelOffset));
    if (image)
        CountPageDecode();
    if (image && ImgGetBitDepth(image) > 1)
        Invert(image);  // grey level 0 is black whichever way the file's grey table runs
    return image;
}

int ImgWriteBmp(const std::string& path, const ImgBitmap* image)
{
    if (!image || !image->dib)
        return IMG_ERR_UNSUPPORTED;
    const int bitCount = ImgGetBitDepth(image);
    const std::size_t tableBytes = bitCount <= 8 ? 4u << bitCount : 0u;
    if (tableBytes > ImgGetColorTableSize(image))
        return IMG_ERR_UNSUPPORTED;
    const std::size_t pixelBytes = static_cast<std::size_t>(DibStride(ImgGetWidth(image), bitCount)) *
                                   static_cast<std::size_t>(ImgGetHeight(image));
    const std::size_t pixelOffset = kImgInfoHeaderSize + tableBytes + kFileHeaderSize;
    std::vector<std::uint8_t> out(pixelOffset + pixelBytes);
    out[0] = 'B';
    out[1] = 'M';
    DibPut32(out.data(), 2, static_cast<std::uint32_t>(out.size()));
    DibPut32(out.data(), 6, 0);
    DibPut32(out.data(), 10, static_cast<std::uint32_t>(pixelOffset));
    std::memcpy(out.data() + kFileHeaderSize, image->dib.get(), kImgInfoHeaderSize + tableBytes);
    std::memcpy(out.data() + pixelOffset, image->bits, pixelBytes);

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return IMG_ERR_BMP_WRITE;
    if (file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) !=
            static_cast<qint64>(out.size()) ||
        !file.commit())
        return IMG_ERR_BMP_WRITE;
    return IMG_OK;
}
