/*
 * Shows a page picture shrunk by a whole-number factor, centred in the widget, with an optional
 * frame and crop outline, and finds the part of a page that holds content. The Show functions drop
 * the old thumbnail, set the image size and scale, build the new thumbnail and request a repaint;
 * paintEvent then draws from that stored state. Content detection reads the copy in m_gear, which
 * ShowGear fills only when asked to keep the picture, and divides by the scale of the picture
 * shown last. It therefore belongs after a keeping call and before another picture is shown.
 */
#include "image/PreviewWnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgQt.h"

namespace {

// Shares of set pixels that count as content: strictly between these two. The lower bound is written as the
// complement of the upper, as the densities are compared with it.
constexpr double kMostSet = 0.995;
// In a row of 1000 pixels, 6 to 994 set bits qualify. As the bounds mirror each other, a blank row
// fails whether blank is stored as clear or as set bits.
constexpr double kLeastSet = 1.0 - kMostSet;
// Qualifying rows that must come before the row that becomes the top or the bottom: a lone row of dust is not
// music.
constexpr int kRowsBeforeEdge = 6;
// Strip width of the column densities, in pixels.
constexpr int kStrip = 8;

// Both comparisons are strict, so completely blank and completely filled rows or strips never
// count as content.
bool Qualifies(double density)
{
    return density > kLeastSet && density < kMostSet;
}

// The row where a run of more than `kRowsBeforeEdge` qualifying rows reaches its seventh, walking from `from`
// towards `to` (inclusive) in steps of `step`; -1 when there is none.
int FindEdgeRow(const std::vector<double>& densities, int first, int from, int to, int step)
{
    // A failing row resets the count, so the six rows before the answer are consecutive. If rows
    // 10 to 20 qualify, walking down answers 16 and walking up answers 14: both edges lie six rows
    // inside the content.
    int run = 0;
    for (int y = from; step > 0 ? y <= to : y >= to; y += step) {
        if (!Qualifies(densities[static_cast<std::size_t>(y - first)])) {
            run = 0;
            continue;
        }
        if (run >= kRowsBeforeEdge)
            return y;
        ++run;
    }
    return -1;
}

// Lets FindContent read rows through a plain function pointer and an opaque context, which must be
// an ImgBitmap here.
const std::uint8_t* ImageRow(const void* context, int y)
{
    return ImgGetRow(static_cast<const ImgBitmap*>(context), y);
}

}  // namespace

CPreviewWnd::CPreviewWnd(QWidget* parent) : QWidget(parent)
{
}

CPreviewWnd::~CPreviewWnd() = default;

// Finds the smallest whole factor, at least 1, at which both sides fit, so small pictures are
// never enlarged. The division gives a first guess that may be too low because it rounds down: a
// 2480 x 3508 image in a 300 x 400 window starts at 8, where the width is still 310, and ends at 9
// with 275 x 389.
int CPreviewWnd::ComputeScale(QSize clientSize, QSize imageSize)
{
    const int cw = std::max(clientSize.width(), 1);
    const int ch = std::max(clientSize.height(), 1);
    const int w = imageSize.width();
    const int h = imageSize.height();
    int scale = std::max({h / ch, w / cw, 1});
    while (w / scale > cw || h / scale > ch)
        ++scale;
    return scale;
}

// Averages square blocks of scale x scale pixels into grey values, working on the packed bits
// directly. Pixels beyond the last whole block are left out: at scale 9 a width of 2480 gives 275
// blocks and drops 5 columns. A null image comes back when there are no bits or a side is shorter
// than one block.
QImage CPreviewWnd::RenderBilevelThumbnail(const std::uint8_t* bits, int width, int height, int stride, int scale,
                                           bool inkIsSet)
{
    scale = std::max(scale, 1);
    const int tw = width / scale;
    const int th = height / scale;
    if (bits == nullptr || tw <= 0 || th <= 0)
        return QImage();
    // Ink per block, as a share of 255; block row 0 is the first in memory (the bottom of the picture).
    std::vector<int> shares(static_cast<std::size_t>(tw) * th, 0);
    std::vector<int> counts(static_cast<std::size_t>(tw), 0);
    int largest = 0;
    for (int by = 0; by < th; ++by) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = by * scale; y < std::min((by + 1) * scale, height); ++y) {
            const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
            for (int bx = 0; bx < tw; ++bx) {
                const int x0 = bx * scale;
                const int x1 = std::min(x0 + scale, width);
                const int set = DibCountSetBits(row, x0, x1);
                // Counts ink under either polarity: 7 set bits out of 9 are 7 ink pixels when ink
                // is set, otherwise 2.
                counts[static_cast<std::size_t>(bx)] += inkIsSet ? set : (x1 - x0) - set;
            }
        }
        for (int bx = 0; bx < tw; ++bx) {
            // Integer division drops faint blocks: at scale 9 one ink pixel of 81 gives 3, at
            // scale 16 one of 256 gives 0.
            const int share = counts[static_cast<std::size_t>(bx)] * 255 / (scale * scale);
            shares[static_cast<std::size_t>(by) * tw + bx] = share;
            largest = std::max(largest, share);
        }
    }
    QImage thumbnail(tw, th, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    // A page without measurable ink stays white; going on would divide by zero below.
    if (largest == 0)
        return thumbnail;
    // A curve that lifts light blocks: a block with a tenth of the darkest block's ink is already clearly grey.
    for (int by = 0; by < th; ++by) {
        // The first block row in memory is the bottom of the picture, so it goes to the last scan
        // line.
        auto* line = reinterpret_cast<QRgb*>(thumbnail.scanLine(th - 1 - by));
        for (int bx = 0; bx < tw; ++bx) {
            // Shares are taken relative to the darkest block, which becomes black even on a faint
            // page. A tenth of its ink gives x = 0.9, grey = 48 and a pixel value of 207; without
            // the curve it would be 230.
            const double x = 1.0 - static_cast<double>(shares[static_cast<std::size_t>(by) * tw + bx]) / largest;
            const int grey = static_cast<int>((1.0 - x * x) * 255.0);
            line[bx] = qRgb(255 - grey, 255 - grey, 255 - grey);
        }
    }
    return thumbnail;
}

