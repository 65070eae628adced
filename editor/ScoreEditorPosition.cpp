// The editor's position in the laid-out score: validation against the score's change counter, the navigator and
// go-to moves, scrolling to the position, pointer tracking and the read-outs other windows take from it.

#include <algorithm>
#include <climits>

#include "editor/ClickTools.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "notation/BarlineChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

// The Go To kind chosen last, preselected next time while the program runs.
int s_goToKind = CScoreEditor::kGoToPart;

// Edit-mode bits handed to the hit test of the element under the pointer.
constexpr std::uint32_t kHitTestModeMask = 0x31BF58;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Validation

bool CScoreEditor::IsStale() const
{
    // A stamp of 0 marks the position as stale by hand, as ForceMove, NextPage and PreviousPage
    // do. A missing score counts as stale too, which sends the caller on to ValidatePosition and
    // its false.
    return m_layoutStamp == 0 || !m_score || m_layoutStamp != m_score->GetChangeCounter();
}

// The gate that the methods below pass before they use the page, system or staff pointers. True
// means that a score, a page and a system are there; the staff may still need a check of its own.
bool CScoreEditor::ValidateIfStale()
{
    if (!IsStale())
        return m_page != nullptr && m_system != nullptr;
    return ValidatePosition();
}

// Drops the pointers but keeps the indexes, so a later validation can find the same place again in
// a new layout.
void CScoreEditor::ForgetPosition(bool withPage)
{
    if (withPage) {
        m_page = nullptr;
        m_part = nullptr;
    }
    m_system = nullptr;
    m_staff = nullptr;
    m_hot.Clear();
    m_marked.Clear();
    m_markerRow = nullptr;
}

// Rebuilds the pointers from the indexes, from page to system to staff, because each index counts
// inside the one before. The stamp is written just on success, so after a failure the position
// stays stale and the next call tries again.
bool CScoreEditor::ValidatePosition()
{
    if (!m_score)
        return false;
    const std::vector<CScorePage*>& pages = m_score->GetAllPages();
    const int count = static_cast<int>(pages.size());
    // With three pages an index of 7 becomes 2; with no pages it becomes -1, which the next test
    // handles.
    if (m_pageIndex >= count)
        m_pageIndex = count - 1;
    if (m_pageIndex < 0) {
        // No pages: the position stays as it is but points to nothing. A page index left at -1 by an empty score
        // starts again at the first page once there are pages.
        if (count == 0) {
            ForgetPosition(true);
            return false;
        }
        m_pageIndex = 0;
    }
    m_page = pages[static_cast<std::size_t>(m_pageIndex)];
    m_part = m_page->GetPart();
    m_partIndex = m_score->IndexOfPart(m_part);
    // A page without rows still tells the page and part, so just the system, the staff and the
    // marked elements are forgotten.
    if (m_page->GetRowCount() == 0) {
        ForgetPosition(false);
        return false;
    }
    // Callers may pass a row index that is too large on purpose: INT_MAX ends on the last row of
    // the page.
    if (m_systemIndex >= m_page->GetRowCount())
        m_systemIndex = m_page->GetRowCount() - 1;
    m_system = m_page->GetRow(std::max(m_systemIndex, 0));
    // Rows may hold different numbers of staves: staff index 5 in a row of three becomes 2.
    if (m_staffIndex >= m_system->GetStaffCount())
        m_staffIndex = m_system->GetStaffCount() - 1;
    m_staff = m_system->GetStaff(m_staffIndex);
    // The painter's layout is cleared before the pages are registered with it, so that it holds no
    // geometry of an earlier layout.
    m_painter.ResetLayout(m_score->GetLayoutMode());
    m_score->RegisterPagesWithPainter(m_painter);
    m_layoutStamp = m_score->GetChangeCounter();
    // The remembered elements may belong to the earlier layout, so they are dropped whenever the
    // position is rebuilt.
    m_hot.Clear();
    m_marked.Clear();
    m_markerRow = nullptr;
    return true;
}

void CScoreEditor::SyncWithScore()
{
    // The part is repaginated only while the score still holds it: the change may have removed it.
    if (m_score && m_part && m_score->IndexOfPart(m_part) >= 0)
        m_part->Repaginate();
    // Repaginating may have replaced the pages, so the pointers are checked again at once.
    ValidateIfStale();
}

