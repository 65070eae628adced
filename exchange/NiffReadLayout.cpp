// The rectangles of the NIFF reader: from the staff headers' own placement, or worked out from the time slices
// when a staff header lacks it, and the fitting of the pages around their systems.
#include "exchange/NiffRead.h"

#include <algorithm>
#include <limits>

#include "exchange/NiffFormat.h"

using namespace niff::tags;

namespace {

using niff::FourCC;

using niff::kBadData;
using niff::kNoGraphics;
using niff::kOk;

// Compared with the first content byte of a "tmsl" chunk; slices of another kind add nothing to a
// staff's worked-out width and height.
constexpr std::uint8_t kMeasureStartSlice = 1;

// One running width per alternate-ending number a time slice can carry.
constexpr std::size_t kEndingWidths = 256;

// a / b to the nearest integer, a half going up (b > 0).
std::int64_t RoundedDivide(std::int64_t a, std::int64_t b)
{
    // This is the floor of (2a + b) / 2b. C++ division truncates toward zero, so a negative
    // numerator is negated, rounded up and negated back: -3 / 2 gives twice = -4, d = 4 and -(7 /
    // 4) = -1, while 3 / 2 gives 8 / 4 = 2.
    const std::int64_t twice = 2 * a + b;
    const std::int64_t d = 2 * b;
    return twice >= 0 ? twice / d : -((-twice + d - 1) / d);
}

bool ReadShortTag(const CNiffRead& reader, const CNiffChunk& chunk, std::uint8_t id, std::int16_t& value)
{
    // A missing tag and one too short for a 16-bit value look the same to the callers: both come
    // back as false.
    return reader.FindTag(chunk, id).GetData().GetShort(0, value);
}

bool ReadPlace(const CNiffRead& reader, const CNiffChunk& chunk, std::int16_t& x, std::int16_t& y)
{
    // Two 16-bit values side by side, x at byte 0 and y at byte 2. On false x may already have
    // been overwritten, so callers must not use either value then.
    const CNiffTag place = reader.FindTag(chunk, kTagAbsPlace);
    return place.GetData().GetShort(0, x) && place.GetData().GetShort(2, y);
}

} // namespace

// Reads the page sizes first, because the fallback layout divides up the page, then the staff
// rectangles, and last the system rectangles that are built from them. kBadData means a list does
// not open with its header chunk; kNoGraphics means that a page has no usable size or the fallback
// lacks the graphics it needs.
int CNiffRead::ComputeLayout()
{
    for (TNiffPageRec& page : m_pages) {
        const CNiffChunk header = NextChild(page.list, {});
        if (!header || header.GetId() != FourCC("pghd"))
            return kBadData;
        std::int16_t width = 0;
        std::int16_t height = 0;
        if (!ReadShortTag(*this, header, kTagWidth, width) || !ReadShortTag(*this, header, kTagHeight, height))
            return kNoGraphics;
        // A page without extent cannot hold anything; its size would later be a divisor and a bound.
        if (width <= 0 || height <= 0)
            return kNoGraphics;
        page.width = width;
        page.height = height;
    }
    // Header placement is all or nothing. One staff without it drops the flag for good, and the
    // fallback then works out the rectangles, overwriting those already taken from earlier
    // headers.
    bool complete = true;
    for (TNiffStaffRec& staff : m_staves) {
        const CNiffChunk header = NextChild(staff.list, {});
        if (!header || header.GetId() != FourCC("sthd"))
            return kBadData;
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::int16_t width = 0;
        std::int16_t height = 0;
        // Testing the flag first stops further placement reads once one staff has failed, yet the
        // loop goes on so that each remaining staff still has its "sthd" header checked.
        if (!complete || !ReadPlace(*this, header, x, y) || !ReadShortTag(*this, header, kTagWidth, width)
            || !ReadShortTag(*this, header, kTagHeight, height)) {
            complete = false;
            continue;
        }
        // Right and bottom are the last units inside the staff, hence the - 1: x = 100 with width
        // 500 covers 100 to 599.
        staff.rect = { x, y, x + width - 1, y + height - 1 };
    }
    if (!complete) {
        const int status = ComputeFallbackLayout();
        if (status != kOk)
            return status;
    }
    ComputeSystemRects();
    return kOk;
}

