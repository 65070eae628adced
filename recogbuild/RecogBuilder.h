#pragma once

// Builds the score model of one recognised page into its page score: the page's part with its page image and
// page format, one page system per group of staves (staves of the part, measure columns with widths, indents and
// vertical spacing in score units of 9144 per inch), the splitting of columns at barlines, and the four cursors
// through which the stages address their current staff. One builder per page; it owns its page score, and the
// batch keeps it in page order until the page scores are merged.
//
// Pixel lengths become score units as pixels x 9144 / dpi in integers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recogbuild/StaveGroup.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogStatistics.h"
#include "score/PageLayout.h"

class CBarlineChunk;
class CMeasure;
class CPart;
class CScore;
class CSystem;
class CSystemManager;
struct TStaveRecord;

class CRecogBuilder : public IRecogPageBuilder {
public:
    // The builder's states.
    enum : int { kDone = 0, kPartCreated = 1, kPageBegun = 2, kSystemsBuilt = 3 };
    static constexpr std::int32_t kUnitsPerInch = 9144;
    static constexpr std::int32_t kMarginLimit = 6858;  // 0.75 inch: the most a page's top or bottom margin takes
    static constexpr std::int32_t kNameOffset = 2286;   // the systems' name offset, before the left margin

    // `partLinking` (setting 524): new staves go at the bottom and a page's staves fill the part's first staves;
    // without it they go on top and fill its last staves.
    CRecogBuilder(std::unique_ptr<CScore> pageScore, bool partLinking);
    ~CRecogBuilder() override;
    CRecogBuilder(const CRecogBuilder&) = delete;
    CRecogBuilder& operator=(const CRecogBuilder&) = delete;

    CScore& GetPageScore() { return *m_score; }
    CPart* GetPart() const { return m_part; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool IsNewPart() const { return m_newPart; }
    void SetNewPart(bool newPart) { m_newPart = newPart; }
    const TRecogStatistics& GetStatistics() const { return m_statistics; }
    const CPageLayout& GetPageLayout() const { return m_layout; }
    const CStaveGroupList& GetStaveGroups() const { return m_groups; }
    // The first measure column of each page system of the current page.
    const std::vector<CSystem*>& GetPageSystems() const { return m_systems; }

    // The page's part: one staff and one column, appended to the page score. State 1.
    void CreatePart();
    // The current part is forgotten and the state returns to 0 (the batch is done with the page).
    void ForgetPart();

    void BeginPage(const std::string& path, int page, int widthPixels, int heightPixels, int dpi) override;
    void BuildAllSystems(const TStaveTable& table) override;
    void EndPage() override;

    void ResetCursor(int k) override;
    void ResetStaffCursor(int k) override;
    void CopyCursor(int from, int to) override;
    int NextSystem(int k, int index) override;
    int NextStaff(int k, int index) override;
    int SeekStaff(int k, int n) override;
    int GetSystemIndex(int k) const override;
    int GetStaffIndex(int k) const override;
    int GetCurrentStaffValue(int k) const override;
    int GetSystemStaffCount(int k) const override;
    int GetPageSystemCount() const override;
    bool GetStaffRect(int k, TShortRect& rect) const override;
    // InsertBarlineAt with the type of the old barline code stored into the barline unless it is a single one; a
    // column split off is joined to the one before (it stays in the recognised system's row).
    int InsertBarline(int k, int x, int code) override;
    // The part's main staves.
    int GetStaffCount() const;
    CStaveGroup* GetCurrentSystem(int k) const;
    TStaveEntry* GetCurrentStaff(int k) const;

    // The measure column of cursor k's page system at `a` units from its left edge, with `a` less the widths of
    // the columns before it in `offset`; null when the cursor names no page system.
    CSystem* GetSystemAt(int k, std::int32_t a, std::int32_t& offset) const;
    // The visible measure of a column whose index among the visible measures is cursor k's staff index.
    CMeasure* GetVisibleMeasure(const CSystem* column, int index) const;
    // A barline at x pixels from the left edge of cursor k's page system: within half the height of the system's
    // first stave of a column's start (end) that column's begin (end) barline; otherwise the column is split there
    // and the new column's begin barline is answered. Null when the cursor names no page system.
    CBarlineChunk* InsertBarlineAt(int k, int x);

    // Pixels to score units at the page's resolution.
    std::int32_t ToUnits(int pixels) const;

private:
    struct TCursor {
        int system = -1;
        int staff = -1;
    };

    // Builds the page system of the staves from `s` on; answers the first stave of the next.
    int BuildSystem(const TStaveTable& table, int s);
    // Adds a main staff with a hidden measure in every column (at the bottom with part linking, else on top).
    void AddStaff();
    // Makes the first (part linking) or the last n main measures of a column visible and the others hidden.
    void FlagStaves(CSystem* column, int n);
    void SetVerticalSpacing();
    void CountSystem(int staves);
    // The index in the grid after the last column of page system g.
    int PageSystemEnd(int g) const;
    CSystemManager& Grid() const;
    TCursor& Cursor(int k) { return m_cursors[static_cast<std::size_t>(k & 3)]; }
    const TCursor& Cursor(int k) const { return m_cursors[static_cast<std::size_t>(k & 3)]; }

    std::unique_ptr<CScore> m_score;
    CPart* m_part = nullptr;  // not owned: the page score's part
    bool m_partLinking;
    int m_pageCounter = -1;
    CPageLayout m_layout;
    int m_dpi = 300;
    int m_pageIndex = -1;
    std::vector<CSystem*> m_systems;  // not owned: columns of the part's grid
    CStaveGroupList m_groups;
    std::array<TCursor, kCursorCount> m_cursors{};
    int m_state = kDone;
    bool m_newPart = true;
    TRecogStatistics m_statistics;
};

// A staff's connection flags after its stave record: the right-end links clear (or, with none, set) the flags
// 0x2 and 0x4; the brace links set 0x10 and the brace curves 0x100, with the bit of the side they reach
// (0x20 / 0x200 for bit 4 alone, 0x40 / 0x400 for bit 8 alone).
std::uint32_t RecogStaffConnectionFlags(std::uint32_t flags, const TStaveRecord& stave);
