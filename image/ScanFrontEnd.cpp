/*
 * Runs whole scans on top of the scanner layer: settings and a frame are queued first, then a scan
 * opens the device, applies the queue, acquires, closes the device and converts the result. The
 * order in the queue is kept, because one setting can change what the device accepts for the next.
 * A single page is cut to the frame asked and handed out in a handle, while feeder pages become a
 * bilevel TIFF. The functions at the end only compute advice from a staff interline and touch no
 * device.
 */
#include "image/ScanFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QWidget>

#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ScanLayer.h"

namespace {

constexpr double kFrameTolerance = 0.001; // inches: read-back edges closer than this count as the asked ones

// Applies the queue in order; the frame entries set the frame. True when a frame was set and the device
// delivered another one (the image must then be cut), with both frames.
bool ApplyQueue(GearScanFrame* asked, GearScanFrame* delivered)
{
    bool mustCut = false;
    for (const CGearScanCap& entry : GearScanCapsState()) {
        if ((entry.capability & 0xFFFF) != 0) {
            SetCapNearest(entry.capability, entry.value);
            continue;
        }
        // Only one frame is stored, so with several marks in the queue each of them reads the
        // frame set last.
        const GearScanFrame frame = GearGetScanFrameState();
        // A frame reset by a new image holder since it was queued (every side -1) leaves the device's area.
        if (frame.right <= frame.left || frame.bottom <= frame.top)
            continue;
        GearScanFrame back;
        if (!SetScanFrameInches(frame, &back)) {
            mustCut = false;
            continue;
        }
        *asked = frame;
        *delivered = back;
        mustCut = std::abs(frame.left - back.left) > kFrameTolerance || std::abs(frame.top - back.top) > kFrameTolerance
            || std::abs(frame.right - back.right) > kFrameTolerance
            || std::abs(frame.bottom - back.bottom) > kFrameTolerance;
    }
    return mustCut;
}

// A grey page made bilevel at its automatic threshold (a bilevel page is left as it is), in the library's
// polarity (ink set) afterwards, as the files keep it.
bool ToFilePolarity(ImgBitmapPtr& page)
{
    GearHandle handle = nullptr;
    if (GearLoadPage("", 1, &handle, nullptr) != 0)
        return false;
    *handle = page.release();
    // The holder owns the page during the conversion; it is given back below whether or not the
    // conversion worked.
    bool made = true;
    if (ImgGetKind(*handle) == IMG_KIND_GREY)
        made = GearThresholdToBW(handle, ImgAutoThreshold(*handle)) == 0;
    else
        made = GearNormalizePolarity(handle) == 0;
    made = made && ImgGetKind(*handle) == IMG_KIND_BILEVEL && ImgInvertInPlace(*handle) == 0;
    // The page is taken from the handle, not from an older pointer, in case a call above put
    // another bitmap there. The handle must be cleared before GearFree, or the page would have two
    // owners.
    page.reset(*handle);
    *handle = nullptr;
    GearFree(handle);
    return made;
}

} // namespace

int GearQueueScanCap(int type, int value)
{
    static const unsigned capabilities[]
        = { SCAN_CAP_CONTRAST, SCAN_CAP_BRIGHTNESS, SCAN_CAP_XRESOLUTION, SCAN_CAP_YRESOLUTION, SCAN_CAP_BITDEPTH };
    // The table stands in the order of the types: type 5 takes index 2, the x resolution.
    if (type >= 3 && type <= 7)
        GearAppendScanCapState({ capabilities[type - 3], value });
    return 0;
}

int GearSetScanFrame(double left, double top, double right, double bottom)
{
    GearStoreScanFrameState({ left, top, right, bottom });
    // Capability 0 marks the place of the frame among the settings; the value beside it is not
    // read.
    GearAppendScanCapState({ 0, 0 });
    return 0;
}

// Scales the asked frame by pixels per delivered inch. An image of 1700 × 2200 from a delivered
// frame of 8.5 × 11 inches, asked for left 1, top 2, right 5, bottom 6, gives x 200, y 400, w 800
// and h 800, stored as the edges 200, 400, 1000, 1200.
bool ScanCutRect(int width, int height, const GearScanFrame& asked, const GearScanFrame& delivered, GearRect* cut)
{
    const double deliveredWidth = std::abs(delivered.right - delivered.left);
    const double deliveredHeight = std::abs(delivered.bottom - delivered.top);
    if (deliveredWidth <= 0.0 || deliveredHeight <= 0.0 || width < 1 || height < 1)
        return false;
    auto pixels = [](double value, int limit) {
        return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(limit)));
    };
    const int x = pixels(width * std::abs(asked.left - delivered.left) / deliveredWidth, width);
    const int y = pixels(height * std::abs(asked.top - delivered.top) / deliveredHeight, height);
    // The limit is what remains beyond x and y, so the cut cannot reach past the image; a start at
    // the far edge leaves no size and answers false.
    const int w = pixels(width * std::abs(asked.right - asked.left) / deliveredWidth, width - x);
    const int h = pixels(height * std::abs(asked.bottom - asked.top) / deliveredHeight, height - y);
    *cut = { x, y, x + w, y + h };
    return w > 0 && h > 0;
}

