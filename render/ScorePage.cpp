/*
 * Holds the rows of music on one page, stacks them from the top margin downwards and draws them
 * with the page's title, composer line and number. AddSystem fills the page until a row no longer
 * fits, and the running sum of row heights decides that. PlaceOnPainter then registers the page
 * with a painter and remembers its index there, which Draw uses to set the origin. Neighbouring
 * pages are reached through the part, which may be null; the lookups then give null or empty
 * results.
 */
#include "render/ScorePage.h"

#include <algorithm>
#include <climits>

#include <QImage>
#include <QPainter>
#include <QRect>

#include "render/PageEditor.h"
#include "render/QPainterDevice.h"
#include "render/RecordPools.h"
#include "render/ScorePainter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"

CScorePage::CScorePage(const CPageLayout& layout, int index, CPart* part) : m_layout(layout), m_index(index), m_part(part)
{
    m_rows.reserve(10);
}

CScorePage::~CScorePage() = default;

std::int32_t CScorePage::GetPrintableWidth() const
{
    return m_layout.width - m_layout.rightMargin - m_layout.leftMargin;
}

std::int32_t CScorePage::GetPrintableHeight() const
{
    return m_layout.height - m_layout.topMargin - m_layout.bottomMargin;
}

// Takes the row over only when it returns true. On false a non-null row stays with the caller,
// already given this page's width and, if there is a score, its staves, so it can be offered to
// another page.
bool CScorePage::AddSystem(std::unique_ptr<CPageSystem>& row)
{
    if (!row)
        return false;
    row->SetWidth(GetPrintableWidth());
    CScore* score = m_part ? m_part->GetScore() : nullptr;
    if (score)
        row->BuildStaves(score->GetRecordPools());
    const std::int32_t height = row->GetHeight();
    // The first row is exempt from both tests, so a row higher than the page or one that starts
    // with a page break still finds a place. Later rows must fit: with a printable height of 1000,
    // title and composer 100 and 700 used, a row of 200 fits and one of 201 is refused.
    if (!m_rows.empty() &&
        (m_titleHeight + m_composerHeight + m_usedHeight + height > GetPrintableHeight() || row->IsPageBreak()))
        return false;
    // A row of 1200 on a printable height of 1000 is asked to give up 200.
    if (height > GetPrintableHeight())
        row->ShrinkStaffSpacing(height - GetPrintableHeight());
    CPageSystem* placed = row.get();
    m_rows.push_back(std::move(row));
    // The height is read again because shrinking may have changed it; the sum must match what
    // GetSystemTop adds up.
    m_usedHeight += placed->GetHeight();
    placed->SetPage(this);
    placed->LayoutColumnBegins();
    placed->LayoutColumnEnd();
    return true;
}

// Cuts the page to end one bottom margin below its first row, so the printable height becomes
// title, composer and that row. An empty page keeps its height.
void CScorePage::FitHeightToFirstSystem()
{
    if (m_rows.empty())
        return;
    m_layout.height = m_titleHeight + m_composerHeight + m_layout.bottomMargin + m_layout.topMargin +
                      m_rows.front()->GetHeight();
}

CPageSystem* CScorePage::GetRow(int i) const
{
    return i >= 0 && i < GetRowCount() ? m_rows[static_cast<std::size_t>(i)].get() : nullptr;
}

// Adds up the heights of the rows before the given one. A row that is not on this page gets the
// position below the last row.
std::int32_t CScorePage::GetSystemTop(const CPageSystem* row) const
{
    std::int32_t top = m_layout.topMargin + m_titleHeight + m_composerHeight;
    for (const auto& each : m_rows) {
        if (each.get() == row)
            break;
        top += each->GetHeight();
    }
    return top;
}

int CScorePage::IndexOfSystem(const CPageSystem* row) const
{
    for (int i = 0; i < GetRowCount(); ++i)
        if (m_rows[static_cast<std::size_t>(i)].get() == row)
            return i;
    return -1;
}

bool CScorePage::IsFirstSystem(const CPageSystem* row) const
{
    return !m_rows.empty() && m_rows.front().get() == row;
}

bool CScorePage::IsLastSystem(const CPageSystem* row) const
{
    return !m_rows.empty() && m_rows.back().get() == row;
}

