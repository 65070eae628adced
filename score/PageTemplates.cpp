/*
 * Chooses the page layout for each page of a part from two sources: four fixed templates and a
 * list with one layout per recognised page. The mode decides which source GetLayoutForPage uses,
 * and it hands out copies, so a caller's changes do not reach the templates. SetDefaults fills the
 * fixed templates from presets, while AddPage and AddLayouts extend the list and the adjustment
 * methods alter its entries. WriteSettings and ReadSettings must agree on the order: mode, paper,
 * orientation, fixed templates, then the counted list.
 */
#include "score/PageTemplates.h"

#include <algorithm>
#include <string>

#include "core/EnfStream.h"
#include "core/SettingsOwners.h"

namespace {

// A damaged file cannot make the list longer than any real score could use.
constexpr std::uint32_t kMaxListedLayouts = 100000;
constexpr std::int32_t kPaperPreference = 50;
constexpr std::int32_t kOrientationPreference = 51;

}  // namespace

CPageTemplates::CPageTemplates()
{
    SetDefaults();
}

void CPageTemplates::SetDefaults()
{
    SetDefaults(AppProperties().GetOptionInt(kPaperPreference), AppProperties().GetOptionInt(kOrientationPreference));
}

CPageTemplates::CPageTemplates(std::int32_t paperType, std::int32_t orientation)
{
    SetDefaults(paperType, orientation);
}

void CPageTemplates::SetDefaults(std::int32_t paperType, std::int32_t orientation)
{
    m_mode = kLooseLeaf;
    m_paperType = paperType;
    m_orientation = orientation;
    // The first preset of the matching group of four, so it must follow the order in
    // CPageLayout::SetPreset. Legal landscape gives 20, and the centred template becomes preset
    // 21. Other combinations leave the fixed templates as they are.
    int group = -1;
    if (orientation == CPageLayout::kPortrait)
        group = paperType == CPageLayout::kLetter ? 4 : paperType == CPageLayout::kA4 ? 0 : paperType == CPageLayout::kLegal ? 8 : -1;
    else if (orientation == CPageLayout::kLandscape)
        group = paperType == CPageLayout::kLetter ? 16 : paperType == CPageLayout::kA4 ? 12 : paperType == CPageLayout::kLegal ? 20 : -1;
    if (group < 0)
        return;
    m_fixed[kCentre].SetPreset(group + 1);
    m_fixed[kFront].SetPreset(group);
    m_fixed[kLeft].SetPreset(group + 2);
    m_fixed[kRight].SetPreset(group + 3);
}

void CPageTemplates::SetAt(int n, const CPageLayout& layout)
{
    // The mask brings every n into 0 to 3: 5 becomes 1, and -1 becomes 3.
    CPageLayout& fixed = m_fixed[static_cast<std::size_t>(n & 3)];
    fixed = layout;
    fixed.slot = n & 3;
}

CPageLayout CPageTemplates::GetLayoutForPage(int index) const
{
    auto listed = [this, index]() {
        if (m_layouts.empty())
            return CPageLayout();
        // Pages past the end of the list share its last layout, and a negative index takes the
        // first.
        return m_layouts[std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), m_layouts.size() - 1)];
    };
    switch (m_mode) {
    case kFromRecognition:
        return listed();
    case kLooseLeaf:
        return m_fixed[kCentre];
    case kLooseLeafWithHeader:
        return m_fixed[index == 0 ? kFront : kCentre];
    case kFacing:
        return m_fixed[index % 2 == 0 ? kLeft : kRight];
    case kFacingWithHeader:
        return m_fixed[index == 0 ? kFront : index % 2 == 1 ? kLeft : kRight];
    case kCentreOnPage: {
        // Centring comes first because it needs the recognised size to keep the printable area.
        // The sizes here must match those SetPaper assigns, or the margins would belong to another
        // sheet. Adjustments come last, since centring overwrites the margins. A Letter page with
        // margins of 4572 moved to A4 portrait gets top and bottom margins of (106920 + 9144 -
        // 100584) / 2 = 7740; a top adjustment of 360 then makes 8100.
        CPageLayout layout = listed();
        const std::int32_t shortSide = m_paperType == CPageLayout::kA4 ? 75600 : 77724;
        const std::int32_t longSide = m_paperType == CPageLayout::kA4      ? 106920
                                      : m_paperType == CPageLayout::kLegal ? 128016
                                                                           : 100584;
        if (m_orientation == CPageLayout::kLandscape) {
            layout.SetHeightCentred(shortSide);
            layout.SetWidthCentred(longSide);
        } else {
            layout.SetWidthCentred(shortSide);
            layout.SetHeightCentred(longSide);
        }
        layout.SetPaper(m_paperType, m_orientation);
        layout.ApplyAdjustments();
        return layout;
    }
    default:
        return CPageLayout();
    }
}

void CPageTemplates::AddPage(const CPageLayout& layout)
{
    m_layouts.push_back(layout);
    m_layouts.back().name = "Recognized page " + std::to_string(m_layouts.size());
}

void CPageTemplates::AddLayouts(const CPageTemplates& other)
{
    // Inserting a vector's own range into itself is not allowed, hence the copy.
    const std::vector<CPageLayout> copies = other.m_layouts;  // `other` may be this set
    m_layouts.insert(m_layouts.end(), copies.begin(), copies.end());
}

CPageLayout* CPageTemplates::GrowTo(int n)
{
    if (m_layouts.empty() || n < 0)
        return nullptr;
    // Repeats the last layout, adjustments included, just as GetLayoutForPage does for pages past
    // the end. With 2 layouts and n = 4, three copies are added. The returned pointer holds only
    // until the list grows again.
    while (m_layouts.size() <= static_cast<std::size_t>(n))
        m_layouts.push_back(m_layouts.back());
    return &m_layouts[static_cast<std::size_t>(n)];
}

void CPageTemplates::AddTopAdjustment(int n, std::int32_t value)
{
    if (CPageLayout* layout = GrowTo(n))
        layout->topAdjustment += value;
}

void CPageTemplates::AddBottomAdjustment(int n, std::int32_t value)
{
    if (CPageLayout* layout = GrowTo(n))
        layout->bottomAdjustment += value;
}

void CPageTemplates::WriteSettings(CEnfWriter& writer) const
{
    writer.WriteReversed(m_mode, 2);
    writer.WriteReversed(m_paperType, 2);
    writer.WriteReversed(m_orientation, 2);
    for (const CPageLayout& fixed : m_fixed)
        fixed.Write(writer);
    writer.WriteReversed(static_cast<std::uint32_t>(m_layouts.size()), 4);
    for (const CPageLayout& layout : m_layouts)
        layout.Write(writer);
}

bool CPageTemplates::ReadSettings(CEnfReader& reader, std::uint16_t version)
{
    m_mode = reader.ReadU16();
    m_paperType = reader.ReadU16();
    m_orientation = reader.ReadU16();
    for (CPageLayout& fixed : m_fixed) {
        if (!fixed.Read(reader, version))
            return false;
    }
    const std::uint32_t count = reader.ReadU32();
    // The count is tested before the resize, so a damaged one cannot claim a huge amount of
    // memory. On failure the values read so far stay in place, so the caller must heed the result.
    if (reader.HasFailed() || count > kMaxListedLayouts)
        return false;
    m_layouts.resize(count);
    for (CPageLayout& layout : m_layouts) {
        if (!layout.Read(reader, version))
            return false;
    }
    return true;
}
