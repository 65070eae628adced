// The markers of the rulers: where the current line's edges, indent, top and staves and the page's title block,
// header and margins are, and what dropping one of them changes in the score.

#include <algorithm>
#include <cstdint>

#include "core/Progress.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "editor/ViewRuler.h"
#include "render/PageEditor.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "render/SystemRespacer.h"
#include "score/Measure.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "undo/OperationTransaction.h"

namespace {

// Score parameter 0: the layout is still the one recognition made.
constexpr int kRecognisedLayoutParam = 0;
// The floor for a staff squeezed flat: a bottom marker dropped on or above the staff's top gives a
// spacing of zero or less, which SetStaffBottom raises to this.
constexpr std::int32_t kMinLineSpacing = 2;
// A staff's line spacing is a quarter of the height of its five lines.
constexpr std::int32_t kLineGaps = 4;
// The marker kind in the high byte, the staff row in the low byte.
constexpr std::int32_t kKindMask = 0xFF00;
// One byte for the row allows 256 rows; a row number of 256 would carry into the kind byte and be
// read back as another marker.
constexpr std::int32_t kRowMask = 0xFF;

// A manual change of the line geometry ends the layout recognition made.
void ClearRecognisedLayout(CScore& score, COperationTransaction& transaction)
{
    // The parameter is written only while it is set, so further drags on a manual layout record no
    // change for it.
    if (score.GetParam(kRecognisedLayoutParam))
        score.SetParamWithUndo(transaction, kRecognisedLayoutParam, false);
}

// One spacing parameter of a staff row's measures in every column of the line.
void SetRowMeasureParam(const CPageSystem& line, const CPageStaff& row, int kind, std::int32_t value,
                        COperationTransaction& transaction)
{
    // Measures are looked up by the staff's number, not by the row's index in the line. A column
    // with no measure for that staff is skipped.
    const int number = row.GetStaffNumber();
    for (const CSystem* column : line.GetSystems())
        if (CMeasure* measure = column->GetMeasure(number))
            measure->SetParamWithUndo(transaction, kind, value);
}

}  // namespace

// Rebuilds both rulers from the current page and line. Each position computed here is undone by
// the matching setter below, so a change to one formula must be made in its partner too.
void CScoreEditor::FillRulerMarkers(CViewRuler& vertical, CViewRuler& horizontal)
{
    // Leaving before the clearing keeps the markers the rulers already had; the returns further
    // down leave them empty or partly filled.
    if (m_view && m_view->ShowsNoScorePage())
        return;
    vertical.ClearMarkers();
    horizontal.ClearMarkers();
    if (m_renderingPicture || !ValidateIfStale() || !m_page || !m_system || !m_part)
        return;
    const CPageLayout& layout = m_page->GetLayout();
    // The preview offers only the two page margins, and only in the centred mode. In the other
    // modes both rulers stay empty.
    if (IsPreviewMode()) {
        if (m_part->GetPageTemplates().GetMode() == CPageTemplates::kCentreOnPage) {
            vertical.AddMarker(layout.topMargin, kPageTopMarker, 1, 0);
            vertical.AddMarker(layout.height - layout.bottomMargin, kPageBottomMarker, 1, 0);
        }
        return;
    }
    if ((m_palettes.GetMode() & (EditMode::kHand | EditMode::kZoom)) != 0)
        return;

    horizontal.AddMarker(layout.leftMargin + m_system->GetLeftIndent(), kLeftEdgeMarker, 1, 0);
    // With width 2000, right margin 100 and indent 50 the marker stands at 1850, from which
    // MoveLineRightEdge gets 2000 - 100 - 1850 = 50 again.
    horizontal.AddMarker(layout.width - layout.rightMargin - m_system->GetRightIndent(), kRightEdgeMarker, 1, 0);
    const std::int32_t names = DocumentOption(m_part, CPageSystem::kStaffNamesOption, 1);
    // Options 0 and 2 give the indent marker on every line, 1 only on the first line of the first
    // page, and other values none.
    if (names == 0 || names == 2 || (names == 1 && m_system->IsFirstOnFirstPage()))
        horizontal.AddMarker(layout.leftMargin + m_system->GetNameOffset(), kIndentMarker, 0, 0);

    const std::int32_t title = m_page->GetTitleHeight();
    const std::int32_t header = m_page->GetComposerHeight();
    if (title != 0)
        vertical.AddMarker(layout.topMargin + title + m_part->GetParam(CPart::kTitleOffset), kTitleBlockMarker, 0, 1);
    // The header's place counts the title's height but not the title's offset, so moving the title
    // block leaves this marker where it is.
    if (header != 0)
        vertical.AddMarker(layout.topMargin + title + header + m_part->GetParam(CPart::kComposerOffset),
                           kHeaderMarker, 0, 1);
    vertical.AddMarker(m_system->GetContentTop(), kLineTopMarker, 1, 1);
    // Rows past the 256th get no markers, because their number would not fit the low byte.
    const int rows = std::min(m_system->GetStaffCount(), kRowMask + 1);
    for (int i = 0; i < rows; ++i) {
        const CPageStaff* row = m_system->GetStaff(i);
        const std::int32_t top = m_system->GetStaffTop(row);
        vertical.AddMarker(top, kStaffTopMarker + i, 1, 0);
        vertical.AddMarker(top + row->GetLinesHeight(), kStaffBottomMarker + i, 0, 0);
        // Only the last row has this marker; the space between two rows is changed through the top
        // marker of the lower one.
        if (i == rows - 1)
            vertical.AddMarker(top + row->GetLinesHeight() + row->GetSpaceBelow(), kSpaceBelowMarker + i, 1, 0);
    }
}