CPageSystem* CScorePage::GetPrevSystem(const CPageSystem* row, bool acrossPages) const
{
    const int index = IndexOfSystem(row);
    if (index > 0)
        return GetRow(index - 1);
    // Only the page's first row looks back to the previous page; an unknown row has index -1 and
    // gives null. If the previous page is empty, GetRow receives -1 and also returns null.
    if (index == 0 && acrossPages && m_part) {
        const CScorePage* previous = m_part->GetPrevPage(this);
        return previous ? previous->GetRow(previous->GetRowCount() - 1) : nullptr;
    }
    return nullptr;
}

CPageSystem* CScorePage::GetNextSystem(const CPageSystem* row, bool acrossPages) const
{
    const int index = IndexOfSystem(row);
    if (index < 0)
        return nullptr;
    if (index + 1 < GetRowCount())
        return GetRow(index + 1);
    if (acrossPages && m_part) {
        const CScorePage* next = m_part->GetNextPage(this);
        return next ? next->GetRow(0) : nullptr;
    }
    return nullptr;
}

CScorePage* CScorePage::GetNextPage() const
{
    return m_part ? m_part->GetNextPage(this) : nullptr;
}

bool CScorePage::IsFirstPage() const
{
    return m_part && m_part->IsFirstPage(this);
}

// Alignment is -1 for left, 0 for centre and 1 for right. Both outputs are set even when the page
// shows no number and the text is empty.
std::string CScorePage::GetPageNumberText(int* alignment, bool* atTop) const
{
    const std::int32_t pages = DocumentOption(m_part, kNumberPagesOption, 2);
    const std::int32_t align = DocumentOption(m_part, kNumberAlignOption, 2);
    const std::int32_t edge = DocumentOption(m_part, kNumberEdgeOption, 1);
    const bool rightSide = m_layout.slot == 2;
    int where = 0;
    switch (align) {
    case 0:
        where = -1;
        break;
    case 1:
        where = 1;
        break;
    // Options 3 and 4 mirror each other by page side: with 3 the number goes right on slot 2 and
    // left elsewhere, with 4 the other way round.
    case 3:
        where = rightSide ? 1 : -1;
        break;
    case 4:
        where = rightSide ? -1 : 1;
        break;
    default:
        where = 0;
        break;
    }
    if (alignment)
        *alignment = where;
    if (atTop)
        *atTop = edge == 0;
    // Option 0 numbers every page and 1 skips the first; other values give no number. The index
    // counts from 0, so index 4 shows "5".
    if (pages == 0 || (pages == 1 && m_index != 0))
        return std::to_string(m_index + 1);
    return {};
}

std::string CScorePage::GetTitleText() const
{
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    if (!score)
        return {};
    std::string text = score->GetTitle();
    // The part's name is added only when there are several parts to tell apart.
    if (score->GetPartCount() > 1 && !m_part->GetName().empty())
        text += " - " + m_part->GetName();
    return text;
}

// On false the outputs are left untouched; either may be null.
bool CScorePage::GetPageImageInfo(std::string* fileName, std::uint16_t* page) const
{
    const CPageImage* image = m_part ? m_part->GetPageImages().GetAt(m_index) : nullptr;
    if (!image)
        return false;
    if (fileName)
        *fileName = image->GetFileName();
    if (page)
        *page = static_cast<std::uint16_t>(image->GetPageIndex());
    return true;
}

void CScorePage::PlaceOnPainter(CScorePainter& painter)
{
    const std::int32_t side = m_layout.slot;
    painter.AddPage(this, m_layout.width, m_layout.height, m_layout.leftMargin, m_layout.topMargin,
                    m_layout.rightMargin, m_layout.bottomMargin, m_titleHeight, m_composerHeight,
                    side == 1 || side == 3);
    // Read right after AddPage, while this page is the last one in the painter.
    m_painterIndex = painter.GetPageCount() - 1;
    for (const auto& row : m_rows)
        row->PlaceOnPainter(painter);
}

void CScorePage::UpdateStaffGeometry(CScorePainter& painter)
{
    for (const auto& row : m_rows)
        row->UpdateStaffGeometry(painter);
}

void CScorePage::RelayoutSystems()
{
    for (const auto& row : m_rows)
        row->Relayout(false);
}

// The first row from the top that reports a hit wins, and the outputs are written only then.
bool CScorePage::HitTest(const CHitPoint& point, CScorePainter& painter, CPageStaff** staff, CPageSystem** row)
{
    for (const auto& each : m_rows) {
        if (CPageStaff* hit = each->HitTestStaff(point, painter)) {
            if (staff)
                *staff = hit;
            if (row)
                *row = each.get();
            return true;
        }
    }
    return false;
}

