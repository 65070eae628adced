#pragma once

// The page layout tree of a part, as pagination builds it: pages (CScorePage) holding rows of music
// (CPageSystem), each row holding one or more consecutive columns (CSystem) side by side. The part owns its pages,
// each page its rows; rows only point to the columns, which the part's system manager owns.
//
// The height rule of a page is ours: a row is as tall as the space above its first column plus, for every staff,
// the space above, the four staff spaces and the space below of that staff's measure in the row's first column.

#include <cstdint>
#include <memory>
#include <vector>

#include "score/PageLayout.h"

class CPart;
class CSystem;

// One row of music on a page: consecutive columns laid side by side. The first column gives the row's indents and
// the space above it.
class CPageSystem {
public:
    // Appends a column; the first sets the row's indents and space above from its parameters.
    void AddSystem(CSystem* system);
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }
    bool IsEmpty() const { return m_systems.empty(); }
    // Left and right indent of the first column plus the widths of all columns.
    std::int32_t GetUsedWidth() const;
    // The height by the rule above; 0 for an empty row.
    std::int32_t GetHeight() const;
    // Whether the row begins with a forced page break (break mode 1 on its first column's begin barline).
    bool StartsWithPageBreak() const;

    // Places the columns from the left indent on, each after the one before, and keeps the row's top.
    void UpdateGeometry();
    void SetTop(std::int32_t top) { m_top = top; }
    std::int32_t GetTop() const { return m_top; }
    // The x of column i of the row, from the left margin; valid after UpdateGeometry.
    std::int32_t GetSystemX(int i) const;

private:
    std::vector<CSystem*> m_systems;  // not owned: the part's system manager owns them
    std::vector<std::int32_t> m_x;
    std::int32_t m_leftIndent = 0;
    std::int32_t m_rightIndent = 0;
    std::int32_t m_spaceAbove = 0;
    std::int32_t m_top = 0;
};

// One page of a part: its format, its number in the part and its rows from the top.
class CScorePage {
public:
    CScorePage(const CPageLayout& layout, int index, CPart* part);

    const CPageLayout& GetLayout() const { return m_layout; }
    int GetIndex() const { return m_index; }
    CPart* GetPart() const { return m_part; }
    // Page width less the left and right margins.
    std::int32_t GetLineWidth() const;
    // Page height less the margins and the title and composer blocks.
    std::int32_t GetAvailableHeight() const;
    std::int32_t GetUsedHeight() const;

    // Takes the row below the rows already here. A page with rows refuses a row that begins with a page break or
    // that does not fit below them; an empty page takes any row. With `force` the row is taken in any case.
    bool AddSystem(std::unique_ptr<CPageSystem>& row, bool force = false);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CPageSystem* GetRow(int i) const;
    // Stacks the rows again from the top (after the first row's height changed).
    void UpdateFirstSystemHeight();

    // The blocks above the music on the first page of a part that shows its title and composer.
    void SetTitleBlockHeight(std::int32_t height) { m_titleBlock = height; }
    void SetComposerBlockHeight(std::int32_t height) { m_composerBlock = height; }
    std::int32_t GetTitleBlockHeight() const { return m_titleBlock; }
    std::int32_t GetComposerBlockHeight() const { return m_composerBlock; }

private:
    CPageLayout m_layout;
    int m_index = 0;
    CPart* m_part = nullptr;  // not owned: the owner
    std::vector<std::unique_ptr<CPageSystem>> m_rows;
    std::int32_t m_titleBlock = 0;
    std::int32_t m_composerBlock = 0;
};