// Splits the marker into kind and row, lets one setter record the change, then lays the part out
// again. The setters themselves do not repaginate.
void CScoreEditor::ApplyRulerMarker(std::int32_t kind, std::int32_t value, IProgress* progress)
{
    if (!ValidateIfStale() || !m_part)
        return;
    {
        // The inner block ends the step before the repagination, so everything a setter records,
        // including the cleared layout parameter, falls within one named step.
        CStepScope step(Transaction(), kChangePositionStep);
        const int row = kind & kRowMask;
        switch (kind & kKindMask) {
        case kLeftEdgeMarker: MoveLineLeftEdge(value, progress); break;
        case kRightEdgeMarker: MoveLineRightEdge(value, progress); break;
        case kIndentMarker: SetLineIndent(value); break;
        case kLineTopMarker: SetLineTop(value); break;
        case kStaffTopMarker: SetStaffTop(row, value); break;
        case kStaffBottomMarker: SetStaffBottom(row, value); break;
        case kSpaceBelowMarker: SetStaffSpaceBelow(row, value); break;
        case kPageTopMarker: SetPageTopMargin(value); break;
        case kPageBottomMarker: SetPageBottomMargin(value); break;
        case kTitleBlockMarker: SetTitleBlockBottom(value); break;
        case kHeaderMarker: SetHeaderBottom(value); break;
        // An unknown kind changes nothing in the score, yet the part is still repaginated.
        default: break;
        }
    }
    ForgetHotElement();
    RepaginateCurrentPart();
}

