/*
 * Paints the current part of a score page by page, either into page images or into a record of
 * drawing calls from which staves, ledger strokes and barlines are read back, and saves page
 * images as one TIFF. Both ways of drawing go through PreparePainter, so at one dpi they share
 * layout and zoom and their pixel positions can be compared. A degraded page is turned,
 * thresholded, changed in its strokes and then given flipped pixels, with the numbers taken from
 * PageDamage.
 */
#include "tests/support/ScoreDrawing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include <QImage>
#include <QPainter>
#include <QSize>

#include "core/SettingsOwners.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "render/RecordingDevice.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/PageLayout.h"
#include "score/Part.h"
#include "score/Score.h"
#include "tests/support/PageMaker.h"

namespace testsupport {

namespace {

// Page sizes are divided by this to give inches: a width of 73152 units is 8 inches, or 2400
// pixels at 300 dpi.
constexpr double kUnitsPerInch = 9144;

// The program's preferences for the painter while the pages are drawn, when the caller has set none.
class CPreferencesWhileDrawing {
public:
    CPreferencesWhileDrawing()
    {
        if (AppProperties().GetSettingSet())
            return;
        m_own = std::make_unique<CAppSettingsOwner>();
        m_own->DefineSets();
        SetAppProperties(m_own.get());
    }
    ~CPreferencesWhileDrawing()
    {
        // A null m_own means the caller's preferences were found and stay in place. Otherwise the
        // global pointer is cleared here, before m_own is destroyed, so that it does not dangle.
        if (m_own)
            SetAppProperties(nullptr);
    }
    CPreferencesWhileDrawing(const CPreferencesWhileDrawing&) = delete;
    CPreferencesWhileDrawing& operator=(const CPreferencesWhileDrawing&) = delete;

private:
    std::unique_ptr<CAppSettingsOwner> m_own;
};

// The painter of the score's current part at `dpi`, as printing sets it up, with the part laid out afresh.
CPart* PreparePainter(CScore& score, CScorePainter& painter, int dpi)
{
    CPart* part = score.GetCurrentPart();
    if (!part)
        return nullptr;
    painter.SetTextStyleTable(&score.GetTextStyles());
    painter.SetTextStyles(score.GetDocumentSettings());
    painter.SetZoom(CScorePainter::PrinterZoom(dpi, dpi));
    part->LayoutSystems();
    return part;
}

// The paper of a page at `dpi`.
QSize PaperPixels(const CScorePage& page, int dpi)
{
    return QSize(static_cast<int>(std::lround(page.GetWidth() * dpi / kUnitsPerInch)),
                 static_cast<int>(std::lround(page.GetHeight() * dpi / kUnitsPerInch)));
}

// Ink of a grey picture thresholded at half, as a plain mask (row by row).
std::vector<std::uint8_t> Threshold(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The mask has no row padding, while QImage pads its scan lines to four bytes, so each row is
    // fetched by its own pointer. Grey 127 becomes ink, 128 stays paper.
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(grey.width()) * static_cast<std::size_t>(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width()) + static_cast<std::size_t>(x)] =
                row[x] < 128 ? 1 : 0;
    }
    return ink;
}

// The picture turned by `degrees` (clockwise on the screen) about its centre, on white paper of the same size.
QImage Turned(const QImage& picture, double degrees)
{
    QImage turned(picture.size(), QImage::Format_Grayscale8);
    turned.fill(255);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double cx = picture.width() / 2.0, cy = picture.height() / 2.0;
    // QPainter applies the latest transform first: the centre moves to the origin, the picture
    // turns there and moves back. Without the shifts it would turn about its top left corner.
    painter.translate(cx, cy);
    painter.rotate(degrees);
    painter.translate(-cx, -cy);
    painter.drawImage(0, 0, picture);
    return turned;
}

}  // namespace

TPageDamage PageDamage(std::uint32_t seed, int page)
{
    std::mt19937 random(seed * 2654435761u + static_cast<std::uint32_t>(page) * 40503u + 1u);
    TPageDamage damage;
    // The three draws share one engine, so their order is part of the result: moving or dropping
    // one changes what the later ones yield for a given seed.
    damage.degrees = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
    damage.thicker = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    damage.noiseSeed = static_cast<std::uint32_t>(random());
    return damage;
}

