// Staff detection on a turned page. The long runs are traced along rows, so a line that falls by one row every
// few dozen columns breaks into short pieces, and a thin (one-pixel) line into pieces too short to be traced at
// all. When the skew estimate of the whole page says the page is turned, the staves are found on a copy of the
// page sheared level (each column moved up or down by the line's fall there; columns stay where they are),
// and the rows of the stave table are carried back onto the page by the same fall. Everything that the table
// holds besides rows is a column, which the shear keeps.
#include "recognition/RecogPage.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "image/GearHandles.h"
#include "image/SkewEstimate.h"

namespace {

// A page turned by less than this is traced as it is: its lines fall by less than four rows across an A4 page at
// 300 dpi, which the line followers take in their stride.
constexpr double kDeskewDegrees = 0.1;

}  // namespace

double CRecogPage::EstimatePageFall() const
{
    if (!m_page)
        return 0.0;
    ImgBitmap* page = const_cast<ImgBitmap*>(m_page);  // the estimate only reads the page
    const double degrees = EstimateSkewAndInterline(&page, false, nullptr, m_dpi);
    if (std::abs(degrees) < kDeskewDegrees)
        return 0.0;
    // The estimate is the angle that straightens the page: lines falling to the right give a negative one.
    return std::tan(-degrees * std::numbers::pi / 180.0);
}

int CRecogPage::DetectStavesLevelled(double fall, TLongRunTable& table)
{
    const TPageGeometry original = m_geometry;
    const std::uint8_t* originalBits = m_bits;
    const int w = original.width, h = original.height, bytes = original.bytesPerRow;
    const double centre = (w - 1) / 2.0;
    const int pad = static_cast<int>(std::ceil(std::abs(fall) * (centre + 8))) + 1;
    const int height = h + 2 * pad;
    if (height > kRecogMaxPageSide)
        return -2;
    // Column x moves up by its fall, rounded: a row of the copy at y + pad - shift(x) holds row y. The shift
    // changes by at most one row within a byte (a page is levelled only when it is turned by a few degrees at
    // most), so each byte is copied in at most two parts; ink is a clear bit, so a part is laid in with AND.
    const auto shiftOf = [&](int x) { return static_cast<int>(std::lround(fall * (x - centre))); };
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(height) * bytes, std::uint8_t{0xFF});
    for (int b = 0; b < bytes; ++b) {
        const int first = shiftOf(8 * b);
        unsigned firstMask = 0;  // the bits of the byte that move by `first`, the rest by `second`
        int second = first;
        for (int bit = 0; bit < 8; ++bit) {
            const int shift = shiftOf(8 * b + bit);
            if (shift == first)
                firstMask |= 0x80u >> bit;
            else
                second = shift;
        }
        // Both images store their bottom row first.
        for (int y = 0; y < h; ++y) {
            const unsigned from = originalBits[static_cast<std::size_t>(h - 1 - y) * bytes + b];
            const auto lay = [&](int shift, unsigned mask) {
                std::uint8_t& to = bits[static_cast<std::size_t>(height - 1 - (y + pad - shift)) * bytes + b];
                to = static_cast<std::uint8_t>(to & (from | ~mask));
            };
            lay(first, firstMask);
            if (firstMask != 0xFFu)
                lay(second, ~firstMask & 0xFFu);
        }
    }
    TPageGeometry levelled = original;
    levelled.height = static_cast<std::uint16_t>(height);
    levelled.imageSize = static_cast<std::uint32_t>(height) * original.bytesPerRow;

    // The recogniser works on the copy until the guard gives it its page back, also when a step throws.
    CRunImage copy(&m_geometry, &m_sixth, &m_unit);
    m_geometry = levelled;
    m_bits = bits.data();
    struct TRestore {
        CRecogPage& page;
        CRunImage& copy;
        const TPageGeometry& geometry;
        const std::uint8_t* bits;
        bool swapped = false;
        bool done = false;
        void Now()
        {
            if (done)
                return;
            done = true;
            if (swapped)
                page.m_runImage.SwapTables(copy);
            page.m_geometry = geometry;
            page.m_bits = bits;
        }
        ~TRestore() { Now(); }
    } restore{*this, copy, original, originalBits};
    if (!copy.Build(levelled, bits.data()))
        return -2;
    m_runImage.SwapTables(copy);
    restore.swapped = true;
    if (FindLongRuns(table) == 0)
        return -2;
    const int found = DetectStaves(table);
    restore.Now();

    TStaveTable& staves = *m_staveTable;
    for (int i = 0; i < staves.count; ++i) {
        TStaveRecord& stave = staves.records[static_cast<std::size_t>(i)];
        for (int p = 0; p < stave.pointCount; ++p) {
            TStavePoint& point = stave.points[static_cast<std::size_t>(p)];
            const int back = static_cast<int>(std::lround(fall * (point.x - centre))) - pad;
            for (auto& y : point.y)
                y += back;
        }
    }
    // The skew measure is the page's own, not the levelled copy's.
    if (found > 0)
        staves.skew = MeasureSkew();
    return found;
}