// Shrinks rect to its content, with right and bottom exclusive while counting. True means rect
// changed and another pass may find more; false means nothing usable was found, or the result
// equals the input, and rect keeps its values.
bool CPreviewWnd::FindContent(GearRect& rect, const void* context, RowReader row)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    const int rows = rect.bottom - rect.top;
    // Only whole strips are tested for the left and right edges: 100 columns give 12 strips, and
    // the last 4 columns count in the row densities alone.
    const int strips = (rect.right - rect.left) / kStrip;
    std::vector<long> stripSet(static_cast<std::size_t>(std::max(strips, 0)), 0);
    std::vector<double> rowDensity(static_cast<std::size_t>(rows), 0.0);
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* bits = row(context, y);
        for (int k = 0; k < strips; ++k) {
            const int x0 = rect.left + kStrip * k;
            stripSet[static_cast<std::size_t>(k)] += DibCountSetBits(bits, x0, x0 + kStrip);
        }
        rowDensity[static_cast<std::size_t>(y - rect.top)] =
            static_cast<double>(DibCountSetBits(bits, rect.left, rect.right)) / (rect.right - rect.left);
    }
    auto stripQualifies = [&](int k) {
        return Qualifies(static_cast<double>(stripSet[static_cast<std::size_t>(k)]) / (kStrip * rows));
    };
    GearRect found;
    for (int k = 0; k < strips; ++k)
        if (stripQualifies(k)) {
            found.left = rect.left + kStrip * k;
            break;
        }
    for (int k = strips - 1; k >= 0; --k)
        if (stripQualifies(k)) {
            // This is the left side of the last qualifying strip, so that strip lies outside the
            // result. A single qualifying strip makes left equal right, and the search fails.
            found.right = rect.left + kStrip * k;
            break;
        }
    found.top = std::max(FindEdgeRow(rowDensity, rect.top, rect.top, rect.bottom - 1, 1), 0);
    // A missing bottom edge turns from -1 into 0, which the next test rejects because top is at
    // least 0.
    found.bottom = std::max(FindEdgeRow(rowDensity, rect.top, rect.bottom - 1, rect.top + 1, -1), 0);
    if (found.left >= found.right || found.top >= found.bottom)
        return false;
    const bool changed = !(found == rect);
    rect = found;
    return changed;
}

// Image and flag are reset together, since paintEvent trusts the flag. No repaint is requested
// here; the callers do that.
void CPreviewWnd::DeleteThumbnail()
{
    m_thumbnail = QImage();
    m_hasThumbnail = false;
}

void CPreviewWnd::Clear()
{
    DeleteThumbnail();
    update();
}