// Works page by page in two passes over the same staves. The first measures each staff from its
// measure-start slices, the second stacks the staves down the page with equal gaps. The
// measurements have to be complete before any placing, since margin and gap depend on the widest
// staff and on the sum of the heights.
int CNiffRead::ComputeFallbackLayout()
{
    struct Extent {
        std::int64_t width = 0;
        std::int64_t height = 0;
    };
    // Indexed like m_staves, so the placing pass finds a staff's measurements under the same
    // index.
    std::vector<Extent> extents(m_staves.size());
    for (const TNiffPageRec& page : m_pages) {
        if (page.systemCount == 0)
            return kBadData;
        const TNiffSystemRec* systems = m_systems.data() + page.firstSystem;
        int staffCount = 0;
        std::int64_t widest = 0;
        std::int64_t heightSum = 0;
        for (int s = 0; s < page.systemCount; ++s) {
            for (int t = 0; t < systems[s].staffCount; ++t) {
                const std::size_t index = static_cast<std::size_t>(systems[s].firstStaff + t);
                const TNiffStaffRec& staff = m_staves[index];
                if (!NextChild(staff.list, {}))
                    return kBadData;
                // Alternate endings share the same stretch of the staff, so their widths must not
                // be added together. A slice without an ending number adds to every entry, one
                // with a number only to its own: 100 for all, then 50 for ending 1 and 80 for
                // ending 2, give 150 and 180, and the staff is 180 wide.
                std::array<std::int64_t, kEndingWidths> widths {};
                std::int64_t ySum = 0;
                std::int64_t slices = 0;
                for (CNiffChunk c = NextChild(staff.list, {}); c; c = NextChild(staff.list, c)) {
                    if (c.GetId() == FourCC("tmsl")) {
                        std::int16_t x = 0;
                        std::int16_t y = 0;
                        // The placement is demanded before the kind is looked at, so a slice that
                        // is then skipped still fails the layout when it has none.
                        if (!ReadPlace(*this, c, x, y))
                            return kNoGraphics;
                        std::uint8_t kind = 0;
                        if (!c.GetContent().GetByte(0, kind) || kind != kMeasureStartSlice)
                            continue;
                        std::uint8_t ending = 0;
                        if (FindTag(c, kTagAlterEnd).GetData().GetByte(0, ending)) {
                            widths[ending] += x;
                        } else {
                            for (std::int64_t& w : widths)
                                w += x;
                        }
                        ySum += y;
                        ++slices;
                    } else if (c.GetId() == FourCC("stem")) {
                        // Stems add nothing to the measurements; they are only checked for
                        // carrying both tags.
                        if (!FindTag(c, kTagHeight) || !FindTag(c, kTagLogPlace))
                            return kNoGraphics;
                    }
                }
                // Also keeps the average below from dividing by zero.
                if (slices == 0)
                    return kBadData;
                Extent& extent = extents[index];
                extent.width = *std::max_element(widths.begin(), widths.end());
                // The height is the mean of the slices' y values, rounded to nearest.
                extent.height = RoundedDivide(ySum, slices);
                widest = std::max(widest, extent.width);
                heightSum += extent.height;
                ++staffCount;
            }
        }
        if (staffCount == 0 || page.width < widest || page.height < heightSum)
            return kBadData;
        // Half the width left over by the widest staff serves as the margin on all four sides.
        const std::int64_t margin = (page.width - widest) / 2;
        // One staff in one system leaves no gap to share out: the page cannot be laid out this way.
        const std::int64_t gaps = staffCount + page.systemCount - 2;
        if (gaps <= 0)
            return kBadData;
        // There is one gap between neighbouring staves and one more between systems. Two systems
        // of two staves make 4 + 2 - 2 = 4 gaps; on a page 1400 high with margin 100 and four
        // staves of 100, each gap is (1400 - 200 - 400) / 4 = 200 and the tops are 100, 400, 900
        // and 1200.
        const std::int64_t gap = RoundedDivide(page.height - 2 * margin - heightSum, gaps);
        if (gap <= 0)
            return kBadData;
        // Every figure below is bounded by the page's 16-bit size, so the rectangles fit 32 bits.
        std::int64_t top = margin;
        for (int s = 0; s < page.systemCount; ++s) {
            for (int t = 0; t < systems[s].staffCount; ++t) {
                const std::size_t index = static_cast<std::size_t>(systems[s].firstStaff + t);
                const Extent& extent = extents[index];
                TNiffRect& rect = m_staves[index].rect;
                // Staves are aligned at the right: a narrower one starts further in, and all of a
                // page's staves end at the page width less the margin.
                rect.left = static_cast<std::int32_t>(page.width - margin - extent.width);
                rect.right = static_cast<std::int32_t>(rect.left + extent.width);
                rect.top = static_cast<std::int32_t>(top);
                rect.bottom = static_cast<std::int32_t>(top + extent.height);
                top += extent.height + gap;
            }
            // The second gap after a system's last staff, which sets systems further apart than
            // staves.
            top += gap;
        }
    }
    return kOk;
}