bool CScorePage::FindNearest(const CHitPoint& point, CScorePainter& painter, CPageStaff** staff, CPageSystem** row)
{
    std::int64_t best = INT_MAX;
    bool found = false;
    for (const auto& each : m_rows) {
        CPageStaff* nearest = nullptr;
        const std::int64_t distance = each->DistanceToNearestStaff(point, painter, &nearest);
        // The strict comparison keeps the upper row when two are equally near.
        if (nearest && distance < best) {
            best = distance;
            found = true;
            if (staff)
                *staff = nearest;
            if (row)
                *row = each.get();
        }
    }
    return found;
}

// A null editor leaves out the sheet, margin lines and highlights, so just the page's content is
// drawn, as DrawPagePicture needs.
void CScorePage::Draw(CScorePainter& painter, IPageEditor* editor, const QRect* clip)
{
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    if (editor) {
        painter.DrawPageSheet(this, false);
        const bool preview = editor->IsFullPagePreview();
        const bool showMargins = AppProperties().GetOptionBool(kShowMarginsOption) && !editor->IsPrinting() && !preview;
        const bool imageFormats = preview && m_part && m_part->GetPageTemplates().GetMode() == 5;
        if (showMargins || imageFormats)
            painter.DrawMargins(this, m_layout.topMargin, m_layout.bottomMargin, m_layout.leftMargin,
                                m_layout.rightMargin);
    }
    int alignment = 0;
    bool atTop = false;
    const std::string number = GetPageNumberText(&alignment, &atTop);
    // The text only decides whether a number is drawn; the painter gets the number itself.
    if (!number.empty())
        painter.DrawPageNumber(this, atTop, atTop ? m_layout.topMargin : m_layout.bottomMargin, m_layout.leftMargin,
                               m_layout.rightMargin, alignment, m_index + 1);
    painter.SelectPageKey(this);
    if (m_titleHeight != 0 && score)
        painter.DrawPageTitle(m_part->GetParam(CPart::kTitleOffset) + m_titleHeight, GetTitleText());
    // The composer line is measured from below the title: heights of 80 and 30 with an offset of 5
    // give 115.
    if (m_composerHeight != 0 && score)
        painter.DrawPageHeader(m_part->GetParam(CPart::kComposerOffset) + m_composerHeight + m_titleHeight,
                               score->GetComposer());
    // The index may come from an earlier layout of the painter; one out of range leaves the origin
    // unchanged.
    if (m_painterIndex >= 0 && m_painterIndex < painter.GetPageCount())
        painter.SetOrigin(painter.GetPageOriginUnits(m_painterIndex).x() + m_layout.leftMargin);
    // Highlights and spacing marks go down before the rows, so the music is painted over them.
    if (editor && editor->GetCurrentPage() == this) {
        const CPageSystem* current = editor->GetCurrentSystem();
        for (const auto& row : m_rows) {
            if (row.get() != current)
                continue;
            if (editor->IsSystemDialogOpen() || editor->IsSpacingDialogOpen())
                row->DrawHighlight(painter);
            if (editor->IsSpacingDialogOpen())
                row->DrawSpacingMarks(painter);
        }
    }
    for (const auto& row : m_rows)
        row->Draw(painter, editor, clip);
}

void DrawPageBitmap(const CScorePage* key, CScorePainter& painter, const QImage* bitmap, const QRect& clip)
{
    painter.DrawPageSheet(key, true);
    if (bitmap)
        painter.DrawPageImage(key, *bitmap, clip);
}

QImage DrawPagePicture(CScorePainter& painter, CScorePage& page, const QSize& size)
{
    painter.ResetLayout(4);  // every page at the canvas origin
    page.PlaceOnPainter(painter);
    // An empty size means the page's own size at the painter's scale.
    const QSize pixels = size.isEmpty() ? QSize(painter.Scale(page.GetWidth()), painter.Scale(page.GetHeight())) : size;
    QImage image(pixels, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and without an editor no sheet is drawn to cover them.
    image.fill(Qt::white);
    QPainter qp(&image);
    CQPainterDevice target(qp);
    painter.BeginPaint(&target, true);
    page.Draw(painter, nullptr, nullptr);
    // The painter lets go of the device before the QPainter ends, since the device needs it
    // active.
    painter.EndPaint();
    qp.end();
    return image;
}