int GearScanPage(QWidget* window, bool showDialog, GearHandle* handle, bool grey)
{
    if (handle == nullptr)
        return -1;
    SetScanShowUI(showDialog);
    // With automatic brightness off, OpenForScan sets the middle level; a brightness in the queue
    // comes later and wins.
    SetScanAutoBright(false);
    if (OpenForScan(window, grey) != SCAN_OPEN_OK)
        return -1;
    if (window)
        window->raise();
    if (GearLoadPage("", 1, handle, nullptr) != 0) {
        CloseAfterScan();
        GearClearScanCapsState();
        return -1;
    }
    GearScanFrame asked;
    GearScanFrame delivered;
    const bool mustCut = ApplyQueue(&asked, &delivered);
    ImgBitmapPtr image(AcquireImage());
    // The device is closed and the queue emptied before the result is judged, so that a failed
    // scan leaves neither behind.
    CloseAfterScan();
    GearClearScanCapsState();
    if (!image) {
        GearFree(*handle);
        return -1;
    }
    GearRect cut;
    if (mustCut && ScanCutRect(ImgGetWidth(image.get()), ImgGetHeight(image.get()), asked, delivered, &cut)) {
        // When the part cannot be made, the whole image is kept and the scan still succeeds.
        if (ImgBitmapPtr part(ImgCopyRect(image.get(), cut.left, cut.top, cut.Width(), cut.Height())); part)
            image = std::move(part);
    }
    // The holder's present bitmap is freed before the scanned one takes its place; from here the
    // handle owns the scan.
    ImgDelete(**handle);
    **handle = image.release();
    GearNormalizePolarity(*handle);
    return 0;
}

int GearScanToFile(QWidget* window, const std::string& path, int count, bool showDialog, bool grey, int* pages)
{
    if (pages)
        *pages = 0;
    SetScanShowUI(showDialog);
    SetScanAutoBright(false);
    if (OpenForScan(window, grey) != SCAN_OPEN_OK)
        return -1;
    GearScanFrame asked;
    GearScanFrame delivered;
    ApplyQueue(&asked, &delivered);
    std::vector<ImgBitmapPtr> scanned;
    // Without a feeder nothing is acquired, and the empty list below leads to -1.
    const bool feeder = SelectFeederSource(true);
    if (feeder)
        AcquireFeederImages(count, &scanned);
    CloseAfterScan();
    GearClearScanCapsState();
    if (scanned.empty())
        return -1;
    std::vector<const ImgBitmap*> written;
    for (ImgBitmapPtr& page : scanned) {
        if (!ToFilePolarity(page))
            return -1;
        // These pointers borrow from `scanned`, which must outlive the save. They are collected
        // after the conversion because that may give the page another bitmap.
        written.push_back(page.get());
    }
    if (ImgSaveTiffPages(path, written.data(), static_cast<int>(written.size()), IMG_SAVE_TIFF_G4) != 0)
        return -1;
    if (pages)
        *pages = static_cast<int>(written.size());
    return 0;
}

int AdvisePrescanResolution(int interline, int current)
{
    if (interline <= 0)
        return current;
    // 2300 is 100 dpi times 23 pixels. An interline of 8 gives 287, cut to 280; an interline of 2
    // gives 1150, limited to 600.
    return std::clamp(2300 / interline / 10 * 10, 150, 600);
}

bool InterlineNeedsAdvice(int interline)
{
    // Both limits count as good: 21 and 27 need no advice, 20 and 28 do.
    return interline > 0 && (interline < kLeastGoodInterline || interline > kMostGoodInterline);
}

int AdviseScanResolution(int dpi, int interline)
{
    if (!InterlineNeedsAdvice(interline))
        return 0;
    // Counts in tens of dpi: 300 dpi with an interline of 15 gives 6900 / 15 = 460, so e is 46 and
    // the advice 460.
    const int e = dpi * 23 / interline / 10;
    if (e <= 14)
        return 150;
    if (e >= 60)
        return 600;
    return e * 10;
}

int AdvisePageResolution(int dpi, int interline)
{
    if (!InterlineNeedsAdvice(interline))
        return 0;
    // Not rounded to tens: 200 dpi with an interline of 13 gives 353, where AdviseScanResolution
    // says 350.
    return std::clamp(dpi * 23 / interline, 150, 600);
}