// The image must not be null; ShowImage checks that first. Size and scale are stored before either
// branch uses them.
bool CPreviewWnd::RenderThumbnail(const ImgBitmap* image)
{
    m_imageSize = QSize(ImgGetWidth(image), ImgGetHeight(image));
    m_scale = ComputeScale(size(), m_imageSize);
    if (ImgGetBitDepth(image) == 1) {
        // The library's polarity: a set bit is ink.
        m_thumbnail = RenderBilevelThumbnail(ImgGetBits(image), m_imageSize.width(), m_imageSize.height(),
                                             ImgGetStride(image), m_scale, true);
    } else {
        const QImage picture = ImgToQImage(image);
        // Each side is rounded down on its own, as in the bilevel branch, so the aspect ratio must
        // not be enforced again.
        m_thumbnail = picture.isNull() ? QImage()
                                       : picture.scaled(m_imageSize.width() / m_scale, m_imageSize.height() / m_scale,
                                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    m_hasThumbnail = !m_thumbnail.isNull();
    return m_hasThumbnail;
}

int CPreviewWnd::ShowImage(const ImgBitmap* image)
{
    DeleteThumbnail();
    int result = 0;
    if (image != nullptr && ImgGetInfoHeader(image) != nullptr && ImgGetBits(image) != nullptr)
        result = RenderThumbnail(image) ? 1 : 0;
    update();
    return result;
}

// Shows the gear's picture and, with keep, stores a copy for content detection. Without keep, an
// earlier copy in m_gear stays in place.
int CPreviewWnd::ShowGear(CGear& gear, bool keep)
{
    DeleteThumbnail();
    const ImgBitmap* image = gear.GetImage();
    // The address comparison matters: showing m_gear itself would otherwise clear the source
    // before copying from it.
    if (keep && image != nullptr && gear.GetBits() != nullptr && &gear != &m_gear) {
        m_gear.ClearImages();
        m_gear.CopyFrom(gear);
        GearRect fitted;
        int zoom = 0;
        m_gear.FitToWindow(size(), &fitted, &zoom);
        m_holdsCopy = true;
    }
    if (image == nullptr || gear.GetBits() == nullptr) {
        update();
        return 0;
    }
    m_imageSize = QSize(ImgGetWidth(image), ImgGetHeight(image));
    m_scale = ComputeScale(size(), m_imageSize);
    // The holder's working polarity: a clear bit is ink.
    m_thumbnail = RenderBilevelThumbnail(ImgGetBits(image), m_imageSize.width(), m_imageSize.height(),
                                         ImgGetStride(image), m_scale, false);
    m_hasThumbnail = !m_thumbnail.isNull();
    update();
    return 1;
}

// The local CGear ends with this call, so only keep preserves the picture beyond its thumbnail.
int CPreviewWnd::ShowImageHandle(GearHandle handle, bool keep)
{
    CGear gear;
    if (GearIsValid(handle))
        gear.SetImageFromHandle(handle);
    return ShowGear(gear, keep);
}

// Pages from a file are shown without keeping them, so content detection does not switch to this
// page.
int CPreviewWnd::ShowFilePage(const std::string& path, int page)
{
    if (path.empty()) {
        Clear();
        return 0;
    }
    CGear gear;
    gear.LoadPage(path, page, false);
    gear.SetColors(nullptr, nullptr, 0);
    return ShowGear(gear, false);
}

// Answers the content area of the kept one-bit copy in thumbnail pixels, or false without such a
// copy.
bool CPreviewWnd::DetectContentArea(GearRect* area)
{
    const ImgBitmap* image = m_gear.GetImage();
    if (area == nullptr || image == nullptr || ImgGetBitDepth(image) != 1)
        return false;
    const int width = ImgGetWidth(image);
    const int height = ImgGetHeight(image);
    GearRect rect{0, 0, width - 1, height - 1};
    // Densities are relative to the current rectangle, so trimming can reveal more: 5 set pixels
    // in a 1000-pixel row do not qualify, but in a 500-pixel row they do. The second pass runs
    // only if the first changed something.
    if (FindContent(rect, image, ImageRow))
        FindContent(rect, image, ImageRow);
    // The margin gives back what the edge search cut off, and some air: 77 pixels for a 2480 x
    // 3508 page. A left edge at 300 becomes 223, which at scale 9 is thumbnail column 24.
    const int margin = std::min(width / 32, height / 32);
    rect.left = std::clamp(rect.left - margin, 0, width - 1);
    rect.top = std::clamp(rect.top - margin, 0, height - 1);
    rect.right = std::clamp(rect.right + margin, 0, width - 1);
    rect.bottom = std::clamp(rect.bottom + margin, 0, height - 1);
    const int scale = std::max(m_scale, 1);
    *area = GearRect{rect.left / scale, rect.top / scale, rect.right / scale, rect.bottom / scale};
    return !area->IsEmpty();
}

void CPreviewWnd::SetFramed(bool framed)
{
    m_framed = framed;
    update();
}

// The rectangle is relative to the thumbnail's corner, not the widget's; all zeros removes the
// outline.
void CPreviewWnd::SetCropRect(const GearRect& rect)
{
    m_crop = rect;
    update();
}

bool CPreviewWnd::IsRectZero(const GearRect& rect)
{
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

void CPreviewWnd::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    // Recomputed at each paint, so the picture stays centred after a resize, though its scale does
    // not change.
    m_origin = QPoint((width() - m_thumbnail.width()) / 2, (height() - m_thumbnail.height()) / 2);
    if (!m_hasThumbnail)
        return;
    painter.drawImage(m_origin, m_thumbnail);
    // The outlines invert what lies under them, as on the page they frame.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setBrush(Qt::NoBrush);
    if (m_framed) {
        painter.setPen(QPen(Qt::white, 1));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's size; the
        // adjustment keeps the right and bottom lines on the picture.
        painter.drawRect(QRect(m_origin, m_thumbnail.size()).adjusted(0, 0, -1, -1));
    }
    if (!IsRectZero(m_crop)) {
        painter.setPen(QPen(Qt::white, 2));
        // Normalizing accepts corners given in reverse order.
        const QRect crop = QRect(QPoint(m_crop.left, m_crop.top), QPoint(m_crop.right, m_crop.bottom)).normalized();
        painter.drawRect(crop.translated(m_origin));
    }
}