void CScoreEditor::MoveLineLeftEdge(std::int32_t x, IProgress* progress)
{
    if (!ValidateIfStale() || !m_system || !m_system->GetFirstSystem())
        return;
    // Asked before the indent changes, so the answer belongs to the state the respacer starts
    // from. When widths are kept, the recognised layout stays in force.
    const bool keep = CSystemRespacer::KeepsWidths(m_part);
    // The false selects the left side. The indent counts from the margin: x 150 with a margin of
    // 100 gives 50, and an x left of the margin gives a negative value.
    CSystemRespacer::SetRowIndentWithUndo(Transaction(), progress, m_system->GetFirstSystem(), false,
                                          x - m_page->GetLayout().leftMargin);
    if (!keep)
        ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::MoveLineRightEdge(std::int32_t x, IProgress* progress)
{
    if (!ValidateIfStale() || !m_system || !m_system->GetFirstSystem())
        return;
    const CPageLayout& layout = m_page->GetLayout();
    const bool keep = CSystemRespacer::KeepsWidths(m_part);
    // The right indent is measured inwards, so it grows as x moves left.
    CSystemRespacer::SetRowIndentWithUndo(Transaction(), progress, m_system->GetFirstSystem(), true,
                                          layout.width - layout.rightMargin - x);
    if (!keep)
        ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::SetLineIndent(std::int32_t x)
{
    if (!ValidateIfStale() || !m_system)
        return;
    // Unlike the edges and staves, this offset leaves the recognised layout parameter alone, as do
    // the title block and header offsets.
    m_system->SetNameOffsetWithUndo(Transaction(), x - m_page->GetLayout().leftMargin);
}

void CScoreEditor::SetLineTop(std::int32_t y)
{
    if (!ValidateIfStale() || !m_system)
        return;
    // With the line's top at 300, a drop at 340 gives 40 of extra space, and a drop at 280 gives
    // 0.
    m_system->SetExtraSpaceAboveAllWithUndo(Transaction(), std::max(0, y - m_system->GetTop()));
    ClearRecognisedLayout(*m_score, Transaction());
}

// Moves a staff by resizing the gap over it. With the top at 500, 30 above it and 30 below its
// neighbour, a drop at 520 makes the room 520 + 30 - 500 + 30 = 80, stored as 40 on each side.
void CScoreEditor::SetStaffTop(int staff, std::int32_t y)
{
    if (!ValidateIfStale() || !m_system)
        return;
    const CPageStaff* row = m_system->GetStaff(staff);
    if (!row)
        return;
    const CPageStaff* above = staff >= 1 ? m_system->GetStaff(staff - 1) : nullptr;
    // The whole room between the staff above and this one, with the staff's top moved to y.
    std::int64_t room = static_cast<std::int64_t>(y) + row->GetSpaceAbove() - m_system->GetStaffTop(row);
    if (above)
        room += above->GetSpaceBelow();
    // A staff dragged past its neighbour gets a gap of zero, not a negative one. The sum is kept
    // in 64 bits so that it cannot overflow before the clamp.
    const auto gap = static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, INT32_MAX));
    if (above) {
        // Halving drops the odd unit: a gap of 81 is stored as 40 and 40.
        SetRowMeasureParam(*m_system, *row, CMeasure::kSpaceAbove, gap / 2, Transaction());
        SetRowMeasureParam(*m_system, *above, CMeasure::kSpaceBelow, gap / 2, Transaction());
    } else {
        // The first row has no neighbour to share with, so it takes the whole gap itself.
        SetRowMeasureParam(*m_system, *row, CMeasure::kSpaceAbove, gap, Transaction());
    }
    ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::SetStaffBottom(int staff, std::int32_t y)
{
    if (!ValidateIfStale() || !m_system)
        return;
    const CPageStaff* row = m_system->GetStaff(staff);
    if (!row)
        return;
    // With the top at 400, a drop at 446 gives 46 / 4 = 11, the remainder being dropped; a drop at
    // 403 gives 0, raised to 2.
    const std::int32_t spacing = std::max(kMinLineSpacing, (y - m_system->GetStaffTop(row)) / kLineGaps);
    SetRowMeasureParam(*m_system, *row, CMeasure::kStaffSpacing, spacing, Transaction());
    ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::SetStaffSpaceBelow(int staff, std::int32_t y)
{
    if (!ValidateIfStale() || !m_system)
        return;
    const CPageStaff* row = m_system->GetStaff(staff);
    if (!row)
        return;
    // Measured from the bottom line: top 400, height 40 and a drop at 470 give 30. A drop inside
    // the staff gives 0.
    const std::int32_t below = std::max(0, y - m_system->GetStaffTop(row) - row->GetLinesHeight());
    SetRowMeasureParam(*m_system, *row, CMeasure::kSpaceBelow, below, Transaction());
    ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::SetTitleBlockBottom(std::int32_t y)
{
    if (!ValidateIfStale() || !m_part)
        return;
    // Stores only the shift from the title's natural bottom, so a drop above that place gives a
    // negative offset.
    m_part->SetParamWithUndo(Transaction(), CPart::kTitleOffset,
                             y - m_page->GetTitleHeight() - m_page->GetLayout().topMargin);
}

void CScoreEditor::SetHeaderBottom(std::int32_t y)
{
    if (!ValidateIfStale() || !m_part)
        return;
    // With top margin 100, title 60 and header 40, a drop at 215 stores 15.
    m_part->SetParamWithUndo(Transaction(), CPart::kComposerOffset,
                             y - m_page->GetComposerHeight() - m_page->GetTitleHeight() -
                                 m_page->GetLayout().topMargin);
}

void CScoreEditor::SetPageTopMargin(std::int32_t y)
{
    if (!ValidateIfStale() || !m_part)
        return;
    // The adjustment is made on a local copy, and the score changes only when that copy is set
    // with undo.
    CPageTemplates templates = m_part->GetPageTemplates();
    // The adjustment is a difference from the present margin, entered for this page's number in
    // the part: a margin of 100 and a drop at 120 add 20.
    templates.AddTopAdjustment(PageNumberInPart(), y - m_page->GetLayout().topMargin);
    m_part->SetPageTemplatesWithUndo(Transaction(), templates);
    ClearRecognisedLayout(*m_score, Transaction());
}

void CScoreEditor::SetPageBottomMargin(std::int32_t y)
{
    if (!ValidateIfStale() || !m_part)
        return;
    const CPageLayout& layout = m_page->GetLayout();
    CPageTemplates templates = m_part->GetPageTemplates();
    // The sign is turned against the top margin's, since this margin grows upwards: height 1000,
    // margin 80 and a drop at 900 add 20.
    templates.AddBottomAdjustment(PageNumberInPart(), layout.height - layout.bottomMargin - y);
    m_part->SetPageTemplatesWithUndo(Transaction(), templates);
    ClearRecognisedLayout(*m_score, Transaction());
}