// The staff index is set first, because ForceMove may validate right away and reads it then.
void CScoreEditor::MoveTo(int pageIndex, int systemIndex, int staffIndex)
{
    m_staffIndex = staffIndex;
    ForceMove(pageIndex, systemIndex);
}

// Stores the indexes unchecked and leaves the clamping to ValidatePosition. The zero stamp forces
// that validation even when the score itself has not changed.
void CScoreEditor::ForceMove(int pageIndex, int systemIndex)
{
    m_pageIndex = pageIndex;
    m_systemIndex = systemIndex;
    m_layoutStamp = 0;
    // A counter of 0 would give a stamp that still reads as stale, so validation is then left to
    // the next call that needs the position.
    if (m_score && m_score->GetChangeCounter() != 0)
        ValidatePosition();
}

// This and the following getters validate first and may return null. The pointer should not be
// kept over a change of the score, as the next validation may replace it.
CPart* CScoreEditor::GetCurrentPart()
{
    ValidateIfStale();
    return m_part;
}

CScorePage* CScoreEditor::GetCurrentScorePage()
{
    ValidateIfStale();
    return m_page;
}

CPageSystem* CScoreEditor::GetCurrentPageSystem()
{
    ValidateIfStale();
    return m_system;
}

CPageStaff* CScoreEditor::GetCurrentPageStaff()
{
    ValidateIfStale();
    return m_staff;
}

CLayoutRect* CScoreEditor::GetHotElement()
{
    ValidateIfStale();
    return m_hot.Get();
}

// Gives the page's place among the pages of all parts, which is what m_pageIndex counts, or -1 for
// null or a page not in the score.
int CScoreEditor::ScoreIndexOfPage(const CScorePage* page) const
{
    if (!m_score || !page)
        return -1;
    const std::vector<CScorePage*>& pages = m_score->GetAllPages();
    const auto at = std::find(pages.begin(), pages.end(), page);
    return at == pages.end() ? -1 : static_cast<int>(at - pages.begin());
}

// Works the other way round from ValidatePosition: it climbs from the element to its staff, row
// and page and derives the indexes from them. If a link is missing it returns before anything is
// changed, so position and hot element stay in step.
void CScoreEditor::SetHotElement(CLayoutRect* rect)
{
    auto* staff = rect ? dynamic_cast<CPageStaff*>(rect->staff) : nullptr;
    CPageSystem* row = staff ? staff->GetPageSystem() : nullptr;
    CScorePage* page = row ? row->GetPage() : nullptr;
    if (!page)
        return;
    m_hot.Set(rect);
    m_staff = staff;
    m_system = row;
    m_page = page;
    m_part = page->GetPart();
    m_partIndex = m_score->IndexOfPart(m_part);
    m_staffIndex = row->IndexOfStaff(staff);
    m_systemIndex = page->IndexOfSystem(row);
    m_pageIndex = ScoreIndexOfPage(page);
}

// ---------------------------------------------------------------------------------------------------------------
// Navigator

int CScoreEditor::PageNumberInPart()
{
    // Counts from 0 inside the part, unlike m_pageIndex. It does not validate, so callers have to
    // do that first.
    return m_part && m_page ? m_part->IndexOfPage(m_page) : 0;
}

int CScoreEditor::PartPageCount()
{
    return m_part ? m_part->GetPageCount() : 0;
}

bool CScoreEditor::HasNextPart()
{
    // The validation also guards the score pointer, as it gives true only with a score present.
    return ValidateIfStale() && m_partIndex < m_score->GetPartCount() - 1;
}

void CScoreEditor::GetPartInfo(std::int32_t* flags)
{
    // The caller's array must hold kVoiceInfoSize entries. They are cleared first, so a failed
    // call leaves zeros rather than old values.
    std::fill(flags, flags + kVoiceInfoSize, 0);
    if (!ValidateIfStale() || !m_part->GetSystemManager())
        return;
    std::vector<std::int32_t> use;
    m_part->GetSystemManager()->GetVoiceUse(use);
    // The shorter of the two lengths is copied, and entries beyond the reported voices stay 0.
    std::copy_n(use.begin(), std::min<std::size_t>(use.size(), kVoiceInfoSize), flags);
}