std::vector<ImgBitmapPtr> DrawScore(CScore& score, const TDrawScoreOptions& options)
{
    std::vector<ImgBitmapPtr> pages;
    // Declared before the painter and so destroyed after it, which keeps the preferences in place
    // for the painter's whole life.
    const CPreferencesWhileDrawing preferences;
    CScorePainter painter;
    CPart* part = PreparePainter(score, painter, options.dpi);
    if (!part)
        return pages;
    for (int n = 0; n < part->GetPageCount(); ++n) {
        CScorePage& page = *part->GetPage(n);
        QImage picture = DrawPagePicture(painter, page, PaperPixels(page, options.dpi));
        const int width = picture.width(), height = picture.height();
        std::vector<std::uint8_t> ink;
        if (options.degraded) {
            // Every page its own damage, all of it from the seed.
            const TPageDamage damage = PageDamage(options.seed, n);
            // The turn works on grey levels, so the edges it smooths are decided as ink or paper
            // once, by the threshold that follows.
            ink = Threshold(options.turn ? Turned(picture, damage.degrees) : picture);
            if (options.strokes)
                ChangeStrokes(ink, width, height, damage.thicker);
            // The flips have an engine of their own, seeded from the page's damage, so the same
            // positions are drawn whether or not the page was turned or its strokes changed.
            std::mt19937 random(damage.noiseSeed);
            // The product is formed in double, so a large page cannot overflow int, and the
            // fraction is cut off: 2480 by 3508 pixels give 17399 flips.
            const auto flips = options.flips ? static_cast<long>(0.002 * width * height) : 0L;
            std::uniform_int_distribution<int> column(0, width - 1), row(0, height - 1);
            for (long i = 0; i < flips; ++i) {
                const int x = column(random), y = row(random);
                ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] ^= 1;
            }
        } else {
            ink = Threshold(picture);
        }
        ImgBitmapPtr image = MakeWorkingPage(width, height, options.dpi, [&](int x, int y) {
            return ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
        });
        // One failed page discards those already made, so a non-empty result covers the whole
        // part.
        if (!image)
            return {};
        pages.push_back(std::move(image));
    }
    return pages;
}