// Left and right are the outermost edges of the system's staves, while top and bottom come from
// the first and last staff alone, so the staves must be stored from top to bottom. A system
// without staves keeps the rectangle it had.
void CNiffRead::ComputeSystemRects()
{
    for (TNiffSystemRec& system : m_systems) {
        if (system.staffCount == 0)
            continue;
        const TNiffStaffRec* staves = m_staves.data() + system.firstStaff;
        TNiffRect rect { std::numeric_limits<std::int32_t>::max(), staves[0].rect.top,
            std::numeric_limits<std::int32_t>::min(), staves[system.staffCount - 1].rect.bottom };
        for (int t = 0; t < system.staffCount; ++t) {
            rect.left = std::min(rect.left, staves[t].rect.left);
            rect.right = std::max(rect.right, staves[t].rect.right);
        }
        system.rect = rect;
    }
    if (!m_olderProduct)
        return;
    // Has to follow the loop above: it stretches each staff to the right edge just found for its
    // system.
    for (TNiffStaffRec& staff : m_staves)
        staff.rect.right = m_systems[static_cast<std::size_t>(staff.system)].rect.right;
}

// Needs the system rectangles, so it can run only after ComputeLayout has succeeded. A page whose
// systems stay clear of its last column and last row is left alone.
void CNiffRead::FitPages()
{
    for (TNiffPageRec& page : m_pages) {
        bool any = false;
        TNiffRect all;
        const TNiffSystemRec* lastWithStaves = nullptr;
        for (int s = 0; s < page.systemCount; ++s) {
            const TNiffSystemRec& system = m_systems[static_cast<std::size_t>(page.firstSystem + s)];
            if (system.staffCount == 0)
                continue;
            // The first system with staves starts the union, so the default value of the rectangle
            // never enters it.
            all = any ? TNiffRect { std::min(all.left, system.rect.left), std::min(all.top, system.rect.top),
                std::max(all.right, system.rect.right), std::max(all.bottom, system.rect.bottom) }
                      : system.rect;
            any = true;
            lastWithStaves = &system;
        }
        // A page without staves has nothing to fit.
        if (!any || (all.right < page.width - 1 && all.bottom < page.height - 1))
            continue;
        // Swapping the sides changes nothing on a square page, so that one grows downward instead,
        // leaving twice the last staff's height below the lowest system: a bottom of 1000 and a
        // last staff from 900 to 1000 give 1000 + 200 + 1 = 1201.
        if (page.width != page.height) {
            std::swap(page.width, page.height);
        } else {
            const TNiffRect& last
                = m_staves[static_cast<std::size_t>(lastWithStaves->firstStaff + lastWithStaves->staffCount - 1)].rect;
            page.height = all.bottom + 2 * (last.bottom - last.top) + 1;
        }
    }
}