void CScoreEditor::GetSystemInfo(std::int32_t* flags)
{
    std::fill(flags, flags + kVoiceInfoSize, 0);
    if (ValidateIfStale() && m_system)
        m_system->GetVoiceContentMap(flags);
}

bool CScoreEditor::CanGoPrevPart()
{
    return ValidateIfStale() && m_partIndex > 0;
}

bool CScoreEditor::CanGoPrevPage()
{
    // The first page of a later part still allows a step back, into the part before it.
    return ValidateIfStale() && (m_partIndex >= 1 || PageNumberInPart() > 0);
}

bool CScoreEditor::CanGoNextPage()
{
    return HasNextPart() || (ValidateIfStale() && PageNumberInPart() < PartPageCount() - 1);
}

bool CScoreEditor::CanGoPrevSystem()
{
    // Going back is refused just on the first row of the first page of the first part.
    return ValidateIfStale() && (m_partIndex > 0 || PageNumberInPart() > 0 || !m_page->IsFirstSystem(m_system));
}

bool CScoreEditor::CanGoNextSystem()
{
    // The mirror of CanGoPrevSystem: a next part, a further page or a further row is enough.
    return HasNextPart() ||
           (ValidateIfStale() && (PageNumberInPart() < PartPageCount() - 1 || !m_page->IsLastSystem(m_system)));
}

void CScoreEditor::GoNextSystem()
{
    if (!ValidateIfStale())
        return;
    // From the last row the move goes to the first row of the next score page, which may belong to
    // the next part, since page indexes run through all parts.
    const bool lastLine = m_page->IsLastSystem(m_system);
    if (!HasNextPart() && PageNumberInPart() >= PartPageCount() - 1 && lastLine)
        return;
    if (lastLine)
        ForceMove(m_pageIndex + 1, 0);
    else
        ForceMove(m_pageIndex, m_systemIndex + 1);
    ScrollToCurrentSystem(0, nullptr);
}

void CScoreEditor::GoPrevSystem()
{
    if (!ValidateIfStale())
        return;
    const bool firstLine = m_page->IsFirstSystem(m_system);
    // Repeats the test of CanGoPrevSystem with the row already known, so the first page is not
    // stepped over backwards.
    if (m_partIndex <= 0 && PageNumberInPart() <= 0 && firstLine)
        return;
    if (firstLine)
        ForceMove(m_pageIndex - 1, INT_MAX);  // validation clamps it to that page's last line
    else
        ForceMove(m_pageIndex, m_systemIndex - 1);
    ScrollToCurrentSystem(0, nullptr);
}

void CScoreEditor::GoNextPage()
{
    if (!ValidateIfStale())
        return;
    if (!HasNextPart() && PageNumberInPart() >= PartPageCount() - 1)
        return;
    // Adding 1 to the score-wide index is enough to cross into the next part, because a move past
    // the last page was refused above.
    ForceMove(m_pageIndex + 1, 0);
    ScrollToCurrentSystem(0, nullptr);
}

void CScoreEditor::GoPrevPage()
{
    if (!ValidateIfStale())
        return;
    if (m_partIndex <= 0 && PageNumberInPart() <= 0)
        return;
    ForceMove(m_pageIndex - 1, 0);
    ScrollToCurrentSystem(0, nullptr);
}

void CScoreEditor::GoNextPart()
{
    if (!HasNextPart() || PartPageCount() == 0)
        return;
    // The page after this part's last one opens the next part: a part on score pages 3 to 5 leads
    // to page 6.
    ForceMove(ScoreIndexOfPage(m_part->GetPage(PartPageCount() - 1)) + 1, 0);
    ScrollToCurrentSystem(0, nullptr);
}

void CScoreEditor::GoPrevPart()
{
    if (!CanGoPrevPart() || PartPageCount() == 0)
        return;
    // The page before this part's first one is the last page of the part before: a part on score
    // pages 3 to 5 leads to page 2, not to that part's beginning.
    ForceMove(ScoreIndexOfPage(m_part->GetPage(0)) - 1, 0);
    ScrollToCurrentSystem(0, nullptr);
}

// Just moves the index and marks the position stale; there is no scrolling. The next validation
// clamps an index past the end.
void CScoreEditor::NextPage()
{
    ++m_pageIndex;
    m_layoutStamp = 0;
}

