// Pagination of a part: its columns flow into rows of music and the rows into pages.

#include "notation/LongChunkData.h"
#include "notation/StemPlacementChanges.h"
#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "score/Part.h"
#include "score/PageTemplates.h"
#include "score/Score.h"
#include "score/SpanningPiecesPlaced.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {
// The blocks above the music on a first page that shows the title (half an inch) and the composer (a third).
constexpr std::int32_t kTitleBlockHeight = 4572;
constexpr std::int32_t kComposerBlockHeight = 3048;

// The width of column k and of every following column chained to it by joined barlines.
std::int32_t GroupWidth(const CSystemManager& grid, int k)
{
    std::int32_t width = 0;
    for (int i = k; i < grid.GetSystemCount(); ++i) {
        width += grid.GetSystem(i)->GetWidth();
        const CSystem* next = grid.GetSystem(i + 1);
        if (!next || !next->IsJoinedToPrevious())
            break;
    }
    return width;
}

// Whether the row that ends with column k closes there, for a line of `lineWidth`.
bool ClosesRow(const CSystemManager& grid, int k, std::int32_t usedWidth, std::int32_t lineWidth, bool singleLine)
{
    const CSystem* next = grid.GetSystem(k + 1);
    if (!next)
        return true;
    if (usedWidth + GroupWidth(grid, k + 1) > lineWidth && !next->IsJoinedToPrevious())
        return true;
    return next->HasPageBreakBefore() && !singleLine;
}

// Lays the pieces of the staff's spanning objects out again for the rows, keeping the pieces and members.
void RelayoutSpanning(CStaff& staff)
{
    for (int i = 0; i < staff.GetSpanningCount(); ++i)
        staff.GetSpanning(i)->RelayoutSegments();
}

// What the pieces are laid out against, column by column: the width, the width the rows lay it out at and the
// indents of its content.
std::vector<std::int32_t> ColumnGeometry(const CSystemManager& grid)
{
    std::vector<std::int32_t> columns;
    columns.reserve(static_cast<std::size_t>(grid.GetSystemCount()) * 4);
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* column = grid.GetSystem(k);
        columns.insert(columns.end(), {column->GetWidth(), column->GetLaidOutWidth(), column->GetColumnLeftIndent(),
                                       column->GetColumnRightIndent()});
    }
    return columns;
}
}  // namespace

std::int32_t CSystemManager::GetTotalWidth() const
{
    if (m_systems.empty())
        return 0;
    std::int32_t width = m_systems.front()->GetParam(CSystem::kLeftIndent) +
                         m_systems.front()->GetParam(CSystem::kRightIndent);
    for (const auto& system : m_systems)
        width += system->GetWidth();
    return width;
}

void CSystemManager::Paginate(std::vector<std::unique_ptr<CScorePage>>& pages, CPageTemplates& templates,
                              bool singleLine)
{
    const std::size_t before = pages.size();
    pages.clear();
    pages.reserve(before + 1);
    templates.ResetPageCounter();
    CPageLayout layout = templates.NextLayout();
    if (singleLine)
        layout.width = layout.leftMargin + layout.rightMargin + GetTotalWidth();
    pages.push_back(std::make_unique<CScorePage>(layout, 0, m_part));
    CScorePage* page = pages.back().get();
    if (m_part && m_part->GetParam(CPart::kShowTitle))
        page->SetTitleHeight(kTitleBlockHeight);
    if (m_part && m_part->GetParam(CPart::kShowComposer))
        page->SetComposerHeight(kComposerBlockHeight);
    std::int32_t lineWidth = page->GetPrintableWidth();
    CScore* owner = m_part ? m_part->GetScore() : nullptr;
    CStaffSlotPool* slotPool = owner ? &owner->GetRecordPools().staffSlots : nullptr;

    std::vector<CPageSystem*> rows;  // every row of the run, for the geometry pass
    std::unique_ptr<CPageSystem> row;
    for (int k = 0; k < GetSystemCount(); ++k) {
        if (!row) {
            row = std::make_unique<CPageSystem>(slotPool);
            rows.push_back(row.get());
        }
        row->AddSystem(GetSystem(k));
        const std::int32_t used = row->GetUsedWidth();
        if (!ClosesRow(*this, k, used, lineWidth, singleLine))
            continue;
        if (page->AddSystem(row))
            continue;
        // The page refuses the row: a new page, and the row is weighed again against its line.
        pages.push_back(std::make_unique<CScorePage>(templates.NextLayout(), static_cast<int>(pages.size()), m_part));
        page = pages.back().get();
        lineWidth = page->GetPrintableWidth();
        if (ClosesRow(*this, k, used, lineWidth, false))
            page->AddSystem(row);  // an empty page takes any row
    }
    if (row && !row->IsEmpty())
        page->AddSystem(row);
    if (singleLine)
        page->FitHeightToFirstSystem();
    // The rows change where the columns and markers stand: the pieces follow. Right after a load built them
    // they only need laying out; otherwise an edit may have moved a marker or member, and they are rebuilt.
    if (CSpanningPiecesPlaced::TLaidOut* laidOut = CSpanningPiecesPlaced::LaidOut(owner, this)) {
        // While the pieces stay placed they hang only on the columns and the stems: laid out for the same columns
        // with no stem moved since (the second of a load's two paginations, most often), they stand as they are.
        std::vector<std::int32_t> columns = ColumnGeometry(*this);
        if (!laidOut->done || columns != laidOut->columns ||
            laidOut->stemPlacements != CStemPlacementChanges::Count()) {
            // Read before: a stem that a beam's tip turns while laying out calls for another layout.
            laidOut->stemPlacements = CStemPlacementChanges::Count();
            for (auto& staff : m_staves)
                RelayoutSpanning(*staff);
            laidOut->columns = std::move(columns);
            laidOut->done = true;
        }
    } else {
        for (auto& staff : m_staves)
            staff->RequestSpanningSegments();
    }
    for (CPageSystem* each : rows)
        each->UpdateGeometry();
    if (CScore* score = m_part ? m_part->GetScore() : nullptr) {
        score->BumpChangeCounter();
        score->RebuildPageVector();
    }
}
