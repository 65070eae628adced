/*
 * Sets up a page's units and geometry, builds and frees its tables, and clips rectangles to it.
 * SetUpPage has to succeed before BuildRunTables or the clipping is of use, because they work from
 * the geometry it stores.
 */
#include "recognition/RecogPage.h"

#include <algorithm>

#include "image/ImgBitmap.h"
#include "recognition/symbols/LocContext.h"

namespace {

constexpr int kDefaultDpi = 300;  // for a page that carries no resolution

}  // namespace

CRecogPage::CRecogPage()
    : m_staveTable(std::make_unique<TStaveTable>()),
      m_staveTablePointer(m_staveTable.get()),
      m_runImage(&m_geometry, &m_sixth, &m_unit),
      m_staveLines(&m_staveTablePointer),
      m_localizers(std::make_unique<CLocContext>(&m_runImage, &m_staveLines, this))
{
}

CRecogPage::~CRecogPage() = default;

bool CRecogPage::SetUpPage(const ImgBitmap* page, const TRecogOptions& options)
{
    if (!page || !page->dib || ImgGetBitDepth(page) != 1)
        return false;
    const int width = ImgGetWidth(page);
    const int height = ImgGetHeight(page);
    if (width <= 0 || height <= 0 || width > kRecogMaxPageSide || height > kRecogMaxPageSide)
        return false;
    // Released only after the checks, so a refused page leaves the previous one intact.
    ReleasePage();
    m_options = options;
    const int dpi = ImgGetXDpi(page);
    m_dpi = static_cast<std::int16_t>(dpi > 0 && dpi <= 0x7FFF ? dpi : kDefaultDpi);
    // At 300 dpi the unit is 4; the lower bound keeps it from becoming 0 below 64 dpi.
    m_unit = static_cast<std::int16_t>(m_dpi < 128 ? 1 : m_dpi >> 6);
    m_sixth = static_cast<std::int16_t>(m_dpi / 6);
    m_geometry.width = static_cast<std::uint16_t>(width);
    m_geometry.height = static_cast<std::uint16_t>(height);
    // Rows are padded to whole 32-bit words: a width of 100 gives 131 >> 3 = 16 bytes.
    m_geometry.bytesPerRow = static_cast<std::uint16_t>(((width + 31) >> 3) & 0xFFFC);
    m_geometry.imageSize = std::uint32_t{m_geometry.height} * m_geometry.bytesPerRow;
    m_geometry.polarity = 1;
    m_bits = ImgGetBits(page);
    m_page = page;
    return true;
}

bool CRecogPage::BuildRunTables()
{
    return m_bits && m_runImage.Build(m_geometry, m_bits);
}

// The stave table is overwritten in place, not reallocated, so m_staveTablePointer stays valid.
// Geometry and units are kept.
void CRecogPage::ReleasePage()
{
    m_runImage.Release();
    *m_staveTable = TStaveTable();
    m_staveBarlines.clear();
    m_spaceBarlines.clear();
}

bool CRecogPage::ClipRect(TShortRect& out, const TShortRect& in) const
{
    if (ShortRectIsEmpty(in))
        return false;
    // A rectangle wholly off the page collapses onto its edge: on a width of 1000, columns 1010 to
    // 1050 become 1000 to 1000, and the result is false.
    ShortRectSet(out, std::clamp<int>(in.left, 0, m_geometry.width), std::clamp<int>(in.top, 0, m_geometry.height),
                 std::clamp<int>(in.right, 0, m_geometry.width), std::clamp<int>(in.bottom, 0, m_geometry.height));
    return !ShortRectIsEmpty(out);
}

bool CRecogPage::InflateRectClipped(TShortRect& rect, int dx, int dy) const
{
    // Computed as int, so the growth cannot wrap in 16 bits before it is clamped.
    const int left = rect.left - dx, top = rect.top - dy, right = rect.right + dx, bottom = rect.bottom + dy;
    ShortRectSet(rect, std::clamp<int>(left, 0, m_geometry.width), std::clamp<int>(top, 0, m_geometry.height),
                 std::clamp<int>(right, 0, m_geometry.width), std::clamp<int>(bottom, 0, m_geometry.height));
    return rect.left == left && rect.top == top && rect.right == right && rect.bottom == bottom;
}