void CScoreEditor::PreviousPage()
{
    // On the first page nothing is touched, so the position does not become stale for no reason.
    if (m_pageIndex > 0) {
        --m_pageIndex;
        m_layoutStamp = 0;
    }
}

bool CScoreEditor::IsOnLastPage()
{
    ValidateIfStale();
    // Validation leaves the index at -1 for a score without pages, which equals 0 - 1, so the
    // answer is true then.
    return m_pageIndex == GetScorePageCount() - 1;
}

int CScoreEditor::GetScorePageCount() const
{
    return m_score ? static_cast<int>(m_score->GetAllPages().size()) : 0;
}

QPoint CScoreEditor::GetPageOrigin()
{
    ValidateIfStale();
    const CScorePage* page = m_page;
    return page ? m_painter.GetPageOrigin(page->GetPainterIndex()) : QPoint(0, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Go to

void CScoreEditor::GoTo(int kind, int n)
{
    // The number counts from 0 in all three kinds: a part, a page of the whole score, or a system
    // index in the current part.
    if (!m_score)
        return;
    switch (kind) {
    case kGoToPart: {
        const CPart* part = m_score->GetPart(n);
        if (!part || part->GetPageCount() == 0)
            return;
        // A part's first page is turned into its score-wide index, since ForceMove does not know
        // about parts.
        ForceMove(ScoreIndexOfPage(part->GetPage(0)), 0);
        break;
    }
    case kGoToPage:
        ForceMove(n, 0);
        break;
    case kGoToMeasure: {
        // This case looks the measure up in the current part, so the position must be valid
        // beforehand; the other two kinds do not need it.
        if (!ValidateIfStale())
            return;
        CPageSystem* row = m_part->GetPageSystems().FindBySystemIndex(n);
        CScorePage* page = row ? row->GetPage() : nullptr;
        if (!page)
            return;
        ForceMove(ScoreIndexOfPage(page), page->IndexOfSystem(row));
        break;
    }
    default:
        // An unknown kind, like a target that was not found, returns before the scrolling below.
        return;
    }
    ScrollToCurrentSystem(0, nullptr);
}

// Translates a measure number as counted by the barlines into the system index that GoTo takes.
// Systems without a beginning barline are passed over, and if a number occurs twice the first
// system wins.
bool CScoreEditor::GoToMeasureNumber(int number)
{
    if (!ValidateIfStale() || !m_part->GetSystemManager())
        return false;
    const CSystemManager& grid = *m_part->GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* system = grid.GetSystem(k);
        const CBarlineChunk* begin = system->GetBeginBarline();
        if (!begin)
            continue;
        const int first = begin->GetMeasureNumber();
        // A system may stand for several measures: one that begins at 5 and counts 4 covers 5 to
        // 8. A count of 0 is treated as 1.
        const int span = std::max(1, static_cast<int>(system->GetMeasureCount()));
        if (number >= first && number < first + span) {
            GoTo(kGoToMeasure, k);
            return true;
        }
    }
    return false;
}

void CScoreEditor::GetMeasureNumberRange(int& first, int& last, int& current)
{
    // All three are 1 when there is no valid position, so the caller can use them in any case.
    first = last = current = 1;
    if (!ValidateIfStale() || !m_part->GetSystemManager())
        return;
    const CSystemManager& grid = *m_part->GetSystemManager();
    bool any = false;
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* system = grid.GetSystem(k);
        const CBarlineChunk* begin = system->GetBeginBarline();
        if (!begin)
            continue;
        const int number = begin->GetMeasureNumber();
        const int end = number + std::max(1, static_cast<int>(system->GetMeasureCount())) - 1;
        // The first number found sets both ends, rather than the default 1, and later ones widen
        // them. Minimum and maximum are used because numbers need not rise along the part.
        first = any ? std::min(first, number) : number;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    // The current measure is the one that begins the current row, or the lowest number when that
    // row's start has no barline.
    const CSystem* lineStart = m_system->GetFirstSystem();
    if (lineStart && lineStart->GetBeginBarline())
        current = lineStart->GetBeginBarline()->GetMeasureNumber();
    else
        current = first;
}

void CScoreEditor::RunGoToDialog()
{
    if (!m_view || !ValidateIfStale())
        return;
    int first = 1;
    int last = 1;
    int current = 1;
    GetMeasureNumberRange(first, last, current);
    TGoToRequest request;
    request.kind = s_goToKind;
    // The three arrays are indexed by kind, in the order part, page, measure. Parts and pages are
    // shown from 1, while measures keep their own numbers.
    request.lower = {1, 1, first};
    request.current = {m_partIndex + 1, m_pageIndex + 1, current};
    request.upper = {m_score->GetPartCount(), GetScorePageCount(), last};
    const std::optional<TGoToChoice> choice = m_view->AskGoTo(request);
    // A cancelled dialog or a kind outside the range leaves both the position and the remembered
    // kind as they were; the range check also protects the array indexes below.
    if (!choice || choice->kind < kGoToPart || choice->kind > kGoToMeasure)
        return;
    const int kind = choice->kind;
    s_goToKind = kind;
    const auto k = static_cast<std::size_t>(kind);
    // std::clamp needs a lower bound that is not above the upper one, so the upper bound is raised
    // to the lower if the range is empty.
    const int value = std::clamp(choice->value, request.lower[k], std::max(request.lower[k], request.upper[k]));
    CScoreEditor* target = this;
    if (choice->newView) {
        target = m_view->OpenViewForTarget();
        if (!target)
            return;
        // The new view starts where this one is, so that a measure number counts in this view's part.
        target->MoveTo(m_pageIndex, m_systemIndex, m_staffIndex);
    }
    // A measure number is searched for as it stands, while part and page numbers are brought back
    // to 0: with four parts, an entry of 9 is clamped to 4 and goes to index 3.
    if (kind == kGoToMeasure)
        target->GoToMeasureNumber(value);
    else
        target->GoTo(kind, value - request.lower[k]);
}

// ---------------------------------------------------------------------------------------------------------------
// Scrolling to the position

std::int32_t CScoreEditor::ToDevice(std::int32_t units) const
{
    return m_painter.Scale(units);
}

void CScoreEditor::ScrollToCurrentSystem(std::int32_t x, const QRect* visible)
{
    ScrollToLine(x, visible, false);
}

void CScoreEditor::ScrollToCurrentStaff(std::int32_t x, const QRect& visible)
{
    ScrollToLine(x, &visible, true);
}

// Does the work of both scrolling methods. Without a visible rectangle it brings the row's first
// staff into place; with one it moves just as far as needed and keeps each direction that is
// already in view.
void CScoreEditor::ScrollToLine(std::int32_t x, const QRect* visible, bool toStaff)
{
    if (!m_view || !ValidateIfStale())
        return;
    CPageStaff* firstStaff = m_system->GetFirstStaff();
    CPageStaff* lastStaff = m_system->GetLastStaff();
    if (!firstStaff || !lastStaff)
        return;
    const QPoint first = m_painter.GetStaffLabelPoint(firstStaff);
    const QPoint lastLabel = m_painter.GetStaffLabelPoint(lastStaff);
    // The lower limit lies two staff heights under the last staff's label point, so room below
    // that staff counts as part of the row.
    const std::int32_t bottom = lastLabel.y() + 2 * m_painter.GetStaffHeight(lastStaff);
    if (!visible) {
        m_view->ScrollToPoint(first.x() + ToDevice(x), first.y(), 2);
        return;
    }
    const int w = visible->width();
    const int h = visible->height();
    QPoint label = first;
    // A row taller than the window cannot be shown whole, so the current staff takes the place of
    // the first one as the target.
    if (toStaff && m_staff && bottom - first.y() > h)
        label = m_painter.GetStaffLabelPoint(m_staff);
    // The staff row's left edge from the page's left edge, in page units.
    std::int32_t staffLeft = 0;
    if (m_staff && m_page) {
        const CPainterStaff* geometry = m_painter.FindStaffGeometry(m_staff);
        if (geometry)
            staffLeft = geometry->xOrigin - m_painter.GetPageOriginUnits(m_page->GetPainterIndex()).x();
    }
    // A tenth of the window's width is left free before the target.
    int left = label.x() + ToDevice(x + staffLeft) - w / 10;
    // A target already inside the window keeps the horizontal position: with the view at 200 and
    // 1000 wide, a target of 500 leaves it at 200.
    if (visible->x() < left && left < visible->x() + w)
        left = visible->x();
    int top = visible->y();
    // The vertical position changes if the row is cut off at the top or the bottom.
    if (label.y() < visible->y() || bottom > visible->y() + h) {
        top = label.y();
        const int height = bottom - label.y();
        // A row that fits gets a sixth of the spare height above it: a window of 900 and a row of
        // 300 leave 100.
        if (height < h)
            top = label.y() - (h - height) / 6;
    }
    if (left == visible->x() && top == visible->y())
        return;
    m_view->ScrollToOrigin(QPoint(left, top));
}

// Moves the editor to the line an element is on and scrolls there. An element without staff, row
// or page changes nothing.
void CScoreEditor::ShowElement(CLayoutRect* rect, bool samePartOnly, const QRect* visible, bool byLine)
{
    auto* staff = rect ? dynamic_cast<CPageStaff*>(rect->staff) : nullptr;
    CPageSystem* row = staff ? staff->GetPageSystem() : nullptr;
    CScorePage* page = row ? row->GetPage() : nullptr;
    if (!page)
        return;
    // The current part has to be up to date before the element's part is compared with it.
    ValidateIfStale();
    if (samePartOnly && page->GetPart() != m_part)
        return;
    // Read before the move, so the rectangle is not needed after the position has been validated
    // anew.
    const std::int32_t x = rect->x1;
    MoveTo(ScoreIndexOfPage(page), page->IndexOfSystem(row), row->IndexOfStaff(staff));
    // Scrolling by staff needs the visible rectangle, so without one the whole line is used.
    if (byLine || !visible)
        ScrollToCurrentSystem(x, visible);
    else
        ScrollToCurrentStaff(x, *visible);
}

void CScoreEditor::ShowElementInView(CLayoutRect* rect, bool samePartOnly, bool byLine)
{
    if (!m_view)
        return;
    // Shifting the client area by the scroll origin gives canvas coordinates: an 800 by 600 window
    // scrolled down by 1200 shows the rectangle from 0, 1200.
    const QRect visible = m_view->GetClientRect().translated(m_view->GetScrollOrigin());
    ShowElement(rect, samePartOnly, &visible, byLine);
}

void CScoreEditor::RelayoutCurrentPage()
{
    // Validated first, so that no page pointer of an earlier layout is used.
    if (!ValidateIfStale())
        return;
    for (int r = 0; r < m_page->GetRowCount(); ++r)
        m_page->GetRow(r)->ResetLayout();
}

// ---------------------------------------------------------------------------------------------------------------
// Pointer tracking

std::int32_t CScoreEditor::StaffStepAt(const CPageStaff* staff, std::int32_t deviceY)
{
    // The painter converts positions for the staff selected last, so the staff must be selected
    // before each conversion.
    m_painter.SelectStaff(staff);
    return m_painter.PositionToStaffStep(deviceY, false, CScorePainter::kStepOwn);
}

// Follows the pointer in two stages: first the staff under it becomes the current one, then the
// element on that staff becomes hot. The result tells whether the staff changed, not whether an
// element was hit.
bool CScoreEditor::TrackPointer(const CHitPoint& point, bool nearest, bool pick, bool follow)
{
    if (m_view && m_view->ShowsNoScorePage())
        return false;
    if (!ValidateIfStale())
        return false;
    const bool picking = !IsControllerEditing();
    CPageStaff* before = m_staff;
    // In sticky tool mode the current staff is held while the pointer moves over others, unless
    // the caller asks to follow.
    if (!m_palettes.IsStickyToolMode() || follow) {
        CPageStaff* staff = nullptr;
        CPageSystem* row = nullptr;
        const bool found = nearest ? m_page->FindNearest(point, m_painter, &staff, &row)
                                   : m_page->HitTest(point, m_painter, &staff, &row);
        // A miss leaves the former system and staff in place, so the pointer between staves still
        // has a current staff.
        if (found && staff && row) {
            m_system = row;
            m_staff = staff;
            m_systemIndex = m_page->IndexOfSystem(row);
            m_staffIndex = row->IndexOfStaff(staff);
        }
    }
    // The marker belongs to an element of the staff that was left, so it goes before the new staff
    // is tested.
    if (m_staff != before)
        EraseHotMarker();
    if (m_staff && picking) {
        const std::int32_t code = StaffStepAt(m_staff, point.zoomedY);
        const std::uint32_t mode = m_palettes.GetMode();
        CLayoutRect* hit = m_staff->HitTestRect(point.x, code, mode & kHitTestModeMask,
                                                m_palettes.GetSelectedTool(), pick ? 1 : 0);
        if (hit) {
            // The same element hit again is not drawn again, which spares a redraw on each pointer
            // move.
            if (hit != m_hot.Get()) {
                EraseHotMarker();
                m_hot.Set(hit);
                DrawElementMarker(hit, true, true);
            }
        } else if (!((mode & EditMode::kInsert) && m_palettes.IsToolSelected(PaletteTool::kCluster))) {
            // In insert mode with the cluster tool a miss does not come here, so the last hot
            // element stays marked.
            EraseHotMarker();
        }
    }
    return m_staff != before;
}

// Finds the vertical event that a lyric click is meant for, on the current staff or else on the
// one above it. It does not validate or change the position, so the pointer must have been tracked
// first.
CLayoutRect* CScoreEditor::FindLyricEvent(const CHitPoint& point)
{
    if (!m_staff)
        return nullptr;
    const std::uint32_t mode = m_palettes.GetMode() & kHitTestModeMask;
    const auto isEvent = [](const CLayoutRect* rect) {
        return rect && dynamic_cast<CVerticalEventChunk*>(rect->chunk) != nullptr;
    };
    // Probes right and left of the point, nearest first, up to a note head's width (a head is 9/8 of a space).
    const auto probe = [&](CPageStaff* staff) -> CLayoutRect* {
        const std::int32_t code = StaffStepAt(staff, point.zoomedY);
        const std::int32_t reach = std::max<std::int32_t>(1, staff->GetLineSpacing() * 9 / 8);
        // With a spacing of 256 the reach is 288 and the stride 72, so the offsets are 0, 72, 144,
        // 216 and 288. The minimum of 1 keeps the loop moving for a tiny spacing.
        const std::int32_t stride = std::max<std::int32_t>(1, reach / 4);
        for (std::int32_t offset = 0; offset <= reach; offset += stride)
            for (const std::int32_t x : {point.x + offset, point.x - offset})
                if (CLayoutRect* rect = staff->HitTestRect(x, code, mode, ClickTool::kLyric, 0); isEvent(rect))
                    return rect;
        return nullptr;
    };
    if (CLayoutRect* found = probe(m_staff))
        return found;
    CPageSystem* row = m_staff->GetPageSystem();
    const int index = row ? row->IndexOfStaff(m_staff) : -1;
    // The top staff of a row has none above it, and the search then ends with null.
    CPageStaff* above = index > 0 ? row->GetStaff(index - 1) : nullptr;
    return above ? probe(above) : nullptr;
}

// True means that the current page changed; a point outside the pages or on the current page gives
// false.
bool CScoreEditor::SetPageFromPoint(const CHitPoint& point)
{
    if (!ValidateIfStale())
        return false;
    const int painterIndex = m_painter.PageAtPoint(QPoint(point.x, point.y));
    if (painterIndex < 0)
        return false;
    const std::vector<CScorePage*>& pages = m_score->GetAllPages();
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The painter numbers pages in its own way, so the page is searched by its painter index
        // and the move uses its place in the score.
        if (pages[n]->GetPainterIndex() != painterIndex)
            continue;
        if (pages[n] == m_page)
            return false;
        // The system index is kept, and validation clamps it if the new page has fewer rows.
        ForceMove(static_cast<int>(n), m_systemIndex);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Read-outs

void CScoreEditor::GetCanvasSize(int& width, int& height) const
{
    width = ToDevice(m_painter.GetCanvasWidth());
    height = ToDevice(m_painter.GetCanvasHeight());
}

QSize CScoreEditor::GetCurrentPageSize()
{
    ValidateIfStale();
    return m_page ? QSize(m_page->GetWidth(), m_page->GetHeight()) : QSize(0, 0);
}

int CScoreEditor::GetCurrentPartIndex()
{
    ValidateIfStale();
    return m_partIndex;
}

int CScoreEditor::GetCurrentPageNumber()
{
    ValidateIfStale();
    return PageNumberInPart();
}

int CScoreEditor::GetPartPageCount()
{
    ValidateIfStale();
    return PartPageCount();
}

QPoint CScoreEditor::GetCurrentPageOrigin(bool device)
{
    if (!ValidateIfStale())
        return QPoint(0, 0);
    const int index = m_page->GetPainterIndex();
    // The same origin in device coordinates or in page units, as the caller asks.
    return device ? m_painter.GetPageOrigin(index) : m_painter.GetPageOriginUnits(index);
}

std::string CScoreEditor::GetPageLayoutDescription()
{
    ValidateIfStale();
    return m_page ? m_page->GetLayout().GetDescription() : std::string("?");
}

bool CScoreEditor::HasPageImageInfo()
{
    ValidateIfStale();
    return m_page && m_page->GetPageImageInfo(nullptr, nullptr);
}

bool CScoreEditor::GetPageImageInfo(std::string& fileName, int& value)
{
    ValidateIfStale();
    // The page reports a 16-bit number, so it is taken into a local and widened. The caller's
    // value stays untouched when there is no image.
    std::uint16_t page = 0;
    if (!m_page || !m_page->GetPageImageInfo(&fileName, &page))
        return false;
    value = page;
    return true;
}

// Finds where a position and step of a measure lie on the canvas, by looking through the part's
// pages for the page staff that shows the measure. It gives false when no row holds it.
bool CScoreEditor::CanvasPointOf(int staff, int column, std::int32_t position, std::int32_t step, QPoint& canvas)
{
    if (!ValidateIfStale() || !m_part)
        return false;
    const CStaff* target = m_part->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = target ? target->GetMeasure(column) : nullptr;
    if (!measure)
        return false;
    for (int p = 0; p < m_part->GetPageCount(); ++p) {
        const CScorePage* page = m_part->GetPage(p);
        for (int r = 0; r < page->GetRowCount(); ++r) {
            const CPageSystem* row = page->GetRow(r);
            for (int s = 0; s < row->GetStaffCount(); ++s) {
                const CPageStaff* pageStaff = row->GetStaff(s);
                const std::vector<CMeasure*>& measures = pageStaff->GetMeasures();
                const auto at = std::find(measures.begin(), measures.end(), measure);
                // The page staff must both stand for the asked staff and contain the measure.
                if (pageStaff->GetStaff() != target || at == measures.end())
                    continue;
                // A position counts in 32768ths of the usable width: 16384 in a width of 3000 adds
                // 1500. The product is taken in 64 bits because it can exceed 32.
                const std::int32_t x = pageStaff->GetMeasureX(static_cast<int>(at - measures.begin())) +
                                       measure->GetSystemLeftIndent() +
                                       static_cast<std::int32_t>(std::int64_t{position} * measure->GetUsableWidth() / 32768);
                // Both conversions below depend on the selected staff, so this has to come first.
                m_painter.SelectStaff(pageStaff);
                canvas = QPoint(m_painter.DeviceX(x), m_painter.StaffStepToY(step));
                return true;
            }
        }
    }
    return false;
}

// Gives the canvas area from the top of the part's first page down to just under its first row,
// over the page's full width.
bool CScoreEditor::FirstLineCanvasRect(QRect& rect)
{
    // Room under the lowest staff's bottom line for its ledger notes and lyrics: six steps (three spaces).
    constexpr std::int32_t kBelowFirstLine = 32768 - 6;
    if (!ValidateIfStale() || !m_part || m_part->GetPageCount() == 0)
        return false;
    const CScorePage* page = m_part->GetPage(0);
    if (page->GetRowCount() == 0 || page->GetRow(0)->GetStaffCount() == 0)
        return false;
    const CPageSystem* row = page->GetRow(0);
    const QRect bounds = m_painter.GetPageBounds(page->GetPainterIndex());
    m_painter.SelectStaff(row->GetStaff(row->GetStaffCount() - 1));
    // Room under the last staff may reach past the page, so the page's bottom edge is the limit.
    const int bottom = std::min(m_painter.StaffStepToY(kBelowFirstLine), bounds.bottom());
    rect = QRect(bounds.topLeft(), QPoint(bounds.right(), bottom));
    // The rectangle is written even when it is empty, so the caller should go by the result.
    return rect.height() > 0;
}
