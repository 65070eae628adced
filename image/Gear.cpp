/*
 * Keeps a page image, sizes it for the screen and paints it. An image arrives by LoadPage,
 * SetImageFromHandle or CopyFrom; its rectangles are then computed, and the reduced copy is built
 * to the size of the display rectangle, so it has to be rebuilt after a change of image, zoom or
 * rectangle. Draw chooses between that copy, painted pixel for pixel, and the full image,
 * stretched. Loading puts the page in the working polarity before the copy is made; saving inverts
 * it for as long as the write lasts.
 */
#include "image/Gear.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "image/GearScanState.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ImgQt.h"
#include "image/PdfToTiff.h"

namespace {

// Threshold of the display copy: a display pixel stays paper only when at least 236 of every 255 of its source
// pixels are paper, so that thin ink survives the reduction.
constexpr int kDisplayCopyThreshold = 20;
// Width of the black margins painted beside a reduced page that starts at the window's corner.
constexpr int kMarginWidth = 1000;

// The picture of `image`; a bilevel picture takes colour entries 0 and 1 of `tableSource`.
QImage PictureOf(const ImgBitmap* image, const ImgBitmap* tableSource)
{
    QImage picture = ImgToQImage(image);
    if (picture.format() == QImage::Format_Mono && ImgGetColorTableSize(tableSource) >= 8) {
        // Colour entries take four bytes in the order blue, green, red, unused, so bytes 2, 1, 0
        // give entry 0 and bytes 6, 5, 4 give entry 1. Eight bytes are the least that hold both.
        const std::uint8_t* table = ImgGetInfoHeader(tableSource) + kImgInfoHeaderSize;
        picture.setColorTable({qRgb(table[2], table[1], table[0]), qRgb(table[6], table[5], table[4])});
    }
    return picture;
}

QPainter::CompositionMode ModeOf(std::uint32_t rasterOp)
{
    switch (rasterOp) {
    case CGear::kSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case CGear::kSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case CGear::kSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case CGear::kNotSrcCopy: return QPainter::RasterOp_NotSource;
    // kSrcCopy lands here, as does a code without a case.
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Inverts an image for the lifetime of the object (file polarity while a page is written).
class ScopedInversion {
public:
    // Inverting twice restores the bits, so the page comes back unchanged whichever return leaves
    // the scope. The image must not be deleted before then.
    explicit ScopedInversion(ImgBitmap* image) : m_image(image) { ImgInvertInPlace(m_image); }
    ~ScopedInversion() { ImgInvertInPlace(m_image); }
    ScopedInversion(const ScopedInversion&) = delete;
    ScopedInversion& operator=(const ScopedInversion&) = delete;

private:
    ImgBitmap* m_image;  // not owned
};

}  // namespace

CGear::CGear()
{
    GearResetScanFrameState();
}

CGear::~CGear()
{
    ClearImages();
}

int CGear::ClearImages()
{
    // Zoom and rectangles keep their values, so the next image is sized at the zoom last in use.
    ImgDelete(m_image);
    m_image = nullptr;
    FreeDisplayCopy();
    m_status = 0;
    return 0;
}

void CGear::FreeDisplayCopy()
{
    ImgDelete(m_displayCopy);
    m_displayCopy = nullptr;
}

void CGear::RebuildDisplayCopy()
{
    // Freed first, so that the refusals below leave a null copy, not one of an outdated size; Draw
    // then stretches the full image.
    FreeDisplayCopy();
    if (!m_image || m_zoom >= 100 || ImgGetKind(m_image) != IMG_KIND_BILEVEL)
        return;
    // At zoom 25 a page of 2480 × 3508 gets a copy of 620 × 877. A rectangle larger than the image
    // in either direction gets none.
    const int width = m_displayRect.Width();
    const int height = m_displayRect.Height();
    if (width < 1 || height < 1 || width > ImgGetWidth(m_image) || height > ImgGetHeight(m_image))
        return;
    m_displayCopy = ImgReduceToBilevel(m_image, width, height, kDisplayCopyThreshold);
}

int CGear::LoadPage(const std::string& path, int page, bool ask)
{
    m_status = GEAR_ERR_FAILED;
    if (path.empty()) {
        RebuildDisplayCopy();
        return m_status;
    }
    if (!FileExists(path))
        return m_status;
    // From here the old page is gone and a failed read leaves the gear empty, whereas an empty
    // path or a missing file keeps it. ClearImages also sets the status to 0, so the failure
    // branch has to set it again.
    ClearImages();
    // Only the requested page is decoded: loading every page of a file for one page made a file of n pages cost
    // n whole-file loads.
    ImgPageRequest request;
    request.bilevel = true;
    request.ask = ask;
    int code = 0;
    // The caller counts pages from 1, the library from 0.
    ImgBitmapPtr copy(ImgLoadFilePage(path, page - 1, request, &code));
    if (!copy) {
        m_status = code == IMG_ERR_NO_SUCH_PAGE ? GEAR_ERR_NO_SUCH_PAGE : GEAR_ERR_NO_PAGE_READ;
        return m_status;
    }
    m_image = copy.release();
    // Has to come before RebuildDisplayCopy, whose threshold counts set bits as paper. UpdateRects
    // too, since the copy takes its size from the display rectangle.
    GearNormalizePolarity(GetHandle());
    UpdateRects();
    m_status = 0;
    RebuildDisplayCopy();
    return m_status;
}

int CGear::SaveToFile(const std::string& path, std::uint32_t code, bool append)
{
    m_status = GEAR_ERR_FAILED;
    if (!m_image || path.empty())
        return m_status;
    // Stands before the append branch so that both ways of writing see file polarity. Pages read
    // back from the file are not inverted.
    const ScopedInversion filePolarity(m_image);
    if (append && FileExists(path)) {
        // The file's pages stay as they are: a grey page is not thresholded. A file that holds no readable TIFF
        // page is left alone rather than replaced by this one page.
        std::uint16_t format = 0;
        const ImgShellPtr shell(ImgLoadFile(path, &format));
        if (!shell || format == IMG_FORMAT_BMP || format == IMG_FORMAT_BMP_COMPRESSED)
            return m_status;
        // Borrowed pointers: the shell owns these pages and must live until the save has returned.
        std::vector<const ImgBitmap*> pages;
        for (int i = 0; i < ImgShellGetCount(shell.get()); ++i)
            pages.push_back(ImgShellGetAt(shell.get(), i));
        pages.push_back(m_image);
        if (ImgSaveTiffPages(path, pages.data(), static_cast<int>(pages.size()), code) == IMG_OK)
            m_status = 0;
        return m_status;
    }
    if (ImgSaveImage(path, m_image, code) == IMG_OK)
        m_status = 0;
    return m_status;
}

int CGear::SetImageFromHandle(GearHandle handle)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    ImgBitmapPtr copy(ImgNewEmpty());
    // Copied before the old image is deleted: a failure leaves the gear as it was, and the handle
    // may even be the gear's own.
    if (!copy || ImgCopy(copy.get(), *handle) != IMG_OK)
        return GEAR_ERR_FAILED;
    ImgDelete(m_image);
    m_image = copy.release();
    UpdateRects();
    RebuildDisplayCopy();
    return 0;
}

int CGear::CopyFrom(const CGear& other)
{
    const int code = SetImageFromHandle(const_cast<CGear&>(other).GetHandle());
    if (code != 0)
        return code;
    m_zoom = other.m_zoom;
    m_displayRect = other.m_displayRect;
    m_sourceRect = other.m_sourceRect;
    // Built again because SetImageFromHandle sized its copy by this gear's former zoom.
    RebuildDisplayCopy();
    return 0;
}

int CGear::GetImageInfo(int* width, int* height, int* bitsPerPixel) const
{
    if (!m_image)
        return GEAR_ERR_FAILED;
    if (width)
        *width = ImgGetWidth(m_image);
    if (height)
        *height = ImgGetHeight(m_image);
    if (bitsPerPixel)
        *bitsPerPixel = ImgGetBitDepth(m_image);
    return 0;
}

int CGear::GetImageSize(QSize* size) const
{
    if (size)
        *size = QSize(ImgGetWidth(m_image), ImgGetHeight(m_image));
    return ImgGetBitDepth(m_image);
}

std::uint8_t* CGear::GetBitmapInfoHeader() const
{
    return m_image ? ImgGetInfoHeader(m_image) : nullptr;
}

std::uint8_t* CGear::GetBits() const
{
    return m_image ? ImgGetBits(m_image) : nullptr;
}

bool CGear::IsBilevelUncompressed() const
{
    // Compression 0 in a DIB header is BI_RGB, plain rows.
    return m_image && ImgGetBitDepth(m_image) < 2 && DibGet32(ImgGetInfoHeader(m_image), kDibCompression) == 0;
}

void CGear::UpdateRects()
{
    const int width = ImgGetWidth(m_image);
    const int height = ImgGetHeight(m_image);
    m_sourceRect.right = m_sourceRect.left + width;
    m_sourceRect.bottom = m_sourceRect.top + height;
    // Left and top stay, so a moved page keeps its place. The division drops the fraction: a width
    // of 1275 at 50 percent gives 637.
    m_displayRect.right = m_displayRect.left + width * m_zoom / 100;
    m_displayRect.bottom = m_displayRect.top + height * m_zoom / 100;
}

int CGear::SetZoom(int zoom)
{
    if (!m_image || zoom < 1)
        return GEAR_ERR_FAILED;
    // With the copy in place, the display rectangle stays as SetDisplayRect or FitToWindow left
    // it.
    if (zoom == m_zoom && m_displayCopy)
        return 0;
    m_zoom = zoom;
    UpdateRects();
    RebuildDisplayCopy();
    return 0;
}

int CGear::SetDisplayRect(const GearRect& rect, int dx, int dy)
{
    if (!m_image || rect.IsEmpty())
        return GEAR_ERR_FAILED;
    m_displayRect = rect;
    OffsetQuad(&m_displayRect, dx, dy);
    // Cut to a whole percent: a width of 640 for a 1275 pixel page gives 50. The height plays no
    // part.
    m_zoom = m_displayRect.Width() * 100 / ImgGetWidth(m_image);
    RebuildDisplayCopy();
    return 0;
}

int CGear::GetDisplayRect(GearRect* rect) const
{
    if (!m_image || !rect)
        return GEAR_ERR_FAILED;
    *rect = m_displayRect;
    return 0;
}

int CGear::FitToWindow(QSize client, GearRect* rect, int* zoom)
{
    const int width = ImgGetWidth(m_image);
    const int height = ImgGetHeight(m_image);
    if (!m_image || client.isEmpty() || width < 1 || height < 1)
        return GEAR_ERR_FAILED;
    // True when the page is narrower in proportion than the client. A 1000 × 2000 page in 800 ×
    // 600 compares 0.5 with 1.33: scale 0.3, size 300 × 600, dx 250.
    const bool limitedByHeight =
        static_cast<double>(width) / height < static_cast<double>(client.width()) / client.height();
    double scale = 0;
    int dx = 0;
    int dy = 0;
    if (limitedByHeight) {
        scale = static_cast<double>(client.height()) / height;
        dx = static_cast<int>((client.width() - width * scale) / 2);
    } else {
        scale = static_cast<double>(client.width()) / width;
        dy = static_cast<int>((client.height() - height * scale) / 2);
    }
    m_displayRect = {0, 0, static_cast<int>(width * scale), static_cast<int>(height * scale)};
    OffsetQuad(&m_displayRect, dx, dy);
    if (rect)
        *rect = m_displayRect;
    m_zoom = limitedByHeight ? m_displayRect.Height() * 100 / height : m_displayRect.Width() * 100 / width;
    // The tenths digit of the percentage decides: 30.7 becomes 31, 30.5 stays 30. The rectangle
    // keeps the unrounded scale.
    if (static_cast<int>(scale * 1000) % 10 > 5)
        ++m_zoom;
    if (zoom)
        *zoom = m_zoom;
    RebuildDisplayCopy();
    return 0;
}

int CGear::Draw(QPainter& painter, QSize client, int zoom, bool pin)
{
    const int imageWidth = ImgGetWidth(m_image);
    const int imageHeight = ImgGetHeight(m_image);
    double scaleX = zoom / 100.0;
    double scaleY = scaleX;
    if (zoom == -1) {
        zoom = m_zoom;
        // Taken from the rectangle per axis, because the whole percent in m_zoom is too coarse to
        // fill a fitted rectangle exactly.
        scaleX = imageWidth > 0 ? static_cast<double>(m_displayRect.Width()) / imageWidth : 1.0;
        scaleY = imageHeight > 0 ? static_cast<double>(m_displayRect.Height()) / imageHeight : 1.0;
    }
    QRect target;
    if (!client.isEmpty()) {
        const QTransform& transform = painter.transform();
        // The visible part in the painter's logical coordinates. Without a clip the whole device
        // is mapped back; the client area is shifted by the translation. Scrolled by 100, an 800
        // wide window yields 100 to 900.
        QRect clip = painter.hasClipping()
                         ? painter.clipBoundingRect().toAlignedRect()
                         : transform.inverted().mapRect(QRect(0, 0, painter.device()->width(), painter.device()->height()));
        const QRect clientArea =
            QRect(QPoint(0, 0), client).translated(-static_cast<int>(transform.dx()), -static_cast<int>(transform.dy()));
        target = clip & clientArea;
    } else {
        target = QRect(0, 0, static_cast<int>(m_sourceRect.Width() * scaleX),
                       static_cast<int>(m_sourceRect.Height() * scaleY));
    }
    // Also guards the divisions by the scales in the stretched branch.
    if (!m_image || scaleX <= 0 || scaleY <= 0)
        return GEAR_ERR_FAILED;
    // The copy may still be null afterwards, for a grey page for instance; the stretched branch
    // then draws.
    if (zoom < 100 && !m_displayCopy)
        RebuildDisplayCopy();
    painter.save();
    // Other raster operations need a composition mode, which the stretched branch sets.
    if (zoom < 100 && m_displayCopy && m_rasterOp == kSrcCopy) {
        const QImage copy = PictureOf(m_displayCopy, m_image);
        int sourceX = target.left();
        // Moves the strip back inside the copy: 600 pixels from 100 in a copy 620 wide start at 20
        // instead. A strip wider than the copy goes negative and is set to 0 below.
        if (pin && target.left() + target.width() > copy.width())
            sourceX = copy.width() - target.width();
        const int sourceY = std::max(0, target.top());
        sourceX = std::max(0, sourceX);
        const QPoint origin(m_displayRect.left + target.left(), m_displayRect.top + target.top());
        painter.drawImage(origin, copy, QRect(sourceX, sourceY, target.width(), target.height()));
        if (m_displayRect.left <= 0 && m_displayRect.top <= 0) {
            // What the copy really supplies: a target 800 wide over a copy of 620 counts as 620,
            // so the upper margin ends with the page.
            const int drawnWidth = std::max(0, std::min(target.width(), copy.width() - sourceX));
            const int drawnHeight = std::max(0, std::min(target.height(), copy.height() - sourceY));
            painter.fillRect(QRect(origin.x() - kMarginWidth, origin.y(), kMarginWidth, drawnHeight), Qt::black);
            painter.fillRect(QRect(origin.x() - kMarginWidth, origin.y() - kMarginWidth, drawnWidth + kMarginWidth,
                                   kMarginWidth),
                             Qt::black);
        }
    } else {
        const QImage picture = PictureOf(m_image, m_image);
        // Target pixels divided by the scale are image pixels: at 200 percent, 100 to 900 comes
        // from 50 to 450. Fractions are kept, hence QRectF.
        const QRectF source(target.left() / scaleX, target.top() / scaleY, target.width() / scaleX,
                            target.height() / scaleY);
        painter.setCompositionMode(ModeOf(m_rasterOp));
        painter.drawImage(QRectF(target.translated(m_displayRect.left, m_displayRect.top)), picture, source);
    }
    painter.restore();
    m_status = 0;
    return 0;
}

int CGear::Rotate(double degrees, bool exact)
{
    if (!m_image)
        return GEAR_ERR_FAILED;
    // Entries 0 and 1 are set aside and written back, so the turn cannot change them. The table
    // size and header are asked for again afterwards, as an exact turn may yield a page of another
    // size.
    std::uint8_t entries[8] = {};
    const bool hasTable = ImgGetColorTableSize(m_image) >= sizeof entries;
    if (hasTable)
        std::copy_n(ImgGetInfoHeader(m_image) + kImgInfoHeaderSize, sizeof entries, entries);
    const int code = GearRotate(GetHandle(), degrees, exact);
    if (code != 0)
        return code;
    if (hasTable && ImgGetColorTableSize(m_image) >= sizeof entries)
        std::copy_n(entries, sizeof entries, ImgGetInfoHeader(m_image) + kImgInfoHeaderSize);
    UpdateRects();
    RebuildDisplayCopy();
    return 0;
}

int CGear::SetColors(const std::uint8_t* first, const std::uint8_t* second, int mode)
{
    if (!m_image)
        return GEAR_ERR_FAILED;
    // The first byte goes highest: 0x12, 0x34, 0x56 pack to 0x123456. A null pointer gives black
    // for the first colour and white for the second.
    const auto pack = [](const std::uint8_t* bytes, std::uint32_t absent) {
        return bytes ? std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2] : absent;
    };
    m_firstColor = pack(first, 0);
    m_secondColor = pack(second, 0xFFFFFF);
    m_colorMode = mode;
    return 0;
}

int CGear::SetOption(int value)
{
    m_option = value;
    return 0;
}