std::vector<TLaidOutPage> LaidOutPages(CScore& score, int dpi)
{
    std::vector<TLaidOutPage> pages;
    const CPreferencesWhileDrawing preferences;
    CScorePainter painter;
    CPart* part = PreparePainter(score, painter, dpi);
    if (!part)
        return pages;
    for (int n = 0; n < part->GetPageCount(); ++n) {
        CScorePage& page = *part->GetPage(n);
        // The layout is cleared for each page, which is why the staves are read from painter page
        // 0 below whatever n is. The new device likewise holds this page's calls alone.
        painter.ResetLayout(4);
        page.PlaceOnPainter(painter);
        CRecordingDevice device;
        painter.BeginPaint(&device, true);
        page.Draw(painter, nullptr, nullptr);
        painter.EndPaint();
        TLaidOutPage laid;
        int system = -1;
        for (const CPainterStaff& staff : painter.GetPage(0).staves) {
            TLaidOutStaff out;
            // The second test opens system 0 even if the first stave carries no flag. Flags of
            // first, none, first number the staves 0, 0, 1.
            if ((staff.flags & CScorePainter::kStaffFirst) != 0 || system < 0)
                ++system;
            out.system = system;
            out.top = staff.top;
            out.interline = staff.exactSpacing > 0 ? staff.exactSpacing : staff.spacing;
            out.lines = staff.lineCount;
            out.bottom = staff.Bottom();
            // Starting values that a real column replaces; a stave whose lines were not found
            // keeps left greater than right.
            out.left = 1e9;
            out.right = -1e9;
            laid.staves.push_back(out);
        }
        // The staff lines are the long level strokes on a line's row; the barlines the upright strokes from a
        // stave's top line to the bottom line of the same or a later stave (the painter's barline reaches half
        // its thickness beyond both lines).
        const auto lastLine = [](const TLaidOutStaff& staff) { return staff.bottom; };
        for (const CRecordingDevice::TCall& call : device.Calls()) {
            if (call.kind != CRecordingDevice::kRectangle && call.kind != CRecordingDevice::kLine)
                continue;
            const int left = std::min(call.left, call.right), right = std::max(call.left, call.right);
            const int top = std::min(call.top, call.bottom), bottom = std::max(call.top, call.bottom);
            for (TLaidOutStaff& staff : laid.staves) {
                if (right - left > 3 * staff.interline && top <= staff.top + 1 && bottom >= staff.top - 1) {
                    staff.left = std::min<double>(staff.left, left);
                    staff.right = std::max<double>(staff.right, right);
                }
            }
            for (TLaidOutStaff& staff : laid.staves) {
                const double d = staff.interline, middle = (top + bottom) / 2.0;
                if (bottom - top > d / 4 || right - left < 0.9 * d || right - left > 4 * d)
                    continue;
                for (int k = 1; k <= 4; ++k) {
                    if (std::abs(middle - (staff.top - k * d)) <= 1.5)
                        staff.ledgers.push_back(-k);
                    else if (std::abs(middle - (staff.bottom + k * d)) <= 1.5)
                        staff.ledgers.push_back(k);
                }
            }
            if (right - left > laid.staves.front().interline / 2)
                continue;
            // Allows for the overhang at both ends: with a top line at row 100 and a bottom line
            // at row 180, the stroke may start at rows 98 to 100 and end at rows 180 to 182.
            const auto from = std::find_if(laid.staves.begin(), laid.staves.end(),
                                           [&](const TLaidOutStaff& staff) { return std::abs(top + 1 - staff.top) <= 1; });
            const auto to = std::find_if(laid.staves.begin(), laid.staves.end(), [&](const TLaidOutStaff& staff) {
                return std::abs(bottom - 1 - lastLine(staff)) <= 1;
            });
            if (from == laid.staves.end() || to == laid.staves.end() || to < from)
                continue;
            for (auto staff = from; staff <= to; ++staff)
                staff->barlines.push_back((left + right) / 2.0);
        }
        for (TLaidOutStaff& staff : laid.staves) {
            std::sort(staff.barlines.begin(), staff.barlines.end());
            // std::unique compares neighbours, so the sort has to come first. Of strokes at 500,
            // 501 and 530, the ones at 500 and 530 remain.
            staff.barlines.erase(std::unique(staff.barlines.begin(), staff.barlines.end(),
                                             [](double a, double b) { return std::abs(a - b) < 1.5; }),
                                 staff.barlines.end());
        }
        // A barline stands in every stave of its system: a stem that happens to run from a top line to a bottom
        // line does not.
        for (std::size_t first = 0; first < laid.staves.size();) {
            std::size_t last = first;
            while (last + 1 < laid.staves.size() && laid.staves[last + 1].system == laid.staves[first].system)
                ++last;
            for (std::size_t s = first; s <= last; ++s) {
                std::vector<double>& own = laid.staves[s].barlines;
                // In a system of two staves, a stroke at 340 in one is dropped if the other has
                // none within 1.5 pixels. The stave's own list is searched too and holds x, so a
                // system of one stave keeps its strokes.
                own.erase(std::remove_if(own.begin(), own.end(),
                                         [&](double x) {
                                             for (std::size_t other = first; other <= last; ++other) {
                                                 const std::vector<double>& list = laid.staves[other].barlines;
                                                 if (std::none_of(list.begin(), list.end(),
                                                                  [x](double y) { return std::abs(x - y) < 1.5; }))
                                                     return true;
                                             }
                                             return false;
                                         }),
                          own.end());
            }
            first = last + 1;
        }
        pages.push_back(std::move(laid));
    }
    return pages;
}

// Inverts copies, so the caller's pages keep their polarity. A null page or a failed copy ends the
// call before the path is touched.
bool WritePagesTiff(const std::vector<ImgBitmapPtr>& pages, const std::string& path)
{
    if (pages.empty())
        return false;
    // The file holds ink as set bits: copies of the pages are turned to that polarity.
    std::vector<ImgBitmapPtr> copies;
    // Borrowed pointers to the bitmaps that `copies` owns. Moving an owner into the vector leaves
    // its bitmap in place, so they stay valid through the save.
    std::vector<const ImgBitmap*> list;
    for (const ImgBitmapPtr& page : pages) {
        ImgBitmapPtr copy(ImgNewEmpty());
        if (!page || !copy || ImgCopy(copy.get(), page.get()) != IMG_OK || ImgInvertInPlace(copy.get()) != IMG_OK)
            return false;
        list.push_back(copy.get());
        copies.push_back(std::move(copy));
    }
    if (ImgSaveTiffPages(path, list.data(), static_cast<int>(list.size()), IMG_SAVE_TIFF_G4) == IMG_OK)
        return true;
    // Removes what a failed save may have left, along with any earlier file at that path. This
    // overload reports a failed removal without throwing.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace testsupport
