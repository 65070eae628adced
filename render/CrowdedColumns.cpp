#include "render/CrowdedColumns.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "render/VerticalAligner.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "undo/OperationTransaction.h"

namespace crowdedcolumns {

namespace {

// What one event needs around its x, in quarters of a head width.
struct TFootprint {
    std::int32_t position = 0;
    std::int32_t left = 0;   // its accidentals
    std::int32_t right = 0;  // its heads, flags or rest, and a quarter for each dot
};

// A quarter of a head width between neighbours, so that heads do not touch.
constexpr std::int64_t kGap = 1;

// The widest usable width the events of one measure ask for.
std::int64_t MeasureNeed(const CMeasure& measure)
{
    std::vector<TFootprint> events;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const CVerticalEventChunk* event = chunk->AsVerticalEvent();
        if (!event || event->IsGrace())
            continue;
        TFootprint footprint;
        footprint.position = std::clamp(event->GetPosition(), 0, CMeasureChunk::kMeasureWidth);
        CVerticalAligner::EventExtents(*event, footprint.left, footprint.right);
        std::int32_t dots = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const CDurationChunk* voice = event->GetVoiceChunk(slot))
                dots = std::max(dots, voice->GetDots());
        }
        footprint.right += std::min(dots, CDurationChunk::kMaxDots);
        events.push_back(footprint);
    }
    std::sort(events.begin(), events.end(),
              [](const TFootprint& a, const TFootprint& b) { return a.position < b.position; });
    // A head width is nine eighths of a staff space (page units); widths below are in quarters of it.
    const std::int64_t head = static_cast<std::int64_t>(std::max(measure.GetParam(CMeasure::kStaffSpacing), 1)) * 9 / 8;
    std::int64_t need = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const bool last = i + 1 == events.size();
        const std::int64_t distance =
            (last ? CMeasureChunk::kMeasureWidth : events[i + 1].position) - events[i].position;
        if (distance <= 0)
            continue;
        const std::int64_t quarters = events[i].right + (last ? 0 : events[i + 1].left) + kGap;
        need = std::max(need, head * quarters * CMeasureChunk::kMeasureWidth / 4 / distance);
    }
    return need;
}

}  // namespace

std::int32_t NeededUsableWidth(const CSystem& column)
{
    std::int64_t need = 0;
    for (int s = 0; s < column.GetSlotCount(); ++s) {
        const CMeasure* measure = column.GetMeasure(s);
        if (!measure || (measure->GetStaff() && measure->GetStaff()->GetOssiaKind() != CStaff::kMainStaff))
            continue;
        need = std::max(need, MeasureNeed(*measure));
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(need, INT_MAX / 4));
}

bool WidenRow(const CPageSystem& row, COperationTransaction& transaction)
{
    struct TColumn {
        CSystem* system = nullptr;
        std::int64_t width = 0;  // stored
        std::int64_t need = 0;   // stored units
    };
    std::vector<TColumn> columns;
    std::int64_t deficit = 0;
    std::int64_t slack = 0;
    for (CSystem* system : row.GetSystems()) {
        TColumn column;
        column.system = system;
        column.width = system->GetWidth();
        column.need = column.width;
        const std::int64_t laidOut = system->GetLaidOutWidth();
        if (laidOut > 0 && column.width > 0) {
            // The column's begin and end areas stay as they are laid out; its usable width scales with the
            // stored width as the row scales every column.
            const std::int64_t areas =
                static_cast<std::int64_t>(system->GetColumnLeftIndent()) + system->GetColumnRightIndent();
            const std::int64_t laidNeed = areas + NeededUsableWidth(*system);
            column.need = (laidNeed * column.width + laidOut - 1) / laidOut;
        }
        if (column.need > column.width)
            deficit += column.need - column.width;
        else
            slack += column.width - column.need;
        columns.push_back(column);
    }
    if (deficit == 0 || slack == 0)
        return false;
    // The crowded columns share what the others can give, in proportion to what each lacks; the others give in
    // proportion to their room, so that none of them becomes crowded. The row's width stays as it is.
    const std::int64_t moved = std::min(deficit, slack);
    std::int64_t given = 0;
    std::int64_t taken = 0;
    std::vector<std::int64_t> widths;
    for (const TColumn& column : columns) {
        std::int64_t width = column.width;
        if (column.need > column.width) {
            const std::int64_t more = moved * (column.need - column.width) / deficit;
            width += more;
            given += more;
        } else {
            const std::int64_t less = moved * (column.width - column.need) / slack;
            width -= less;
            taken += less;
        }
        widths.push_back(width);
    }
    // What the divisions left over stays with the first column that gave room.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].need <= columns[i].width) {
            widths[i] += taken - given;
            break;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (widths[i] == columns[i].width)
            continue;
        columns[i].system->ResizeWithUndo(transaction, static_cast<std::int32_t>(widths[i]));
        changed = true;
    }
    return changed;
}

bool WidenCrowdedColumns(CPart& part, COperationTransaction& transaction)
{
    bool changed = false;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage& page = *part.GetPage(p);
        for (int r = 0; r < page.GetRowCount(); ++r)
            changed = WidenRow(*page.GetRow(r), transaction) || changed;
    }
    if (changed)
        part.Repaginate();
    return changed;
}

}  // namespace crowdedcolumns
