#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "score/PageLayout.h"

// The page formats of one part: a list of layouts (one per recognised page, or added in the page setup), four
// fixed layouts (centre, front, left and right page), and the document layout mode that decides which format each
// page of the part gets.
class CPageTemplates {
public:
    enum Fixed { kCentre = 0, kFront = 1, kLeft = 2, kRight = 3 };
    enum Mode : std::int32_t {
        kFromRecognition = 0,
        kLooseLeaf = 1,
        kLooseLeafWithHeader = 2,
        kFacing = 3,
        kFacingWithHeader = 4,
        kCentreOnPage = 5,
    };

    // Empty list, the mode "Loose Leaf" and the fixed layouts of the preset group of the paper and orientation
    // chosen in the program preferences, or of those given.
    CPageTemplates();
    CPageTemplates(std::int32_t paperType, std::int32_t orientation);

    void SetDefaults();
    void SetDefaults(std::int32_t paperType, std::int32_t orientation);
    // Fixed layout n becomes a copy of `layout`, remembering n as its slot.
    void SetAt(int n, const CPageLayout& layout);
    const CPageLayout& GetFixedLayout(int n) const { return m_fixed[static_cast<std::size_t>(n & 3)]; }
    // The format of page `index` under the current mode. Modes that take the list answer a new format while the
    // list is empty.
    CPageLayout GetLayoutForPage(int index) const;
    void ResetPageCounter() { m_pageCounter = 0; }
    CPageLayout NextLayout() { return GetLayoutForPage(m_pageCounter++); }
    // Appends a copy named "Recognized page %i" after its place in the list.
    void AddPage(const CPageLayout& layout);
    void AddLayouts(const CPageTemplates& other);
    // Grows the list with copies of its last layout up to entry n and adds to that entry's adjustment; nothing
    // while the list is empty.
    void AddTopAdjustment(int n, std::int32_t value);
    void AddBottomAdjustment(int n, std::int32_t value);

    // The templates inside a part record; `version` is the score file's version.
    void WriteSettings(CEnfWriter& writer) const;
    bool ReadSettings(CEnfReader& reader, std::uint16_t version = CPageLayout::kFullFormVersion);

    std::vector<CPageLayout>& Layouts() { return m_layouts; }
    const std::vector<CPageLayout>& Layouts() const { return m_layouts; }
    std::int32_t GetMode() const { return m_mode; }
    void SetMode(std::int32_t mode) { m_mode = mode; }
    std::int32_t GetPaperType() const { return m_paperType; }
    std::int32_t GetOrientation() const { return m_orientation; }
    void SetPaper(std::int32_t paperType, std::int32_t orientation) { m_paperType = paperType, m_orientation = orientation; }

private:
    // The entry n of the list, grown with copies of the last entry when shorter; null while the list is empty.
    CPageLayout* GrowTo(int n);

    std::vector<CPageLayout> m_layouts;
    std::array<CPageLayout, 4> m_fixed;
    int m_pageCounter = 0;
    std::int32_t m_mode = kLooseLeaf;
    std::int32_t m_paperType = CPageLayout::kLetter;
    std::int32_t m_orientation = CPageLayout::kPortrait;
};
